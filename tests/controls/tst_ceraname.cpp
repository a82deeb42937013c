/*
 * Checks that CEraName turns a Gregorian QDate into a Japanese era name and year in that era,
 * filled in only when resolveEra is called. The data-driven eras test covers each era change from
 * Taisho to Reiwa, an early Meiji date, a date before any era and an invalid date.
 * sameResultElsewhere repeats the 1989 and 2019 boundaries while ForeignMachine has switched the
 * process's time zone and locales, so the result must not depend on where the machine is.
 */
#include "controls/Ceraname.h"

#include <QTest>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>

namespace {

// Puts the process in another time zone and language for one test, the way
// a machine set up elsewhere would start it.
class ForeignMachine
{
public:
    ForeignMachine(const char *zone, const char *language)
        : m_zone(qgetenv("TZ"))
        , m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_locale(icu::Locale::getDefault())
    {
        // TZ must be set and tzset called before ICU detects the host zone, or ICU would still
        // pick up the old zone.
        qputenv("TZ", zone);
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(language), status);
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
    }
    ~ForeignMachine()
    {
        // An unset TZ is put back as unset rather than as an empty value, so the host's own zone
        // applies again.
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
        // The Qt default goes back to the system locale, not to whatever default the test started
        // with.
        QLocale::setDefault(QLocale::system());
    }

private:
    QByteArray m_zone;
    bool m_hadZone;
    icu::Locale m_locale;
};

} // namespace

class TestCEraName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eras_data();
    void eras();
    void sameResultElsewhere_data();
    void sameResultElsewhere();
    void unresolvedUntilAsked();
};

void TestCEraName::eras_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("year");

    // Year 6 comes from 2024 - 2019 + 1, counting Reiwa's first year as 1.
    QTest::newRow("5 January 2024") << QDate(2024, 1, 5) << u"令和"_qs << 6;
    QTest::newRow("last day of Showa") << QDate(1989, 1, 7) << u"昭和"_qs << 64;
    QTest::newRow("first day of Heisei") << QDate(1989, 1, 8) << u"平成"_qs << 1;
    QTest::newRow("last day of Heisei") << QDate(2019, 4, 30) << u"平成"_qs << 31;
    QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << u"令和"_qs << 1;
    // Era years turn over on 1 January, not on the anniversary of the era's start, so all of 2019
    // from 1 May is year 1.
    QTest::newRow("end of Reiwa's first year") << QDate(2019, 12, 31) << u"令和"_qs << 1;
    QTest::newRow("Reiwa's second year") << QDate(2020, 1, 1) << u"令和"_qs << 2;
    QTest::newRow("last day of Taisho") << QDate(1926, 12, 24) << u"大正"_qs << 15;
    QTest::newRow("first day of Showa") << QDate(1926, 12, 25) << u"昭和"_qs << 1;
    // Meiji began in 1868, so 1900 is year 1900 - 1868 + 1 = 33.
    QTest::newRow("Meiji") << QDate(1900, 6, 1) << u"明治"_qs << 33;
    // Before the calendar's first era there is no era to name.
    QTest::newRow("before any era") << QDate(600, 1, 1) << QString() << 0;
    // An invalid QDate gets the same empty name and zero year as a date before any era.
    QTest::newRow("no date") << QDate() << QString() << 0;
}

void TestCEraName::eras()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QFETCH(int, year);

    CEraName era(date);
    era.resolveEra();
    QCOMPARE(era.getEraName(), name);
    QCOMPARE(era.getEraYear(), year);
}

void TestCEraName::sameResultElsewhere_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("language");

    // Fourteen hours ahead of UTC: Tokyo's midnight is still the day before.
    QTest::newRow("Kiritimati, English") << QByteArray("Pacific/Kiritimati") << QByteArray("en_US");
    // Eleven hours behind: Tokyo is already a day ahead.
    QTest::newRow("Pago Pago, German") << QByteArray("Pacific/Pago_Pago") << QByteArray("de_DE");
    // A zero offset with the plain C locale is the baseline for the two offset rows.
    QTest::newRow("UTC, C locale") << QByteArray("UTC") << QByteArray("C");
}

void TestCEraName::sameResultElsewhere()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, language);

    // The guard lives until the function returns, so all four boundaries resolve under the foreign
    // settings, and its destructor restores them before the next row.
    ForeignMachine machine(zone.constData(), language.constData());
    const struct {
        QDate date;
        QString name;
        int year;
    } boundaries[] = {
        {QDate(2019, 4, 30), u"平成"_qs, 31},
        {QDate(2019, 5, 1), u"令和"_qs, 1},
        {QDate(1989, 1, 7), u"昭和"_qs, 64},
        {QDate(1989, 1, 8), u"平成"_qs, 1},
    };
    for (const auto &boundary : boundaries) {
        CEraName era(boundary.date);
        era.resolveEra();
        QCOMPARE(era.getEraName(), boundary.name);
        QCOMPARE(era.getEraYear(), boundary.year);
    }
}

void TestCEraName::unresolvedUntilAsked()
{
    CEraName era(QDate(2024, 1, 5));
    // Until resolveEra is called, the name is empty and the year is zero, even for a valid date.
    QCOMPARE(era.getEraName(), QString());
    QCOMPARE(era.getEraYear(), 0);
    QCOMPARE(era.dateTime, QDate(2024, 1, 5));
}

QTEST_GUILESS_MAIN(TestCEraName)
#include "tst_ceraname.moc"
