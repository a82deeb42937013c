// An application built against the installed library: it makes a selector
// itself, and loads a form with every control through Qt's form loader, which
// takes the controls from the installed Designer plugin. Both must be the
// application's own classes.
#include <controls/Cardelradiobutton.h>
#include <controls/Cardelradiogroup.h>
#include <controls/Comboboxex.h>
#include <controls/Cradioboxunit.h>
#include <controls/Dateedit.h>
#include <controls/Dateeditex.h>
#include <controls/Editex.h>
#include <controls/Form_comboboxfilter.h>
#include <controls/Guifont.h>
#include <controls/Labelledpanel.h>
#include <controls/Listboxex.h>
#include <controls/Multipuledit.h>
#include <controls/Palette.h>
#include <controls/Panelbevel.h>
#include <controls/Radiobox.h>
#include <controls/Radioselect.h>
#include <controls/Tcomboboxfilter.h>
#include <controls/Tcomboboxhistory.h>
#include <platform/Exception.h>
#include <platform/ImageList.h>

#include <QFile>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtUiTools/QUiLoader>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Quillet;

namespace {

using Cast = std::function<QObject *(QObject *)>;

// Builds a cast check for one class: qobject_cast compares against the meta-object this
// application linked, so a control created from another copy of the library yields null rather
// than a pointer.
template<typename Class>
Cast castTo()
{
    return [](QObject *object) -> QObject * { return qobject_cast<Class *>(object); };
}

// Every free function the headers declare, called once as an application
// would: each must link against the installed library and do its work.
const QList<std::pair<const char *, std::function<bool()>>> &freeFunctions()
{
    // Built once on first use; each entry pairs a data-tag name with a check that calls one free
    // function and returns true only when it gave the expected result.
    static const QList<std::pair<const char *, std::function<bool()>>> table = {
        {"ardelTextRect", [] { return ardelTextRect(13, QSize(100, 20)).topLeft() == QPoint(14, 1); }},
        {"ardelCaptionRect", [] { return ardelCaptionRect(QRect(0, 0, 80, 20), QRect(0, 0, 30, 10)).height() == 12; }},
        {"ardelMarkRect", [] { return ardelMarkRect(QSize(16, 16), 20) == QRect(0, 2, 16, 16); }},
        {"ardelButtonRects", [] { return ardelButtonRects(4, 2, 80, 20, 0, false, 200).size() == 4; }},
        {"normaliseNumberText", [] { return normaliseNumberText(u"１２"_qs).text == u"12"_qs; }},
        {"Form_comboboxfilter::cancelText", [] { return !Form_comboboxfilter::cancelText.isEmpty(); }},
        {"Form_comboboxfilter::splitColumns",
         [] { return Form_comboboxfilter::splitColumns(u"a b"_qs) == QStringList({u"a"_qs, u"b"_qs}); }},
        {"Form_comboboxfilter::lineMatches",
         [] { return Form_comboboxfilter::lineMatches(u"abc def"_qs, {u"de"_qs, QString()}); }},
        {"Form_comboboxfilter::columnValues",
         [] { return Form_comboboxfilter::columnValues({u"a x"_qs, u"A y"_qs}, 1) == QList<QStringList>{{u"a"_qs}}; }},
        {"Form_comboboxfilter::indexOfIgnoringCase",
         [] { return Form_comboboxfilter::indexOfIgnoringCase({u"a"_qs, u"B"_qs}, u"b"_qs) == 1; }},
        {"Form_comboboxfilter::listHeight", [] { return Form_comboboxfilter::listHeight(10, 3, 8) == 30; }},
        {"Form_comboboxfilter::popupTop",
         [] { return Form_comboboxfilter::popupTop(QRect(0, 0, 100, 20), 50, QRect(0, 0, 800, 600)) == 20; }},
        {"Form_comboboxfilter::strictlyInside",
         [] { return Form_comboboxfilter::strictlyInside(QPoint(5, 5), QRect(0, 0, 10, 10)); }},
        {"applyGuiFont",
         [] {
             // Only the bold flag is set, so the check is that applyGuiFont carries it onto the
             // widget's font.
             QWidget widget;
             GuiFont font;
             font.bold = true;
             applyGuiFont(&widget, font);
             return widget.font().bold();
         }},
        {"panelInset", [] { return panelInset(TGUIComInf::psRaisedLowered) > panelInset(TGUIComInf::psNormal); }},
        {"labelledLayout",
         [] {
             // A top title of 40 by 15 over a box of 100 by 20; any layout that places them must
             // give the panel a non-empty rectangle.
             LabelledLayoutInput input;
             input.topTitle = QSize(40, 15);
             input.box = QSize(100, 20);
             return !labelledLayout(input).panel.isEmpty();
         }},
        {"numericWarningText", [] { return numericWarningText(NumericKeyWarning::Comma) == u"カンマは入力できません。"_qs; }},
        {"numericWarningCaption", [] { return numericWarningCaption() == u"不正な入力"_qs; }},
        {"acceptNumericKey",
         [] {
             // The full-width digit one is typed into an integer field: the key must be accepted
             // with no warning and rewritten in place to the ASCII digit '1'.
             NumericEditState edit;
             QChar key(u'\uFF11');
             return acceptNumericKey(TGUIComInf::idInteger, edit, key) == NumericKeyWarning::None && key == u'1';
         }},
        {"checkPositionPeriod",
         [] {
             // A period in an integer field must be refused.
             NumericEditState edit;
             QChar key(u'.');
             return !checkPositionPeriod(TGUIComInf::idInteger, edit, key);
         }},
        {"numericKeyFilter on its state",
         [] {
             // Text "12" with the caret after the first digit and nothing selected; a minus key is
             // expected to prefix the sign to the whole text, giving "-12", and then be swallowed
             // by setting the key to null.
             NumericEditState edit{u"12"_qs, 1, 0};
             QChar key(u'-');
             numericKeyFilter(edit, key);
             return edit.text == u"-12"_qs && key.isNull();
         }},
        {"numericKeyFilter on an edit",
         [] {
             // The same rule through the overload that works on a live QLineEdit and a key
             // pointer.
             QLineEdit edit(u"12"_qs);
             QChar key(u'-');
             numericKeyFilter(&edit, &key);
             return edit.text() == u"-12"_qs && key.isNull();
         }},
        {"NumericEditState::replaceText",
         [] {
             // The whole of "12" is selected (start 0, length 2); replacing it with "0." and caret
             // 2 must leave the caret at the end, clear the selection and set textReplaced.
             NumericEditState edit{u"12"_qs, 0, 2};
             edit.replaceText(u"0."_qs, 2);
             return edit.text == u"0."_qs && edit.selStart == 2 && edit.selLength == 0 && edit.textReplaced;
         }},
        {"applyNumericKeyRules",
         [] {
             // A period typed into an empty float field is expected to become "0.", not a bare
             // ".".
             NumericEditState edit;
             QChar key(u'.');
             applyNumericKeyRules(TGUIComInf::idFloat, edit, key);
             return edit.text == u"0."_qs;
         }},
        {"applyImeMode",
         [] {
             // Disabling the input method must clear WA_InputMethodEnabled on the widget.
             QWidget widget;
             applyImeMode(&widget, TMultipulEdit::imDisable);
             return !widget.testAttribute(Qt::WA_InputMethodEnabled);
         }},
        {"typedCharacter",
         [] {
             // Ctrl+A carries no text, so the character has to be derived from the key: the
             // control code for A is 65 minus 64, that is 1.
             const QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
             return typedCharacter(&press) == QChar(1);
         }},
        {"keyPressCharacter",
         [] {
             // The filter rewrites 'a' to 'b': the return value is the filtered key, while the
             // typed out-parameter keeps the character as it was pressed.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_qs);
             QChar typed;
             return keyPressCharacter(&press, [](QChar &key) { key = u'b'; }, &typed) == u'b' && typed == u'a';
         }},
        {"layoutRadioSelect",
         [] {
             // Two identical levels laid out vertically; the result must hold one level layout for
             // each input level.
             SelectLevelMetrics level;
             level.label = QSize(40, 15);
             level.box = QSize(100, 40);
             return layoutRadioSelect({level, level}, TGUIComInf::dtVertical, 2, 4).levels.size() == 2;
         }},
        {"panelBevels",
         [] { return panelBevels(TGUIComInf::psLoweredRaised) == PanelBevels{TBevelCut::bvLowered, TBevelCut::bvRaised}; }},
        {"paintPanelBevels",
         [] {
             // The image starts fully transparent, so a changed corner pixel shows the bevels were
             // actually painted up to the edge.
             QImage image(20, 20, QImage::Format_ARGB32);
             image.fill(Qt::transparent);
             QPainter painter(&image);
             paintPanelBevels(painter, QPalette(), image.rect(), panelBevels(TGUIComInf::psRaisedRaised));
             painter.end();
             return image.pixel(0, 0) != QColor(Qt::transparent).rgba();
         }},
        {"RegisterComponent, PalettePage, IsQtClass",
         [] {
             // Registers a plain QLabel on a page of its own; the page must hold exactly that
             // entry, so this check relies on nothing else registering under "Consumer".
             RegisterComponent(u"Consumer"_qs, u"QLabel"_qs, [](QWidget *parent) { return new QLabel(parent); });
             const QList<PaletteEntry> page = PalettePage(u"Consumer"_qs);
             return IsQtClass(u"QLabel"_qs) && page.size() == 1 && page.first().className == u"QLabel"_qs;
         }},
        {"RegisterUnit", [] {
             // RegisterUnit must record the include path against every class the unit registers;
             // the loop returns false if TRadioSelect never appears.
             RegisterUnit(Radioselect::Register, u"controls/Radioselect.h"_qs);
             for (const PaletteEntry &entry : RegisteredComponents())
                 if (entry.className == u"Quillet::TRadioSelect"_qs)
                     return entry.includeFile == u"controls/Radioselect.h"_qs;
             return false;
         }},
    };
    return table;
}

// Every unit's registration and a class it puts on the palette.
const QList<std::pair<void (*)(), QString>> &unitRegistrations()
{
    // Each unit's Register function paired with one class name it must put on the palette; names
    // are meta-object class names, with the namespace where the class has one.
    static const QList<std::pair<void (*)(), QString>> table = {
        {Cardelradiogroup::Register, u"CArdelRadioGroup"_qs},
        {Comboboxex::Register, u"Quillet::TComboBoxEx"_qs},
        {Dateedit::Register, u"TDateEdit"_qs},
        {Dateeditex::Register, u"Quillet::TDateEditEx"_qs},
        {Editex::Register, u"Quillet::TEditEx"_qs},
        {Listboxex::Register, u"Quillet::TListBoxEx"_qs},
        {Multipuledit::Register, u"Quillet::TMultipulEdit"_qs},
        {Radiobox::Register, u"Quillet::TRadioBox"_qs},
        {Radioselect::Register, u"Quillet::TRadioSelect"_qs},
        {Tcomboboxfilter::Register, u"TComboBoxFilter"_qs},
        {Tcomboboxhistory::Register, u"TComboBoxHistory"_qs},
    };
    return table;
}

// Every control class on the library's palette, and the cast an application makes to it.
const QHash<QString, Cast> &casts()
{
    // Keyed by palette class name; every non-Qt palette entry needs a key here, or
    // formControlsAreTheApplicationsClasses fails for that row.
    static const QHash<QString, Cast> table = {
        {u"Quillet::TRadioSelect"_qs, castTo<TRadioSelect>()},
        {u"Quillet::TRadioBox"_qs, castTo<TRadioBox>()},
        {u"Quillet::TMultipulEdit"_qs, castTo<TMultipulEdit>()},
        {u"Quillet::TDateEditEx"_qs, castTo<TDateEditEx>()},
        {u"Quillet::TEditEx"_qs, castTo<TEditEx>()},
        {u"Quillet::TListBoxEx"_qs, castTo<TListBoxEx>()},
        {u"Quillet::TComboBoxEx"_qs, castTo<TComboBoxEx>()},
        {u"TComboBoxFilter"_qs, castTo<TComboBoxFilter>()},
        {u"TComboBoxHistory"_qs, castTo<TComboBoxHistory>()},
        {u"CArdelRadioGroup"_qs, castTo<CArdelRadioGroup>()},
        {u"TDateEdit"_qs, castTo<TDateEdit>()},
    };
    return table;
}

// Searches all descendants, not only direct children, and matches the meta-object class name
// exactly; returns the first match or null when the form has none.
QWidget *childOfClass(QWidget *form, const QString &className)
{
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children)
        if (QString::fromLatin1(child->metaObject()->className()) == className)
            return child;
    return nullptr;
}

} // namespace

