/*
 * Exercises Quillet::TRadioBox, a panel of radio-button choices with optional value edits, across
 * building, selection, keyboard and tab handling, the focus frame, caption colours and layout
 * arithmetic. Most tests build a Fixture, which sets the per-choice lists before setItems because
 * the box reads them while creating each choice, then shows the window and reads the controls back
 * through getItem. Layout tests add fixed-size choices with fixedChoice, or measure captions with
 * probe labels, and recompute every position from the spacing constants. init and cleanup install
 * and remove a scripted message box service around each test, and verifyTabWalk drives Tab and
 * Shift+Tab, naming each focused control.
 */
#include "controls/Multipuledit.h"
#include "controls/Palette.h"
#include "controls/Quilletconsts.h"
#include "controls/Radiobox.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <functional>

using Quillet::ST_RadioBtnInf;
using Quillet::TRadioBox;

namespace {

// Expected sizes are taken from the library's own constants, so the layout checks follow any
// change to them. The fixed-size rows below fit R = 15 and W = 70.
constexpr int R = Quillet::RADIO_BUTTON_SIZE;
constexpr int W = Quillet::VALUE_EDIT_WIDTH;

// Per-choice lists are indexed by choice position. unavailable and directInput are comma lists of
// indexes, read the way isInList's rows show. The all-empty default gives plain choices.
struct ChoiceSetup {
    QStringList items = {};
    QString unavailable = {};
    QString directInput = {};
    QStringList defaults = {};
    QStringList units = {};
};

// A top-level window holding a box, built the way the selector builds one.
struct Fixture {
    QWidget window;
    // The host takes strong focus so tests can hand the keyboard to the box's parent, which the
    // focus frame needs before it shows.
    QWidget *host = nullptr;
    TRadioBox *box = nullptr;

    // The lists go in before setItems because the box reads them as it builds each choice.
    // setChoiceLists below follows the same order.
    explicit Fixture(const ChoiceSetup &setup = {})
    {
        window.resize(500, 300);
        host = new QWidget(&window);
        host->setFocusPolicy(Qt::StrongFocus);
        host->resize(500, 300);
        box = new TRadioBox(host);
        box->setUnavailable(setup.unavailable);
        box->setDirectInput(setup.directInput);
        box->setDefaultVal(setup.defaults);
        box->setInputValUnit(setup.units);
        // A "1" for every choice gives each value edit integer input and right alignment, as
        // buildsChoices checks.
        box->setAlignStyle(QStringList(setup.items.size(), QStringLiteral("1")));
        box->setInputStyle(QStringList(setup.items.size(), QStringLiteral("1")));
        box->setItems(setup.items);
        window.show();
    }

    // getItem reports a miss through its flag. A miss yields a default record, whose null control
    // pointers the checks then compare against.
    ST_RadioBtnInf item(int index) const
    {
        bool found = false;
        const ST_RadioBtnInf record = box->getItem(index, found);
        return found ? record : ST_RadioBtnInf{};
    }
    // Reads the buttons themselves rather than itemIndex, so tests can catch the two disagreeing,
    // as noEventMode provokes on purpose. Returns the first checked index, or -1.
    int checkedIndex() const
    {
        for (int i = 0; i < box->getCount(); ++i)
            if (item(i).radioBtn->isChecked())
                return i;
        return -1;
    }
};

// Choice 1 is unavailable, and choices 2 and 3 take direct input. Only choice 2 has a default
// ("12"); their units are mm and kg. Choice 0 is plain.
ChoiceSetup fourChoices()
{
    return {{u"甲"_qs, u"乙"_qs, u"丙"_qs, u"丁"_qs},
            u"1"_qs,
            u"2,3"_qs,
            {QString(), QString(), u"12"_qs, QString()},
            {QString(), QString(), u"mm"_qs, u"kg"_qs}};
}

// Reads the Active group so a caption's set colour can be checked even while a parent is disabled.
QColor captionColor(const QLabel *label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

// A choice with fixed-size controls, so the layout numbers are exact.
ST_RadioBtnInf fixedChoice(TRadioBox *box, int index, QSize caption, int unitWidth = -1)
{
    ST_RadioBtnInf item;
    item.radioBtn = new QRadioButton(box);
    // The button gets the size the box gives its own buttons, and the caption a fixed size, so no
    // font metrics enter the expected numbers.
    item.radioBtn->resize(R, R);
    // Each control carries its choice index under the "tag" property, as built choices do.
    item.radioBtn->setProperty("tag", index);
    item.captionLabel = new QLabel(u"x"_qs, box);
    item.captionLabel->setFixedSize(caption);
    item.captionLabel->setProperty("tag", index);
    // The default of -1 leaves the choice plain. Any width of 0 or more adds a value edit and a
    // unit label of that width, at the caption's height.
    if (unitWidth >= 0) {
        item.inputValEdit = new Quillet::TMultipulEdit(box);
        item.inputValEdit->setProperty("tag", index);
        item.unitLabel = new QLabel(u"u"_qs, box);
        item.unitLabel->setFixedSize(unitWidth, caption.height());
        item.unitLabel->setProperty("tag", index);
    }
    // The caption list grows with the records, keeping them the same length as setItems leaves
    // them. emptyBoxKeepsItsSize shows that an emptied caption list stops the layout.
    box->itemList().append(u"x"_qs);
    box->addItem(item);
    return item;
}

// Where a control of a choice lies in its box, whichever of the box's
// children holds it.
QRect inBox(const TRadioBox *box, const QWidget *control)
{
    // mapTo walks through whatever intermediate children hold the control, so positions are
    // comparable however the box nests its choices.
    return QRect(control->mapTo(box, QPoint(0, 0)), control->size());
}

QSize measured(TRadioBox *box, const QString &text)
{
    // Parented to the box, the probe takes the box's font, so adjustSize gives the size a caption
    // with this text would need. The probe is destroyed on return.
    QLabel probe(text, box);
    probe.adjustSize();
    return probe.size();
}

// The lists a box reads as it builds its choices.
void setChoiceLists(TRadioBox *box, const ChoiceSetup &setup)
{
    // Tests that place the box themselves must still set these lists before setItems, as Fixture
    // does.
    box->setUnavailable(setup.unavailable);
    box->setDirectInput(setup.directInput);
    box->setDefaultVal(setup.defaults);
    box->setInputValUnit(setup.units);
}

// A control of one of the box's choices as the rows name it: radio I or
// edit I; empty for any other widget.
QString choiceControlName(const TRadioBox *box, const QWidget *widget)
{
    // The widget check matters: a plain choice's value edit is null, so a null widget would
    // otherwise match it and be named as an edit.
    for (int i = 0; widget && i < box->getCount(); ++i) {
        bool found = false;
        const ST_RadioBtnInf item = box->getItem(i, found);
        if (widget == item.radioBtn)
            return u"radio %1"_qs.arg(i);
        if (widget == item.inputValEdit)
            return u"edit %1"_qs.arg(i);
    }
    return {};
}

// Tab from the control named `start`, once for each stop of `forward`, then
// Shift+Tab back to it: each key reaches the next stop, named by nameOf.
void verifyTabWalk(const QString &start, const QStringList &forward,
                   const std::function<QString(const QWidget *)> &nameOf)
{
    // Focus arrives asynchronously after activation, so the start is polled for up to ten seconds
    // before any key is sent.
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), start, 10000);
    QStringList seen;
    for (qsizetype i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << nameOf(QApplication::focusWidget());
    }
    QCOMPARE(seen, forward);

    // Backward is forward reversed, without its last stop, plus the start. For forward {radio 2,
    // edit 2, after} it is {edit 2, radio 2, before}.
    QStringList backward(forward.rbegin() + 1, forward.rend());
    backward << start;
    seen.clear();
    for (qsizetype i = 0; i < backward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        seen << nameOf(QApplication::focusWidget());
    }
    QCOMPARE(seen, backward);
}

} // namespace

class TestRadioBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void buildsChoices();
    void missingPerChoiceEntriesBuildEmpty();
    void rebuildFromOwnItemsKeepsChoices();
    void refillKeepsControlsAndMatchesAFreshBuild_data();
    void refillKeepsControlsAndMatchesAFreshBuild();
    void valueEditFollowsSelection();
    void selectedCaptionColour();
    void setItemIndexSkipsUnavailable_data();
    void setItemIndexSkipsUnavailable();
    void noAvailableChoiceKeepsTheSelection();
    void clearingTheSelection();
    void clicksRaiseClickOnce();
    void arrowKeysPickTheNeighbour_data();
    void arrowKeysPickTheNeighbour();
    void tabReachesTheChoicesInTheirPlace_data();
    void tabReachesTheChoicesInTheirPlace();
    void tabOrderTheProgramWritesMovesTheBoxWhole_data();
    void tabOrderTheProgramWritesMovesTheBoxWhole();
    void doubleClickIsOneClickAndOneDoubleClick_data();
    void doubleClickIsOneClickAndOneDoubleClick();
    void coloursSurviveADisabledSpell();
    void noEventMode();
    void focusFrameAroundSelectedCaption();
    void focusFrameFollowsItsCaptionAfterARelayout_data();
    void focusFrameFollowsItsCaptionAfterARelayout();
    void clickKeepsTheKeyboardWhereverTheBoxSits_data();
    void clickKeepsTheKeyboardWhereverTheBoxSits();
    void setFocusAndTabLandOnTheCheckedChoice_data();
    void setFocusAndTabLandOnTheCheckedChoice();
    void boxesAtTheEdgesOfItsBlocks_data();
    void boxesAtTheEdgesOfItsBlocks();
    void longBoxWorksAsOneGroup();
    void setInputVal();
    void isInList_data();
    void isInList();
    void layoutFromFixedSizes_data();
    void layoutFromFixedSizes();
    void layoutDirectInput_data();
    void layoutDirectInput();
    void layoutFromMeasuredSizes_data();
    void layoutFromMeasuredSizes();
    void emptyBoxKeepsItsSize();
    void emptyBoxKeepsItsSizeInALayout_data();
    void emptyBoxKeepsItsSizeInALayout();
    void resizeClearsCaption();
    void publishedProperties();
    void registersOnPalette();
    void screenshot();

private:
    // Answers any message box a test raises from a script, so no real dialog blocks the run.
    platform::ScriptedMessageBox m_boxes;
};

void TestRadioBox::init()
{
    // Scripts or records left by the previous test are dropped before it is installed again.
    m_boxes.clear();
    platform::setMessageBoxService(&m_boxes);
}

