#include "common/Processmodule.h"

#include "common/SharedFileNames.h"

#include <platform/Application.h>
#include <platform/FileOps.h>
#include <platform/IniFile.h>
#include <platform/MessageBox.h>
#include <platform/StringOps.h>

#include <QFile>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

int g_initCount = 0;
// The unit's initialiser: counts how often it ran.
const bool g_initialised = (++g_initCount, true);

const QString Section = QStringLiteral("version");
// The name part after "Kavtor_" lives in a fixed buffer of 128 units.
constexpr qsizetype NamePartCapacity = 127;

} // namespace

int ProcessmoduleInitCount()
{
    return g_initCount;
}

CVersionIniManager::CVersionIniManager(const QString &path)
{
    load(path);
}

void CVersionIniManager::load(const QString &path)
{
    const platform::IniFile ini(path);
    name = ini.readString(Section, QStringLiteral("name"), QString());
    area = ini.readString(Section, QStringLiteral("area"), QString());
    ver = ini.readString(Section, QStringLiteral("ver"), QString());
    target_exe = ini.readString(Section, QStringLiteral("target_exe"), QString());
    rootpath = ini.readString(Section, QStringLiteral("rootpath"), QString());
    html = ini.readString(Section, QStringLiteral("html"), QString());
    exepath = ini.readString(Section, QStringLiteral("exepath"), QString());
    installer_exe = ini.readString(Section, QStringLiteral("installer_exe"), QString());
    const QString widthText = ini.readString(Section, QStringLiteral("width"), QStringLiteral("0"));
    nextproduct = ini.readString(Section, QStringLiteral("nextproduct"), QString());

    width = platform::strToIntDef(widthText, 0);

    const QString prefix = SharedFileNames::ToolFamilyWord + u'_';
    if (target_exe.contains(SharedFileNames::ToolFamilyWord) && target_exe.startsWith(prefix)) {
        // Everything up to the first "." (or the end), as far as the buffer holds.
        QString part = target_exe.mid(prefix.size());
        const qsizetype dot = part.indexOf(u'.');
        if (dot >= 0)
            part.truncate(dot);
        const qsizetype nul = part.indexOf(QChar(0));
        if (nul >= 0)
            part.truncate(nul);
        part.truncate(NamePartCapacity);
        toolKind = part.mid(0, 2);
        areaCode = part.mid(2, 2);
        toolCode = part.mid(4, 6);
    }
}

QString CVersionIniManager::getVersionIniUrl() const
{
    return rootpath + exepath + SharedFileNames::VersionIni;
}

QString CVersionIniManager::getInstallerFileName() const
{
    return installer_exe + QStringLiteral(".exe");
}

QString CVersionIniManager::getInstallerUrl() const
{
    if (isProductTarget())
        return rootpath + exepath + installer_exe + u'_' + getUnderscoredVer() + QStringLiteral(".exe");
    return rootpath + exepath + installer_exe + u'(' + ver + QStringLiteral(").exe");
}

QString CVersionIniManager::getInstallerTmpName() const
{
    return installer_exe + QStringLiteral(".tmp");
}

QString CVersionIniManager::getVersionedTmpName() const
{
    if (isProductTarget())
        return installer_exe + u'_' + getUnderscoredVer() + QStringLiteral(".tmp");
    return installer_exe + u'(' + ver + QStringLiteral(").tmp");
}

QString CVersionIniManager::getWorkbookNamePart() const
{
    const qsizetype dot = target_exe.lastIndexOf(u'.');
    const QString stem = dot < 0 ? target_exe : target_exe.left(dot);
    return stem + QStringLiteral(".x");
}

QString CVersionIniManager::getUnderscoredVer() const
{
    QString result = ver;
    return result.replace(u'.', u'_');
}

bool CVersionIniManager::isProductTarget() const
{
    return IsProductExecutable(target_exe);
}

bool IsProductExecutable(const QString &targetExe)
{
    return targetExe == SharedFileNames::ProductExeV2 || targetExe == SharedFileNames::ProductExeV2Vesk
        || targetExe == SharedFileNames::ProductExeV2Tarn;
}

QString DetectEdition(const QString &folder, bool showError)
{
    const QString dir = platform::includeTrailingPathDelimiter(folder);
    if (platform::fileExists(dir + SharedFileNames::ProductExeV2Tarn))
        return SharedFileNames::EditionV2Tarn;
    if (platform::fileExists(dir + SharedFileNames::ProductExeV2Vesk))
        return SharedFileNames::EditionV2Vesk;
    if (platform::fileExists(dir + SharedFileNames::ProductExeV2))
        return SharedFileNames::EditionV2;
    if (showError) {
        platform::Application::instance()->messageBox(
            QStringLiteral(" 実行ファイルが見つかりませんでした。\r\n実行環境を確認して下さい。"),
            QStringLiteral("実行ファイルが見つかりません"), platform::mb::MB_OK);
    }
    return QString();
}

QString FindFileContaining(const QString &folder, const QString &part)
{
    const QString dir = platform::includeTrailingPathDelimiter(folder);
    struct Closer {
        void operator()(DIR *d) const { closedir(d); }
    };
    std::unique_ptr<DIR, Closer> listing(::opendir(platform::encodePath(dir).constData()));
    if (!listing)
        return QString();
    while (dirent *entry = ::readdir(listing.get())) {
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            const QByteArray full = platform::encodePath(dir) + entry->d_name;
            isDir = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            continue;
        const QString name = platform::decodePath(entry->d_name);
        if (name.contains(part))
            return name;
    }
    return QString();
}

bool IsSafeFileName(const QString &name)
{
    namespace SFN = SharedFileNames;
    // Judged as the file system gets it. A lone surrogate does not get there
    // as it reads: "zorvi" U+DCE2 U+DC84 U+DCAA "_verup" is written as the
    // bytes of "zorviK_verup" with a Kelvin sign. Any other name is written
    // as its UTF-8, so the name compared below is the one written.
    if (!name.isValidUtf16())
        return false;
    // appDir may lie on a file system that ignores letter case (FAT, exFAT, a
    // share, a case-folded folder): there "Halvern.exe" is the launcher. Such
    // a file system also folds composed forms (the Kelvin sign is a "K"), and
    // FAT drops trailing dots. What would name one of our programs on any of
    // them is refused everywhere.
    QString folded = name.normalized(QString::NormalizationForm_D);
    while (folded.endsWith(u'.'))
        folded.chop(1);
    const auto isOwn = [&folded](const QString &own) { return folded.compare(own, Qt::CaseInsensitive) == 0; };
    const bool ownProgram =
        isOwn(SFN::UpdaterExe) || isOwn(SFN::LauncherExe) || isOwn(SFN::LauncherRunCopyExe) || isOwn(SFN::DataKitUpdaterExe);
    return platform::isBareFileName(name) && !ownProgram;
}

QString SuccessorToolPathIn(const QString &toolsRootDir, const QString &toolCode, const QString &exeName)
{
    if ((!toolCode.isEmpty() && !IsSafeFileName(toolCode)) || !IsSafeFileName(exeName))
        return QString();
    const QString root = platform::includeTrailingPathDelimiter(toolsRootDir);
    return platform::includeTrailingPathDelimiter(root + toolCode) + exeName;
}

int CompareVersions(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
