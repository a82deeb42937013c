#include "Designerplugin.h"

#include "Designerwidget.h"
#include "controls/Palette.h"

namespace Quillet {

DesignerPlugin::DesignerPlugin(QObject *parent)
    : QObject(parent)
{
    RegisterLibrary();
    for (const PaletteEntry &entry : RegisteredComponents()) {
        // Designer has Qt's own classes in its own groups already and refuses
        // a plugin class of the same name.
        if (!IsQtClass(entry.className))
            m_widgets.append(new DesignerWidget(entry, this));
    }
}

QList<QDesignerCustomWidgetInterface *> DesignerPlugin::customWidgets() const
{
    return m_widgets;
}

} // namespace Quillet
