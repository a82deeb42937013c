/*
 * Splits a successor tool's server folder URL at "/" to get its kind, area code and tool code,
 * then builds from them its executable name, its path beside the program and its version file URL.
 * The constructor parses once to store the tool code, so a short URL throws there, and each getter
 * parses again.
 */
#include "CNextProductInfo.h"

#include <common/Processmodule.h>
#include <common/SharedFileNames.h>
#include <platform/Application.h>
#include <platform/DelimitedText.h>
#include <platform/Exception.h>
#include <platform/FileOps.h>

namespace SFN = SharedFileNames;

namespace {
const int ToolKindItem = 4;
const int CodesItem = 5;
} // namespace

CNextProductInfo::CNextProductInfo(const QString &nextproduct, const QString &exepath)
    : nextproduct(nextproduct)
    , exepath(exepath)
{
    toolCode = getToolCode();
}

QString CNextProductInfo::parseNextProduct()
{
    const QStringList items = platform::splitDelimitedText(nextproduct, u'/');
    for (const int index : {ToolKindItem, CodesItem}) {
        if (index >= items.size())
            throw platform::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    toolKind = items.at(ToolKindItem);
    return items.at(CodesItem);
}

// For "JP123456" this gives "JP" and the tool code gives "123456"; mid clips a shorter item.
QString CNextProductInfo::getAreaCode()
{
    return parseNextProduct().mid(0, 2);
}

QString CNextProductInfo::getToolCode()
{
    return parseNextProduct().mid(2, 6);
}

QString CNextProductInfo::getToolExeName()
{
    const QString kind = getToolKind();
    const QString area = getAreaCode();
    const QString code = getToolCode();
    return SFN::ToolFamilyWord + QStringLiteral("_") + kind + area + code + QStringLiteral(".exe");
}

QString CNextProductInfo::getSuccessorToolPath()
{
    QString folder = platform::extractFileDir(platform::Application::instance()->exeName());
    // Two ".." steps give the grandparent of the program's folder.
    for (int i = 0; i < 2; ++i)
        folder = platform::expandFileName(folder + platform::PathDelim + QStringLiteral(".."));
    // Both names come from the server; the launcher builds the path by the
    // same rule from the successor's version file, so both name one file.
    return SuccessorToolPathIn(folder, toolCode, getToolExeName());
}

QString CNextProductInfo::versionIniUrl(const QString &nextproduct, const QString &exepath)
{
    return nextproduct + exepath + SFN::VersionIni;
}
