/*
 * Shared helpers for trimming, decimal integer parsing and escaping record fields.
 */
#include "StringOps.h"

namespace platform {

QString trimControl(const QString &text)
{
    const QStringView trimmed = trimControlView(text);
    // When nothing was trimmed, the input string itself is returned instead of a new string built
    // from the view.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView trimControlView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

int strToIntDef(const QString &text, int fallback)
{
    bool ok = false;
    // toInt rejects stray characters and values that do not fit, so both " 12x" and "99999999999"
    // give the fallback.
    const int value = trimControl(text).toInt(&ok, 10);
    return ok ? value : fallback;
}

QString escapeRecordField(QString text)
{
    // The backslash is replaced first; otherwise the backslash of every \r, \n and \t added
    // afterwards would be doubled as well.
    return text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\t', QStringLiteral("\\t"));
}

} // namespace platform
