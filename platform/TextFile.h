#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Cp932 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
};

// A byte-order mark selects UTF-8 or UTF-16; without one the bytes are UTF-8
// when they are valid UTF-8, else CP932 (the Japanese Windows code page).
// Only the first mark is dropped: a U+FEFF right after it belongs to the text.
DecodedText decodeText(const QByteArray &bytes);
QByteArray encodeText(const QString &text, TextEncoding encoding, bool bom);
// The bytes that decodeText turns back into exactly this text: in the given
// encoding where that reads back the same, else UTF-8 with its mark (a
// character the code page lacks, CP932 bytes that read as UTF-8, a text that
// begins with U+FEFF where no mark is written); decodeText tells which.
QByteArray encodeTextRoundTrip(const QString &text, TextEncoding encoding, bool bom);

// Lines end at CR LF, LF or CR; a last line without an ending still counts,
// and an empty text has no line.
QStringList splitLines(const QString &text);

// Reads a whole text file. A missing file (or a folder) gives *exists = false
// and no text; a file that exists but cannot be read throws EFOpenError, and
// so does a named pipe, a socket or a device in its place ("Cannot open file
// "path". Not a regular file"), which is never waited on.
DecodedText readTextFile(const QString &path, bool *exists = nullptr);
QStringList readTextLines(const QString &path, bool *exists = nullptr);

} // namespace platform
