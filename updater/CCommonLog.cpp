#include "CCommonLog.h"

#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/FileOps.h>
#include <platform/TextFile.h>

#include <QDateTime>

namespace {
boost::shared_ptr<CCommonLog> g_instance;

// A lone surrogate (a refused name from a file may hold one) is written as
// \uXXXX: UTF-8 and the code page cannot carry it, and the line must still
// say what was refused.
QString withLoneSurrogatesShown(const QString &text)
{
    if (text.isValidUtf16())
        return text;
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            shown += c;
            shown += text.at(++i);
        } else if (c.isSurrogate()) {
            shown += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper(); // always four digits
        } else {
            shown += c;
        }
    }
    return shown;
}
} // namespace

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
                     + QLatin1Char(' ') + withLoneSurrogatesShown(text));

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
