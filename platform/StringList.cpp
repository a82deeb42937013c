/*
 * Converts a list to its CR LF text and back, so that entries holding line breaks become separate
 * lines.
 */
#include "StringList.h"

#include "TextFile.h"

namespace platform {

namespace {
const QString LINE_BREAK = QStringLiteral("\r\n");
}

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
        // For example, ["a\nb", "c"] is joined to "a\nb\r\nc\r\n" and split into ["a", "b", "c"];
        // a list without breaks is returned as it is.
        if (line.contains(u'\r') || line.contains(u'\n'))
            return splitLines(stringsText(lines));
    }
    return lines;
}

} // namespace platform
