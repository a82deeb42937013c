#include "LibraryPalette.h"
#include "controls/Cardelradiogroup.h"
#include "controls/Comboboxex.h"
#include "controls/Cradioboxunit.h"
#include "controls/Dateedit.h"
#include "controls/Dateeditex.h"
#include "controls/Editex.h"
#include "controls/Listboxex.h"
#include "controls/Multipuledit.h"
#include "controls/Quilletconsts.h"
#include "controls/Radiobox.h"
#include "controls/Radioselect.h"
#include "controls/Tcomboboxfilter.h"
#include "controls/Tcomboboxhistory.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/support/TestSupport.h"
#include "ui_sampleform.h"
#include "ui_selectorform.h"
#include "ui_verticalform.h"
#include "ui_gridform.h"
#include "ui_droppedform.h"
#include "ui_taborderform.h"

#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorPluginInterface>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerFormWindowToolInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerMetaDataBaseInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QExtensionManager>
#include <QtDesigner/QDesignerWidgetBoxInterface>
#include <QtUiTools/QUiLoader>

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <memory>
#include <tuple>

using librarypalette::Entry;

namespace {

// The built plugin, as Designer would find it in <plugin path>/designer.
const QString PLUGIN_FILE = QStringLiteral(QUILLET_DESIGNER_PLUGIN);

QString pluginDir()
{
    return QFileInfo(PLUGIN_FILE).absolutePath();
}

QList<Entry> offeredInDesigner()
{
    QList<Entry> offered;
    for (const Entry &entry : librarypalette::expected())
        if (entry.inDesigner)
            offered.append(entry);
    return offered;
}

// One published property set to a value other than its initial one; an
// enumeration's value is the name of its member.
struct Published {
    QByteArray property;
    QVariant value;
};

using PublishedList = QList<Published>;

// The seven font properties, all set away from their initial values.
PublishedList fontValues(int size, const QColor &color)
{
    return {{"GUIFontSize", size},  {"GUIFontColor", color},     {"GUIFontName", u"IPAGothic"_qs},
            {"GUIFontBold", true},  {"GUIFontItalic", true},     {"GUIFontUnderline", true},
            {"GUIFontStrikeOut", true}};
}

// Every published property of each class Designer offers, set away from its
// initial value, in declared order.
QHash<QString, PublishedList> publishedValues()
{
    return {
        {u"Quillet::TRadioSelect"_qs,
         fontValues(11, QColor(0, 64, 128))
             + PublishedList{{"GUIBoxHeight", 44},
                             {"GUIBoxWidth", 210},
                             {"GUIDirectionType", u"dtHorizontal"_qs},
                             {"GUIItems",
                              QStringList{u"<attr>"_qs, u"<lv0 bcpt=\"区分\">"_qs, u"</attr>"_qs,
                                          u"<rg0 cap=\"木材\">"_qs, u"</rg0>"_qs, u"<rg0 cap=\"金属\">"_qs,
                                          u"</rg0>"_qs}},
                             {"GUIPanelStyle", u"psRaisedLowered"_qs},
                             {"GUIVSpace", 7},
                             {"GUIHSpace", 8},
                             {"GUIInterval", 4},
                             {"GUICapMargin", 6},
                             {"GUIBlockSpace", 2},
                             {"GUISelectFontColor", QColor(192, 0, 0)}}},
        {u"Quillet::TRadioBox"_qs,
         fontValues(12, QColor(128, 0, 0))
             + PublishedList{{"GUIVSpace", 8},
                             {"GUIHSpace", 9},
                             {"GUIInterval", 6},
                             {"GUIDirectionType", u"dtHorizontal"_qs},
                             {"GUIItems", QStringList{u"甲"_qs, u"乙"_qs, u"丙"_qs}}}},
        {u"Quillet::TMultipulEdit"_qs,
         {{"GUIAlignStyle", u"taRightPos"_qs}, {"GUIInputStyle", u"idFloat"_qs}, {"imeMode", u"imOpen"_qs}}},
        {u"Quillet::TDateEditEx"_qs,
         PublishedList{{"GUIText", u"令和6年1月5日"_qs}, {"GUITopTitle", u"納期"_qs}, {"GUILastTitle", u"まで"_qs}}
             + fontValues(11, QColor(0, 0, 128))
             + PublishedList{{"GUIIMEMode", u"imClose"_qs},
                             {"GUIObjectStyle", u"osTop"_qs},
                             {"GUIBoxWidth", 150},
                             {"GUIPanelStyle", u"psRaised"_qs},
                             {"GUICapMargin", 6},
                             {"GUIUnitMargin", 7},
                             {"MinDate", QDate(2000, 1, 1)},
                             {"MaxDate", QDate(2099, 12, 31)},
                             {"EraMode", u"emEra"_qs},
                             {"DateTime", QDate(2024, 1, 5)}}},
        {u"Quillet::TEditEx"_qs,
         PublishedList{{"GUIText", u"1234"_qs}, {"GUITopTitle", u"数量"_qs}, {"GUILastTitle", u"個"_qs}}
             + fontValues(10, QColor(0, 96, 0))
             + PublishedList{{"GUIIMEMode", u"imOpen"_qs},
                             {"GUIObjectStyle", u"osTop"_qs},
                             {"GUIAlignStyle", u"taRightPos"_qs},
                             {"GUIInputStyle", u"idInteger"_qs},
                             {"GUIBoxWidth", 90},
                             {"GUIPanelStyle", u"psLowered"_qs},
                             {"GUICapMargin", 2},
                             {"GUIUnitMargin", 3}}},
        {u"Quillet::TListBoxEx"_qs,
         PublishedList{{"GUITopTitle", u"工種"_qs}}
             + fontValues(10, QColor(96, 0, 96))
             + PublishedList{{"GUIIMEMode", u"imDisable"_qs},
                             {"GUIObjectStyle", u"osTop"_qs},
                             {"GUIBoxHeight", 80},
                             {"GUIBoxWidth", 140},
                             {"GUIItems", QStringList{u"土工"_qs, u"基礎"_qs, u"躯体"_qs}},
                             {"GUIPanelStyle", u"psRaisedLowered"_qs},
                             {"GUICapMargin", 5}}},
        {u"Quillet::TComboBoxEx"_qs,
         PublishedList{{"GUITopTitle", u"地域"_qs}, {"GUILastTitle", u"地区"_qs}}
             + fontValues(10, QColor(128, 64, 0))
             + PublishedList{{"GUIIMEMode", u"imClose"_qs},
                             {"GUIObjectStyle", u"osTop"_qs},
                             {"GUIBoxWidth", 160},
                             {"GUIItems", QStringList{u"北海道"_qs, u"東北"_qs, u"関東"_qs}},
                             {"GUIPanelStyle", u"psLoweredRaised"_qs},
                             {"GUICapMargin", 1},
                             {"GUIUnitMargin", 2}}},
        {u"TComboBoxFilter"_qs,
         {{"Style", u"csSimple"_qs},
          {"DropDownCount", 12},
          {"ItemHeight", 20},
          {"Items", QStringList{u"001 東京 本社"_qs, u"002 大阪 支社"_qs, u"003 名古屋 営業所"_qs}},
          {"ItemIndex", 1},
          {"Text", u"002 大阪"_qs},
          {"MaxLength", 40},
          {"TextHint", u"番号か名前"_qs},
          {"AutoComplete", false}}},
        {u"TComboBoxHistory"_qs, {{"NumOnly", true}, {"ImeMode", u"imClose"_qs}, {"ImeName", u"Japanese (IME)"_qs}}},
        {u"CArdelRadioGroup"_qs,
         {{"Columns", 2}, {"Items", QStringList{u"上"_qs, u"中"_qs, u"下"_qs}}, {"ItemIndex", 2}, {"WordWrap", true}}},
        // TDateEdit publishes nothing of its own.
    };
}

// The properties a class publishes itself that a form holds, in declared
// order. An object the control owns (ItemsEx) is edited in place, not stored.
QList<QMetaProperty> publishedProperties(const QMetaObject *meta)
{
    QList<QMetaProperty> properties;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        if (!(meta->property(i).metaType().flags() & QMetaType::PointerToQObject))
            properties.append(meta->property(i));
    return properties;
}

// A property value as a line of text, enumerations by member name.
QString shown(const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType())
        return value.typeId() == QMetaType::QString ? value.toString()
                                                    : QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u" | "_qs);
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>().name();
    return value.toString();
}

// What Designer's property editor hands the property sheet.
QVariant editorValue(const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType())
        return property.enumerator().keyToValue(value.toString().toLatin1());
    return value;
}

// One row for each class Designer offers.
void addClassRows()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("includeFile");
    for (const Entry &entry : offeredInDesigner())
        QTest::newRow(qPrintable(entry.className)) << entry.className << entry.includeFile;
}

// The form's own control of that class, not one inside another control.
QWidget *childOfClass(QWidget *form, const QString &className)
{
    const QList<QWidget *> children = form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        if (QString::fromLatin1(child->metaObject()->className()) == className)
            return child;
    return nullptr;
}

