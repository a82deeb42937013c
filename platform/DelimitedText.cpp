/*
 * Reads and writes delimited item lists. Splitting walks the text with one index: it reads a
 * quoted or unquoted item, then skips blanks and at most one delimiter. Joining quotes only the
 * items that would otherwise split apart again.
 */
#include "DelimitedText.h"

#include <algorithm>

namespace platform {

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 0x20;
}

} // namespace

QStringList splitDelimitedText(const QString &text, QChar delimiter, QChar quote)
{
    // The reader stops at a NUL as the C string it walks would.
    const qsizetype end = text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0));
    // Reads past a NUL or the end give U+0000, which isBlank rejects, so the skip loops stop
    // there.
    const auto at = [&](qsizetype i) { return i < end ? text.at(i) : QChar(0); };

    QStringList items;
    qsizetype p = 0;
    while (isBlank(at(p)))
        ++p;
    while (p < end) {
        QString item;
        if (at(p) == quote) {
            ++p;
            while (p < end) {
                if (at(p) == quote) {
                    // In "a""b" the doubled quote appends one quote and reading goes on, giving
                    // a"b.
                    if (at(p + 1) != quote) {
                        ++p;
                        break;
                    }
                    ++p; // a doubled quote stands for one
                }
                item.append(at(p));
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (p < end && !isBlank(at(p)) && at(p) != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);

        while (isBlank(at(p)))
            ++p;
        if (at(p) == delimiter) {
            // For "a," the delimiter is the last character, so an empty item is added. For "a, "
            // the trailing blank means no empty item is added, and only a is returned.
            if (p + 1 >= end)
                items.append(QString());
            do
                ++p;
            while (isBlank(at(p)));
        }
    }
    return items;
}

QString joinDelimitedText(const QStringList &items, QChar delimiter, QChar quote)
{
    // A lone empty item is written as two quotes, since an empty text would read back as no items
    // at all.
    if (items.size() == 1 && items.first().isEmpty())
        return QString(2, quote);
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        if (i > 0)
            text += delimiter;
        const bool quoted = std::any_of(item.begin(), item.end(), [&](QChar c) {
            return c.unicode() <= 0x20 || c == quote || c == delimiter;
        });
        if (!quoted) {
            text += item;
            continue;
        }
        text += quote;
        for (QChar c : item) {
            if (c == quote)
                text += quote;
            text += c;
        }
        text += quote;
    }
    return text;
}

} // namespace platform