void TestRadioBox::cleanup()
{
    // Code running after the test no longer reaches this object's script.
    platform::setMessageBoxService(nullptr);
}

void TestRadioBox::buildsChoices()
{
    Fixture f(fourChoices());
    QCOMPARE(f.box->getCount(), 4);
    QCOMPARE(f.box->items(), fourChoices().items);

    for (int i = 0; i < 4; ++i) {
        const ST_RadioBtnInf item = f.item(i);
        QVERIFY2(item.radioBtn, qPrintable(QString::number(i)));
        QCOMPARE(TRadioBox::tagOf(item.radioBtn), i);
        QCOMPARE(TRadioBox::tagOf(item.captionLabel), i);
        QCOMPARE(item.captionLabel->text(), fourChoices().items.at(i));
        QCOMPARE(item.radioBtn->size(), QSize(R, R));
        // Built buttons take no Tab focus. clicksRaiseClickOnce shows that only the checked button
        // gains it.
        QCOMPARE(item.radioBtn->focusPolicy() & Qt::TabFocus, 0);
        // Choice 1 is on the unavailable list, so both its button and its caption are disabled.
        QCOMPARE(item.radioBtn->isEnabled(), i != 1);
        QCOMPARE(item.captionLabel->isEnabled(), i != 1);
        // Only choices 2 and 3 are on the direct-input list, so only they get a value edit and a
        // unit label.
        QCOMPARE(item.inputValEdit != nullptr, i >= 2);
        QCOMPARE(item.unitLabel != nullptr, i >= 2);
    }
    const ST_RadioBtnInf direct = f.item(2);
    QCOMPARE(direct.inputValEdit->text(), u"12"_qs);
    QVERIFY(!direct.inputValEdit->isEnabled());
    // The "1" style strings Fixture gives each choice become integer input and right alignment.
    QCOMPARE(direct.inputValEdit->inputStyle(), TGUIComInf::idInteger);
    QCOMPARE(direct.inputValEdit->alignStyle(), TGUIComInf::taRightPos);
    // Value edits take the library's fixed width whatever their text.
    QCOMPARE(direct.inputValEdit->width(), W);
    QCOMPARE(direct.unitLabel->text(), u"mm"_qs);
    QCOMPARE(f.item(3).unitLabel->text(), u"kg"_qs);
    // Building sets the edit's text before it listens, so no value event.
    QCOMPARE(f.box->inputVal, QString());
    // Building selects nothing.
    QCOMPARE(f.box->itemIndex, -1);

    // The flag starts true so each call must clear it itself.
    bool found = true;
    f.box->getItem(4, found);
    QVERIFY(!found);
    f.box->getItem(-1, found);
    QVERIFY(!found);

    // A rebuild frees the old controls.
    QPointer<QRadioButton> old = f.item(0).radioBtn;
    f.box->setItems({u"新"_qs});
    // Old controls are freed by deferred deletion, so the pointer turns null only once posted
    // deletions are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QCOMPARE(f.box->getCount(), 1);
}

void TestRadioBox::missingPerChoiceEntriesBuildEmpty()
{
    // Direct input named for a choice the per-choice lists do not reach.
    ChoiceSetup setup{{u"a"_qs, u"b"_qs}, QString(), u"1"_qs, {}, {}};
    Fixture f(setup);
    QCOMPARE(f.box->getCount(), 2);
    const ST_RadioBtnInf item = f.item(1);
    // Choice 1 is on the direct-input list but the default and unit lists are empty, so its edit
    // and unit label are built with empty text.
    QVERIFY(item.inputValEdit);
    QCOMPARE(item.inputValEdit->text(), QString());
    QCOMPARE(item.unitLabel->text(), QString());

    // Style strings that are no number, or name no member, count as the first member.
    f.box->setInputStyle({u"x"_qs, u"7"_qs});
    f.box->setAlignStyle({u""_qs, u"-1"_qs});
    f.box->setItems({u"a"_qs, u"b"_qs});
    // Choice 1 got "7" and "-1", which name no member, so it falls back to the first member of
    // each: idNormal and taLeftPos.
    QCOMPARE(f.item(1).inputValEdit->inputStyle(), TGUIComInf::idNormal);
    QCOMPARE(f.item(1).inputValEdit->alignStyle(), TGUIComInf::taLeftPos);
}