QString formWith(const QString &className)
{
    return QStringLiteral("<ui version=\"4.0\"><class>Form</class>"
                          "<widget class=\"QWidget\" name=\"Form\">"
                          "<widget class=\"%1\" name=\"control\"/>"
                          "</widget></ui>")
        .arg(className);
}

// A form with one selector of three levels, as Designer saves it.
QString selectorForm()
{
    const QStringList text{u"<attr>"_qs, u"<lv0 bcpt=\"区分\">"_qs, u"<lv1 bcpt=\"種類\">"_qs, u"<lv2 bcpt=\"寸法\">"_qs,
                           u"</attr>"_qs, u"<rg0 cap=\"木材\">"_qs, u"<rg1 cap=\"杉\">"_qs, u"<rg2 cap=\"小\">"_qs,
                           u"</rg2>"_qs, u"<rg2 cap=\"中\">"_qs, u"</rg2>"_qs, u"</rg1>"_qs, u"<rg1 cap=\"檜\">"_qs,
                           u"</rg1>"_qs, u"</rg0>"_qs, u"<rg0 cap=\"金属\">"_qs, u"</rg0>"_qs};
    QString strings;
    for (const QString &line : text)
        strings += u"<string>"_qs + line.toHtmlEscaped() + u"</string>"_qs;
    return QStringLiteral("<ui version=\"4.0\"><class>Form</class>"
                          "<widget class=\"QWidget\" name=\"Form\">"
                          "<widget class=\"Quillet::TRadioSelect\" name=\"control\">"
                          "<property name=\"GUIItems\" stdset=\"0\"><stringlist>%1</stringlist></property>"
                          "</widget></widget>"
                          "<customwidgets><customwidget><class>Quillet::TRadioSelect</class><extends>QFrame</extends>"
                          "<header>controls/Radioselect.h</header></customwidget></customwidgets></ui>")
        .arg(strings);
}

// Each level's selection, -1 where it has none.
QList<int> selections(Quillet::TRadioSelect *select)
{
    QList<int> result;
    for (int i = 0; i < select->getCount(); ++i)
        result << select->getItem(i)->radioBox->itemIndex;
    return result;
}

// The choices of each level of a selector the plugin made (its classes are
// the plugin's own copy, so they are read through Qt's meta data).
QList<QStringList> levelChoices(QWidget *select)
{
    QList<QStringList> levels;
    const QList<QWidget *> children = select->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        if (!child->isHidden() && QString::fromLatin1(child->metaObject()->className()) == u"Quillet::TRadioBox"_qs)
            levels.append(child->property("GUIItems").toStringList());
    return levels;
}

int checkedButtons(QWidget *widget)
{
    const QList<QRadioButton *> buttons = widget->findChildren<QRadioButton *>();
    return int(std::count_if(buttons.begin(), buttons.end(), [](const QRadioButton *b) { return b->isChecked(); }));
}

std::unique_ptr<QWidget> loadForm(QUiLoader &loader, const QByteArray &ui)
{
    QBuffer buffer;
    buffer.setData(ui);
    buffer.open(QIODevice::ReadOnly);
    return std::unique_ptr<QWidget>(loader.load(&buffer));
}

