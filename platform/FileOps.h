#pragma once

#include <QString>

// File and path functions named after the ones the programs were written against.
// Folders carry a trailing separator wherever the callers say so.
namespace platform {

inline constexpr QChar PathDelim = u'/';

bool fileExists(const QString &path);      // an existing file, not a folder
bool directoryExists(const QString &path);
bool deleteFile(const QString &path);      // false when it could not be deleted
// Creates or truncates an empty file.
bool createEmptyFile(const QString &path);
// Copies, replacing the target; written beside it and renamed, so a running
// program file can be replaced too.
bool copyFileReplacing(const QString &source, const QString &target, QString *error = nullptr);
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

// A plain file name: not empty, no separator (of either platform), not "." or "..".
bool isBareFileName(const QString &name);

} // namespace platform