void TestRadioBox::rebuildFromOwnItemsKeepsChoices()
{
    Fixture f({{u"a"_qs, u"b"_qs, u"c"_qs}});
    // The box's own caption list, which setItems replaces, must still yield all three choices.
    f.box->setItems(f.box->itemList());
    QCOMPARE(f.box->getCount(), 3);
    QCOMPARE(f.box->items(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
}

void TestRadioBox::refillKeepsControlsAndMatchesAFreshBuild_data()
{
    // selectBefore is picked before the refill, unavailableAfter and itemsAfter describe the new
    // fill, and selectAfter is picked on both boxes afterwards (-1: no pick).
    QTest::addColumn<int>("selectBefore");
    QTest::addColumn<QString>("unavailableAfter");
    QTest::addColumn<QStringList>("itemsAfter");
    QTest::addColumn<int>("selectAfter");

    const QStringList three{u"一"_qs, u"二番"_qs, u"三"_qs};
    const QStringList five{u"い"_qs, u"ろ"_qs, u"は"_qs, u"に"_qs, u"ほへと"_qs};
    QTest::newRow("same count, same selection") << 2 << QString() << three << 2;
    // The selection (3) lies beyond the three new choices.
    QTest::newRow("fewer choices, selection beyond them") << 3 << QString() << three << 0;
    QTest::newRow("more choices, a direct input appears") << 0 << QString() << five << 4;
    // With choice 0 unavailable, the later pick of 0 gives way to choice 1 in both boxes.
    QTest::newRow("the selected choice becomes unavailable and gives way") << 0 << u"0"_qs << three << 0;
    QTest::newRow("every choice unavailable, no selection") << 2 << u"0,1,2"_qs << three << -1;
    QTest::newRow("no choices") << 2 << QString() << QStringList() << -1;
}

// A refill that keeps the buttons and captions leaves every choice as
// setItems, which makes them anew, would after the same steps: the same looks, states and values,
// before and after the next selection and colour change.
void TestRadioBox::refillKeepsControlsAndMatchesAFreshBuild()
{
    QFETCH(int, selectBefore);
    QFETCH(QString, unavailableAfter);
    QFETCH(QStringList, itemsAfter);
    QFETCH(int, selectAfter);

    // Selected without events, as the selector's fills select.
    const auto before = [selectBefore](TRadioBox *box) {
        // The red selection colour makes a caption wrongly left coloured show up in the
        // comparison.
        box->setSelectFontColor(Qt::red);
        box->setNoEventMode(true);
        box->setItemIndex(selectBefore);
        box->setNoEventMode(false);
    };
    Fixture refilled(fourChoices());
    before(refilled.box);
    // Tracks the first button across the refill to check that resetItems reused it instead of
    // making a new one.
    QPointer<QRadioButton> firstButton = refilled.item(0).radioBtn;
    const auto after = [&](TRadioBox *box, bool reuse) {
        box->setUnavailable(unavailableAfter);
        // The direct-input index 4 exists only in the five-choice row, where choice 4 gets the
        // edit with "7" and its unit.
        box->setDirectInput(u"4"_qs);
        box->setDefaultVal({QString(), QString(), QString(), QString(), u"7"_qs});
        box->setInputValUnit({QString(), QString(), QString(), QString(), u"本"_qs});
        if (reuse)
            box->resetItems(itemsAfter);
        else
            box->setItems(itemsAfter);
    };
    after(refilled.box, true);
    // Controls the refill dropped are deleted before the two boxes are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first position's controls stayed.
    QCOMPARE(refilled.item(0).radioBtn, itemsAfter.isEmpty() ? nullptr : firstButton.data());

    Fixture fresh(fourChoices());
    before(fresh.box);
    after(fresh.box, false);

    // Everything a person sees or a program reads of each choice.
    const auto describe = [](const Fixture &f) {
        QStringList lines{u"box %1x%2 index %3 input %4"_qs.arg(f.box->width())
                              .arg(f.box->height())
                              .arg(f.box->itemIndex)
                              .arg(f.box->inputIndex)};
        for (int i = 0; i < f.box->getCount(); ++i) {
            const ST_RadioBtnInf item = f.item(i);
            QString line = u"%1 tag %2/%3 %4 %5 checked %6 enabled %7 focus %8 colour %9"_qs.arg(i)
                               .arg(TRadioBox::tagOf(item.radioBtn))
                               .arg(TRadioBox::tagOf(item.captionLabel))
                               .arg(item.captionLabel->text())
                               .arg(QDebug::toString(inBox(f.box, item.captionLabel)))
                               .arg(item.radioBtn->isChecked())
                               .arg(item.radioBtn->isEnabled() && item.captionLabel->isEnabled())
                               .arg(int(item.radioBtn->focusPolicy()))
                               .arg(item.captionLabel->testAttribute(Qt::WA_SetPalette)
                                        ? captionColor(item.captionLabel).name()
                                        : u"inherited"_qs);
            if (item.inputValEdit)
                line += u" edit %1 %2 unit %3"_qs.arg(item.inputValEdit->text())
                            .arg(item.inputValEdit->isEnabled())
                            .arg(item.unitLabel->text());
            lines << line;
        }
        return lines;
    };
    QCOMPARE(describe(refilled), describe(fresh));
    // Comparing pixels catches any difference describe does not list.
    QCOMPARE(refilled.box->grab().toImage(), fresh.box->grab().toImage());

    // Both boxes take the same steps, so reused controls must react as new ones do to the next
    // pick and colour change.
    for (Fixture *f : {&refilled, &fresh}) {
        if (selectAfter >= 0)
            f->box->setItemIndex(selectAfter);
        f->box->setFontColor(Qt::darkGreen);
    }
    QCOMPARE(describe(refilled), describe(fresh));
    QCOMPARE(refilled.box->grab().toImage(), fresh.box->grab().toImage());
}

void TestRadioBox::valueEditFollowsSelection()
{
    Fixture f(fourChoices());
    // The spy named values watches doubleClicked, through which the box reports its value edit
    // changes in these tests.
    QSignalSpy values(f.box, &TRadioBox::doubleClicked);
    QSignalSpy clicks(f.box, &TRadioBox::clicked);

    f.box->setItemIndex(2);
    QCOMPARE(f.box->itemIndex, 2);
    QCOMPARE(f.box->inputIndex, 2);
    QVERIFY(f.item(2).inputValEdit->isEnabled());
    QVERIFY(f.item(2).unitLabel->isEnabled());
    QVERIFY(!f.item(3).inputValEdit->isEnabled());
    // The edit is emptied and refilled: the owner hears "" and then 12.
    QCOMPARE(values.count(), 2);
    QCOMPARE(f.box->inputVal, u"12"_qs);
    // A pick from code raises one click.
    QCOMPARE(clicks.count(), 1);

    // An empty edit raises nothing and leaves the value as it was.
    values.clear();
    // Choice 3 has no default, so its edit is empty.
    f.box->setItemIndex(3);
    QCOMPARE(f.box->inputIndex, 3);
    QVERIFY(f.item(3).inputValEdit->isEnabled());
    QVERIFY(!f.item(2).inputValEdit->isEnabled());
    QCOMPARE(values.count(), 0);
    QCOMPARE(f.box->inputVal, u"12"_qs);

    // Typing into the enabled edit reaches the owner.
    QTest::keyClicks(f.item(3).inputValEdit, "7");
    QCOMPARE(f.box->inputVal, u"7"_qs);
    QCOMPARE(values.count(), 1);

    // Choice 0 has no value edit, so no edit is current (-1) and both edits and units are
    // disabled.
    f.box->setItemIndex(0);
    QCOMPARE(f.box->inputIndex, -1);
    QVERIFY(!f.item(2).inputValEdit->isEnabled());
    QVERIFY(!f.item(3).inputValEdit->isEnabled());
    QVERIFY(!f.item(3).unitLabel->isEnabled());
}

void TestRadioBox::selectedCaptionColour()
{
    Fixture f({{u"a"_qs, u"b"_qs, u"c"_qs}});
    f.box->setFontColor(Qt::blue);
    f.box->setSelectFontColor(Qt::red);

    // The picked caption turns red and the others keep the panel's set blue.
    f.box->setItemIndex(1);
    QCOMPARE(captionColor(f.item(1).captionLabel), QColor(Qt::red));
    QCOMPARE(captionColor(f.item(0).captionLabel), QColor(Qt::blue));

    f.box->setItemIndex(2);
    QCOMPARE(captionColor(f.item(2).captionLabel), QColor(Qt::red));
    QCOMPARE(captionColor(f.item(1).captionLabel), QColor(Qt::blue));
    // Picking 2 also moves the check from 1.
    QCOMPARE(f.checkedIndex(), 2);
}

void TestRadioBox::setItemIndexSkipsUnavailable_data()
{
    QTest::addColumn<QString>("unavailable");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("noEvents");
    QTest::addColumn<int>("expected");

    // Over three choices a, b, c. noEvents picks with the box's no-event mode on.
    QTest::newRow("0 with choice 0 unavailable selects 1") << "0" << 0 << false << 1;
    QTest::newRow("0 with choices 0 and 1 unavailable selects 2") << "0,1" << 0 << false << 2;
    QTest::newRow("0 with none available selects nothing") << "0,1,2" << 0 << false << -1;
    // Index 2 is unavailable, so the pick gives way to the first available choice, 1.
    QTest::newRow("2 unavailable selects the first available") << "0,2" << 2 << false << 1;
    // No nested click sets the index here: the give-way step itself must.
    QTest::newRow("2 unavailable gives way to the first available without events") << "0,2" << 2 << true << 1;
    QTest::newRow("unavailable index with none available selects nothing") << "0,1,2" << 2 << false << -1;
    // Three choices have no index 5.
    QTest::newRow("index out of range selects nothing") << "" << 5 << false << -1;
}

void TestRadioBox::setItemIndexSkipsUnavailable()
{
    QFETCH(QString, unavailable);
    QFETCH(int, index);
    QFETCH(bool, noEvents);
    QFETCH(int, expected);

    ChoiceSetup setup{{u"a"_qs, u"b"_qs, u"c"_qs}, unavailable};
    Fixture f(setup);
    f.box->setNoEventMode(noEvents);
    f.box->setItemIndex(index);
    QCOMPARE(f.box->itemIndex, expected);
    QCOMPARE(f.checkedIndex(), expected);
}

void TestRadioBox::noAvailableChoiceKeepsTheSelection()
{
    Fixture f({{u"a"_qs, u"b"_qs, u"c"_qs}});
    f.box->setItemIndex(1);
    // Disabling the buttons directly, not through the unavailable list, leaves no target, and the
    // current pick stays.
    for (int i = 0; i < 3; ++i)
        f.item(i).radioBtn->setEnabled(false);

    // Never an index past the last choice.
    f.box->setItemIndex(2);
    QCOMPARE(f.box->itemIndex, 1);
    f.box->setItemIndex(0);
    QCOMPARE(f.box->itemIndex, 1);
    QCOMPARE(f.checkedIndex(), 1);
}

void TestRadioBox::clearingTheSelection()
{
    Fixture f({{u"a"_qs, u"b"_qs, u"c"_qs}});
    f.box->setSelectFontColor(Qt::red);
    f.box->setItemIndex(2);
    QCOMPARE(f.checkedIndex(), 2);

    f.box->setItemIndex(-1);
    QCOMPARE(f.box->itemIndex, -1);
    // Nothing stays checked or coloured once there is no selection.
    QCOMPARE(f.checkedIndex(), -1);
    // Caption 2 is back to the colour of caption 0, which was never picked.
    QCOMPARE(captionColor(f.item(2).captionLabel), captionColor(f.item(0).captionLabel));
    QVERIFY(captionColor(f.item(2).captionLabel) != QColor(Qt::red));
}

void TestRadioBox::clicksRaiseClickOnce()
{
    Fixture f({{u"a"_qs, u"b"_qs, u"c"_qs}});
    QSignalSpy clicks(f.box, &TRadioBox::clicked);

    // A real mouse click on the button raises one click and moves the selection.
    QTest::mouseClick(f.item(1).radioBtn, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.box->itemIndex, 1);
    QCOMPARE(f.checkedIndex(), 1);
    // The checked button stays reachable with Tab, however it was checked.
    QVERIFY(f.item(1).radioBtn->focusPolicy() & Qt::TabFocus);
    // Tab focus moves with the check: the unpicked choice 0 lacks it.
    QCOMPARE(f.item(0).radioBtn->focusPolicy() & Qt::TabFocus, 0);

    // The checked button's click changes nothing.
    QTest::mouseClick(f.item(1).radioBtn, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(f.item(1).radioBtn->isChecked());

    // A caption click selects through the radio button: one event.
    QTest::mouseClick(f.item(2).captionLabel, Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(f.box->itemIndex, 2);
    QCOMPARE(f.checkedIndex(), 2);
}

void TestRadioBox::arrowKeysPickTheNeighbour_data()
{
    // keys are sent in turn, picked holds itemIndex after each key, and focus names the control
    // left with the keyboard.
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<QList<int>>("picked");
    QTest::addColumn<QString>("focus");

    // fourChoices(): 甲, 乙 unavailable, 丙 and 丁 with value edits. The
    // keypad's arrows (NumLock off) come with the keypad modifier and do what
    // the main arrows do.
    for (const auto &[pad, modifiers] : {std::pair{"", Qt::KeyboardModifiers()},
                                         std::pair{"keypad: ", Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        // Prefixes each row name with "keypad: " for the keypad pass, so both passes have unique
        // rows.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(pad) + QString::fromLatin1(name)));
        };
        // Down from choice 0 skips unavailable choice 1 and lands on 2.
        row("Down passes over an unavailable choice")
            << modifiers << u"radio 0"_qs << QList{Qt::Key_Down} << QList{2} << u"radio 2"_qs;
        row("Up from the first choice goes round to the last")
            << modifiers << u"radio 0"_qs << QList{Qt::Key_Up} << QList{3} << u"radio 3"_qs;
        row("Down from the last choice goes round to the first")
            << modifiers << u"radio 3"_qs << QList{Qt::Key_Down} << QList{0} << u"radio 0"_qs;
        row("Right and Left walk as Down and Up")
            << modifiers << u"radio 0"_qs << QList{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << QList{2, 3, 2}
            << u"radio 2"_qs;
        // From choice 2's edit: Up skips 1 to 0, Down goes to 2, Down goes to 3, and the keyboard
        // ends on button 3.
        row("Up and Down leave a value edit")
            << modifiers << u"edit 2"_qs << QList{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down} << QList{0, 2, 3}
            << u"radio 3"_qs;
    }
}

// Real key presses at the focused control after a click on a choice's button
// or into its value edit: each arrow picks once, as a click would.
void TestRadioBox::arrowKeysPickTheNeighbour()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, start);
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QList<int>, picked);
    QFETCH(QString, focus);

    Fixture f(fourChoices());
    f.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.window))
        QSKIP("The window cannot be activated on this platform");
    const auto nameOf = [&f](const QWidget *widget) {
        for (int i = 0; i < f.box->getCount(); ++i) {
            if (widget == f.item(i).radioBtn)
                return u"radio %1"_qs.arg(i);
            // The widget check keeps a null focus widget from matching a plain choice's null edit.
            if (widget && widget == f.item(i).inputValEdit)
                return u"edit %1"_qs.arg(i);
        }
        return u"other"_qs;
    };
    // "radio 0" or "edit 2" gives the index after the space.
    const int first = start.section(u' ', 1).toInt();
    // Clicking the button first picks the choice and enables its edit, so the second click can
    // enter the edit.
    QTest::mouseClick(f.item(first).radioBtn, Qt::LeftButton);
    if (start.startsWith(u"edit"))
        QTest::mouseClick(f.item(first).inputValEdit, Qt::LeftButton);
    QCOMPARE(nameOf(QApplication::focusWidget()), start);

    // The spy starts after the setup clicks, so only the arrow picks are counted.
    QSignalSpy clicks(f.box, &TRadioBox::clicked);
    QList<int> seen;
    for (const Qt::Key key : keys) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        seen << f.box->itemIndex;
    }
    QCOMPARE(seen, picked);
    QCOMPARE(f.checkedIndex(), picked.last());
    // Exactly one click per key: an arrow must not raise a second click through the button it
    // checks.
    QCOMPARE(clicks.count(), int(keys.size()));
    QCOMPARE(nameOf(QApplication::focusWidget()), focus);
}