// A form holding the widget element of a widget box entry, named "control",
// at `geometry` when that is valid (without one, where the form puts it).
QString formWithDropped(const QString &widgetBoxXml, const QRect &geometry)
{
    static const QRegularExpression widget(u"<widget\\s+class=\"([^\"]+)\"\\s+name=\"[^\"]*\"\\s*(/?)>(.*?)(</widget>|$)"_qs,
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = widget.match(widgetBoxXml);
    if (!match.hasMatch())
        return {};
    QString inner = match.captured(2).isEmpty() ? match.captured(3) : QString();
    // Dropped, the control takes the place it is dropped at instead of the
    // entry's own geometry.
    if (geometry.isValid())
        inner.remove(QRegularExpression(u"<property\\s+name=\"geometry\">.*?</property>"_qs,
                                        QRegularExpression::DotMatchesEverythingOption));
    const QString place = geometry.isValid()
        ? u"<property name=\"geometry\"><rect><x>%1</x><y>%2</y><width>%3</width><height>%4</height></rect></property>"_qs
              .arg(geometry.x())
              .arg(geometry.y())
              .arg(geometry.width())
              .arg(geometry.height())
        : QString();
    return u"<ui version=\"4.0\"><class>Form</class><widget class=\"QWidget\" name=\"Form\">"
           "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>640</width><height>480</height></rect></property>"
           "<widget class=\"%1\" name=\"control\">%2%3</widget></widget></ui>"_qs
        .arg(match.captured(1), place, inner);
}

// The size a widget box entry gives its control, when it gives one.
QSize entryGeometrySize(const QString &widgetBoxXml)
{
    static const QRegularExpression geometry(
        u"<property\\s+name=\"geometry\">\\s*<rect>.*?<width>(\\d+)</width>\\s*<height>(\\d+)</height>"_qs,
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = geometry.match(widgetBoxXml);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// What a control shows of itself: its geometry and every property it
// publishes, one line each.
QStringList shownState(const QWidget *control)
{
    const QRect g = control->geometry();
    QStringList state{u"geometry %1,%2 %3 x %4"_qs.arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())};
    for (const QMetaProperty &property : publishedProperties(control->metaObject()))
        state << QString::fromLatin1(property.name()) + u' ' + shown(property, property.read(control));
    return state;
}

// The controls of the laid-out forms, in layout order.
const QStringList LAID_OUT_CONTROLS{u"editEx"_qs,   u"comboBoxEx"_qs, u"listBoxEx"_qs,
                                    u"dateEditEx"_qs, u"radioBox"_qs,  u"radioSelect"_qs};

// What keeps the named controls of a laid-out form from showing whole and
// apart, one line each; empty when nothing does. Each control has the size it
// lays itself out to (its size hint, which is also the least it takes), holds
// every child it shows, and shares no pixel with another control.
QString laidOutFaults(QWidget *form)
{
    QStringList faults;
    QList<QPair<QString, QRect>> placed;
    for (const QString &name : LAID_OUT_CONTROLS) {
        const QWidget *control = form->findChild<QWidget *>(name);
        if (!control) {
            faults << name + u": missing"_qs;
            continue;
        }
        const auto text = [](const QSize &s) { return u"%1 x %2"_qs.arg(s.width()).arg(s.height()); };
        if (control->size() != control->sizeHint() || control->size() != control->minimumSizeHint())
            faults << u"%1: %2, hint %3, least %4"_qs.arg(name, text(control->size()), text(control->sizeHint()),
                                                        text(control->minimumSizeHint()));
        const QList<QWidget *> children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (const QWidget *child : children)
            if (child->isVisibleTo(control) && !control->rect().contains(child->geometry()))
                faults << u"%1: child %2 at %3,%4 %5 outside %6"_qs.arg(name, QString::fromLatin1(child->metaObject()->className()))
                              .arg(child->x())
                              .arg(child->y())
                              .arg(text(child->size()), text(control->size()));
        const QRect onForm(control->mapTo(form, QPoint(0, 0)), control->size());
        for (const auto &[other, rect] : std::as_const(placed))
            if (rect.intersects(onForm))
                faults << name + u" overlaps "_qs + other;
        placed.append({name, onForm});
    }
    return faults.join(u'\n');
}

// The tab order form (taborderform.ui): its controls in the order the form
// makes them, and in the order its tab stops list them.
const QStringList TAB_FORM_MADE{u"plain"_qs,       u"editEx"_qs,    u"comboBoxEx"_qs, u"radioSelect"_qs,
                                u"dateEditEx"_qs,  u"listBoxEx"_qs, u"radioBox"_qs,   u"last"_qs};
const QStringList TAB_FORM_STOPS{u"plain"_qs,      u"listBoxEx"_qs,   u"radioBox"_qs, u"dateEditEx"_qs,
                                 u"comboBoxEx"_qs, u"radioSelect"_qs, u"editEx"_qs,   u"last"_qs};
// Tab from the first control once the radio box's second choice is picked:
// each control one stop where the tab stops put it, a panel at its box, the
// radio box at its checked choice, the selector at itself and then at each
// level's checked choice.
const QStringList TAB_FORM_WALK{u"listBoxEx"_qs,   u"radioBox 1"_qs,        u"dateEditEx"_qs,
                                u"comboBoxEx"_qs,  u"radioSelect"_qs,       u"radioSelect 0.0"_qs,
                                u"radioSelect 1.0"_qs, u"editEx"_qs,        u"last"_qs};
const QStringList TAB_FORM_SELECTOR{u"<attr>"_qs,          u"<lv0 bcpt=\"区分\">"_qs, u"<lv1 bcpt=\"種類\">"_qs,
                                    u"</attr>"_qs,         u"<rg0 cap=\"木材\">"_qs,  u"<rg1 cap=\"杉\">"_qs,
                                    u"</rg1>"_qs,          u"<rg1 cap=\"檜\">"_qs,    u"</rg1>"_qs,
                                    u"</rg0>"_qs,          u"<rg0 cap=\"金属\">"_qs,  u"<rg1 cap=\"鉄\">"_qs,
                                    u"</rg1>"_qs,          u"</rg0>"_qs};

// The tab order form as a program builds it: the controls made in the form's
// order, its tab order written with setTabOrder, and only then the radio box
// and the selector given their choices.
std::unique_ptr<QWidget> tabOrderFormInCode()
{
    auto form = std::make_unique<QWidget>();
    form->resize(420, 640);
    auto *layout = new QVBoxLayout(form.get());
    layout->setSpacing(16);
    auto *edit = new Quillet::TEditEx;
    edit->setTopTitle(u"数量"_qs);
    edit->setLastTitle(u"個"_qs);
    auto *combo = new Quillet::TComboBoxEx;
    combo->setTopTitle(u"地域"_qs);
    combo->setItems({u"北海道"_qs, u"東北"_qs, u"関東"_qs});
    auto *select = new Quillet::TRadioSelect;
    auto *date = new Quillet::TDateEditEx;
    date->setTopTitle(u"納期"_qs);
    auto *list = new Quillet::TListBoxEx;
    list->setTopTitle(u"工種"_qs);
    list->setItems({u"土工"_qs, u"基礎"_qs, u"躯体"_qs});
    auto *box = new Quillet::TRadioBox;
    box->setDirectionType(TGUIComInf::dtHorizontal);
    const QList<QWidget *> made{new QLineEdit, edit, combo, select, date, list, box, new QLineEdit};
    for (qsizetype i = 0; i < made.size(); ++i) {
        made.at(i)->setObjectName(TAB_FORM_MADE.at(i));
        layout->addWidget(made.at(i));
    }
    for (qsizetype i = 1; i < TAB_FORM_STOPS.size(); ++i)
        QWidget::setTabOrder(form->findChild<QWidget *>(TAB_FORM_STOPS.at(i - 1)),
                             form->findChild<QWidget *>(TAB_FORM_STOPS.at(i)));
    box->setItems({u"新築"_qs, u"改修"_qs, u"解体"_qs});
    select->setItems(TAB_FORM_SELECTOR);
    return form;
}

bool isClass(const QWidget *widget, const char *className)
{
    return qstrcmp(widget->metaObject()->className(), className) == 0;
}

// The shown widgets of a kind inside a control, in the order they show: top
// to bottom, left to right.
template<typename Test>
QList<QWidget *> shownInside(QWidget *control, Test test)
{
    QList<QWidget *> found;
    const QList<QWidget *> children = control->findChildren<QWidget *>();
    for (QWidget *child : children)
        if (child->isVisible() && test(child))
            found.append(child);
    std::sort(found.begin(), found.end(), [control](const QWidget *a, const QWidget *b) {
        const QPoint pa = a->mapTo(control, QPoint(0, 0));
        const QPoint pb = b->mapTo(control, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return found;
}

QList<QWidget *> shownRadioButtons(QWidget *control)
{
    return shownInside(control, [](const QWidget *w) { return qobject_cast<const QRadioButton *>(w) != nullptr; });
}

// Which control of the tab order form holds the keyboard focus, by name; in
// the radio box also which choice ("radioBox 1"), in the selector which level
// and choice ("radioSelect 1.0"), as they show. A control holding the focus
// itself rather than through its field or stop says so. The classes of a
// form the plugin made are the plugin's own copy: read through Qt alone.
QString focusOnForm(QWidget *form, const QStringList &names)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return u"none"_qs;
    for (const QString &name : names) {
        QWidget *control = form->findChild<QWidget *>(name);
        if (!control)
            continue;
        if (focus == control)
            return control->focusProxy() ? name + u" itself"_qs : name;
        if (!control->isAncestorOf(focus))
            continue;
        if (qobject_cast<QRadioButton *>(focus)) {
            QWidget *box = focus->parentWidget();
            while (box != control && !isClass(box, "Quillet::TRadioBox"))
                box = box->parentWidget();
            const qsizetype choice = shownRadioButtons(box).indexOf(focus);
            if (box == control)
                return u"%1 %2"_qs.arg(name).arg(choice);
            const QList<QWidget *> levels =
                shownInside(control, [](const QWidget *w) { return isClass(w, "Quillet::TRadioBox"); });
            return u"%1 %2.%3"_qs.arg(name).arg(levels.indexOf(box)).arg(choice);
        }
        return focus == control->focusProxy() ? name : name + u" (another of its controls)"_qs;
    }
    return u"other"_qs;
}

QString focusOnTabOrderForm(QWidget *form)
{
    return focusOnForm(form, TAB_FORM_MADE);
}

// On the shown tab order form: the radio box's second choice clicked, then
// Tab from the first control walks the form's tab order round to the first
// again, and Shift+Tab from there walks it back round, from the last.
void verifyTabOrderWalk(QWidget *form)
{
    QWidget *radioBox = form->findChild<QWidget *>(u"radioBox"_qs);
    QVERIFY(radioBox);
    const QList<QWidget *> choices = shownRadioButtons(radioBox);
    QCOMPARE(choices.size(), 3);
    QTest::mouseClick(choices.at(1), Qt::LeftButton);
    QWidget *first = form->findChild<QWidget *>(TAB_FORM_STOPS.first());
    QTest::mouseClick(first, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(focusOnTabOrderForm(form), TAB_FORM_STOPS.first(), 10000);

    const QStringList round = TAB_FORM_WALK + QStringList{TAB_FORM_STOPS.first()};
    QStringList walked;
    for (qsizetype i = 0; i < round.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << focusOnTabOrderForm(form);
    }
    QCOMPARE(walked, round);
    QStringList back(TAB_FORM_WALK.rbegin(), TAB_FORM_WALK.rend());
    back << TAB_FORM_STOPS.first();
    walked.clear();
    for (qsizetype i = 0; i < back.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        walked << focusOnTabOrderForm(form);
    }
    QCOMPARE(walked, back);
}

// A form of three line edits and one control, made first, middle, control,
// last, whose tab order is written first, control, middle, last: the control
// is moved in the window's focus chain, with all it holds. In a scroll area
// (a stop of its own, written right after the first edit) the middle edit
// and the control lie in the area's page.
std::unique_ptr<QWidget> roundForm(const QString &kind, bool scrolled)
{
    auto form = std::make_unique<QWidget>();
    form->resize(420, 480);
    auto *layout = new QVBoxLayout(form.get());
    QWidget *control = nullptr;
    if (kind == u"edit"_qs) {
        auto *edit = new Quillet::TEditEx;
        edit->setTopTitle(u"数量"_qs);
        edit->setLastTitle(u"個"_qs);
        control = edit;
    } else if (kind == u"combo"_qs) {
        auto *combo = new Quillet::TComboBoxEx;
        combo->setTopTitle(u"地域"_qs);
        combo->setItems({u"北海道"_qs, u"東北"_qs});
        control = combo;
    } else if (kind == u"date"_qs) {
        auto *date = new Quillet::TDateEditEx;
        date->setTopTitle(u"納期"_qs);
        control = date;
    } else if (kind == u"list"_qs) {
        auto *list = new Quillet::TListBoxEx;
        list->setTopTitle(u"工種"_qs);
        list->setItems({u"土工"_qs, u"基礎"_qs, u"躯体"_qs});
        control = list;
    } else if (kind == u"radio box"_qs) {
        auto *box = new Quillet::TRadioBox;
        box->setItems({u"新築"_qs, u"改修"_qs, u"解体"_qs});
        control = box;
    } else {
        control = new Quillet::TRadioSelect;
    }
    control->setObjectName(u"control"_qs);
    auto *first = new QLineEdit;
    first->setObjectName(u"first"_qs);
    auto *middle = new QLineEdit;
    middle->setObjectName(u"middle"_qs);
    auto *last = new QLineEdit;
    last->setObjectName(u"last"_qs);
    layout->addWidget(first);
    if (scrolled) {
        auto *area = new QScrollArea;
        area->setObjectName(u"area"_qs);
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *inside = new QVBoxLayout(page);
        inside->addWidget(middle);
        inside->addWidget(control);
        area->setWidget(page);
        layout->addWidget(area);
        QWidget::setTabOrder(first, area);
    } else {
        layout->addWidget(middle);
        layout->addWidget(control);
    }
    layout->addWidget(last);
    QWidget::setTabOrder(scrolled ? form->findChild<QWidget *>(u"area"_qs) : first, control);
    QWidget::setTabOrder(control, middle);
    QWidget::setTabOrder(middle, last);
    if (auto *select = qobject_cast<Quillet::TRadioSelect *>(control))
        select->setItems(TAB_FORM_SELECTOR);
    return form;
}

// The tab stops a form file holds, in order.
QStringList tabStopsOf(const QString &ui)
{
    QStringList stops;
    QXmlStreamReader reader(ui);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == u"tabstop"_qs)
            stops << reader.readElementText();
        else if (!reader.isStartElement())
            reader.readNext();
    }
    return stops;
}

} // namespace

class TestDesignerPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pluginListsEveryPageAndClass();
    void pluginCreatesEachWidget_data();
    void pluginCreatesEachWidget();
    void formLoaderBuildsTheSelectorForUse();
    void designerShowsEachPageAsAGroup();
    void designerBuildsTheSelectorForDesign();
    void designerSavesPublishedProperties_data();
    void designerSavesPublishedProperties();
    void uiFileHoldsEveryPublishedProperty_data();
    void uiFileHoldsEveryPublishedProperty();
    void uicFormRunsTheControls();
    void uicFormLoadsTheSelector();
    void laidOutFormShowsEveryControlWhole_data();
    void designerDropSavesWhatItShows_data();
    void designerDropSavesWhatItShows();
    void emptyRadioControlsDropAsAPanel_data();
    void emptyRadioControlsDropAsAPanel();
    void emptyRadioBoxKeepsItsSizeInALayout_data();
    void emptyRadioBoxKeepsItsSizeInALayout();
    void widgetBoxDropsAtEachControlsOwnSize_data();
    void widgetBoxDropsAtEachControlsOwnSize();
    void crossingDateLimitsInAForm_data();
    void crossingDateLimitsInAForm();
    void designerLeavesItemsExOut();
    void savedFormShowsTheSameEverywhere_data();
    void savedFormShowsTheSameEverywhere();
    void laidOutFormShowsEveryControlWhole();
    void formTabOrderMakesEachControlOneStop_data();
    void formTabOrderMakesEachControlOneStop();
    void designerNumbersEachControlInTabOrderMode();
    void tabAndShiftTabWalkRoundPastEachControl_data();
    void tabAndShiftTabWalkRoundPastEachControl();

private:
    QDesignerCustomWidgetInterface *pluginWidget(const QString &className) const;
    QString widgetBoxXml(const QString &className) const;
    void startDesigner();
    void usePlugin(QUiLoader &loader) const;
    QWidget *dropFromWidgetBox(const QString &className);

    QPluginLoader m_plugin;
    QDesignerCustomWidgetCollectionInterface *m_collection = nullptr;
    QDesignerFormEditorInterface *m_designer = nullptr;
    QDesignerFormWindowInterface *m_formWindow = nullptr;
    std::unique_ptr<QWidget> m_designerWindow;
};

void TestDesignerPlugin::initTestCase()
{
    // Designer's form editor reads and may write its settings.
    QStandardPaths::setTestModeEnabled(true);
    m_plugin.setFileName(PLUGIN_FILE);
    QVERIFY2(m_plugin.load(), qPrintable(m_plugin.errorString()));
    m_collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(m_plugin.instance());
    QVERIFY(m_collection);
}

void TestDesignerPlugin::cleanupTestCase()
{
    m_designerWindow.reset();
    delete m_designer;
}

QDesignerCustomWidgetInterface *TestDesignerPlugin::pluginWidget(const QString &className) const
{
    const QList<QDesignerCustomWidgetInterface *> widgets = m_collection->customWidgets();
    for (QDesignerCustomWidgetInterface *widget : widgets)
        if (widget->name() == className)
            return widget;
    return nullptr;
}

// Designer's own form editor and widget box, finding the plugin the way
// QT_PLUGIN_PATH makes Designer find it, and nothing else.
void TestDesignerPlugin::startDesigner()
{
    if (m_designer)
        return;
    QCoreApplication::setLibraryPaths({QFileInfo(pluginDir()).absolutePath()});
    m_designer = QDesignerComponents::createFormEditor(nullptr);
    QDesignerComponents::createTaskMenu(m_designer, m_designer);
    QDesignerComponents::initializePlugins(m_designer);
    // Designer's own editing modes (signals and slots, buddies, tab order) are
    // plugins built into its components; Designer starts them itself.
    for (QObject *plugin : QPluginLoader::staticInstances())
        if (auto *mode = qobject_cast<QDesignerFormEditorPluginInterface *>(plugin); mode && !mode->isInitialized())
            mode->initialize(m_designer);
    QDesignerComponents::initializeResources();
    m_designer->setWidgetBox(QDesignerComponents::createWidgetBox(m_designer, nullptr));
    m_designer->widgetBox()->load();
    m_designer->setPropertyEditor(QDesignerComponents::createPropertyEditor(m_designer, nullptr));
    m_designer->setObjectInspector(QDesignerComponents::createObjectInspector(m_designer, nullptr));
    m_designer->setActionEditor(QDesignerComponents::createActionEditor(m_designer, nullptr));
    new QDesignerIntegration(m_designer, m_designer);
    // Designer's main window holds the form window being edited.
    m_designerWindow = std::make_unique<QWidget>();
    m_designer->setTopLevel(m_designerWindow.get());
    m_formWindow = m_designer->formWindowManager()->createFormWindow(m_designerWindow.get());
}

// The element the widget box puts on a form for the class.
QString TestDesignerPlugin::widgetBoxXml(const QString &className) const
{
    const QDesignerWidgetBoxInterface *box = m_designer->widgetBox();
    for (int i = 0; i < box->categoryCount(); ++i) {
        const QDesignerWidgetBoxInterface::Category category = box->category(i);
        for (int j = 0; j < category.widgetCount(); ++j) {
            const QString xml = category.widget(j).domXml();
            if (xml.contains(u"class=\""_qs + className + u'"'))
                return xml;
        }
    }
    return {};
}

void TestDesignerPlugin::usePlugin(QUiLoader &loader) const
{
    loader.clearPluginPaths();
    loader.addPluginPath(pluginDir());
}

void TestDesignerPlugin::pluginListsEveryPageAndClass()
{
    QStringList listed;
    QStringList groups;
    const QList<QDesignerCustomWidgetInterface *> widgets = m_collection->customWidgets();
    for (const QDesignerCustomWidgetInterface *widget : widgets) {
        listed.append(widget->group() + u" | "_qs + widget->name() + u" | "_qs + widget->includeFile());
        if (!groups.contains(widget->group()))
            groups.append(widget->group());
    }
    QStringList expected;
    QStringList expectedGroups;
    for (const Entry &entry : offeredInDesigner()) {
        expected.append(entry.page + u" | "_qs + entry.className + u" | "_qs + entry.includeFile);
        if (!expectedGroups.contains(entry.page))
            expectedGroups.append(entry.page);
    }
    QCOMPARE(listed, expected);
    QCOMPARE(groups, expectedGroups);
}

void TestDesignerPlugin::pluginCreatesEachWidget_data()
{
    addClassRows();
}

void TestDesignerPlugin::pluginCreatesEachWidget()
{
    QFETCH(QString, className);
    QDesignerCustomWidgetInterface *plugin = pluginWidget(className);
    QVERIFY(plugin);
    QVERIFY(!plugin->isContainer());

    QWidget parent;
    QWidget *widget = plugin->createWidget(&parent);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget(), &parent);

    // The widget box puts this element on a form: the class as uic and the
    // loader know it, and an object name C++ accepts.
    QXmlStreamReader xml(plugin->domXml());
    while (!xml.atEnd() && !(xml.isStartElement() && xml.name() == u"widget"))
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(xml.attributes().value(QLatin1String("class")).toString(), className);
    const QString objectName = xml.attributes().value(QLatin1String("name")).toString();
    QVERIFY2(QRegularExpression(u"^[a-z][A-Za-z0-9]*$"_qs).match(objectName).hasMatch(), qPrintable(objectName));
}

