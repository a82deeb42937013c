#include "Designerwidget.h"

#include "controls/Quilletconsts.h"
#include "controls/Radioselect.h"

#include <QColor>
#include <QDate>
#include <QIcon>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace Quillet {

namespace {

// Whether the widget lies on a form in Designer's form editor (known by its
// class name: the plugin does not link Designer's own library).
bool onDesignerForm(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget())
        if (widget->inherits("QDesignerFormWindowInterface"))
            return true;
    return false;
}

QString shortName(const QString &className)
{
    return className.mid(className.lastIndexOf(u':') + 1);
}

// The class info a control declares when a form file holds its published
// values measured against 0 ("FormFileDefault" = "0"), and a property whose
// default is another value ("FormFileDefault.<property>" = that value).
constexpr char FORM_FILE_DEFAULT[] = "FormFileDefault";

QString classInfo(const QMetaObject *meta, const QByteArray &name)
{
    const int index = meta->indexOfClassInfo(name.constData());
    return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

// The value as a form file's text of it: enumerations by member name.
QString formText(const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType())
        return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
    return value.toString();
}

// Whether a value equals 0 in the form file's sense.
bool isZero(const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType())
        return value.toInt() == 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::QString:
        return value.toString().isEmpty();
    case QMetaType::QStringList:
        return value.toStringList().isEmpty();
    case QMetaType::QColor: {
        const QColor color = value.value<QColor>();
        return !color.isValid() || color.rgba() == qRgb(0, 0, 0);
    }
    case QMetaType::QDate:
        return value.toDate().isNull();
    default:
        return value.toDouble() == 0;
    }
}

// One property element as Designer writes it for a custom widget; empty for
// a type a form file does not hold.
QString propertyElement(const QMetaProperty &property, const QVariant &value)
{
    QString content;
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        content = u"<enum>%1::%2</enum>"_qs.arg(QString::fromLatin1(enumerator.scope()),
                                                QString::fromLatin1(enumerator.valueToKey(value.toInt())));
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
            content = u"<number>%1</number>"_qs.arg(value.toInt());
            break;
        case QMetaType::Bool:
            content = u"<bool>%1</bool>"_qs.arg(value.toBool() ? u"true"_qs : u"false"_qs);
            break;
        case QMetaType::QString:
            content = u"<string>%1</string>"_qs.arg(value.toString().toHtmlEscaped());
            break;
        case QMetaType::QStringList: {
            content = u"<stringlist>"_qs;
            for (const QString &line : value.toStringList())
                content += u"<string>%1</string>"_qs.arg(line.toHtmlEscaped());
            content += u"</stringlist>"_qs;
            break;
        }
        case QMetaType::QColor: {
            const QColor color = value.value<QColor>();
            content = u"<color><red>%1</red><green>%2</green><blue>%3</blue></color>"_qs.arg(color.red())
                          .arg(color.green())
                          .arg(color.blue());
            break;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            content = u"<date><year>%1</year><month>%2</month><day>%3</day></date>"_qs.arg(date.year())
                          .arg(date.month())
                          .arg(date.day());
            break;
        }
        default:
            return {};
        }
    }
    return u"  <property name=\"%1\" stdset=\"0\">%2</property>\n"_qs.arg(QString::fromLatin1(property.name()), content);
}

// The published properties of a control whose values a form file holds,
// those equal to their default left out.
QList<QMetaProperty> valuesToStore(const QObject *control)
{
    const QMetaObject *meta = control->metaObject();
    QList<QMetaProperty> properties;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable() || !property.isDesignable() || !property.isStored()
            || (property.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        const QVariant value = property.read(control);
        const QString otherDefault = classInfo(meta, QByteArray(FORM_FILE_DEFAULT) + '.' + property.name());
        if (!(otherDefault.isEmpty() ? isZero(property, value) : formText(property, value) == otherDefault))
            properties.append(property);
    }
    return properties;
}

// The initial values a new control of a class that measures its form values
// against 0 must bring onto a form: Designer saves a property only once it
// was set, and a value left out would come back as the 0 it is measured
// against, or not be applied at all (a panel lays itself out only when set).
// Once set, they may show in other values (a date in the date panel's text):
// those are held too.
QString initialProperties(const PaletteEntry &entry)
{
    QWidget parent;
    const std::unique_ptr<QWidget> control(entry.create(&parent));
    if (!control || classInfo(control->metaObject(), FORM_FILE_DEFAULT) != u"0"_qs)
        return {};
    // An empty selector lays itself out around its empty level 0, sized by
    // these two; from the constructor that is the size of an empty label. At
    // that of an empty panel it can be seen and grabbed.
    auto *select = qobject_cast<TRadioSelect *>(control.get());
    if (select) {
        select->setBoxWidth(PANEL_SIZE.width());
        select->setBoxHeight(PANEL_SIZE.height());
    }
    for (const QMetaProperty &property : valuesToStore(control.get()))
        property.write(control.get(), property.read(control.get()));
    // The size the widget box shows while dragging and drops: a control
    // without a size hint of its own that of an empty panel rather than
    // 16 x 16 (an empty radio box hints the panel size it starts with); the
    // selector, the size it lays itself out to once loaded.
    QSize dropSize;
    if (select) {
        select->Loaded();
        dropSize = select->size();
    } else if (!control->sizeHint().isValid()) {
        dropSize = PANEL_SIZE;
    }
    QString elements;
    if (dropSize.isValid())
        elements += u"  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>%1</width><height>%2</height></rect></property>\n"_qs
                        .arg(dropSize.width())
                        .arg(dropSize.height());
    for (const QMetaProperty &property : valuesToStore(control.get()))
        elements += propertyElement(property, property.read(control.get()));
    return elements;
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
    // them is built for design. Only on a form Designer edits: a form the
    // application loads is for use, also where Designer runs in the process.
    if (widget && m_core && onDesignerForm(parent) && widget->metaObject()->indexOfMethod("setDesigning(bool)") >= 0)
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
    if (!m_domXml.isEmpty())
        return m_domXml;
    const QString properties = initialProperties(m_entry);
    // The default form would take the namespace into the object name.
    const QString widget = properties.isEmpty()
        ? u" <widget class=\"%1\" name=\"%2\"/>\n"_qs.arg(m_entry.className, objectNameFor(m_entry.className))
        : u" <widget class=\"%1\" name=\"%2\">\n%3 </widget>\n"_qs.arg(m_entry.className,
                                                                       objectNameFor(m_entry.className), properties);
    m_domXml = u"<ui language=\"c++\" displayname=\"%1\">\n%2</ui>\n"_qs.arg(shortName(m_entry.className), widget);
    return m_domXml;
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
