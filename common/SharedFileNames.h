/*
 * Named constants for the file, program, folder and server-path names, written as C++17 inline
 * variables so that every file including the header shares one object for each name;
 * QStringLiteral builds each string at compile time.
 */
#pragma once

#include <QString>

// The file, folder and server-path names both programs use, from one place.
namespace SharedFileNames {

inline const QString VersionIni = QStringLiteral("version.ini");
inline const QString NewVersionIni = QStringLiteral("new_version.ini");
inline const QString NextVersionIni = QStringLiteral("next_version.ini");
inline const QString OffIni = QStringLiteral("off.ini");
inline const QString NextOffIni = QStringLiteral("nextoff.ini");
inline const QString TestMode = QStringLiteral("TEST_MODE");
inline const QString ProductExeV2 = QStringLiteral("Pellion2.exe");
inline const QString ProductExeV2Vesk = QStringLiteral("Pellion2Vesk.exe");
inline const QString ProductExeV2Tarn = QStringLiteral("Pellion2Tarn.exe");
// These four are the programs in appDir that the safe-name rule, IsSafeFileName, refuses as names
// coming from outside.
inline const QString UpdaterExe = QStringLiteral("nimbrel.exe");
inline const QString LauncherExe = QStringLiteral("halvern.exe");
inline const QString LauncherRunCopyExe = QStringLiteral("halvern_org.exe");
inline const QString DataKitUpdaterExe = QStringLiteral("zorvik_verup.exe");
inline const QString ToolFamilyWord = QStringLiteral("Kavtor");
inline const QString ExcelExe = QStringLiteral("EXCEL.EXE");
inline const QString FlagVersionFile = QStringLiteral("FLAG_VERSION_FILE");
inline const QString VersionMsgIni = QStringLiteral("VERSION_MSG.ini");

// Folders and server paths.
inline const QString BinFolder = QStringLiteral("bin/");
// Each server path ends in a slash, so a file name can be appended directly: ServerProductV2 +
// VersionIni gives dif/product/version.ini.
inline const QString ServerTestV2 = QStringLiteral("dif/test/");
inline const QString ServerProductV2 = QStringLiteral("dif/product/");
inline const QString ServerTestV2Vesk = QStringLiteral("dif_v2vesk/test/");
inline const QString ServerTestV2Tarn = QStringLiteral("dif_v2tarn/test/");
inline const QString ServerProductV2Vesk = QStringLiteral("dif_v2vesk/product/");
inline const QString ServerProductV2Tarn = QStringLiteral("dif_v2tarn/product/");

// Edition codes.
inline const QString EditionV2 = QStringLiteral("V2");
// DetectEdition returns one of these three codes, trying V2Tarn before V2Vesk before V2.
inline const QString EditionV2Vesk = QStringLiteral("V2Vesk");
inline const QString EditionV2Tarn = QStringLiteral("V2Tarn");

} // namespace SharedFileNames