void TestDesignerPlugin::designerShowsEachPageAsAGroup()
{
    startDesigner();
    const QDesignerWidgetBoxInterface *box = m_designer->widgetBox();
    QHash<QString, QStringList> shown;
    QStringList pages;
    for (int i = 0; i < box->categoryCount(); ++i) {
        const QDesignerWidgetBoxInterface::Category category = box->category(i);
        for (int j = 0; j < category.widgetCount(); ++j) {
            const QDesignerWidgetBoxInterface::Widget widget = category.widget(j);
            if (widget.type() != QDesignerWidgetBoxInterface::Widget::Custom)
                continue;
            if (!pages.contains(category.name()))
                pages.append(category.name());
            QXmlStreamReader xml(widget.domXml());
            while (!xml.atEnd() && !(xml.isStartElement() && xml.name() == u"widget"))
                xml.readNext();
            shown[category.name()].append(xml.attributes().value(QLatin1String("class")).toString());
        }
    }
    QHash<QString, QStringList> expected;
    QStringList expectedPages;
    for (const Entry &entry : offeredInDesigner()) {
        expected[entry.page].append(entry.className);
        if (!expectedPages.contains(entry.page))
            expectedPages.append(entry.page);
    }
    QCOMPARE(pages, expectedPages);
    for (const QString &page : expectedPages)
        QCOMPARE(shown.value(page), expected.value(page));
}

