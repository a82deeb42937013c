#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The run-time library's string-list texts, for code that stores or compares
// lists the way a string list's Text and CommaText properties do.
namespace platform {

// Text: every line followed by CR LF.
QString stringsText(const QStringList &lines);
// The lines of a Text: breaks at CR LF, LF or CR, so an entry that holds a
// line break becomes several lines.
QStringList stringsFromText(const QStringList &lines);

// CommaText: entries joined by ","; an entry holding a blank, a control
// character, a comma or a double quote goes in double quotes, its quotes
// doubled; an empty entry stays empty.
QString commaText(const QStringList &entries);
// Reading a CommaText: entries end at a comma or a blank (or a control
// character); a double-quoted entry may hold them, "" standing for one quote.
// Blanks around an entry are dropped; a comma with nothing before it gives an
// empty entry, as does a comma that ends the text.
QStringList fromCommaText(QStringView text);

} // namespace platform
