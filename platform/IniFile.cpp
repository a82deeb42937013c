/*
 * Parses INI text into an ordered list of sections, each keeping its lines in file order; lookups
 * scan from the front, so the first matching section and the first matching key are the ones read.
 */
#include "IniFile.h"

#include "TextFile.h"

namespace platform {

IniFile::IniFile(const QString &path)
    : m_fileName(path)
{
    setText(readTextFile(path).text);
}

void IniFile::setText(const QString &text)
{
    m_sections.clear();
    const QStringList lines = splitLines(text);
    for (const QString &raw : lines) {
        const QString line = trimControl(raw);
        // Lines are trimmed first, so an indented ";" line is a comment too.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A "[name]" line always opens a new section, even when one of that name came before;
        // findSection only ever reaches the first.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            m_sections.append({trimControl(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        if (m_sections.isEmpty())
            continue; // lines before the first section are ignored
        // Split at the first "=": "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            m_sections.last().entries.append({QString(), line});
        else
            m_sections.last().entries.append({trimControl(line.left(eq)), trimControl(line.mid(eq + 1))});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &section : m_sections)
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = findSection(section)) {
        for (const auto &entry : s->entries)
            if (!entry.first.isNull() && entry.first.compare(key, Qt::CaseInsensitive) == 0)
                return entry.second;
    }
    return defaultValue;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

} // namespace platform