void TestRadioBox::tabReachesTheChoicesInTheirPlace_data()
{
    QTest::addColumn<bool>("late"); // choices given after the window's other controls
    QTest::addColumn<bool>("groupBox");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QStringList>("forward"); // Tab from the control before the box

    // fourChoices(): 丙 (2) carries a value edit that its pick enables.
    const QStringList plain{u"radio 0"_qs, u"after"_qs};
    const QStringList direct{u"radio 2"_qs, u"edit 2"_qs, u"after"_qs};
    // Each row names the focus stops after the box's predecessor. Only a pick of 2 adds its value
    // edit as a stop.
    QTest::newRow("choices given while the window is built") << false << false << 0 << plain;
    QTest::newRow("choices given after the window's other controls") << true << false << 0 << plain;
    QTest::newRow("choices given later, in a group box") << true << true << 0 << plain;
    QTest::newRow("choices given later: a picked choice's value edit follows its button")
        << true << false << 2 << direct;
}

// A form fills its boxes once its controls exist; Tab and Shift+Tab still
// reach the picked choice between the controls around the box.
void TestRadioBox::tabReachesTheChoicesInTheirPlace()
{
    QFETCH(bool, late);
    QFETCH(bool, groupBox);
    QFETCH(int, pick);
    QFETCH(QStringList, forward);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);
    // The box sits either straight in the window or in a group box with its own layout.
    QWidget *container = &window;
    if (groupBox) {
        auto *group = new QGroupBox(u"group"_qs, &window);
        group->setLayout(new QVBoxLayout);
        layout->addWidget(group);
        container = group;
    }
    auto *box = new TRadioBox(container);
    container->layout()->addWidget(box);
    const ChoiceSetup setup = fourChoices();
    setChoiceLists(box, setup);
    // Qt's default tab chain follows widget creation order, so choices made after "after" would
    // follow it unless the box places them at its own stop.
    if (!late)
        box->setItems(setup.items);
    auto *after = new QLineEdit(&window);
    layout->addWidget(after);
    if (late)
        box->setItems(setup.items);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("The window cannot be activated on this platform");

    const auto nameOf = [&](const QWidget *widget) {
        if (widget == before)
            return u"before"_qs;
        if (widget == after)
            return u"after"_qs;
        const QString choice = choiceControlName(box, widget);
        return choice.isEmpty() ? u"other"_qs : choice;
    };
    bool found = false;
    // Picks through a real click, which also gives the choice Tab focus.
    QTest::mouseClick(box->getItem(pick, found).radioBtn, Qt::LeftButton);
    QCOMPARE(box->itemIndex, pick);

    // Starts the walk from the control before the box.
    before->setFocus();
    verifyTabWalk(u"before"_qs, forward, nameOf);
}

void TestRadioBox::tabOrderTheProgramWritesMovesTheBoxWhole_data()
{
    QTest::addColumn<QString>("filled"); // when the box gets its choices
    QTest::addColumn<int>("pick");
    QTest::addColumn<QStringList>("forward"); // Tab from the control the order puts first

    // fourChoices(): 丙 (2) carries a value edit that its pick enables.
    const QStringList plain{u"radio 0"_qs, u"first"_qs};
    const QStringList direct{u"radio 2"_qs, u"edit 2"_qs, u"first"_qs};
    QTest::newRow("filled before the order is written") << u"before"_qs << 0 << plain;
    QTest::newRow("filled after the order is written") << u"after"_qs << 0 << plain;
    QTest::newRow("filled after the order is written: a picked choice's value edit comes along")
        << u"after"_qs << 2 << direct;
    // The label row fills the box after a label made behind it and before the next control.
    QTest::newRow("filled between a label made behind the box and the next control") << u"label"_qs << 0 << plain;
}

// A window made first, box, label, second whose program writes the tab order
// second, box, first: the box is one stop there, its picked choice (and that
// choice's value edit), whenever its choices came.
void TestRadioBox::tabOrderTheProgramWritesMovesTheBoxWhole()
{
    QFETCH(QString, filled);
    QFETCH(int, pick);
    QFETCH(QStringList, forward);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    layout->addWidget(first);
    auto *box = new TRadioBox(&window);
    layout->addWidget(box);
    const ChoiceSetup setup = fourChoices();
    setChoiceLists(box, setup);
    layout->addWidget(new QLabel(u"注記"_qs, &window));
    if (filled == u"label"_qs)
        box->setItems(setup.items);
    auto *second = new QLineEdit(&window);
    layout->addWidget(second);
    if (filled == u"before"_qs)
        box->setItems(setup.items);
    // The written order runs second, box, first, against creation order, so the box must take its
    // choices along as one stop.
    QWidget::setTabOrder(second, box);
    QWidget::setTabOrder(box, first);
    if (filled == u"after"_qs)
        box->setItems(setup.items);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("The window cannot be activated on this platform");

    const auto nameOf = [&](const QWidget *widget) {
        if (widget == first)
            return u"first"_qs;
        if (widget == second)
            return u"second"_qs;
        if (widget == box)
            return u"the box itself"_qs;
        const QString choice = choiceControlName(box, widget);
        return choice.isEmpty() ? u"other"_qs : choice;
    };
    bool found = false;
    QTest::mouseClick(box->getItem(pick, found).radioBtn, Qt::LeftButton);
    QCOMPARE(box->itemIndex, pick);

    // A click hands the keyboard to "second", the first stop of the written order.
    QTest::mouseClick(second, Qt::LeftButton);
    verifyTabWalk(u"second"_qs, forward, nameOf);
}

void TestRadioBox::doubleClickIsOneClickAndOneDoubleClick_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("extraDoubleClicks");

    // The panel adds its own double click; a choice's controls add nothing.
    QTest::newRow("empty part of the panel") << "panel" << 1;
    QTest::newRow("caption of a direct-input choice") << "caption" << 0;
    QTest::newRow("radio button of a direct-input choice") << "button" << 0;
}

void TestRadioBox::doubleClickIsOneClickAndOneDoubleClick()
{
    QFETCH(QString, target);
    QFETCH(int, extraDoubleClicks);

    // What one run of clicks leaves behind: click and double-click counts and the selection.
    struct Counts {
        int clicks = 0;
        int doubleClicks = 0;
        int itemIndex = -1;
    };
    // Through the window, as the platform delivers mouse input: a double click
    // arrives as press, release, press, double click, release.
    const auto run = [&](bool twice) {
        // A fresh fixture per run keeps the first run's state and timers out of the second.
        Fixture f(fourChoices());
        // Enlarging the box leaves empty panel at its bottom right, where the panel target lands,
        // 10 by 5 inside its corner.
        f.box->resize(f.box->width() + 40, f.box->height() + 20);
        // QVERIFY returns from its function, so it is wrapped in a void lambda inside a lambda
        // that returns Counts.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&f.window)); }();
        QWidget *widget = f.box;
        QPoint at(f.box->width() - 10, f.box->height() - 5);
        if (target == u"caption")
            widget = f.item(2).captionLabel;
        else if (target == u"button")
            widget = f.item(2).radioBtn;
        if (widget != f.box)
            at = widget->rect().center();
        QSignalSpy clicked(f.box, &TRadioBox::clicked);
        QSignalSpy doubled(f.box, &TRadioBox::doubleClicked);
        // Events are sent to the window handle in window coordinates, so Qt routes them to the
        // widget under the point as it would real input.
        const QPoint inWindow = widget->mapTo(&f.window, at);
        if (twice)
            QTest::mouseDClick(f.window.windowHandle(), Qt::LeftButton, {}, inWindow);
        else
            QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, inWindow);
        return Counts{int(clicked.count()), int(doubled.count()), f.box->itemIndex};
    };

    const Counts single = run(false);
    const Counts dbl = run(true);
    // A double click must give the same clicks and pick as a single click; only the panel target
    // adds its doubleClicked.
    QCOMPARE(dbl.clicks, single.clicks);
    QCOMPARE(dbl.doubleClicks, single.doubleClicks + extraDoubleClicks);
    QCOMPARE(dbl.itemIndex, single.itemIndex);
    QCOMPARE(single.clicks, 1);
}

void TestRadioBox::coloursSurviveADisabledSpell()
{
    Fixture f({{u"a"_qs, u"b"_qs, u"c"_qs}});
    // Taken while enabled, this is the colour unpicked captions should return to.
    const QColor panelColour = f.box->palette().color(QPalette::Active, QPalette::WindowText);
    f.box->setSelectFontColor(Qt::red);
    f.box->setItemIndex(0);

    // Selected while a parent is disabled: the captions take the colours that
    // were set, so they read normally once the parent is enabled again.
    f.host->setEnabled(false);
    f.box->setItemIndex(1);
    f.box->setItemIndex(-1);
    f.box->setItemIndex(2);
    f.host->setEnabled(true);
    // Choice 1 was picked and then cleared, and both it and choice 0 read the panel colour once
    // enabled again.
    QCOMPARE(captionColor(f.item(0).captionLabel), panelColour);
    QCOMPARE(captionColor(f.item(1).captionLabel), panelColour);
    QCOMPARE(captionColor(f.item(2).captionLabel), QColor(Qt::red));

    // A box made under a disabled parent takes the panel's own colour for its
    // selection, not the greyed one.
    f.host->setEnabled(false);
    auto *late = new TRadioBox(f.host);
    // The selection colour a box takes on creation comes from the Active group even under a
    // disabled parent.
    QCOMPARE(late->selectFontColor(), late->palette().color(QPalette::Active, QPalette::WindowText));
    QVERIFY(late->selectFontColor() != late->palette().color(QPalette::Disabled, QPalette::WindowText));
}

