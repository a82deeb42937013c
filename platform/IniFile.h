#pragma once

#include "StringOps.h"

#include <QList>
#include <QPair>
#include <QString>

namespace platform {

// An INI file read whole into memory, matched the way the Windows in-memory INI
// class matches: case-insensitive names, first section and first key win.
class IniFile
{
public:
    // A missing file reads as an empty one; an unreadable one throws EFOpenError,
    // as does a named pipe, a socket or a device in its place.
    explicit IniFile(const QString &path);

    QString fileName() const { return m_fileName; }
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    bool sectionExists(const QString &section) const;

    // Parses text by the same rules (exposed for tests and for in-memory use).
    void setText(const QString &text);

private:
    struct Section {
        QString name;
        // A line without "=" is kept with a null key, so it never matches.
        QList<QPair<QString, QString>> entries;
    };
    const Section *findSection(const QString &name) const;

    QString m_fileName;
    QList<Section> m_sections;
};

} // namespace platform
