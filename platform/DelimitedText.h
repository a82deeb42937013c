#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace platform {

// Splits `text` into items the way the run-time library's string list reads a
// delimited text when its delimiter is not strict:
// - blanks and control characters (up to U+0020) before an item are skipped,
//   and one inside an unquoted item ends it (the rest starts a new item);
// - two delimiters in a row give an empty item between them;
// - a delimiter that is the very last character gives a final empty item;
// - an item that starts with `quote` runs to the matching one; a doubled quote
//   inside stands for one, and an unmatched one runs to the end;
// - a U+0000 character ends the text.
QStringList splitDelimitedText(const QString &text, QChar delimiter, QChar quote = u'"');

// Joins items the way the same string list writes its delimited text (its
// CommaText with ","): an item that holds a blank, a control character, the
// delimiter or the quote goes between quotes with its quotes doubled; an empty
// item stays empty, except a list of one empty item, which gives two quotes.
QString joinDelimitedText(const QStringList &items, QChar delimiter, QChar quote = u'"');

} // namespace platform