// A program that loads a form through the plugin gets a selector to pick in.
void TestDesignerPlugin::formLoaderBuildsTheSelectorForUse()
{
    // Designer has not started in this process yet (later tests start it).
    QVERIFY(!m_designer);
    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, selectorForm().toUtf8());
    QVERIFY2(form, qPrintable(loader.errorString()));
    QWidget *select = form->findChild<QWidget *>(u"control"_qs);
    QVERIFY(select);
    QCOMPARE(QString::fromLatin1(select->metaObject()->className()), u"Quillet::TRadioSelect"_qs);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(levelChoices(select).size(), 3);
    // Position 0 picked at every level.
    QCOMPARE(checkedButtons(select), 3);
}

// In Designer the plugin makes the selector for design: its fills select
// nothing, whether Designer builds a new one or opens a form that holds one.
void TestDesignerPlugin::designerBuildsTheSelectorForDesign()
{
    startDesigner();
    QVERIFY(m_formWindow->setContents(selectorForm()));
    QDesignerCustomWidgetInterface *plugin = pluginWidget(u"Quillet::TRadioSelect"_qs);
    std::unique_ptr<QWidget> made(plugin->createWidget(m_formWindow->mainContainer()));
    QVERIFY(made);
    // The hidden structure tree takes no room on a form being designed.
    QCOMPARE(made->findChild<QTreeWidget *>()->size(), QSize(0, 0));
    // A form the application loads is for use, also while Designer runs.
    QWidget parent;
    std::unique_ptr<QWidget> forUse(plugin->createWidget(&parent));
    QVERIFY(forUse->findChild<QTreeWidget *>()->size() != QSize(0, 0));

    QWidget *select = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
    QVERIFY(select);
    QCOMPARE(QString::fromLatin1(select->metaObject()->className()), u"Quillet::TRadioSelect"_qs);
    // Each level lists the children of the first choice above it; none is picked.
    const QList<QStringList> levels{{u"木材"_qs, u"金属"_qs}, {u"杉"_qs, u"檜"_qs}, {u"小"_qs, u"中"_qs}};
    QCOMPARE(levelChoices(select), levels);
    QCOMPARE(checkedButtons(select), 0);

    // Edited in Designer's property editor: still nothing picked.
    m_formWindow->cursor()->setWidgetProperty(select, u"GUIDirectionType"_qs, int(TGUIComInf::dtHorizontal));
    QCOMPARE(levelChoices(select), levels);
    QCOMPARE(checkedButtons(select), 0);
}

void TestDesignerPlugin::designerSavesPublishedProperties_data()
{
    addClassRows();
}

// A control placed on a form in Designer, every published property edited
// there and the form saved: the saved file brings the same values back.
void TestDesignerPlugin::designerSavesPublishedProperties()
{
    QFETCH(QString, className);
    QFETCH(QString, includeFile);
    startDesigner();
    QVERIFY(m_formWindow->setContents(formWith(className)));
    QWidget *control = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);

    const PublishedList values = publishedValues().value(className);
    const QMetaObject *meta = control->metaObject();
    for (const Published &published : values) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(published.property));
        QVERIFY2(property.isValid(), published.property.constData());
        m_formWindow->cursor()->setWidgetProperty(control, QString::fromLatin1(published.property),
                                                  editorValue(property, published.value));
    }
    const QString saved = m_formWindow->contents();
    QVERIFY2(saved.contains(u"<header>"_qs + includeFile + u"</header>"_qs), qPrintable(saved));

    // uic takes the saved form: the generated code includes the control's header.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testsupport::writeFile(dir.filePath(u"saved.ui"_qs), saved.toUtf8());
    QProcess uic;
    uic.start(QStringLiteral(QUILLET_UIC), {dir.filePath(u"saved.ui"_qs)});
    QVERIFY(uic.waitForFinished(30000));
    QCOMPARE(uic.exitCode(), 0);
    const QString generated = QString::fromUtf8(uic.readAllStandardOutput());
    QVERIFY2(generated.contains(u"#include \""_qs + includeFile + u'"'), qPrintable(generated));
    QVERIFY2(generated.contains(u"new "_qs + className + u"(Form)"_qs), qPrintable(generated));

    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, saved.toUtf8());
    QVERIFY2(form, qPrintable(loader.errorString()));
    QWidget *loaded = childOfClass(form.get(), className);
    QVERIFY2(loaded, qPrintable(saved));
    for (const Published &published : values) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(published.property));
        QVERIFY2(saved.contains(u"name=\""_qs + QString::fromLatin1(published.property) + u'"'),
                 published.property.constData());
        QCOMPARE(shown(property, loaded->property(published.property)), shown(property, published.value));
    }
}

void TestDesignerPlugin::uiFileHoldsEveryPublishedProperty_data()
{
    addClassRows();
}

// The form file in the tests holds each control with every published property
// set; loaded through the plugin, each property reads back as written and
// differs from a new control's.
void TestDesignerPlugin::uiFileHoldsEveryPublishedProperty()
{
    QFETCH(QString, className);
    QFile file(u":/forms/controls.ui"_qs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QUiLoader loader;
    usePlugin(loader);
    QVERIFY(loader.availableWidgets().contains(className));
    std::unique_ptr<QWidget> form = loadForm(loader, file.readAll());
    QVERIFY2(form, qPrintable(loader.errorString()));
    QWidget *loaded = childOfClass(form.get(), className);
    QVERIFY2(loaded, "the form has no control of this class");

    QWidget parent;
    std::unique_ptr<QWidget> fresh(pluginWidget(className)->createWidget(&parent));
    const PublishedList values = publishedValues().value(className);
    for (const QMetaProperty &property : publishedProperties(loaded->metaObject())) {
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&](const Published &published) { return published.property == property.name(); });
        QVERIFY2(it != values.end(), property.name());
        const QString read = shown(property, loaded->property(property.name()));
        QCOMPARE(read, shown(property, it->value));
        QVERIFY2(read != shown(property, fresh->property(property.name())), property.name());
    }
}

// A form compiled by uic at build time makes the controls themselves.
void TestDesignerPlugin::uicFormRunsTheControls()
{
    QWidget window;
    Ui::SampleForm ui;
    ui.setupUi(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(ui.radioBox->items(), (QStringList{u"新築"_qs, u"改修"_qs, u"解体"_qs}));
    QCOMPARE(ui.radioBox->directionType(), TGUIComInf::dtHorizontal);
    QCOMPARE(ui.quantityEdit->alignStyle(), TGUIComInf::taRightPos);
    QCOMPARE(ui.quantityEdit->inputStyle(), TGUIComInf::idInteger);
    QCOMPARE(ui.quantityEdit->text(), u"120"_qs);
    QVERIFY(ui.historyBox->getNumOnlyFlag());
    QCOMPARE(ui.filterBox->comboStyle(), TComboBoxFilter::csDropDownList);
    QCOMPARE(ui.filterBox->currentText(), u"002 大阪 支社"_qs);
    QCOMPARE(ui.ardelRadioGroup->GetColumns(), 2);
    QCOMPARE(ui.ardelRadioGroup->GetItemIndex(), 1);
    QCOMPARE(ui.editEx->topTitleLabel->text(), u"数量"_qs);
    QCOMPARE(ui.editEx->inputStyle(), TGUIComInf::idInteger);
    QCOMPARE(ui.editEx->text(), u"12"_qs);
    QCOMPARE(ui.dateEditEx->GetEraMode(), TFormatGridInfo::emEra);
    QCOMPARE(ui.dateEditEx->text(), u"令和6年1月5日"_qs);
    QCOMPARE(ui.comboBoxEx->items(), (QStringList{u"北海道"_qs, u"東北"_qs, u"関東"_qs}));
    QCOMPARE(ui.comboBoxEx->comboBox->count(), 3);
    QCOMPARE(ui.listBoxEx->objectStyle(), TGUIComInf::osTop);
    QCOMPARE(ui.listBoxEx->items(), (QStringList{u"土工"_qs, u"基礎"_qs, u"躯体"_qs}));
    QVERIFY(ui.dateEdit->isReadOnly());
    // The selector read its structure text: one level per level line.
    QCOMPARE(ui.radioSelect->GetLevelCount(), 2);

    // The numeric edit typed into on the compiled form keeps its rules.
    platform::ScriptedMessageBox boxes;
    platform::setMessageBoxService(&boxes);
    ui.quantityEdit->setFocus();
    ui.quantityEdit->end(false);
    QTest::keyClicks(ui.quantityEdit, "5x");
    platform::setMessageBoxService(nullptr);
    QCOMPARE(ui.quantityEdit->text(), u"1205"_qs);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, u"不正な入力"_qs);

    QVERIFY(testsupport::saveScreenshot(window.grab().toImage(), u"designer_sampleform.png"_qs));
}

