#pragma once

#include <QString>

// A successor tool as the latest version file announces it: the URL of its
// server folder, scheme://host/a/<tool kind>/<area code><tool code>/, and the
// names and paths derived from that URL. Lives for one successor check.
class CNextProductInfo
{
public:
    // Throws platform::EStringListError when the URL has fewer than six items.
    CNextProductInfo(const QString &nextproduct, const QString &exepath);
    CNextProductInfo(const CNextProductInfo &) = delete;
    CNextProductInfo &operator=(const CNextProductInfo &) = delete;

    // Splits the URL at "/"; stores item 4 as the tool kind and returns item 5.
    QString parseNextProduct();
    QString getToolKind() const { return toolKind; }
    // Characters 1-2 and 3-8 of item 5 (fewer when it is shorter).
    QString getAreaCode();
    QString getToolCode();
    // "Kavtor" + "_" + tool kind + area code + tool code + ".exe".
    QString getToolExeName();
    // toolsRootDir + tool code + "/" + executable name: the file the launcher
    // starts after a successor install. Empty when a name from the URL fails
    // the safe-name rule (IsSafeFileName).
    QString getSuccessorToolPath();
    // The successor's version file: its folder URL + exepath + "version.ini".
    QString getVersionIniUrl() const { return versionIniUrl(nextproduct, exepath); }

    static QString versionIniUrl(const QString &nextproduct, const QString &exepath);

private:
    QString nextproduct;
    QString exepath;
    QString toolCode;
    QString toolKind;
};
