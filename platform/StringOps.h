#pragma once

#include <QString>
#include <QStringView>

// Text functions named after the ones the programs were written against; every
// unit trims and reads numbers through these, so all follow one rule.
namespace platform {

// Trims characters up to U+0020 at both ends (blanks, tabs and other control
// characters; the full-width blank U+3000 stays).
QString trimControl(const QString &text);
// The same, as a view into the text (no copy).
QStringView trimControlView(QStringView text);

// The decimal integer the text holds: an optional sign and digits, with only
// characters up to U+0020 around them (trimControl). `fallback` for anything
// else, and for a number that does not fit.
int strToIntDef(const QString &text, int fallback);

// One field of a line of an unattended run's record (boxes, program starts):
// backslash, CR, LF and tab written as \\, \r, \n and \t, so a field never
// breaks its line or its columns.
QString escapeRecordField(QString text);

} // namespace platform
