#pragma once

#include <QString>

// Reader of one version file: section "version", ten keys, read once by the
// constructor and never changed afterwards.
class CVersionIniManager
{
public:
    // A missing file reads as empty; a file that cannot be read throws platform::EFOpenError.
    explicit CVersionIniManager(const QString &path);
    CVersionIniManager(const CVersionIniManager &) = delete;
    CVersionIniManager &operator=(const CVersionIniManager &) = delete;

    QString getName() const { return name; }
    QString getArea() const { return area; }
    QString getVer() const { return ver; }
    QString getTargetExe() const { return target_exe; }
    QString getRootPath() const { return rootpath; }
    QString getHtml() const { return html; }
    QString getExePath() const { return exepath; }
    QString getInstallerExe() const { return installer_exe; }
    int getWidth() const { return width; }
    QString getNextProduct() const { return nextproduct; }
    QString getToolKind() const { return toolKind; }
    QString getAreaCode() const { return areaCode; }
    QString getToolCode() const { return toolCode; }

    QString getVersionIniUrl() const;
    QString getInstallerFileName() const;
    QString getInstallerUrl() const;
    QString getInstallerTmpName() const;
    QString getVersionedTmpName() const;
    QString getWorkbookNamePart() const;
    QString getUnderscoredVer() const;
    bool isProductTarget() const;

private:
    void load(const QString &path);

    QString name;
    QString area;
    QString ver;
    QString target_exe;
    QString rootpath;
    QString html;
    QString exepath;
    QString installer_exe;
    int width = 0;
    QString nextproduct;
    QString toolKind;
    QString areaCode;
    QString toolCode;
};

// True for exactly "Pellion2.exe", "Pellion2Vesk.exe" or "Pellion2Tarn.exe".
bool IsProductExecutable(const QString &targetExe);

// Edition code of the product executable present in `folder` ("V2Tarn" before
// "V2Vesk" before "V2"); empty, after an error box when asked, when there is none.
QString DetectEdition(const QString &folder, bool showError);

// Name of the first non-folder entry in `folder` whose name contains `part`
// (case-sensitive, in the order the file system lists them), or "".
QString FindFileContaining(const QString &folder, const QString &part);

// The safe-name rule for a name that a version file or the update server gives
// and that becomes a file name in one of our folders: a bare name (no folder
// part, not "." or "..") that is none of the system's own programs in appDir
// (nimbrel.exe, halvern.exe, halvern_org.exe, zorvik_verup.exe), which nothing
// from outside may delete, replace or run. Names compare as the most lenient
// file system appDir may lie on does: without letter case, composed forms
// decomposed, trailing dots dropped. A name holding a lone surrogate (an
// escape unit of platform::decodePath among them) is refused: it would not
// reach the file system as it reads (see platform::encodePath).
bool IsSafeFileName(const QString &name);

// Where a successor tool is installed: toolsRootDir + toolCode + "/" + exeName,
// or toolsRootDir + exeName for an empty tool code. Empty when the tool code or
// the executable name fails the safe-name rule: no file can be named then.
QString SuccessorToolPathIn(const QString &toolsRootDir, const QString &toolCode, const QString &exeName);

// Versions compare as text, by UTF-16 code units; a proper prefix is smaller.
int CompareVersions(const QString &a, const QString &b);

// Counts initialisations of this unit; it holds no other state.
int ProcessmoduleInitCount();
