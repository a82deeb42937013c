#include "Palette.h"

namespace Quillet {

namespace {
QList<PaletteEntry> &entries()
{
    static QList<PaletteEntry> list;
    return list;
}
} // namespace

void RegisterComponent(const QString &page, const QString &className, std::function<QWidget *(QWidget *parent)> create)
{
    for (PaletteEntry &entry : entries()) {
        if (entry.className == className) {
            entry = {page, className, std::move(create)};
            return;
        }
    }
    entries().append({page, className, std::move(create)});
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

} // namespace Quillet
