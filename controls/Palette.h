#pragma once

#include "Quilletexport.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The component palette: every control unit's Register() puts its class on a
// named page here, and the Qt Designer plugin shows what is registered.
namespace Quillet {

struct PaletteEntry {
    QString page;      // palette page, e.g. "Quillet"
    QString className; // e.g. "Quillet::TRadioBox"
    std::function<QWidget *(QWidget *parent)> create;
    // The header that declares the class, as generated form code includes it
    // (e.g. "controls/Radiobox.h"); empty for a class only ever registered
    // outside RegisterUnit().
    QString includeFile = {};
};

// Adds a class to a page; registering the same class again replaces the entry.
QUILLET_EXPORT void RegisterComponent(const QString &page, const QString &className,
                                      std::function<QWidget *(QWidget *parent)> create);
QUILLET_EXPORT QList<PaletteEntry> RegisteredComponents();
// The entries of one page, in registration order.
QUILLET_EXPORT QList<PaletteEntry> PalettePage(const QString &page);

// Qt's own widget classes (QComboBox): Q plus a capital, outside any namespace.
QUILLET_EXPORT bool IsQtClass(const QString &className);

// Runs one unit's Register(); the classes it registers are declared in
// `header`, except Qt's own classes, which are declared in the header of
// their own name.
QUILLET_EXPORT void RegisterUnit(void (*registerUnit)(), const QString &header);
// Registers every component unit of the library, in a fixed order.
QUILLET_EXPORT void RegisterLibrary();

} // namespace Quillet
