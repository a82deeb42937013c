#include "CCommonLog.h"

#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/FileOps.h>
#include <platform/TextFile.h>

#include <QDateTime>

namespace {
boost::shared_ptr<CCommonLog> g_instance;
}

boost::shared_ptr<CCommonLog> CCommonLog::getInstance()
{
    // GUI thread only, so the first creation needs no lock.
    if (!g_instance)
        g_instance.reset(new CCommonLog);
    return g_instance;
}

CCommonLog::~CCommonLog() = default;

void CCommonLog::setFileName(const QString &name)
{
    fileName = name;
}

bool CCommonLog::setDir(const QString &folder)
{
    dir = folder;
    return platform::forceDirectories(dir) || platform::directoryExists(dir);
}

bool CCommonLog::write(const QString &text)
{
    if (fileName.isEmpty() || dir.isEmpty())
        return false;
    try {
        const QString path = dir + fileName;
        bool exists = false;
        platform::DecodedText file = platform::readTextFile(path, &exists);
        QStringList lines = exists ? platform::splitLines(file.text) : QStringList();
        if (!exists) {
            // New logs are written in this platform's code page.
            file.encoding = platform::TextEncoding::Utf8;
            file.bom = false;
        }
        lines.append(QDateTime::currentDateTime().toString(QStringLiteral("[yyyy/MM/dd HH:mm:ss]"))
                     + QLatin1Char(' ') + text);

        QString joined;
        for (const QString &line : std::as_const(lines))
            joined += line + QStringLiteral("\r\n");
        const QByteArray bytes = platform::encodeText(joined, file.encoding, file.bom);

        // Every write checked and synced before the file is replaced: a full
        // disk or a missing right keeps the earlier lines.
        QString error;
        if (!platform::writeFileReplacing(path, bytes, &error))
            throw platform::Exception(error);
        return true;
    } catch (const platform::Exception &error) {
        platform::Application::instance()->showException(error);
    } catch (const std::exception &error) {
        platform::Application::instance()->showException(platform::Exception(QString::fromLocal8Bit(error.what())));
    }
    return false;
}
