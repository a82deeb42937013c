#include "Designerwidget.h"

#include <QIcon>
#include <QMetaObject>
#include <QWidget>

namespace Quillet {

namespace {
QString shortName(const QString &className)
{
    return className.mid(className.lastIndexOf(u':') + 1);
}
} // namespace

DesignerWidget::DesignerWidget(const PaletteEntry &entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
{
}

QString DesignerWidget::name() const
{
    return m_entry.className;
}

QString DesignerWidget::group() const
{
    return m_entry.page;
}

QString DesignerWidget::toolTip() const
{
    return shortName(m_entry.className);
}

QString DesignerWidget::whatsThis() const
{
    return QStringLiteral("%1, from the palette page \"%2\"").arg(m_entry.className, m_entry.page);
}

QString DesignerWidget::includeFile() const
{
    return m_entry.includeFile;
}

QIcon DesignerWidget::icon() const
{
    return {};
}

bool DesignerWidget::isContainer() const
{
    // The controls make their children themselves.
    return false;
}

QWidget *DesignerWidget::createWidget(QWidget *parent)
{
    QWidget *widget = m_entry.create(parent);
    // Before Designer sets the first property: what the control builds from
    // them is built for design.
    if (widget && m_core && widget->metaObject()->indexOfMethod("setDesigning(bool)") >= 0)
        QMetaObject::invokeMethod(widget, "setDesigning", Q_ARG(bool, true));
    return widget;
}

bool DesignerWidget::isInitialized() const
{
    return m_initialized;
}

void DesignerWidget::initialize(QDesignerFormEditorInterface *core)
{
    m_initialized = true;
    m_core = core;
}

QString DesignerWidget::domXml() const
{
    // The default form would take the namespace into the object name.
    return QStringLiteral("<ui language=\"c++\" displayname=\"%1\">\n"
                          " <widget class=\"%2\" name=\"%3\"/>\n"
                          "</ui>\n")
        .arg(shortName(m_entry.className), m_entry.className, objectNameFor(m_entry.className));
}

QString DesignerWidget::objectNameFor(const QString &className)
{
    QString name = shortName(className);
    // T, C or Q in front of a capital marks the kind of class, not the noun.
    if (name.size() > 2 && QStringView(u"TCQ").contains(name.at(0)) && name.at(1).isUpper())
        name.remove(0, 1);
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name;
}

} // namespace Quillet
