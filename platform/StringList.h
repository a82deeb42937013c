#pragma once

#include <QString>
#include <QStringList>

// A string list's Text, for code that stores or compares lists the way the
// list's Text property does.
namespace platform {

// Text: every line followed by CR LF.
QString stringsText(const QStringList &lines);
// The lines of a Text: breaks at CR LF, LF or CR, so an entry that holds a
// line break becomes several lines.
QStringList stringsFromText(const QStringList &lines);

} // namespace platform