void TestRadioBox::noEventMode()
{
    Fixture f(fourChoices());
    f.box->setSelectFontColor(Qt::red);
    f.box->setItemIndex(0);
    f.box->setNoEventMode(true);
    QSignalSpy clicks(f.box, &TRadioBox::clicked);
    QSignalSpy values(f.box, &TRadioBox::doubleClicked);

    // In no-event mode a caption click changes neither the pick nor any check.
    QTest::mouseClick(f.item(2).captionLabel, Qt::LeftButton);
    QCOMPARE(f.box->itemIndex, 0);
    QCOMPARE(f.checkedIndex(), 0);

    // The button itself is checked, but the box does not move its selection.
    QTest::mouseClick(f.item(3).radioBtn, Qt::LeftButton);
    QVERIFY(f.item(3).radioBtn->isChecked());
    // The check and the box's selection now disagree: itemIndex stays 0 and caption 0 keeps its
    // red.
    QCOMPARE(f.box->itemIndex, 0);
    QCOMPARE(captionColor(f.item(0).captionLabel), QColor(Qt::red));
    QCOMPARE(clicks.count(), 0);

    // Selection from code still works; the checked button stays reachable with Tab.
    f.box->setItemIndex(2);
    QCOMPARE(f.box->itemIndex, 2);
    QVERIFY(f.item(2).radioBtn->focusPolicy() & Qt::TabFocus);
    QCOMPARE(clicks.count(), 0);

    // A value edit still reports its changes.
    f.box->drawCaptionBoundsRect(2, true);
    values.clear();
    // Choice 2's edit starts at its default "12", and the typed "3" is appended, giving "123".
    QTest::keyClicks(f.item(2).inputValEdit, "3");
    QCOMPARE(values.count(), 1);
    QCOMPARE(f.box->inputVal, u"123"_qs);
}

// Hundreds of choices: picks, keys, the frame and clicks reach every choice
// alike, wherever the box keeps its controls.
void TestRadioBox::longBoxWorksAsOneGroup()
{
    ChoiceSetup setup;
    // 600 choices span more than two blocks of 256, with direct input at 300 and 599, on either
    // side of the block edges.
    for (int i = 0; i < 600; ++i)
        setup.items << u"町 %1"_qs.arg(i);
    setup.directInput = u"300,599"_qs;
    Fixture f(setup);
    f.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.window))
        QSKIP("The window cannot be activated on this platform");
    QCOMPARE(f.box->getCount(), 600);

    // One group: a pick far down unchecks the one near the top.
    QTest::mouseClick(f.item(10).radioBtn, Qt::LeftButton);
    QCOMPARE(f.checkedIndex(), 10);
    f.host->setFocus();
    // Focus returns to the host first, so the click on the caption has to take the keyboard to the
    // choice itself.
    QTest::mouseClick(f.item(300).captionLabel, Qt::LeftButton);
    QCOMPARE(f.box->itemIndex, 300);
    QVERIFY(!f.item(10).radioBtn->isChecked());
    QCOMPARE(f.checkedIndex(), 300);
    // The click leaves the keyboard with the picked choice. The frame goes
    // round the picked caption where the box shows it, once the box's parent
    // holds the keyboard, as a selector takes it.
    QCOMPARE(QApplication::focusWidget(), f.item(300).radioBtn);
    f.host->setFocus();
    f.box->ViewFocusRect(true);
    QWidget *frame = f.box->focusFrameWidget();
    QVERIFY(frame->isVisible());
    // The frame lies one pixel outside the caption on every side, in box coordinates.
    QCOMPARE(frame->geometry(), inBox(f.box, f.item(300).captionLabel).adjusted(-1, -1, 1, 1));

    // Up and Down in the picked choice's value edit move on, as from its button.
    QTest::mouseClick(f.item(300).inputValEdit, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), f.item(300).inputValEdit);
    // Down from 300 goes to 301 and Up twice goes to 299: no choice here is unavailable.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.box->itemIndex, 301);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(f.box->itemIndex, 299);
    QCOMPARE(f.checkedIndex(), 299);

    // A click where the window shows a choice far down reaches that choice;
    // one beside the choices reaches the box.
    const ST_RadioBtnInf far = f.item(598);
    // Moves the box up so choice 598's caption sits at window y 100; the box itself reaches far
    // beyond the window.
    f.box->move(0, 100 - inBox(f.box, far.captionLabel).top());
    const QPoint onCaption = far.captionLabel->mapTo(&f.window, far.captionLabel->rect().center());
    // Confirms the point hits the caption before the click relies on it.
    QCOMPARE(f.window.childAt(onCaption), far.captionLabel);
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, onCaption);
    QCOMPARE(f.box->itemIndex, 598);
    QCOMPARE(f.checkedIndex(), 598);
    QSignalSpy panelClicks(f.box, &TRadioBox::clicked);
    // Half the box width to the right of the caption is panel, not a choice: the click raises one
    // clicked and leaves the pick at 598.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, onCaption + QPoint(f.box->width(), 0) / 2);
    QCOMPARE(panelClicks.count(), 1);
    QCOMPARE(f.box->itemIndex, 598);

    // Fewer choices leave none of the others behind, and more are all shown.
    f.box->resetItems(setup.items.mid(0, 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // findChildren searches all descendants, so the count spans every block of buttons.
    QCOMPARE(f.box->findChildren<QRadioButton *>().size(), 10);
    f.box->resetItems(setup.items);
    QCOMPARE(f.box->findChildren<QRadioButton *>().size(), 600);
    // 255 and 256 sit on either side of the first block edge.
    for (const int i : {0, 255, 256, 599}) {
        QVERIFY2(f.item(i).captionLabel->isVisibleTo(f.box), qPrintable(QString::number(i)));
        QVERIFY(f.box->rect().contains(inBox(f.box, f.item(i).captionLabel)));
    }
    // Rows repeat at caption height plus the interval of 3, with buttons at x 5, whatever block
    // holds them.
    QCOMPARE(inBox(f.box, f.item(599).radioBtn).topLeft(),
             QPoint(5, inBox(f.box, f.item(0).radioBtn).top() + 599 * (f.item(0).captionLabel->height() + 3)));
}

void TestRadioBox::focusFrameAroundSelectedCaption()
{
    Fixture f({{u"a"_qs, u"bb"_qs}});
    f.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.window))
        QSKIP("The window cannot be activated on this platform");
    f.host->setFocus();
    QVERIFY(f.host->hasFocus());

    QWidget *frame = f.box->focusFrameWidget();
    QTest::mouseClick(f.item(1).captionLabel, Qt::LeftButton);
    // The click gives the keyboard to the picked choice; back on the box's
    // parent, the frame shows.
    QCOMPARE(QApplication::focusWidget(), f.item(1).radioBtn);
    // The frame stays hidden while the keyboard is on a choice's button.
    QVERIFY(!frame->isVisible());
    f.host->setFocus();
    f.box->ViewFocusRect(true);
    QCOMPARE(frame->geometry(), inBox(f.box, f.item(1).captionLabel).adjusted(-1, -1, 1, 1));
    QVERIFY(frame->isVisible());

    f.box->ViewFocusRect(false);
    QVERIFY(!frame->isVisible());

    // Without the focus on the box's parent the frame stays hidden.
    f.box->setFocus();
    f.window.setFocus();
    f.box->ViewFocusRect(true);
    QVERIFY(!frame->isVisible());
}

void TestRadioBox::focusFrameFollowsItsCaptionAfterARelayout_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("choice");

    // Choices sit in blocks of 256: early, both sides of the first edge, late.
    for (const char *change : {"font size setting", "font set on the box", "font of the form", "spacing",
                               "new captions"}) {
        // Each change is tried on choices early, on both sides of the first block edge, and late.
        for (const int choice : {7, 255, 256, 300, 599})
            QTest::newRow(qPrintable(u"%1, choice %2"_qs.arg(QString::fromLatin1(change)).arg(choice)))
                << QString::fromLatin1(change) << choice;
    }
}

// A shown frame stays round the picked caption, as it is painted, whatever
// lays the box out again.
void TestRadioBox::focusFrameFollowsItsCaptionAfterARelayout()
{
    QFETCH(QString, change);
    QFETCH(int, choice);

    ChoiceSetup setup;
    for (int i = 0; i < 600; ++i)
        setup.items << u"町 %1"_qs.arg(i);
    Fixture f(setup);
    f.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.window))
        QSKIP("The window cannot be activated on this platform");
    f.host->setFocus();
    f.box->setItemIndex(choice);
    QWidget *frame = f.box->focusFrameWidget();
    QVERIFY(frame->isVisible());
    const QRect before = inBox(f.box, f.item(choice).captionLabel);

    QFont bigger = f.box->font();
    // Seven points larger, enough to move every caption.
    bigger.setPointSize(bigger.pointSize() + 7);
    if (change == u"font size setting") {
        f.box->setFontSize(16);
    } else if (change == u"font set on the box") {
        f.box->setFont(bigger);
    } else if (change == u"font of the form") {
        f.window.setFont(bigger);
    } else if (change == u"spacing") {
        f.box->setVSpace(12);
        f.box->setHSpace(20);
    } else {
        QStringList longer;
        for (const QString &caption : std::as_const(setup.items))
            longer << u"大きな"_qs + caption;
        f.box->setItems(longer);
    }
    const QRect caption = inBox(f.box, f.item(choice).captionLabel);
    // A change that left the caption in place would prove nothing about the frame following it.
    QVERIFY2(caption != before, "the change left the caption where it was");

    QVERIFY(frame->isVisible());
    const QRect expected = caption.adjusted(-1, -1, 1, 1);
    QCOMPARE(frame->geometry(), expected);

    // The dotted lines are painted one pixel outside the caption, on every
    // side; the picture holds the choices around it.
    const QRect area = QRect(0, expected.top() - 2 * expected.height(), f.box->width(), 5 * expected.height())
                           .intersected(f.box->rect());
    const QImage image = f.box->grab(area).toImage();
    // The frame's rectangle in the grabbed image's coordinates.
    const QRect lines = expected.translated(-area.topLeft());
    // Counts pixels darker than gray 100 along a line. A share above 0.3 accepts dotted lines,
    // which leave gaps.
    const auto darkShare = [&image](QPoint from, QPoint step, int count) {
        int dark = 0;
        for (int n = 0; n < count; ++n) {
            const QPoint at = from + step * n;
            if (image.rect().contains(at) && qGray(image.pixel(at)) < 100)
                ++dark;
        }
        return double(dark) / count;
    };
    const int w = lines.width();
    const int h = lines.height();
    QVERIFY2(darkShare(lines.topLeft(), {1, 0}, w) > 0.3, "no frame line above the caption");
    QVERIFY2(darkShare(lines.bottomLeft(), {1, 0}, w) > 0.3, "no frame line below the caption");
    QVERIFY2(darkShare(lines.topLeft(), {0, 1}, h) > 0.3, "no frame line left of the caption");
    QVERIFY2(darkShare(lines.topRight(), {0, 1}, h) > 0.3, "no frame line right of the caption");
    // One picture per change, taken only for choice 300.
    if (choice == 300) {
        const QString name = change;
        QVERIFY(testsupport::saveScreenshot(
            image, u"radiobox_frame_after_%1.png"_qs.arg(QString(name).replace(u' ', u'_'))));
    }
}