// QtTest runs the private slots in declaration order; initTestCase loads the form once into
// m_form, which the form checks and the calls on loaded controls then share.
class Application : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void selectorPicksAChoice();
    void formControlsAreTheApplicationsClasses_data();
    void formControlsAreTheApplicationsClasses();
    void applicationCallsTheLoadedControls();
    void freeFunctionsLinkAndWork_data();
    void freeFunctionsLinkAndWork();
    void unitRegistrationsLinkAndRegister_data();
    void unitRegistrationsLinkAndRegister();

private:
    // Owns the form built by the loader; it stays null if loading failed, and in that case QtTest
    // runs no further test functions.
    std::unique_ptr<QWidget> m_form;
};

// Checking availableWidgets first turns a missing plugin into a clear message before the form at
// CONSUMER_FORM is loaded.
void Application::initTestCase()
{
    QUiLoader loader;
    QVERIFY2(loader.availableWidgets().contains(u"Quillet::TRadioSelect"_qs),
             "the Quillet Designer plugin is not on the plugin path");
    QFile file(QStringLiteral(CONSUMER_FORM));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_form.reset(loader.load(&file));
    QVERIFY2(m_form, qPrintable(loader.errorString()));
}

// The attr block declares two levels; each rg0 is a top choice and its rg1 children are the
// choices below it, so the lower box first shows the children of the first top choice.
void Application::selectorPicksAChoice()
{
    QWidget window;
    window.resize(500, 300);
    auto *select = new TRadioSelect(&window);
    select->setItems({u"<attr>"_qs, u"<lv0 bcpt=\"区分\">"_qs, u"<lv1 bcpt=\"種類\">"_qs, u"</attr>"_qs,
                      u"<rg0 cap=\"木材\">"_qs, u"<rg1 cap=\"杉\">"_qs, u"</rg1>"_qs, u"<rg1 cap=\"檜\">"_qs,
                      u"</rg1>"_qs, u"</rg0>"_qs, u"<rg0 cap=\"金属\">"_qs, u"<rg1 cap=\"鉄\">"_qs, u"</rg1>"_qs,
                      u"<rg1 cap=\"銅\">"_qs, u"</rg1>"_qs, u"<rg1 cap=\"錫\">"_qs, u"</rg1>"_qs, u"</rg0>"_qs});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(select->getCount(), 2);
    TRadioBox *top = select->getItem(0)->radioBox;
    TRadioBox *below = select->getItem(1)->radioBox;
    QCOMPARE(top->items(), QStringList({u"木材"_qs, u"金属"_qs}));
    QCOMPARE(below->items(), QStringList({u"杉"_qs, u"檜"_qs}));

    // Picking the second top choice must emit clicked once, select index 1 and refill the lower
    // box with that choice's three children.
    QSignalSpy picks(select, &TRadioSelect::clicked);
    bool found = false;
    // Index 1 is the second button, the metal choice; found reports whether that index exists.
    const ST_RadioBtnInf metal = top->getItem(1, found);
    QVERIFY(found);
    QTest::mouseClick(metal.radioBtn, Qt::LeftButton);
    QCOMPARE(picks.count(), 1);
    QCOMPARE(top->itemIndex, 1);
    QCOMPARE(below->items(), QStringList({u"鉄"_qs, u"銅"_qs, u"錫"_qs}));
}