// A form compiled by uic sets every property of its selectors before they
// first show; they load then, as from a form file.
void TestDesignerPlugin::uicFormLoadsTheSelector()
{
    QWidget window;
    Ui::SelectorForm ui;
    ui.setupUi(&window);
    QVERIFY(ui.radioSelect->loading());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!ui.radioSelect->loading());
    QVERIFY(!ui.emptySelect->loading());

    // Without a structure text, level 0's box takes the form's box size.
    QCOMPARE(ui.emptySelect->getCount(), 1);
    QCOMPARE(ui.emptySelect->getItem(0)->radioBox->size(), QSize(210, 44));

    // The levels keep their own settings until the first pick applies the form's.
    Quillet::TRadioSelect *select = ui.radioSelect;
    QCOMPARE(select->getCount(), 3);
    QCOMPARE(selections(select), (QList{0, 0, 0}));
    const auto settings = [select](int level) {
        const Quillet::TRadioBox *box = select->getItem(level)->radioBox;
        return QList{box->fontSize(), box->vSpace(), box->hSpace(), box->interval()};
    };
    const QList<int> own{Quillet::DEFAULT_FONT_SIZE, Quillet::VERTICAL_SPACE, Quillet::HORIZONTAL_SPACE,
                         Quillet::INTERVAL};
    for (int level = 0; level < 3; ++level)
        QCOMPARE(settings(level), own);
    bool found = false;
    QTest::mouseClick(select->getItem(1)->radioBox->getItem(1, found).radioBtn, Qt::LeftButton);
    QVERIFY(found);
    QCOMPARE(selections(select), (QList{0, 1, 0}));
    for (int level = 0; level < 3; ++level)
        QCOMPARE(settings(level), (QList{11, 9, 8, 7}));

    // A program that picks before the form shows keeps its pick.
    QWidget second;
    Ui::SelectorForm again;
    again.setupUi(&second);
    again.radioSelect->setItemIndex(u"0,1,1"_qs);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QCOMPARE(selections(again.radioSelect), (QList{0, 1, 1}));
    QCOMPARE(again.radioSelect->itemIndexText, u"0,1,1"_qs);
}

void TestDesignerPlugin::laidOutFormShowsEveryControlWhole_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("compiled");
    QTest::newRow("vertical layout with a spacer, compiled by uic") << u"verticalform"_qs << true;
    QTest::newRow("vertical layout with a spacer, form loader") << u"verticalform"_qs << false;
    QTest::newRow("grid layout, compiled by uic") << u"gridform"_qs << true;
    QTest::newRow("grid layout, form loader") << u"gridform"_qs << false;
}

// The labelled panels and the radio controls in a Qt layout, as Designer lays
// out a form, in a 400 x 400 window: each shows whole, none covers another,
// also after a setting made them grow.
void TestDesignerPlugin::laidOutFormShowsEveryControlWhole()
{
    QFETCH(QString, form);
    QFETCH(bool, compiled);

    std::unique_ptr<QWidget> window;
    if (compiled) {
        window = std::make_unique<QWidget>();
        if (form == u"verticalform"_qs)
            Ui::VerticalForm().setupUi(window.get());
        else
            Ui::GridForm().setupUi(window.get());
    } else {
        QFile file(u":/forms/"_qs + form + u".ui"_qs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QUiLoader loader;
        usePlugin(loader);
        window = loadForm(loader, file.readAll());
        QVERIFY2(window, qPrintable(loader.errorString()));
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    QString faults = laidOutFaults(window.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    const QString picture = u"layout_%1_%2.png"_qs.arg(form, compiled ? u"uic"_qs : u"loader"_qs);
    QVERIFY(testsupport::saveScreenshot(window->grab().toImage(), picture));

    // A setting makes every control lay itself out larger: the layout hears
    // of it and moves the others aside.
    const QList<std::tuple<QString, const char *, int>> larger{
        {u"editEx"_qs, "GUIBoxWidth", 200},    {u"comboBoxEx"_qs, "GUIBoxWidth", 220}, {u"listBoxEx"_qs, "GUIBoxHeight", 130},
        {u"dateEditEx"_qs, "GUIBoxWidth", 200}, {u"radioBox"_qs, "GUIVSpace", 12},      {u"radioSelect"_qs, "GUICapMargin", 30}};
    for (const auto &[name, property, value] : larger) {
        QWidget *control = window->findChild<QWidget *>(name);
        const QSize before = control->size();
        QVERIFY(control->setProperty(property, value));
        QVERIFY2(control->size() != before, qPrintable(name));
    }
    QCoreApplication::processEvents();
    faults = laidOutFaults(window.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void TestDesignerPlugin::designerDropSavesWhatItShows_data()
{
    addClassRows();
}

// The control of the class dropped from Designer's widget box onto the shown
// form at 20,30; null where there is no entry or the drop did not work.
QWidget *TestDesignerPlugin::dropFromWidgetBox(const QString &className)
{
    startDesigner();
    const QString entry = widgetBoxXml(className);
    if (entry.isEmpty())
        return nullptr;
    // Designer shows the form being edited.
    m_formWindow->resize(700, 560);
    m_designerWindow->resize(700, 560);
    m_designerWindow->show();
    if (!QTest::qWaitForWindowExposed(m_designerWindow.get()))
        return nullptr;

    // The widget box measures the element before it is dropped: the size the
    // entry gives, else the size hint, at least the least size hint, and
    // 16 x 16 for an empty size.
    if (!m_formWindow->setContents(formWithDropped(entry, {})))
        return nullptr;
    QWidget *measured = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
    if (!measured)
        return nullptr;
    QSize size = entryGeometrySize(entry);
    if (!size.isValid())
        size = measured->sizeHint();
    size = size.expandedTo(measured->minimumSizeHint());
    if (size.isEmpty())
        size = size.expandedTo(QSize(16, 16));

    if (!m_formWindow->setContents(formWithDropped(entry, QRect(QPoint(20, 30), size))))
        return nullptr;
    QWidget *dropped = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
    QCoreApplication::processEvents();
    return dropped;
}

// A control dropped from Designer's widget box onto a form takes the size the
// widget box gives it (the entry's, else its size hint once its initial
// properties are set); the form saved and opened again, in Designer and by the
// form loader, shows the same geometry and the same values, without anything
// edited.
void TestDesignerPlugin::designerDropSavesWhatItShows()
{
    QFETCH(QString, className);
    QWidget *dropped = dropFromWidgetBox(className);
    QVERIFY2(dropped, "not dropped from the widget box");
    const QStringList shownInDesigner = shownState(dropped);
    const QString saved = m_formWindow->contents();
    // The library's own settings are measured against 0 in a form file: each
    // one that is not 0 is in it, the initial font, margins and box size too.
    for (const QMetaProperty &property : publishedProperties(dropped->metaObject())) {
        const QVariant value = property.read(dropped);
        const bool zero = property.isEnumType()                         ? value.toInt() == 0
            : value.typeId() == QMetaType::QColor                       ? value.value<QColor>() == QColor(Qt::black)
            : value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QStringList ? shown(property, value).isEmpty()
            : value.typeId() == QMetaType::Bool                         ? !value.toBool()
                                                                        : value.toInt() == 0;
        if (QByteArray(property.name()).startsWith("GUI") && !zero)
            QVERIFY2(saved.contains(u"name=\""_qs + QString::fromLatin1(property.name()) + u'"'), property.name());
    }
    QVERIFY(m_formWindow->setContents(saved));
    QWidget *reopened = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
    QVERIFY(reopened);
    QCoreApplication::processEvents();
    QCOMPARE(shownState(reopened), shownInDesigner);

    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, saved.toUtf8());
    QVERIFY2(form, qPrintable(loader.errorString()));
    QWidget *loaded = form->findChild<QWidget *>(u"control"_qs);
    QVERIFY(loaded);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(shownState(loaded), shownInDesigner);
}

void TestDesignerPlugin::emptyRadioControlsDropAsAPanel_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("radio box") << u"Quillet::TRadioBox"_qs;
    QTest::newRow("selector without structure text") << u"Quillet::TRadioSelect"_qs;
}

// An empty radio box or selector shows nothing but its panel: dropped from the
// widget box it is at least as big as an empty panel (185 x 41), in Designer
// and in the saved form.
void TestDesignerPlugin::emptyRadioControlsDropAsAPanel()
{
    QFETCH(QString, className);
    const QSize emptyPanel(185, 41);
    QWidget *dropped = dropFromWidgetBox(className);
    QVERIFY2(dropped, "not dropped from the widget box");
    QVERIFY2(dropped->width() >= emptyPanel.width() && dropped->height() >= emptyPanel.height(),
             qPrintable(shownState(dropped).constFirst()));

    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, m_formWindow->contents().toUtf8());
    QVERIFY2(form, qPrintable(loader.errorString()));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QWidget *loaded = form->findChild<QWidget *>(u"control"_qs);
    QVERIFY(loaded);
    QCOMPARE(loaded->size(), dropped->size());
    QVERIFY(testsupport::saveScreenshot(form->grab().toImage(),
                                        u"designer_dropped_%1.png"_qs.arg(className.section(u"::"_qs, -1).toLower())));
}

void TestDesignerPlugin::emptyRadioBoxKeepsItsSizeInALayout_data()
{
    QTest::addColumn<int>("layoutAction");
    QTest::newRow("vertical layout") << int(QDesignerFormWindowManagerInterface::VerticalLayoutAction);
    QTest::newRow("grid layout") << int(QDesignerFormWindowManagerInterface::GridLayoutAction);
    QTest::newRow("form layout") << int(QDesignerFormWindowManagerInterface::FormLayoutAction);
}

// An empty radio box dropped from the widget box, the form then laid out in
// Designer: it keeps the size it dropped at (185 x 41), in Designer and in the
// saved form the form loader makes.
void TestDesignerPlugin::emptyRadioBoxKeepsItsSizeInALayout()
{
    QFETCH(int, layoutAction);
    const QSize emptyPanel(185, 41);
    QWidget *dropped = dropFromWidgetBox(u"Quillet::TRadioBox"_qs);
    QVERIFY2(dropped, "not dropped from the widget box");
    QCOMPARE(dropped->size(), emptyPanel);

    QDesignerFormWindowManagerInterface *manager = m_designer->formWindowManager();
    manager->setActiveFormWindow(m_formWindow);
    m_formWindow->clearSelection();
    m_formWindow->selectWidget(m_formWindow->mainContainer(), true);
    QAction *layOut = manager->action(QDesignerFormWindowManagerInterface::Action(layoutAction));
    QVERIFY(layOut);
    QTRY_VERIFY(layOut->isEnabled());
    layOut->trigger();
    QVERIFY(m_formWindow->mainContainer()->layout());
    QTRY_COMPARE(dropped->size(), emptyPanel);

    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, m_formWindow->contents().toUtf8());
    QVERIFY2(form, qPrintable(loader.errorString()));
    QVERIFY(form->layout());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QWidget *loaded = form->findChild<QWidget *>(u"control"_qs);
    QVERIFY(loaded);
    QTRY_COMPARE(loaded->size(), emptyPanel);
    QVERIFY(testsupport::saveScreenshot(
        form->grab().toImage(),
        u"designer_empty_radiobox_%1.png"_qs.arg(QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0))));
}

