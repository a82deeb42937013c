#pragma once

#include <QString>

// File and path functions named after the ones the programs were written against.
// Folders carry a trailing separator wherever the callers say so.
namespace platform {

inline constexpr QChar PathDelim = u'/';

// A path as the file system holds it and back. Names are bytes there: UTF-8
// as a rule, but a folder unpacked from another system's archive may hold
// bytes that are no UTF-8 (CP932 "90 BB 95 69"). Each such byte is kept in
// the string as U+DC80..U+DCFF and written back as the same byte, so every
// path read from the system names the same file again; valid UTF-8 reads as
// it always does. Every path this layer hands to the system goes through
// encodePath.
// encodePath(decodePath(b)) == b holds for all bytes. The other way holds only
// for text without a lone surrogate: an escape unit is written as its byte,
// which may join the bytes beside it into a character ([U+DCDC U+DC80] comes
// back as U+0700, three units as a Kelvin sign), and any other lone surrogate
// is written as U+FFFD. A name from a file or the network is therefore judged
// only when it holds none (QString::isValidUtf16): then the bytes written are
// its UTF-8, and the text judged is the name the file system gets.
QByteArray encodePath(const QString &path);
QString decodePath(const QByteArray &bytes);

bool fileExists(const QString &path);      // an existing file, not a folder
// An existing regular file, or a symbolic link to one: no folder, named pipe,
// socket or device (opening a pipe waits for its other end, a device's
// contents may never end).
bool regularFileExists(const QString &path);
// The reason given where a named pipe, a socket or a device stands in a
// file's place and is refused.
inline const QString NotARegularFile = QStringLiteral("Not a regular file");
bool directoryExists(const QString &path);
bool deleteFile(const QString &path);      // false when it could not be deleted
// Creates or truncates an empty file.
bool createEmptyFile(const QString &path);
// How far a replacing write goes before it returns: synced to the disk, or
// left to the kernel to write back (for a copy that is made afresh before
// every use, where waiting for the disk buys nothing: a power cut may lose
// it, never half-replace it).
enum class Flush { ToDisk, Later };
// Copies, replacing the target; written beside it and renamed, so a running
// program file can be replaced too. The copy takes the source's permission
// bits and modification time. Every write is checked (and with Flush::ToDisk the copy synced) before
// the rename, so a failure (a full disk) leaves the earlier target whole.
// A named pipe, a socket or a device as the source is not read (nothing
// waits for a pipe's writer), nor replaced as the target: refused with
// NotARegularFile. `error` gets the system's reason.
bool copyFileReplacing(const QString &source, const QString &target, QString *error = nullptr, Flush flush = Flush::ToDisk);
// True when `copy` is a copy that copyFileReplacing made of `source` as it is
// now: a regular file of ours (not a link, not the source under another name)
// with the source's size, permission bits and modification time, changed last
// after the source was, and holding the source's bytes (a copy left to the
// kernel to write back may have lost its data in a crash and kept the rest).
bool isSameCopy(const QString &source, const QString &copy);
// Replaces the file's contents by `bytes`; a missing file is created. A
// failure at any step (no space, no rights) leaves the earlier file whole:
// every write is checked and the data synced before the new file takes the
// old one's place by rename. The file keeps its permission bits and owner; one
// with further hard links is written in place, so every name sees the new
// contents, and so is a file this process may write in a folder where it may
// make no file (grown first, so that a full disk stops it before anything of
// the old contents is overwritten; on a copy-on-write file system, where
// every overwritten block takes a new one, refused with ENOSPC unless the free
// space holds all the new contents). Through a symbolic link the file it names
// is written, also when that file is new, through as many links as opening it
// would follow; the link stays. A file this process may not write is refused,
// as opening it for writing would be, and so is anything there but a regular
// file (a folder, a named pipe, a socket, a device): nothing is written and it
// stays as it is. `error` gets
// the message: "Cannot create file "path". reason" or "Cannot write file
// "path". reason", the reason being the system's ("Not a regular file" for
// a pipe, a socket or a device).
bool writeFileReplacing(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Creates the folder and every missing parent.
bool forceDirectories(const QString &path);

QString includeTrailingPathDelimiter(const QString &path);
QString excludeTrailingPathDelimiter(const QString &path);
QString extractFilePath(const QString &path); // up to and including the last separator
QString extractFileDir(const QString &path);  // the same without the separator
QString extractFileName(const QString &path);
QString changeFileExt(const QString &path, const QString &ext);
// Absolute and normalised ("a/b/.." becomes "a"); a trailing separator is dropped.
QString expandFileName(const QString &path);
// The process's current folder as the kernel resolves it.
QString currentDirectory();
// Whether both paths name one file (links followed).
bool isSameFile(const QString &a, const QString &b);

// A plain file name: not empty, no separator (of either platform), not "." or "..".
bool isBareFileName(const QString &name);

} // namespace platform
