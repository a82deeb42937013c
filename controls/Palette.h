#pragma once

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
};

// Adds a class to a page; registering the same class again replaces the entry.
void RegisterComponent(const QString &page, const QString &className,
                       std::function<QWidget *(QWidget *parent)> create);
QList<PaletteEntry> RegisteredComponents();
// The entries of one page, in registration order.
QList<PaletteEntry> PalettePage(const QString &page);

} // namespace Quillet