void TestRadioBox::clickKeepsTheKeyboardWhereverTheBoxSits_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("onCaption");

    // Every container is tried with a click on the radio button and on the caption.
    for (const char *container : {"window", "group box", "frame panel", "scroll area"}) {
        QTest::newRow(qPrintable(u"%1, radio button"_qs.arg(QString::fromLatin1(container))))
            << QString::fromLatin1(container) << false;
        QTest::newRow(qPrintable(u"%1, caption"_qs.arg(QString::fromLatin1(container))))
            << QString::fromLatin1(container) << true;
    }
}

// A box of its own in an application's main window, straight in its central
// widget or in a panel there: a click on a choice leaves the keyboard with
// that choice, and Down picks the next.
void TestRadioBox::clickKeepsTheKeyboardWhereverTheBoxSits()
{
    QFETCH(QString, container);
    QFETCH(bool, onCaption);

    QMainWindow window;
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    auto *before = new QLineEdit(central);
    layout->addWidget(before);
    QWidget *holder = central;
    QScrollArea *scroll = nullptr;
    if (container == u"group box") {
        holder = new QGroupBox(u"group"_qs, central);
        holder->setLayout(new QVBoxLayout);
        layout->addWidget(holder);
    } else if (container == u"frame panel") {
        auto *panel = new QFrame(central);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setLayout(new QVBoxLayout);
        layout->addWidget(panel);
        holder = panel;
    }
    auto *box = new TRadioBox(holder);
    QStringList items;
    for (int i = 0; i < 8; ++i)
        items << u"choice %1"_qs.arg(i);
    box->setItems(items);
    // Half the box's height, so the view really scrolls.
    if (container == u"scroll area") {
        // Shorter than the box, so the view can scroll.
        scroll = new QScrollArea(central);
        scroll->setWidget(box);
        scroll->setFixedHeight(box->height() / 2);
        layout->addWidget(scroll);
    } else {
        // The group box and the frame panel have their own layouts; otherwise the box goes in the
        // central widget's layout.
        holder->layout() ? holder->layout()->addWidget(box) : layout->addWidget(box);
    }
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("The window cannot be activated on this platform");
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());

    bool found = false;
    const ST_RadioBtnInf picked = box->getItem(1, found);
    QWidget *target = onCaption ? static_cast<QWidget *>(picked.captionLabel) : picked.radioBtn;
    QVERIFY(target->isVisible());
    const QPoint at = target->mapTo(&window, target->rect().center());
    // Confirms the window routes the point to the target before the click relies on it.
    QCOMPARE(window.childAt(at), target);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(box->itemIndex, 1);
    QCOMPARE(QApplication::focusWidget(), picked.radioBtn);
    QVERIFY(box->hasFocus());

    // Down must pick the next choice without scrolling the view.
    const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(box->itemIndex, 2);
    QCOMPARE(QApplication::focusWidget(), box->getItem(2, found).radioBtn);
    if (scroll)
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
}

void TestRadioBox::setFocusAndTabLandOnTheCheckedChoice_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focused");     // where setFocus() on the box puts the keyboard
    QTest::addColumn<QStringList>("forward"); // Tab from the control before the box

    // Stands for a focus inside the box that is on none of its choices.
    const QString none = u"the box, no choice"_qs;
    QTest::newRow("nothing picked yet") << QStringList{} << none << QStringList{u"after"_qs};
    QTest::newRow("after a click") << QStringList{u"click 2"_qs} << u"radio 2"_qs
                                   << QStringList{u"radio 2"_qs, u"after"_qs};
    QTest::newRow("after a pick by the program, then another")
        << QStringList{u"pick 3"_qs, u"pick 1"_qs} << u"radio 1"_qs << QStringList{u"radio 1"_qs, u"after"_qs};
    QTest::newRow("after the program cleared the selection")
        << QStringList{u"click 2"_qs, u"pick -1"_qs} << none << QStringList{u"after"_qs};
    QTest::newRow("after setItems") << QStringList{u"click 2"_qs, u"setItems"_qs} << none
                                    << QStringList{u"after"_qs};
    QTest::newRow("after resetItems") << QStringList{u"click 2"_qs, u"resetItems"_qs} << none
                                      << QStringList{u"after"_qs};
    QTest::newRow("after resetItems and a new pick")
        << QStringList{u"click 2"_qs, u"resetItems"_qs, u"click 2"_qs} << u"radio 2"_qs
        << QStringList{u"radio 2"_qs, u"after"_qs};
    QTest::newRow("after setItems and a new pick")
        << QStringList{u"click 2"_qs, u"setItems"_qs, u"pick 0"_qs} << u"radio 0"_qs
        << QStringList{u"radio 0"_qs, u"after"_qs};
}

// The box is one stop: its checked choice, or none while no choice is
// checked; setFocus() goes to that choice, or to no choice at all.
void TestRadioBox::setFocusAndTabLandOnTheCheckedChoice()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, focused);
    QFETCH(QStringList, forward);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);
    auto *box = new TRadioBox(&window);
    layout->addWidget(box);
    auto *after = new QLineEdit(&window);
    layout->addWidget(after);
    const QStringList items{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
    box->setItems(items);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("The window cannot be activated on this platform");

    // Each step is "click N", "pick N", "setItems" or anything else, which refills with
    // resetItems. N is read as 0 when absent.
    for (const QString &step : std::as_const(steps)) {
        const int index = step.section(u' ', 1).toInt();
        bool found = false;
        if (step.startsWith(u"click"))
            QTest::mouseClick(box->getItem(index, found).radioBtn, Qt::LeftButton);
        else if (step.startsWith(u"pick"))
            box->setItemIndex(index);
        else if (step == u"setItems")
            box->setItems({u"p"_qs, u"q"_qs, u"r"_qs, u"s"_qs});
        else
            box->resetItems(items);
    }
    const auto nameOf = [&](const QWidget *widget) {
        if (widget == before)
            return u"before"_qs;
        if (widget == after)
            return u"after"_qs;
        const QString choice = choiceControlName(box, widget);
        if (!choice.isEmpty())
            return choice;
        // The box's own place in the tab order, holding none of its choices.
        if (widget && box->isAncestorOf(widget) && widget->isVisible())
            return u"the box, no choice"_qs;
        return u"other"_qs;
    };

    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    // setFocus on the box must go to the checked choice, or inside the box to no choice.
    box->setFocus();
    QCOMPARE(nameOf(QApplication::focusWidget()), focused);
    QVERIFY(box->hasFocus());

    before->setFocus();
    verifyTabWalk(u"before"_qs, forward, nameOf);
}

void TestRadioBox::boxesAtTheEdgesOfItsBlocks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from"); // choices the box held before, refilled by resetItems; 0: built anew

    // Counts on either side of the block edges at 256 and 512. from 0 fills an empty box with
    // resetItems, 600 shrinks a larger fill and 10 grows a smaller one.
    for (const int count : {255, 256, 257, 511, 512, 513}) {
        QTest::newRow(qPrintable(u"%1 choices built"_qs.arg(count))) << count << 0;
        QTest::newRow(qPrintable(u"%1 choices refilled from 600"_qs.arg(count))) << count << 600;
        QTest::newRow(qPrintable(u"%1 choices refilled from 10"_qs.arg(count))) << count << 10;
    }
}

// The choices sit in blocks of 256 under the box: a box that fills its last
// block exactly, or starts a new one with one choice, shows, paints and
// picks every choice, with nothing of an earlier fill left behind.
void TestRadioBox::boxesAtTheEdgesOfItsBlocks()
{
    QFETCH(int, count);
    QFETCH(int, from);

    const auto captions = [](int n) {
        QStringList items;
        for (int i = 0; i < n; ++i)
            items << u"区 %1"_qs.arg(i);
        return items;
    };
    Fixture f;
    if (from > 0)
        f.box->setItems(captions(from));
    f.box->resetItems(captions(count));
    f.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.window))
        QSKIP("The window cannot be activated on this platform");
    // What a refill dropped is gone before the choices are used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(f.box->getCount(), count);
    QCOMPARE(f.box->findChildren<QRadioButton *>().size(), count);
    // No choice takes direct input, so the box holds exactly one label per caption.
    QCOMPARE(f.box->findChildren<QLabel *>().size(), count);
    // Rows repeat at caption height plus the interval of 3.
    const int row = f.item(0).captionLabel->height() + 3;
    const int top = inBox(f.box, f.item(0).captionLabel).top();
    for (int i = 0; i < count; ++i) {
        const ST_RadioBtnInf item = f.item(i);
        QVERIFY2(item.radioBtn && item.captionLabel, qPrintable(QString::number(i)));
        QVERIFY2(item.radioBtn->isVisible() && item.captionLabel->isVisible(), qPrintable(QString::number(i)));
        QCOMPARE(item.captionLabel->text(), u"区 %1"_qs.arg(i));
        QCOMPARE(inBox(f.box, item.captionLabel).top(), top + i * row);
    }
    // The last choice must lie within the box, or it could not be shown.
    QVERIFY(f.box->rect().contains(inBox(f.box, f.item(count - 1).captionLabel)));

    // The last choice is picked and painted; the arrows go round the ends.
    QTest::mouseClick(f.item(count - 1).radioBtn, Qt::LeftButton);
    QCOMPARE(f.checkedIndex(), count - 1);
    const QImage last = f.box->grab(inBox(f.box, f.item(count - 1).captionLabel)).toImage();
    QVERIFY(!last.isNull());
    // Down from the last choice wraps to 0; Up twice then goes to count - 1 and count - 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.box->itemIndex, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(f.box->itemIndex, count - 2);
    QCOMPARE(f.checkedIndex(), count - 2);
    // The pick across the blocks left one choice checked.
    int checked = 0;
    for (const QRadioButton *button : f.box->findChildren<QRadioButton *>())
        checked += button->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
}

void TestRadioBox::setInputVal()
{
    Fixture f(fourChoices());
    f.box->setItemIndex(2);
    // The value goes into the current choice's edit and into inputVal.
    f.box->setInputVal(u"45"_qs);
    QCOMPARE(f.item(2).inputValEdit->text(), u"45"_qs);
    QCOMPARE(f.box->inputVal, u"45"_qs);

    // An empty value clears inputVal but leaves the edit's text.
    f.box->setInputVal(QString());
    QCOMPARE(f.box->inputVal, QString());
    QCOMPARE(f.item(2).inputValEdit->text(), u"45"_qs);
}

