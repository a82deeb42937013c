#include "Palette.h"

// Every component unit of the library, in palette order: a unit joins the
// library's registration with one line here. Each declares its Register() in
// the header named after it.
#define QUILLET_COMPONENT_UNITS(UNIT) \
    UNIT(Radioselect)                 \
    UNIT(Radiobox)                    \
    UNIT(Multipuledit)                \
    UNIT(Dateeditex)                  \
    UNIT(Editex)                      \
    UNIT(Listboxex)                   \
    UNIT(Comboboxex)                  \
    UNIT(Tcomboboxfilter)             \
    UNIT(Tcomboboxhistory)            \
    UNIT(Cardelradiogroup)            \
    UNIT(Dateedit)

#define QUILLET_DECLARE_REGISTER(unit) \
    namespace unit {                   \
    void Register();                   \
    }
QUILLET_COMPONENT_UNITS(QUILLET_DECLARE_REGISTER)
#undef QUILLET_DECLARE_REGISTER

namespace Quillet {

namespace {
QList<PaletteEntry> &entries()
{
    static QList<PaletteEntry> list;
    return list;
}

// The header of the unit whose Register() runs under RegisterUnit().
QString &unitHeader()
{
    static QString header;
    return header;
}
} // namespace

bool IsQtClass(const QString &className)
{
    return className.size() > 1 && className.at(0) == u'Q' && className.at(1).isUpper()
        && !className.contains(u':');
}

void RegisterComponent(const QString &page, const QString &className, std::function<QWidget *(QWidget *parent)> create)
{
    PaletteEntry added{page, className, std::move(create), IsQtClass(className) ? className : unitHeader()};
    for (PaletteEntry &entry : entries()) {
        if (entry.className == className) {
            // A unit that registers again on its own keeps its known header.
            if (added.includeFile.isEmpty())
                added.includeFile = entry.includeFile;
            entry = std::move(added);
            return;
        }
    }
    entries().append(std::move(added));
}

QList<PaletteEntry> RegisteredComponents()
{
    return entries();
}

QList<PaletteEntry> PalettePage(const QString &page)
{
    QList<PaletteEntry> result;
    for (const PaletteEntry &entry : entries())
        if (entry.page == page)
            result.append(entry);
    return result;
}

void RegisterUnit(void (*registerUnit)(), const QString &header)
{
    unitHeader() = header;
    registerUnit();
    unitHeader().clear();
}

void RegisterLibrary()
{
#define QUILLET_REGISTER_UNIT(unit) RegisterUnit(::unit::Register, QStringLiteral("controls/" #unit ".h"));
    QUILLET_COMPONENT_UNITS(QUILLET_REGISTER_UNIT)
#undef QUILLET_REGISTER_UNIT
}

} // namespace Quillet