void TestDesignerPlugin::widgetBoxDropsAtEachControlsOwnSize_data()
{
    QTest::addColumn<QString>("className");
    for (const char *name : {"Quillet::TEditEx", "Quillet::TComboBoxEx", "Quillet::TListBoxEx", "Quillet::TDateEditEx",
                             "Quillet::TRadioSelect"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The widget box drops a labelled control at the size it lays itself out to
// with its initial values, its box as wide as ever (not at the size of an
// empty panel, which would resize its box); the selector's entry, empty,
// gives at least the size of an empty panel.
void TestDesignerPlugin::widgetBoxDropsAtEachControlsOwnSize()
{
    QFETCH(QString, className);
    const QSize emptyPanel(185, 41);
    startDesigner();
    const QString entry = widgetBoxXml(className);
    QVERIFY2(!entry.isEmpty(), "no widget box entry");
    QWidget *dropped = dropFromWidgetBox(className);
    QVERIFY2(dropped, "not dropped from the widget box");

    if (className == u"Quillet::TRadioSelect"_qs) {
        const QSize given = entryGeometrySize(entry);
        QVERIFY2(given.width() >= emptyPanel.width() && given.height() >= emptyPanel.height(),
                 qPrintable(u"entry %1 x %2"_qs.arg(given.width()).arg(given.height())));
        QCOMPARE(dropped->size(), given);
        return;
    }
    // The same control laid out with its initial values, as a program sets them.
    QWidget parent;
    std::unique_ptr<QWidget> laidOut(pluginWidget(className)->createWidget(&parent));
    for (const QMetaProperty &property : publishedProperties(laidOut->metaObject()))
        if (property.isWritable() && property.isStored())
            property.write(laidOut.get(), property.read(laidOut.get()));
    QCOMPARE(dropped->property("GUIBoxWidth"), laidOut->property("GUIBoxWidth"));
    QCOMPARE(dropped->size(), laidOut->size());
    QVERIFY(dropped->size() != emptyPanel);
    const QSize given = entryGeometrySize(entry);
    QVERIFY2(!given.isValid() || given == laidOut->size(),
             qPrintable(u"entry %1 x %2"_qs.arg(given.width()).arg(given.height())));
}

void TestDesignerPlugin::crossingDateLimitsInAForm_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QDate>("minDate"); // written first
    QTest::addColumn<QDate>("maxDate");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QDate>("minimum");
    QTest::addColumn<QDate>("maximum");

    const QDate ceiling(9999, 12, 31);
    for (const QString &where : {u"Designer"_qs, u"form loader"_qs}) {
        QTest::addRow("%s: MinDate 2030-09-14, MaxDate 2020-01-31 refused", qPrintable(where))
            << where << QDate(2030, 9, 14) << QDate(2020, 1, 31) << true << QDate(2030, 9, 14) << ceiling;
        QTest::addRow("%s: a one-day range", qPrintable(where))
            << where << QDate(2024, 6, 1) << QDate(2024, 6, 1) << false << QDate(2024, 6, 1) << QDate(2024, 6, 1);
    }
}

// Limits that cross, typed in Designer's property editor or read from a form
// file, are refused with a warning: Designer keeps running and the form loader
// gives the form, with the earlier limits.
void TestDesignerPlugin::crossingDateLimitsInAForm()
{
    QFETCH(QString, where);
    QFETCH(QDate, minDate);
    QFETCH(QDate, maxDate);
    QFETCH(bool, refused);
    QFETCH(QDate, minimum);
    QFETCH(QDate, maximum);
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"TDateEditEx \"control\": .*2020-01-31.*2030-09-14"_qs));
    else
        QTest::failOnWarning(QRegularExpression(u"TDateEditEx"_qs));

    const auto date = [](const QDate &d) {
        return u"<date><year>%1</year><month>%2</month><day>%3</day></date>"_qs.arg(d.year()).arg(d.month()).arg(d.day());
    };
    std::unique_ptr<QWidget> form;
    QWidget *control = nullptr;
    try {
        if (where == u"Designer"_qs) {
            startDesigner();
            QVERIFY(m_formWindow->setContents(formWith(u"Quillet::TDateEditEx"_qs)));
            control = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
            QVERIFY(control);
            m_formWindow->cursor()->setWidgetProperty(control, u"MinDate"_qs, minDate);
            m_formWindow->cursor()->setWidgetProperty(control, u"MaxDate"_qs, maxDate);
        } else {
            const QString ui = u"<ui version=\"4.0\"><class>Form</class><widget class=\"QWidget\" name=\"Form\">"
                               "<widget class=\"Quillet::TDateEditEx\" name=\"control\">"
                               "<property name=\"MinDate\" stdset=\"0\">%1</property>"
                               "<property name=\"MaxDate\" stdset=\"0\">%2</property>"
                               "</widget></widget></ui>"_qs.arg(date(minDate), date(maxDate));
            QUiLoader loader;
            usePlugin(loader);
            form = loadForm(loader, ui.toUtf8());
            QVERIFY2(form, qPrintable(loader.errorString()));
            control = form->findChild<QWidget *>(u"control"_qs);
            QVERIFY(control);
        }
    } catch (const std::exception &error) {
        QFAIL(qPrintable(u"an exception escaped: "_qs + QString::fromUtf8(error.what())));
    }
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), u"Quillet::TDateEditEx"_qs);
    QCOMPARE(control->property("MinDate").toDate(), minimum);
    QCOMPARE(control->property("MaxDate").toDate(), maximum);
}

// ItemsEx stays a property of the labelled combo, but not one Designer's
// property editor lists: it has no editor for a model and says so each time
// it shows the control.
void TestDesignerPlugin::designerLeavesItemsExOut()
{
    startDesigner();
    QVERIFY(m_formWindow->setContents(formWith(u"Quillet::TComboBoxEx"_qs)));
    QWidget *control = m_formWindow->mainContainer()->findChild<QWidget *>(u"control"_qs);
    QVERIFY(control);
    const QMetaObject *meta = control->metaObject();
    const QMetaProperty itemsEx = meta->property(meta->indexOfProperty("ItemsEx"));
    QVERIFY(itemsEx.isValid());
    QVERIFY(itemsEx.isReadable());
    QVERIFY(control->property("ItemsEx").isValid());

    auto *sheet = qt_extension<QDesignerPropertySheetExtension *>(m_designer->extensionManager(), control);
    QVERIFY(sheet);
    const int index = sheet->indexOf(u"ItemsEx"_qs);
    QVERIFY(index < 0 || !sheet->isVisible(index));
    // Shown in the property editor as when the user selects it.
    QTest::failOnWarning(QRegularExpression(u"not supported"_qs));
    m_designer->propertyEditor()->setObject(control);
    QCOMPARE(m_designer->propertyEditor()->object(), control);
}