void TestRadioBox::isInList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("members");

    QTest::newRow("single index") << "3" << QList<int>{3};
    QTest::newRow("empty entry skipped") << "1,,3" << QList<int>{1, 3};
    QTest::newRow("entry that is no number") << "x,2" << QList<int>{2};
    // -1 is never a member, though the check loop below tries it.
    QTest::newRow("minus one") << "-1" << QList<int>{};
    QTest::newRow("empty text") << "" << QList<int>{};
    QTest::newRow("single that is no number") << "abc" << QList<int>{};
    QTest::newRow("trailing comma") << "0," << QList<int>{0};
    // Numbers read as everywhere in the library: blanks and tabs around are
    // fine, a full-width blank makes no number.
    QTest::newRow("blanks and tabs around entries") << " 1,\t4 " << QList<int>{1, 4};
    QTest::newRow("full-width blank is no blank") << QStringLiteral("\u30002,5") << QList<int>{5};
}

void TestRadioBox::isInList()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, members);
    // Indexes -1 to 5 cover every row's members and non-members.
    for (int i = -1; i < 6; ++i)
        QCOMPARE(TRadioBox::isInList(i, list), members.contains(i));
}

void TestRadioBox::layoutFromFixedSizes_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<QSize>>("captions");
    QTest::addColumn<QList<QPoint>>("radios");
    QTest::addColumn<QList<QPoint>>("captionPositions");
    QTest::addColumn<QSize>("panel");

    const int vertical = TGUIComInf::dtVertical;
    const int horizontal = TGUIComInf::dtHorizontal;
    // With R = 15: captions at 5 + R + 2 = 22, rows 15 + 3 apart, and the panel 22 + 40 + 5 wide
    // and 41 + 15 + 5 high.
    QTest::newRow("vertical, three captions 15 high")
        << vertical << QList<QSize>{{40, 15}, {40, 15}, {40, 15}} << QList<QPoint>{{5, 5}, {5, 23}, {5, 41}}
        << QList<QPoint>{{22, 5}, {22, 23}, {22, 41}} << QSize(67, 61);
    // Offset (16 - 15) * 0.5 + 0.5 = 1 lowers the button to 6. Rows are 16 + 3 apart, so the
    // second sits at 24.
    QTest::newRow("vertical, caption 16 high") << vertical << QList<QSize>{{40, 16}, {40, 16}}
                                               << QList<QPoint>{{5, 6}, {5, 25}} << QList<QPoint>{{22, 5}, {22, 24}}
                                               << QSize(67, 45);
    // Offset 0: the row takes the caption's height of 14, and the panel is 5 + 14 + 5 high.
    QTest::newRow("vertical, caption 14 high") << vertical << QList<QSize>{{40, 14}} << QList<QPoint>{{5, 5}}
                                               << QList<QPoint>{{22, 5}} << QSize(67, 24);
    // Offset -0.5: the row takes R, and the caption sits at int(5.5) = 5.
    QTest::newRow("vertical, caption 13 high") << vertical << QList<QSize>{{40, 13}, {40, 13}}
                                               << QList<QPoint>{{5, 5}, {5, 23}} << QList<QPoint>{{22, 5}, {22, 23}}
                                               << QSize(67, 43);
    // Offset -1: the caption drops to 6, and the row takes R, giving 5 + 15 + 5.
    QTest::newRow("vertical, caption 12 high") << vertical << QList<QSize>{{40, 12}} << QList<QPoint>{{5, 5}}
                                               << QList<QPoint>{{22, 6}} << QSize(67, 25);
    // After the first caption x = 22 + 40 + 3 = 65, so the second caption is at 5 + 65 + 17 = 87.
    // The width is 87 + 60 + 3 + 5.
    QTest::newRow("horizontal, captions 40 and 60") << horizontal << QList<QSize>{{40, 15}, {60, 15}}
                                                    << QList<QPoint>{{5, 5}, {70, 5}} << QList<QPoint>{{22, 5}, {87, 5}}
                                                    << QSize(155, 25);
    // The width is 22 + 40 + 3 + 5 = 70, and the height 16 + 2 * 5.
    QTest::newRow("horizontal, caption 16 high") << horizontal << QList<QSize>{{40, 16}} << QList<QPoint>{{5, 6}}
                                                 << QList<QPoint>{{22, 5}} << QSize(70, 26);
    // The 12-high caption gives way to R = 15, so the height is 15 + 10.
    QTest::newRow("horizontal, caption 12 high") << horizontal << QList<QSize>{{40, 12}} << QList<QPoint>{{5, 5}}
                                                 << QList<QPoint>{{22, 6}} << QSize(70, 25);
}

void TestRadioBox::layoutFromFixedSizes()
{
    QFETCH(int, direction);
    QFETCH(QList<QSize>, captions);
    QFETCH(QList<QPoint>, radios);
    QFETCH(QList<QPoint>, captionPositions);
    QFETCH(QSize, panel);

    QWidget window;
    auto *box = new TRadioBox(&window);
    QList<ST_RadioBtnInf> items;
    for (int i = 0; i < captions.size(); ++i)
        items << fixedChoice(box, i, captions.at(i));
    box->setDirectionType(TDirectionType(direction));

    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items.at(i).radioBtn->pos(), radios.at(i));
        QCOMPARE(items.at(i).captionLabel->pos(), captionPositions.at(i));
    }
    QCOMPARE(box->size(), panel);
}

void TestRadioBox::layoutDirectInput_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("editLeft");
    QTest::addColumn<int>("unitLeft");
    QTest::addColumn<int>("panelWidth");

    // Edit at 22 + 40 + 5 = 67, unit at 67 + 70 + 5 = 142, and the width 142 + 20 + 5.
    QTest::newRow("vertical: edit H after the caption") << int(TGUIComInf::dtVertical) << 67 << 142 << 167;
    // x = 65 puts the edit at 5 + 65 = 70; x = 5 + 65 + 70 + 3 = 143 puts the unit at 148; and x =
    // 5 + 143 + 20 + 3 = 171 gives the width 171 + 5.
    QTest::newRow("horizontal: edit I + H after the caption") << int(TGUIComInf::dtHorizontal) << 70 << 148 << 176;
}

void TestRadioBox::layoutDirectInput()
{
    QFETCH(int, direction);
    QFETCH(int, editLeft);
    QFETCH(int, unitLeft);
    QFETCH(int, panelWidth);

    QWidget window;
    auto *box = new TRadioBox(&window);
    const ST_RadioBtnInf item = fixedChoice(box, 0, {40, 15}, 20);
    box->setDirectionType(TDirectionType(direction));

    QCOMPARE(item.captionLabel->pos(), QPoint(22, 5));
    QCOMPARE(item.inputValEdit->geometry().left(), editLeft);
    QCOMPARE(item.inputValEdit->width(), W);
    QCOMPARE(item.inputValEdit->y(), 5);
    QCOMPARE(item.unitLabel->x(), unitLeft);
    QCOMPARE(box->width(), panelWidth);
}

void TestRadioBox::layoutFromMeasuredSizes_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("maxCaptionWidth");
    QTest::addColumn<QString>("refCaption");
    QTest::addColumn<QString>("refUnit");

    const int vertical = TGUIComInf::dtVertical;
    const int horizontal = TGUIComInf::dtHorizontal;
    QTest::newRow("vertical") << vertical << false << QString() << QString();
    QTest::newRow("horizontal") << horizontal << false << QString() << QString();
    QTest::newRow("vertical, reference caption without the mode") << vertical << false << u"基準となる長い見出し"_qs
                                                                   << QString();
    QTest::newRow("horizontal, reference caption without the mode") << horizontal << false << u"基準となる長い見出し"_qs
                                                                     << QString();
    QTest::newRow("vertical, max caption width") << vertical << true << u"基準となる長い見出し"_qs << u"単位単位"_qs;
    QTest::newRow("horizontal, max caption width") << horizontal << true << u"基準となる長い見出し"_qs << u"単位単位"_qs;
}

