#pragma once

#include <QString>

#include <boost/shared_ptr.hpp>

// The update checker's error log: one per process, appending one time-stamped
// line per failed HTTP request to dir + fileName.
class CCommonLog
{
public:
    static boost::shared_ptr<CCommonLog> getInstance();

    void setFileName(const QString &name);
    // Creates the folder chain; true when the folder exists afterwards.
    bool setDir(const QString &folder);
    // Appends "[yyyy/mm/dd hh:nn:ss] " + text, a lone surrogate in it as
    // \uXXXX; false when nothing was saved (the failure has then been shown
    // to the user).
    bool write(const QString &text);

    QString getFileName() const { return fileName; }
    QString getDir() const { return dir; }

    ~CCommonLog();

private:
    CCommonLog() = default;

    QString fileName;
    QString dir;
};
