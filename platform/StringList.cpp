#include "StringList.h"

#include "TextFile.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char16_t QUOTE = u'"';
constexpr char16_t DELIMITER = u',';
const QString LINE_BREAK = QStringLiteral("\r\n");

// Blanks and control characters separate entries; a NUL ends the text, as
// it ends a character pointer.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 0x20;
}

} // namespace

QString stringsText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + LINE_BREAK;
    return text;
}

QStringList stringsFromText(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            return splitLines(stringsText(lines));
    }
    return lines;
}

QString commaText(const QStringList &entries)
{
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries.at(i);
        if (i > 0)
            text += DELIMITER;
        const bool quoted = std::any_of(entry.begin(), entry.end(), [](QChar c) {
            return c.unicode() <= 0x20 || c == QUOTE || c == DELIMITER;
        });
        if (!quoted) {
            text += entry;
            continue;
        }
        text += QUOTE;
        for (QChar c : entry) {
            if (c == QUOTE)
                text += QUOTE;
            text += c;
        }
        text += QUOTE;
    }
    return text;
}

QStringList fromCommaText(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text = text.first(nul);
    const qsizetype n = text.size();
    QStringList entries;
    qsizetype p = 0;
    while (p < n && isBlank(text.at(p)))
        ++p;
    while (p < n) {
        QString entry;
        if (text.at(p) == QUOTE) {
            // A quoted entry; an unclosed one runs to the end.
            ++p;
            while (p < n) {
                if (text.at(p) == QUOTE) {
                    ++p;
                    if (p >= n || text.at(p) != QUOTE)
                        break;
                }
                entry += text.at(p);
                ++p;
            }
        } else {
            const qsizetype from = p;
            while (p < n && text.at(p).unicode() > 0x20 && text.at(p) != DELIMITER)
                ++p;
            entry = text.mid(from, p - from).toString();
        }
        entries.append(entry);
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (p < n && text.at(p) == DELIMITER) {
            if (p + 1 == n)
                entries.append(QString());
            do
                ++p;
            while (p < n && isBlank(text.at(p)));
        }
    }
    return entries;
}

} // namespace platform