void TestRadioBox::layoutFromMeasuredSizes()
{
    QFETCH(int, direction);
    QFETCH(bool, maxCaptionWidth);
    QFETCH(QString, refCaption);
    QFETCH(QString, refUnit);

    const QStringList captions{u"はい"_qs, u"いいえ"_qs, u"その他"_qs};
    // Choice 2 takes direct input with default "1" and its unit text.
    ChoiceSetup setup{captions, QString(), u"2"_qs, {QString(), QString(), u"1"_qs}, {QString(), QString(), u"ｍｍ"_qs}};
    QWidget window;
    auto *box = new TRadioBox(&window);
    // Set first, so the measuring probes, parented to the box, share the font the captions get.
    box->setFontSize(Quillet::DEFAULT_FONT_SIZE);
    box->setDirectInput(setup.directInput);
    box->setDefaultVal(setup.defaults);
    box->setInputValUnit(setup.units);
    box->setInputStyle({u"0"_qs, u"0"_qs, u"1"_qs});
    box->setAlignStyle({u"0"_qs, u"0"_qs, u"0"_qs});
    box->setRefCaption(refCaption);
    box->setRefUnit(refUnit);
    box->setMaxCapWidthMode(maxCaptionWidth);
    box->setDirectionType(TDirectionType(direction));
    box->setItems(captions);

    // Vertical spacing, horizontal spacing and interval, at the box's defaults as
    // publishedProperties reads them.
    const int V = 5, H = 5, I = 3;
    // The value edit's height is the last caption's height plus 2. The last choice is the
    // direct-input one.
    const int frameHeight = measured(box, captions.last()).height() + 2;
    int x = 0;
    int widestRight = 0;
    int rowHeight = 0;
    int nextTop = 0;
    for (int i = 0; i < captions.size(); ++i) {
        bool found = false;
        const ST_RadioBtnInf item = box->getItem(i, found);
        QVERIFY(found);
        const bool direct = item.inputValEdit != nullptr;
        // After the layout every caption shows its own text, except that a
        // vertical direct-input choice shows the reference caption when one is
        // set and the mode is off.
        const bool showsReference = direct && !maxCaptionWidth && !refCaption.isEmpty()
            && direction == TGUIComInf::dtVertical;
        QCOMPARE(item.captionLabel->text(), showsReference ? refCaption : captions.at(i));

        // Max caption width mode measures choices without an edit by the reference.
        const QSize caption = measured(box, maxCaptionWidth && !direct ? refCaption : captions.at(i));
        // Centres the button on the caption. For example, a 16-high caption with R = 15 gives (1)
        // * 0.5 + 0.5 = 1.
        const double off = (caption.height() - R) * 0.5 + 0.5;
        // A caption shorter than the button (negative offset) takes R as the row height and is
        // itself moved down by -off.
        rowHeight = off >= 0 ? caption.height() : R;
        const int top = direction == TGUIComInf::dtVertical ? V + i * (rowHeight + I) : V;
        const int captionLeft = direction == TGUIComInf::dtVertical ? H + R + 2 : H + x + R + 2;
        QCOMPARE(inBox(box, item.radioBtn).topLeft(), QPoint(captionLeft - R - 2, off >= 0 ? int(top + off) : top));
        QCOMPARE(inBox(box, item.captionLabel).topLeft(), QPoint(captionLeft, off >= 0 ? top : int(top - off)));
        // The edit follows the caption as it was measured, not the reference.
        if (showsReference)
            QCOMPARE(item.captionLabel->size(), measured(box, refCaption));

        // The unit column is as wide as the reference unit, or as the unit's own text when no
        // reference is set.
        const int unitWidth = direct ? measured(box, refUnit.isEmpty() ? u"ｍｍ"_qs : refUnit).width() : 0;
        if (direction == TGUIComInf::dtVertical) {
            // The box's height is taken from the row after the last one, less one interval.
            nextTop = V + (i + 1) * (rowHeight + I);
            int right = captionLeft + caption.width();
            if (direct) {
                QCOMPARE(inBox(box, item.inputValEdit), QRect(right + H, top, W, frameHeight));
                right += H + W;
                QCOMPARE(inBox(box, item.unitLabel).topLeft(), QPoint(right + H, top));
                right += unitWidth + H;
            }
            widestRight = std::max(widestRight, right);
        } else {
            // The next choice starts one interval after this caption. A direct-input choice first
            // adds its edit and unit, each preceded by H and followed by I.
            x = captionLeft + caption.width() + I;
            if (direct) {
                QCOMPARE(inBox(box, item.inputValEdit), QRect(H + x, V, W, frameHeight));
                x = H + x + W + I;
                QCOMPARE(inBox(box, item.unitLabel).topLeft(), QPoint(H + x, V));
                x = H + x + unitWidth + I;
            }
        }
        QVERIFY(item.radioBtn->isVisibleTo(&window));
        QVERIFY(item.captionLabel->isVisibleTo(&window));
    }
    if (direction == TGUIComInf::dtVertical)
        QCOMPARE(box->size(), QSize(widestRight + H, nextTop - I + V));
    else
        QCOMPARE(box->size(), QSize(x + H, rowHeight + 2 * V));

    // Every later layout leaves the captions showing the same texts.
    const QStringList shown = [&] {
        QStringList texts;
        for (int i = 0; i < captions.size(); ++i) {
            bool found = false;
            texts << box->getItem(i, found).captionLabel->text();
        }
        return texts;
    }();
    // The captions read after this later layout must match those shown before it.
    box->setHSpace(H);
    for (int i = 0; i < captions.size(); ++i) {
        bool found = false;
        QCOMPARE(box->getItem(i, found).captionLabel->text(), shown.at(i));
    }
}

void TestRadioBox::emptyBoxKeepsItsSize()
{
    TRadioBox box;
    box.resize(123, 45);
    box.setVSpace(10);
    box.setFontSize(20);
    // Emptied choices leave the size as it was set by hand, despite the changed spacing and font.
    box.setItems({});
    QCOMPARE(box.size(), QSize(123, 45));

    // Captions emptied from outside: nothing is laid out, the size stays.
    box.setItems({u"a"_qs});
    const QSize built = box.size();
    // The caption list is emptied from outside.
    box.itemList().clear();
    box.setHSpace(30);
    QCOMPARE(box.size(), built);
}

void TestRadioBox::emptyBoxKeepsItsSizeInALayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QSize>("given"); // by the program before the layout takes it; none: as made

    for (const QString &layout : {u"vertical"_qs, u"grid"_qs, u"form"_qs}) {
        QTest::addRow("%s layout, as made", qPrintable(layout)) << layout << QSize();
        QTest::addRow("%s layout, sized by the program", qPrintable(layout)) << layout << QSize(230, 60);
    }
}

// A box without choices in a Qt layout keeps the size it was given (as made,
// that of an empty panel) rather than shrinking to nothing; given choices it
// lays itself out, emptied again it keeps that size.
void TestRadioBox::emptyBoxKeepsItsSizeInALayout()
{
    QFETCH(QString, layout);
    QFETCH(QSize, given);

    QWidget window;
    // Made without a parent; the layout reparents it into the window.
    auto *box = new TRadioBox;
    if (given.isValid())
        box->resize(given);
    else
        given = QSize(185, 41); // an empty panel's
    auto *label = new QLabel(u"工事区分"_qs);
    if (layout == u"vertical"_qs) {
        auto *vertical = new QVBoxLayout(&window);
        vertical->addWidget(label);
        vertical->addWidget(box);
        vertical->addStretch();
    } else if (layout == u"grid"_qs) {
        auto *grid = new QGridLayout(&window);
        grid->addWidget(label, 0, 0);
        grid->addWidget(box, 0, 1);
        grid->setRowStretch(1, 1);
    } else {
        auto *form = new QFormLayout(&window);
        form->addRow(label, box);
    }
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Polled because the layout settles sizes after the window is shown.
    QTRY_COMPARE(box->size(), given);
    // The hint matches the kept size, so the layout does not shrink the box.
    QCOMPARE(box->sizeHint(), given);
    QVERIFY(testsupport::saveScreenshot(window.grab().toImage(), u"radiobox_empty_in_%1_layout.png"_qs.arg(layout)));

    // Given choices, the box lays itself out to a new size, which the layout then adopts as its
    // hint.
    box->setItems({u"新築"_qs, u"改修"_qs});
    const QSize laidOut = box->size();
    QVERIFY(laidOut != given);
    QTRY_COMPARE(box->size(), box->sizeHint());
    // Emptied again, the box keeps its laid-out size instead of returning to the empty panel's.
    box->setItems({});
    QCoreApplication::processEvents();
    QCOMPARE(box->size(), laidOut);
}

void TestRadioBox::resizeClearsCaption()
{
    TRadioBox box;
    box.show();
    box.setCaption(u"Quillet"_qs);
    // Any resize of a shown box, here 10 pixels wider, clears the caption once events are
    // processed.
    box.resize(box.width() + 10, box.height());
    QCoreApplication::processEvents();
    QCOMPARE(box.caption(), QString());
}

void TestRadioBox::publishedProperties()
{
    Fixture f({{u"a"_qs, u"b"_qs}});
    TRadioBox *box = f.box;
    QCOMPARE(box->property("GUIFontSize").toInt(), 9);
    QCOMPARE(box->property("GUIFontName").toString(), u"ＭＳ Ｐゴシック"_qs);
    QCOMPARE(box->property("GUIVSpace").toInt(), 5);
    QCOMPARE(box->property("GUIHSpace").toInt(), 5);
    QCOMPARE(box->property("GUIInterval").toInt(), 3);
    QCOMPARE(box->property("GUIDirectionType").value<TDirectionType>(), TGUIComInf::dtVertical);

    // setProperty returns true only for a declared property; a name that is not declared would
    // become a dynamic property and return false.
    QVERIFY(box->setProperty("GUIItems", QStringList{u"x"_qs, u"y"_qs, u"z"_qs}));
    QCOMPARE(box->getCount(), 3);
    QVERIFY(box->setProperty("GUIFontBold", true));
    QVERIFY(box->font().bold());
    QVERIFY(box->setProperty("GUIFontColor", QColor(Qt::darkGreen)));
    QCOMPARE(box->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
    QVERIFY(box->setProperty("GUIFontSize", 14));
    QCOMPARE(box->font().pointSize(), 14);
    QVERIFY(box->setProperty("GUIDirectionType", QVariant::fromValue(TGUIComInf::dtHorizontal)));
    bool found = false;
    // One row: every caption at the same top.
    QCOMPARE(box->getItem(2, found).captionLabel->y(), box->getItem(0, found).captionLabel->y());
}

void TestRadioBox::registersOnPalette()
{
    Radiobox::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TRadioBox"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    // The factory found on the page must build a TRadioBox.
    QVERIFY(qobject_cast<TRadioBox *>(it->create(&parent)));
}

void TestRadioBox::screenshot()
{
    const QString sample = u"東京都"_qs;
    QWidget window;
    window.setFont(Quillet::defaultFont());
    auto *box = new TRadioBox(&window);
    // Without such a font the captions would render as blanks or boxes and the check below would
    // mean nothing.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");

    box->setSelectFontColor(QColor(0, 0, 192));
    box->setUnavailable(u"2"_qs);
    box->setDirectInput(u"3"_qs);
    box->setDefaultVal({QString(), QString(), QString(), u"120"_qs});
    box->setInputValUnit({QString(), QString(), QString(), u"ｍｍ"_qs});
    box->setInputStyle({u"0"_qs, u"0"_qs, u"0"_qs, u"1"_qs});
    box->setAlignStyle({u"0"_qs, u"0"_qs, u"0"_qs, u"1"_qs});
    box->setFontSize(Quillet::DEFAULT_FONT_SIZE);
    box->setItems({sample, u"大阪府"_qs, u"選択できない項目"_qs, u"その他（直接入力）"_qs});
    box->move(10, 10);
    window.resize(box->width() + 20, box->height() + 20);
    window.show();
    // With the focus on the box's parent the selected caption gets its frame.
    window.activateWindow();
    // The frame needs the keyboard on the parent, which only an active window can give.
    if (QTest::qWaitForWindowActive(&window))
        window.setFocus();
    box->setItemIndex(3);

    const QImage image = box->grab().toImage();
    QVERIFY(!image.isNull());
    // The caption area holds dark pixels: the glyphs were drawn, not left blank.
    bool found = false;
    const QRect caption = inBox(box, box->getItem(0, found).captionLabel);
    int dark = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            if (qGray(image.pixel(x * image.width() / box->width(), y * image.height() / box->height())) < 128)
                ++dark;
    QVERIFY2(dark > 10, "captions rendered blank");

    QVERIFY(testsupport::saveScreenshot(image, u"radiobox.png"_qs));
}

QTEST_MAIN(TestRadioBox)
#include "tst_radiobox.moc"