// Rows come from the palette after RegisterLibrary, skipping Qt's own classes, so every library
// control is checked without listing it here.
void Application::formControlsAreTheApplicationsClasses_data()
{
    QTest::addColumn<QString>("className");
    RegisterLibrary();
    for (const PaletteEntry &entry : RegisteredComponents())
        if (!IsQtClass(entry.className))
            QTest::newRow(qPrintable(entry.className)) << entry.className;
}

// Three checks in turn: the application knows the class, the form holds one, and the loaded
// instance casts to this application's class.
void Application::formControlsAreTheApplicationsClasses()
{
    QFETCH(QString, className);
    QVERIFY2(casts().contains(className), "a control of the palette this application does not know yet");
    QWidget *control = childOfClass(m_form.get(), className);
    QVERIFY2(control, "the form has no control of this class");
    QVERIFY2(casts().value(className)(control), "the loaded control is of another copy of the library");
}

// registHistory takes the current edit text and must put it first in the list.
void Application::applicationCallsTheLoadedControls()
{
    auto *history = m_form->findChild<TComboBoxHistory *>(u"comboBoxHistory"_qs);
    QVERIFY(history);
    history->setEditText(u"山田"_qs);
    history->registHistory();
    QCOMPARE(history->indexOf(u"山田"_qs), 0);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    history->saveToFile(u"history.txt"_qs, folder.path());
    QVERIFY(QFile::exists(folder.filePath(u"history.txt"_qs)));
    // The library's errors are the application's exception types.
    QVERIFY_THROWS_EXCEPTION(platform::EFCreateError,
                             history->saveToFile(u"history.txt"_qs, folder.filePath(u"missing/folder"_qs)));

    // One picture added to an empty list lands at index 0; the group keeps only the pointer, so it
    // is reset to null before images goes out of scope, since the form outlives this function.
    auto *group = m_form->findChild<CArdelRadioGroup *>(u"ardelRadioGroup"_qs);
    QVERIFY(group);
    platform::ImageList images(16, 16);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    QCOMPARE(images.add(picture), 0);
    group->setImageList(&images);
    QCOMPARE(group->getImageList(), &images);
    group->setImageList(nullptr);
}

// Each row carries an index into the table, with the function's name as the data tag.
void Application::freeFunctionsLinkAndWork_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < freeFunctions().size(); ++row)
        QTest::newRow(freeFunctions().at(row).first) << row;
}

void Application::freeFunctionsLinkAndWork()
{
    QFETCH(int, row);
    QVERIFY(freeFunctions().at(row).second());
}

// Rows are tagged with the class name each registration must produce.
void Application::unitRegistrationsLinkAndRegister_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < unitRegistrations().size(); ++row)
        QTest::newRow(qPrintable(unitRegistrations().at(row).second)) << row;
}

// The palette entry's factory is called with no parent, so the unique_ptr owns and deletes the
// control; its meta-object name must equal the palette name.
void Application::unitRegistrationsLinkAndRegister()
{
    QFETCH(int, row);
    const auto &[registerUnit, className] = unitRegistrations().at(row);
    registerUnit();
    const QList<PaletteEntry> entries = RegisteredComponents();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&className](const PaletteEntry &e) { return e.className == className; });
    QVERIFY(entry != entries.end());
    std::unique_ptr<QWidget> control(entry->create(nullptr));
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
}

// QTEST_MAIN supplies main; the moc include after it is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(Application)
#include "application.moc"
