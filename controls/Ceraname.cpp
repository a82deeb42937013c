#include "Ceraname.h"

#include "platform/StringOps.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Era boundaries are Japanese days: every calendar here runs on Tokyo time,
// whatever the machine's time zone and locale are.
const char ERA_ZONE[] = "Asia/Tokyo";
const char ERA_LOCALE[] = "ja_JP@calendar=japanese";

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Noon of the date on Tokyo time, as ICU's instant. Noon keeps the day even
// where a historical offset or summer time shifts midnight.
bool tokyoNoon(const QDate &date, UDate &instant)
{
    if (!date.isValid())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(ERA_ZONE), status);
    if (U_FAILURE(status))
        return false;
    // Proleptic Gregorian, the way QDate counts days.
    calendar.setGregorianChange(-1e300, status);
    calendar.clear();
    const int year = date.year();
    // QDate has no year 0: 1 BC is ICU's extended year 0.
    calendar.set(UCAL_EXTENDED_YEAR, year < 0 ? year + 1 : year);
    calendar.set(UCAL_MONTH, date.month() - 1);
    calendar.set(UCAL_DATE, date.day());
    calendar.set(UCAL_HOUR_OF_DAY, 12);
    instant = calendar.getTime(status);
    return U_SUCCESS(status);
}

// ICU stretches its first era (大化, 645) backwards with years of 0 and
// below; such a date has no era.
bool beforeFirstEra(UDate instant, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(ERA_ZONE), locale, status));
    if (U_FAILURE(status))
        return true;
    calendar->setTime(instant, status);
    const int32_t year = calendar->get(UCAL_YEAR, status);
    return U_FAILURE(status) || year < 1;
}

// The date formatted by a pattern under the Japanese calendar; false when
// ICU cannot format it.
bool formatEra(const QDate &date, const char *pattern, QString &text)
{
    UDate instant = 0;
    if (!tokyoNoon(date, instant))
        return false;
    const icu::Locale locale(ERA_LOCALE);
    if (beforeFirstEra(instant, locale))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern, -1, US_INV), locale, status);
    if (U_FAILURE(status))
        return false;
    format.adoptTimeZone(icu::TimeZone::createTimeZone(ERA_ZONE));
    icu::UnicodeString result;
    icu::FieldPosition position;
    format.format(instant, result, position, status);
    if (U_FAILURE(status) || result.isBogus())
        return false;
    text = toQString(result);
    return true;
}

} // namespace

CEraName::CEraName(const QDate &date)
    : dateTime(date)
{
}

void CEraName::resolveEra()
{
    QString name;
    eraName = formatEra(dateTime, "GGGG", name) ? name : QString();

    QString year;
    if (formatEra(dateTime, "y", year)) {
        // A first year written as a word ("元") counts as 1.
        eraYear = platform::strToIntDef(year, 1);
    } else {
        eraYear = 0;
    }
}