void TestDesignerPlugin::savedFormShowsTheSameEverywhere_data()
{
    addClassRows();
}

// A form of every control as dropped from the widget box and saved by
// Designer: compiled by uic, read by the form loader and opened in Designer,
// each control has the same geometry and values.
void TestDesignerPlugin::savedFormShowsTheSameEverywhere()
{
    QFETCH(QString, className);
    // Named on the form as the widget box names it.
    const QRegularExpressionMatch named =
        QRegularExpression(u"<widget class=\"[^\"]+\" name=\"([^\"]+)\""_qs).match(pluginWidget(className)->domXml());
    QVERIFY(named.hasMatch());
    const QString name = named.captured(1);

    QWidget compiled;
    Ui::DroppedForm().setupUi(&compiled);
    compiled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compiled));
    const QWidget *fromUic = compiled.findChild<QWidget *>(name);
    QVERIFY(fromUic);
    const QStringList shown = shownState(fromUic);

    QFile file(u":/forms/droppedform.ui"_qs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, saved);
    QVERIFY2(form, qPrintable(loader.errorString()));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QWidget *loaded = form->findChild<QWidget *>(name);
    QVERIFY(loaded);
    QCOMPARE(shownState(loaded), shown);

    startDesigner();
    m_designerWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_designerWindow.get()));
    QVERIFY(m_formWindow->setContents(QString::fromUtf8(saved)));
    QCoreApplication::processEvents();
    const QWidget *opened = m_formWindow->mainContainer()->findChild<QWidget *>(name);
    QVERIFY(opened);
    QCOMPARE(shownState(opened), shown);
}

void TestDesignerPlugin::formTabOrderMakesEachControlOneStop_data()
{
    QTest::addColumn<QString>("made");
    QTest::newRow("setTabOrder in code, choices given afterwards") << u"code"_qs;
    QTest::newRow("tab stops of a form file, form loader") << u"loader"_qs;
    QTest::newRow("tab stops of a form file, compiled by uic") << u"uic"_qs;
}

// A vertical form made plain, edit, combo, selector, date, list, radio box,
// last, whose tab order says plain, list, radio box, date, combo, selector,
// edit, last: Tab and Shift+Tab walk that order, each control one stop.
void TestDesignerPlugin::formTabOrderMakesEachControlOneStop()
{
    QFETCH(QString, made);
    std::unique_ptr<QWidget> form;
    if (made == u"code"_qs) {
        form = tabOrderFormInCode();
    } else if (made == u"loader"_qs) {
        QFile file(u":/forms/taborderform.ui"_qs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QUiLoader loader;
        usePlugin(loader);
        form = loadForm(loader, file.readAll());
        QVERIFY2(form, qPrintable(loader.errorString()));
    } else {
        form = std::make_unique<QWidget>();
        Ui::TabOrderForm().setupUi(form.get());
    }
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        QSKIP("The window cannot be activated on this platform");
    verifyTabOrderWalk(form.get());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testsupport::saveScreenshot(form->grab().toImage(), u"designer_taborder_%1.png"_qs.arg(made)));
}

// In Designer's Edit Tab Order mode every control gets a number; clicking
// the numbers in turn writes that tab order into the saved form, which the
// form loader then walks.
void TestDesignerPlugin::designerNumbersEachControlInTabOrderMode()
{
    startDesigner();
    QFile file(u":/forms/taborderform.ui"_qs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString ui = QString::fromUtf8(file.readAll());
    // Designer numbers a form without tab stops in the order it was made.
    ui.remove(QRegularExpression(u"<tabstops>.*</tabstops>"_qs, QRegularExpression::DotMatchesEverythingOption));
    m_formWindow->resize(520, 700);
    m_designerWindow->resize(520, 700);
    m_designerWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_designerWindow.get()));
    QVERIFY(m_formWindow->setContents(ui));
    QCoreApplication::processEvents();

    QDesignerFormWindowToolInterface *tabOrderTool = nullptr;
    int toolIndex = -1;
    for (int i = 0; i < m_formWindow->toolCount(); ++i) {
        QDesignerFormWindowToolInterface *tool = m_formWindow->tool(i);
        if (tool->action() && tool->action()->text().remove(u'&').contains(u"Tab Order"_qs)) {
            tabOrderTool = tool;
            toolIndex = i;
        }
    }
    QVERIFY2(tabOrderTool, "Designer has no tab order editor");
    m_formWindow->setCurrentTool(toolIndex);
    QWidget *editor = tabOrderTool->editor();
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    QCoreApplication::processEvents();

    // Each control's number sits on its top left corner; a click gives the
    // control the next number.
    QWidget *container = m_formWindow->mainContainer();
    for (const QString &name : TAB_FORM_STOPS) {
        QWidget *control = container->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->mapFromGlobal(control->mapToGlobal(QPoint(0, 0))));
    }
    QStringList numbered;
    const QDesignerMetaDataBaseItemInterface *item = m_designer->metaDataBase()->item(m_formWindow);
    QVERIFY(item);
    for (const QWidget *widget : item->tabOrder())
        numbered << widget->objectName();
    QCOMPARE(numbered, TAB_FORM_STOPS);
    QVERIFY(testsupport::saveScreenshot(m_designerWindow->grab().toImage(), u"designer_taborder_mode.png"_qs));
    m_formWindow->setCurrentTool(0);

    const QString saved = m_formWindow->contents();
    QCOMPARE(tabStopsOf(saved), TAB_FORM_STOPS);
    QUiLoader loader;
    usePlugin(loader);
    std::unique_ptr<QWidget> form = loadForm(loader, saved.toUtf8());
    QVERIFY2(form, qPrintable(loader.errorString()));
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        QSKIP("The window cannot be activated on this platform");
    verifyTabOrderWalk(form.get());
}

void TestDesignerPlugin::tabAndShiftTabWalkRoundPastEachControl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("scrolled");
    // The control's stops, in Tab's order, once the radio box's second
    // choice and the selector's first choice of each level are picked.
    QTest::addColumn<QStringList>("stops");
    const std::tuple<const char *, QStringList> kinds[]{
        {"edit", {u"control"_qs}},
        {"combo", {u"control"_qs}},
        {"date", {u"control"_qs}},
        {"list", {u"control"_qs}},
        {"radio box", {u"control 1"_qs}},
        {"selector", {u"control"_qs, u"control 0.0"_qs, u"control 1.0"_qs}},
    };
    for (const auto &[kind, stops] : kinds) {
        QTest::addRow("%s on the form", kind) << QString::fromLatin1(kind) << false << stops;
        QTest::addRow("%s in a scroll area", kind) << QString::fromLatin1(kind) << true << stops;
    }
}

// Tab from a form's first stop walks its written tab order round to the
// first again; Shift+Tab from the first walks the same stops back round,
// from the last: no control leaves a stop behind where it was made.
void TestDesignerPlugin::tabAndShiftTabWalkRoundPastEachControl()
{
    QFETCH(QString, kind);
    QFETCH(bool, scrolled);
    QFETCH(QStringList, stops);
    std::unique_ptr<QWidget> form = roundForm(kind, scrolled);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        QSKIP("The window cannot be activated on this platform");
    QWidget *control = form->findChild<QWidget *>(u"control"_qs);
    if (kind == u"radio box"_qs) {
        QTest::mouseClick(shownRadioButtons(control).at(1), Qt::LeftButton);
    } else if (kind == u"selector"_qs) {
        QTest::mouseClick(shownRadioButtons(control).at(0), Qt::LeftButton);
        const QList<QWidget *> levels =
            shownInside(control, [](const QWidget *w) { return isClass(w, "Quillet::TRadioBox"); });
        QTRY_COMPARE(levels.size(), 2);
        QTRY_VERIFY(!shownRadioButtons(levels.at(1)).isEmpty());
        QTest::mouseClick(shownRadioButtons(levels.at(1)).at(0), Qt::LeftButton);
    }
    QWidget *first = form->findChild<QWidget *>(u"first"_qs);
    QTest::mouseClick(first, Qt::LeftButton);
    const QStringList names{u"first"_qs, u"middle"_qs, u"control"_qs, u"last"_qs, u"area"_qs};
    QTRY_COMPARE(focusOnForm(form.get(), names), u"first"_qs);

    const QStringList round = (scrolled ? QStringList{u"area"_qs} : QStringList()) + stops
                              + QStringList{u"middle"_qs, u"last"_qs, u"first"_qs};
    QStringList walked;
    for (qsizetype i = 0; i < round.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << focusOnForm(form.get(), names);
    }
    QCOMPARE(walked, round);
    QStringList back(round.rbegin() + 1, round.rend());
    back << u"first"_qs;
    walked.clear();
    for (qsizetype i = 0; i < back.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        walked << focusOnForm(form.get(), names);
    }
    QCOMPARE(walked, back);
}

QTEST_MAIN(TestDesignerPlugin)
#include "tst_designerplugin.moc"
