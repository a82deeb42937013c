#include "controls/Cradioboxunit.h"
#include "controls/Cstructformatmanager.h"
#include "controls/Multipuledit.h"
#include "controls/Palette.h"
#include "controls/Quilletconsts.h"
#include "controls/Radiobox.h"
#include "controls/Radioselect.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"
#include "platform/StringList.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XTestInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHash>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using Quillet::CRadioBoxUnit;
using Quillet::SelectLayout;
using Quillet::SelectLevelMetrics;
using Quillet::ST_RadioBtnInf;
using Quillet::TRadioBox;
using Quillet::TRadioSelect;

namespace {

constexpr auto osDefault = TGUIComInf::osDefault;
constexpr auto osTop = TGUIComInf::osTop;
constexpr auto dtVertical = TGUIComInf::dtVertical;
constexpr auto dtHorizontal = TGUIComInf::dtHorizontal;

// Three levels of building materials.
//   木材: 杉 (小 中 大), 檜 (小, 特注 with a value edit), 松 (小)
//   金属 (its first child unavailable): 鉄 (厚 薄), 銅 (厚 薄 箔)
//   樹脂: PVC (標準)
//   その他: no children
QStringList materials()
{
    return {
        u"; materials"_qs,
        u"<attr>"_qs,
        u"<lv0 bdt=0 bcpt=\"区分\" bos=0>"_qs,
        u"<lv1 bdt=0 bcpt=\"種類\" bos=0>"_qs,
        u"<lv2 bdt=0 bcpt=\"寸法\" bos=0>"_qs,
        u"</attr>"_qs,
        u"<rg0 cap=\"木材\">"_qs,
        u"<val a=wood b=1/>"_qs,
        u"  <rg1 cap=\"杉\">"_qs,
        u"    <rg2 cap=\"小\">"_qs,
        u"    <val a=s b=10/>"_qs,
        u"    </rg2>"_qs,
        u"    <rg2 cap=\"中\">"_qs,
        u"    <val a=m b=20/>"_qs,
        u"    </rg2>"_qs,
        u"    <rg2 cap=\"大\">"_qs,
        u"    </rg2>"_qs,
        u"  </rg1>"_qs,
        u"  <rg1 cap=\"檜\">"_qs,
        u"    <rg2 cap=\"小\">"_qs,
        u"    </rg2>"_qs,
        u"    <rg2 cap=\"特注\">"_qs,
        u"    <drtinp inpdef=\"120\" inpunit=\"mm\" inpstyle=1>"_qs,
        u"    </rg2>"_qs,
        u"  </rg1>"_qs,
        u"  <rg1 cap=\"松\">"_qs,
        u"    <rg2 cap=\"小\">"_qs,
        u"    </rg2>"_qs,
        u"  </rg1>"_qs,
        u"</rg0>"_qs,
        u"<rg0 cap=\"金属\" uab=0>"_qs,
        u"  <rg1 cap=\"鉄\">"_qs,
        u"    <rg2 cap=\"厚\">"_qs,
        u"    </rg2>"_qs,
        u"    <rg2 cap=\"薄\">"_qs,
        u"    </rg2>"_qs,
        u"  </rg1>"_qs,
        u"  <rg1 cap=\"銅\">"_qs,
        u"    <rg2 cap=\"厚\">"_qs,
        u"    </rg2>"_qs,
        u"    <rg2 cap=\"薄\">"_qs,
        u"    </rg2>"_qs,
        u"    <rg2 cap=\"箔\">"_qs,
        u"    <val a=foil c=x/>"_qs,
        u"    </rg2>"_qs,
        u"  </rg1>"_qs,
        u"</rg0>"_qs,
        u"<rg0 cap=\"樹脂\">"_qs,
        u"  <rg1 cap=\"PVC\">"_qs,
        u"    <rg2 cap=\"標準\">"_qs,
        u"    </rg2>"_qs,
        u"  </rg1>"_qs,
        u"</rg0>"_qs,
        u"<rg0 cap=\"その他\">"_qs,
        u"</rg0>"_qs,
    };
}

// Two levels, each with its direction, caption and object style.
QStringList twoLevels(int direction, int style0, int style1, const QString &caption1 = u"種類"_qs)
{
    return {u"<attr>"_qs,
            u"<lv0 bdt=%1 bcpt=\"区分\" bos=%2>"_qs.arg(direction).arg(style0),
            u"<lv1 bdt=%1 bcpt=\"%3\" bos=%2>"_qs.arg(direction).arg(style1).arg(caption1),
            u"</attr>"_qs,
            u"<rg0 cap=\"はい\">"_qs,
            u"<rg1 cap=\"一\">"_qs,
            u"</rg1>"_qs,
            u"<rg1 cap=\"二番目\">"_qs,
            u"</rg1>"_qs,
            u"</rg0>"_qs,
            u"<rg0 cap=\"いいえ\">"_qs,
            u"</rg0>"_qs};
}

// Where the selector lies: on a plain host widget or in a group box on the
// window (two parents below a shown window, as on a form: picks then move the
// focus and report direct input), or directly on the window, whose parent is
// none.
enum class Place { Host, GroupBox, Window };

struct Fixture {
    QWidget window;
    QWidget *host = nullptr;
    TRadioSelect *select = nullptr;
    // With neighbours: a control of the window made before the selector, and
    // outside() made right after it.
    QLineEdit *before = nullptr;
    // The window got the keyboard focus (some platforms refuse it).
    bool active = false;
    // How often the selector told its owner of a pick.
    int picks = 0;

    explicit Fixture(const QStringList &text = materials(), Place place = Place::Host, bool neighbours = false)
    {
        window.resize(900, 700);
        if (neighbours) {
            before = new QLineEdit(&window);
            before->setGeometry(120, 660, 100, 24);
        }
        if (place == Place::Host)
            host = new QWidget(&window);
        else if (place == Place::GroupBox)
            host = new QGroupBox(u"材料"_qs, &window);
        if (host)
            host->resize(900, 650);
        select = new TRadioSelect(host ? host : &window);
        // Below a group box's title.
        select->move(10, place == Place::GroupBox ? 24 : 10);
        select->setItems(text);
        if (neighbours)
            outside();
        QObject::connect(select, &TRadioSelect::clicked, select, [this] { ++picks; });
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }

    TRadioBox *box(int level) const
    {
        CRadioBoxUnit *unit = select->getItem(level);
        return unit ? unit->radioBox.data() : nullptr;
    }
    QLabel *label(int level) const { return select->getItem(level)->captionLabel; }
    ST_RadioBtnInf choice(int level, int index) const
    {
        bool found = false;
        const ST_RadioBtnInf item = box(level)->getItem(index, found);
        return found ? item : ST_RadioBtnInf{};
    }
    QStringList captions(int level) const { return box(level)->items(); }
    // Every level's selection, as the boxes hold it.
    QList<int> indexes() const
    {
        QList<int> result;
        for (int i = 0; i < select->getCount(); ++i)
            result << box(i)->itemIndex;
        return result;
    }
    // A control of the window as the rows name it: selector, radio L.I,
    // edit L.I, before, after, none or other.
    QString nameOf(const QWidget *focus)
    {
        if (!focus)
            return u"none"_qs;
        // The focus the selector takes itself its focus proxy holds.
        if (focus == select || focus == select->focusProxy())
            return u"selector"_qs;
        if (focus == before)
            return u"before"_qs;
        if (focus == m_outside)
            return u"after"_qs;
        for (int level = 0; level < select->getCount(); ++level) {
            for (int i = 0; i < box(level)->getCount(); ++i) {
                const ST_RadioBtnInf item = choice(level, i);
                if (focus == item.radioBtn)
                    return u"radio %1.%2"_qs.arg(level).arg(i);
                if (focus == item.inputValEdit)
                    return u"edit %1.%2"_qs.arg(level).arg(i);
            }
        }
        return u"other"_qs;
    }
    void clickRadio(int level, int index) { QTest::mouseClick(choice(level, index).radioBtn, Qt::LeftButton); }
    void clickCaption(int level, int index) { QTest::mouseClick(choice(level, index).captionLabel, Qt::LeftButton); }
    // Where a key typed now goes: the focus, or the window when nothing has it.
    QWidget *keyboard()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : &window;
    }
    // A control of the window beside the selector, made when first asked for.
    QLineEdit *outside()
    {
        if (!m_outside) {
            m_outside = new QLineEdit(&window);
            m_outside->setGeometry(10, 660, 100, 24);
            m_outside->show();
        }
        return m_outside;
    }

private:
    QLineEdit *m_outside = nullptr;
};

QStringList lines(std::initializer_list<const char16_t *> texts)
{
    QStringList result;
    for (const char16_t *text : texts)
        result << QString::fromUtf16(text);
    return result;
}

// A last level that mixes plain, direct-input and unavailable choices:
//   木材: 杉 (小 中), 檜 (小, 特注 with a value edit, 欠品 unavailable),
//         寸指定 (a direct-input choice of level 1 itself: 小)
//   金属: every child unavailable (鉄 銅)
//   樹脂: PVC, every child unavailable (厚 薄)
QStringList mixedChoices()
{
    return lines({u"<attr>", u"<lv0 bcpt=\"区分\" bos=0>", u"<lv1 bcpt=\"種類\" bos=0>", u"<lv2 bcpt=\"寸法\" bos=0>",
                  u"</attr>",
                  u"<rg0 cap=\"木材\">",
                  u"<rg1 cap=\"杉\">", u"<rg2 cap=\"小\">", u"</rg2>", u"<rg2 cap=\"中\">", u"</rg2>", u"</rg1>",
                  u"<rg1 cap=\"檜\" uab=2>", u"<rg2 cap=\"小\">", u"</rg2>", u"<rg2 cap=\"特注\">",
                  u"<drtinp inpdef=\"120\" inpunit=\"mm\" inpstyle=1>", u"</rg2>", u"<rg2 cap=\"欠品\">", u"</rg2>",
                  u"</rg1>",
                  u"<rg1 cap=\"寸指定\">", u"<drtinp inpdef=\"5\" inpunit=\"本\" inpstyle=1>", u"<rg2 cap=\"小\">",
                  u"</rg2>", u"</rg1>",
                  u"</rg0>",
                  u"<rg0 cap=\"金属\" uab=0,1>", u"<rg1 cap=\"鉄\">", u"<rg2 cap=\"厚\">", u"</rg2>", u"</rg1>",
                  u"<rg1 cap=\"銅\">", u"<rg2 cap=\"薄\">", u"</rg2>", u"</rg1>", u"</rg0>",
                  u"<rg0 cap=\"樹脂\">", u"<rg1 cap=\"PVC\" uab=0,1>", u"<rg2 cap=\"厚\">", u"</rg2>",
                  u"<rg2 cap=\"薄\">", u"</rg2>", u"</rg1>", u"</rg0>"});
}

// One step of a person or a program on the selector:
//   pick L I / caption L I   a click on choice I of level L (its button / its caption)
//   panel L                  a click on level L's box beside its choices
//   type L I KEYS / erase L I   typing into / emptying the value edit of a choice
//   outside                  a click on a control of the window outside the selector
//                            (the one after it, where the window has neighbours)
//   before                   a click on the control before the selector
//   click L I                a click into the value edit of a choice
//   keys TEXT / key NAME     typing at the keyboard focus (NAME: Up Down Left
//                            Right Tab Backtab Space)
//   keypad NAME              a keypad key at the keyboard focus, NumLock off
//   warned TEXT              typing at the focus a text that earns a real
//                            warning box, closed with Enter
//   setInputVal TEXT         the program writes a value
//   setItemIndex TEXT        the program sets every level's position (x: none)
//   settings                 every relayed setting changed, then the text read again
//   text                     the structure text materials() given again
void runStep(Fixture &f, const QString &step)
{
    const QStringList words = step.split(u' ');
    const QString &verb = words.at(0);
    const auto number = [&words](int i) { return words.at(i).toInt(); };
    if (verb == u"pick") {
        f.clickRadio(number(1), number(2));
    } else if (verb == u"caption") {
        f.clickCaption(number(1), number(2));
    } else if (verb == u"panel") {
        TRadioBox *box = f.box(number(1));
        const QPoint corner(box->width() - 3, box->height() - 3);
        QVERIFY(!box->childAt(corner) || !box->childAt(corner)->isVisible());
        QTest::mouseClick(box, Qt::LeftButton, {}, corner);
    } else if (verb == u"type") {
        QTest::keyClicks(f.choice(number(1), number(2)).inputValEdit, words.at(3).toLatin1().constData());
    } else if (verb == u"erase") {
        Quillet::TMultipulEdit *edit = f.choice(number(1), number(2)).inputValEdit;
        edit->end(false);
        for (int n = int(edit->text().size()); n > 0; --n)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
    } else if (verb == u"outside") {
        QTest::mouseClick(f.outside(), Qt::LeftButton);
        QVERIFY(f.outside()->hasFocus());
    } else if (verb == u"before") {
        QTest::mouseClick(f.before, Qt::LeftButton);
        QVERIFY(f.before->hasFocus());
    } else if (verb == u"click") {
        QTest::mouseClick(f.choice(number(1), number(2)).inputValEdit, Qt::LeftButton);
    } else if (verb == u"keys") {
        QTest::keyClicks(f.keyboard(), words.at(1).toLatin1().constData());
    } else if (verb == u"key" || verb == u"keypad") {
        static const QHash<QString, Qt::Key> names{{u"Up"_qs, Qt::Key_Up},       {u"Down"_qs, Qt::Key_Down},
                                                   {u"Left"_qs, Qt::Key_Left},   {u"Right"_qs, Qt::Key_Right},
                                                   {u"Tab"_qs, Qt::Key_Tab},     {u"Backtab"_qs, Qt::Key_Backtab},
                                                   {u"Space"_qs, Qt::Key_Space}};
        QVERIFY2(names.contains(words.at(1)), qPrintable(step));
        const Qt::Key key = names.value(words.at(1));
        // The keypad's arrows with NumLock off: the same keys, marked as the keypad's.
        Qt::KeyboardModifiers modifiers = verb == u"keypad" ? Qt::KeypadModifier : Qt::NoModifier;
        if (key == Qt::Key_Backtab)
            modifiers |= Qt::ShiftModifier;
        QTest::keyClick(f.keyboard(), key, modifiers);
    } else if (verb == u"warned") {
        // The box the application shows, answered by a person pressing Enter.
        platform::MessageBoxService *scripted = &platform::messageBoxService();
        platform::setMessageBoxService(nullptr);
        int shown = 0;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (box && QApplication::activeWindow() == box && QApplication::focusWidget()) {
                ++shown;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (box && waited.elapsed() > 5000) {
                box->close();
            }
        });
        poll.start(20);
        QTest::keyClicks(f.keyboard(), words.at(1).toLatin1().constData());
        poll.stop();
        platform::setMessageBoxService(scripted);
        QCOMPARE(shown, int(words.at(1).size()));
        // The window takes the keyboard back once the box is gone (the
        // window manager's part, which this platform leaves to the program).
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTRY_VERIFY(QApplication::focusWidget());
    } else if (verb == u"text") {
        f.select->setItems(materials());
    } else if (verb == u"setInputVal") {
        f.select->setInputVal(words.value(1));
    } else if (verb == u"setItemIndex") {
        f.select->setItemIndex(words.value(1));
    } else if (verb == u"settings") {
        f.select->setFontSize(14);
        f.select->setFontColor(QColor(0, 0, 128));
        f.select->setFontName(u"IPAGothic"_qs);
        f.select->setFontBold(true);
        f.select->setFontItalic(true);
        f.select->setFontUnderline(true);
        f.select->setFontStrikeOut(true);
        f.select->setVSpace(9);
        f.select->setHSpace(8);
        f.select->setInterval(7);
        f.select->setItems(mixedChoices());
    } else {
        QFAIL(qPrintable(u"unknown step "_qs + step));
    }
}

// What a caller or a person sees of one thing, by name:
//   levels, inputMode, inputIndex, inputVal, picks (clicked() so far);
//   itemsL (captions of level L);
//   edit L.I (text of a value edit); focus (the window's focus widget);
//   settings L (what level L's box was given).
QString observed(Fixture &f, const QString &key)
{
    if (key == u"levels") {
        QStringList indexes;
        for (int index : f.indexes())
            indexes << QString::number(index);
        return indexes.join(u',');
    }
    if (key == u"inputMode")
        return QString::number(f.select->inputMode);
    if (key == u"inputIndex")
        return QString::number(f.select->inputIndex);
    if (key == u"picks")
        return QString::number(f.picks);
    if (key == u"inputVal")
        return f.select->inputVal;
    if (key.startsWith(u"items"))
        return f.captions(key.mid(5).toInt()).join(u'/');
    if (key.startsWith(u"edit ")) {
        const QStringList at = key.mid(5).split(u'.');
        Quillet::TMultipulEdit *edit = f.choice(at.at(0).toInt(), at.at(1).toInt()).inputValEdit;
        return edit ? edit->text() : u"(no edit)"_qs;
    }
    if (key == u"focus")
        return f.nameOf(f.window.focusWidget());
    if (key.startsWith(u"settings ")) {
        const TRadioBox *box = f.box(key.mid(9).toInt());
        QStringList parts{QString::number(box->fontSize())};
        if (box->fontBold())
            parts << u"bold"_qs;
        if (box->fontItalic())
            parts << u"italic"_qs;
        if (box->fontUnderline())
            parts << u"underline"_qs;
        if (box->fontStrikeOut())
            parts << u"strikeout"_qs;
        parts << box->fontName() << box->fontColor().name() << u"v%1 h%2 i%3"_qs.arg(box->vSpace()).arg(box->hSpace()).arg(box->interval());
        return parts.join(u' ');
    }
    return u"(unknown key)"_qs;
}

// Runs the steps, then compares each "name=value" line with what is observed.
void runAndCompare(Fixture &f, const QStringList &steps, const QStringList &expected)
{
    for (const QString &step : steps) {
        runStep(f, step);
        if (QTest::currentTestFailed())
            return;
    }
    for (const QString &line : expected) {
        const qsizetype split = line.indexOf(u'=');
        const QString key = line.left(split);
        QCOMPARE(key + u'=' + observed(f, key), line);
    }
}

} // namespace

class TestRadioSelect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layoutArithmetic_data();
    void layoutArithmetic();
    void layoutFromMeasuredSizes_data();
    void layoutFromMeasuredSizes();
    void wideCaptionWidensItsBox();
    void newSelector();
    void loadedWithoutText();
    void buildsLevelsFromText();
    void syntaxErrorLeavesThePlaceholder();
    void clicksRefillTheLevelsBelow();
    void positionsKeptWhereTheyExist_data();
    void positionsKeptWhereTheyExist();
    void unavailableChoicesSkipped();
    void levelWithoutChildrenIsEmptied();
    void directInputReported();
    void directInputFollowsTheLastLevel_data();
    void directInputFollowsTheLastLevel();
    void oneEventPerPick();
    void keyboardPicks_data();
    void keyboardPicks();
    void arrowsAValueEditLeavesStepNoLevel_data();
    void arrowsAValueEditLeavesStepNoLevel();
    void tabWalksTheLevelsInOrder_data();
    void tabWalksTheLevelsInOrder();
    void enterShowsTheFocusFrames();
    void writersRelayToLevels();
    void pickKeepsTheInheritedFont_data();
    void pickKeepsTheInheritedFont();
    void levelsWithoutCaptionsFollowTheInheritedFont_data();
    void levelsWithoutCaptionsFollowTheInheritedFont();
    void panelStyles_data();
    void panelStyles();
    void maxCaptionWidthReference();
    void setItemIndex_data();
    void setItemIndex();
    void valuesOfTheSelectedNode();
    void guiValuesCommaText();
    void captionsAndSelectedItems();
    void setItemsIfNotEquals();
    void selectionPaths();
    void publishedProperties();
    void registersOnPalette();
    void screenshot();
    void longLevelInAShownWindow_data();
    void longLevelInAShownWindow();

private:
    platform::ScriptedMessageBox m_boxes;
};

void TestRadioSelect::init()
{
    m_boxes.clear();
    platform::setMessageBoxService(&m_boxes);
}

void TestRadioSelect::cleanup()
{
    platform::setMessageBoxService(nullptr);
}

void TestRadioSelect::layoutArithmetic_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<SelectLevelMetrics>>("levels");
    QTest::addColumn<QList<QPoint>>("labels");
    QTest::addColumn<QList<QPoint>>("boxes");
    QTest::addColumn<QList<int>>("boxWidths");
    QTest::addColumn<QSize>("panel");

    const SelectLevelMetrics beside{{40, 15}, {100, 60}, osDefault};
    const SelectLevelMetrics above{{40, 15}, {100, 60}, osTop};
    QTest::newRow("one level beside its caption, vertical")
        << int(dtVertical) << QList{beside} << QList<QPoint>{{3, 3}} << QList<QPoint>{{47, 3}} << QList{100}
        << QSize(150, 68);
    QTest::newRow("two levels beside their captions, vertical")
        << int(dtVertical) << QList{beside, beside} << QList<QPoint>{{3, 3}, {3, 66}}
        << QList<QPoint>{{47, 3}, {47, 66}} << QList{100, 100} << QSize(150, 131);
    QTest::newRow("one level under its caption, vertical")
        << int(dtVertical) << QList{above} << QList<QPoint>{{3, 3}} << QList<QPoint>{{3, 22}} << QList{100}
        << QSize(107, 85);
    QTest::newRow("two levels beside their captions, horizontal")
        << int(dtHorizontal) << QList{beside, beside} << QList<QPoint>{{3, 3}, {148, 3}}
        << QList<QPoint>{{47, 3}, {192, 3}} << QList{100, 100} << QSize(295, 66);
    // total 121 - 4 - 1, plus 4 and the margins; 15 + 3 + 4 + 60 high plus the margins.
    QTest::newRow("caption wider than its box, horizontal")
        << int(dtHorizontal) << QList{SelectLevelMetrics{{120, 15}, {100, 60}, osTop}} << QList<QPoint>{{3, 3}}
        << QList<QPoint>{{3, 22}} << QList{120} << QSize(126, 88);
    QTest::newRow("caption narrower than its box, horizontal")
        << int(dtHorizontal) << QList{above, beside} << QList<QPoint>{{3, 3}, {104, 3}}
        << QList<QPoint>{{3, 22}, {148, 3}} << QList{100, 100} << QSize(251, 88);
    QTest::newRow("mixed styles, vertical")
        << int(dtVertical) << QList{above, beside} << QList<QPoint>{{3, 3}, {3, 83}}
        << QList<QPoint>{{3, 22}, {47, 83}} << QList{100, 100} << QSize(150, 148);
}

void TestRadioSelect::layoutArithmetic()
{
    QFETCH(int, direction);
    QFETCH(QList<SelectLevelMetrics>, levels);
    QFETCH(QList<QPoint>, labels);
    QFETCH(QList<QPoint>, boxes);
    QFETCH(QList<int>, boxWidths);
    QFETCH(QSize, panel);

    const SelectLayout layout = Quillet::layoutRadioSelect(levels, TDirectionType(direction), 4, 1);
    QCOMPARE(layout.levels.size(), levels.size());
    for (int i = 0; i < levels.size(); ++i) {
        QCOMPARE(layout.levels.at(i).label, labels.at(i));
        QCOMPARE(layout.levels.at(i).box, boxes.at(i));
        QCOMPARE(layout.levels.at(i).boxWidth, boxWidths.at(i));
    }
    QCOMPARE(layout.panel, panel);
}

void TestRadioSelect::layoutFromMeasuredSizes_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("style0");
    QTest::addColumn<int>("style1");

    QTest::newRow("vertical, beside") << int(dtVertical) << int(osDefault) << int(osDefault);
    QTest::newRow("vertical, under") << int(dtVertical) << int(osTop) << int(osTop);
    QTest::newRow("vertical, mixed") << int(dtVertical) << int(osTop) << int(osDefault);
    QTest::newRow("horizontal, beside") << int(dtHorizontal) << int(osDefault) << int(osDefault);
    QTest::newRow("horizontal, under") << int(dtHorizontal) << int(osTop) << int(osTop);
}

void TestRadioSelect::layoutFromMeasuredSizes()
{
    QFETCH(int, direction);
    QFETCH(int, style0);
    QFETCH(int, style1);

    // The levels take the record's direction; the selector its own.
    Fixture f(twoLevels(direction, style0, style1));
    f.select->setDirectionType(TDirectionType(direction));
    const int m = 3, C = Quillet::CAPTION_MARGIN, B = Quillet::BLOCK_SPACE;

    QCOMPARE(int(f.box(0)->objectStyle()), style0);
    QCOMPARE(int(f.box(1)->objectStyle()), style1);
    QCOMPARE(int(f.box(1)->directionType()), direction);
    // Each caption sized to its own text.
    for (int i = 0; i < 2; ++i) {
        QLabel probe(f.label(i)->text(), f.select);
        probe.setFont(f.label(i)->font());
        probe.adjustSize();
        QCOMPARE(f.label(i)->size(), probe.size());
    }

    // The same arithmetic, written out for the sizes the widgets have.
    int top = m, left = m, total = 0, width = 0, height = 0;
    for (int i = 0; i < 2; ++i) {
        const QRect label = f.label(i)->geometry();
        const QRect box = f.box(i)->geometry();
        const bool beside = (i == 0 ? style0 : style1) == osDefault;
        if (direction == dtVertical) {
            QCOMPARE(label.topLeft(), QPoint(m, top));
            QCOMPARE(box.topLeft(), beside ? QPoint(label.width() + m + C, top) : QPoint(m, top + label.height() + C));
            total += beside ? box.height() + B + 2 : label.height() + B + C + box.height();
            top = total + m;
            width = std::max(width, beside ? m + label.width() + C + box.width() + m
                                           : m + C + std::max(label.width(), box.width()));
        } else {
            QCOMPARE(label.topLeft(), QPoint(left, m));
            QCOMPARE(box.topLeft(), beside ? QPoint(left + label.width() + C, m) : QPoint(left, label.height() + C + m));
            total += beside ? label.width() + B + C + box.width() : box.width() + B;
            height = std::max(height, beside ? box.height() : label.height() + m + C + box.height());
            left = total + m;
        }
    }
    const QSize panel = direction == dtVertical ? QSize(width, total - B + 2 * m) : QSize(total - B + 2 * m, height + 2 * m);
    QCOMPARE(f.select->size(), panel);
    // Its size is fixed until the next layout pass.
    QCOMPARE(f.select->minimumSize(), panel);
    QCOMPARE(f.select->maximumSize(), panel);
    f.select->resize(panel + QSize(30, 30));
    QCOMPARE(f.select->size(), panel);
}

void TestRadioSelect::wideCaptionWidensItsBox()
{
    Fixture f(twoLevels(1, 1, 1, u"とても長い見出しの文字列ですとても長い見出し"_qs));
    f.select->setDirectionType(dtHorizontal);
    // The choices are short, the level caption long.
    QVERIFY(f.label(1)->width() > f.choice(1, 1).captionLabel->x() + f.choice(1, 1).captionLabel->width() + 10);
    QCOMPARE(f.box(1)->width(), f.label(1)->width());
    QCOMPARE(f.box(1)->x(), f.label(1)->x());
}

void TestRadioSelect::newSelector()
{
    TRadioSelect select;
    QCOMPARE(select.getCount(), 1);
    QCOMPARE(select.GetLevelCount(), 1);
    CRadioBoxUnit *unit = select.getItem(0);
    QVERIFY(unit);
    QCOMPARE(unit->captionLabel->text(), QString());
    QCOMPARE(unit->radioBox->getCount(), 0);
    QCOMPARE(unit->radioBox->level, 0);
    QCOMPARE(select.getItem(1), nullptr);
    QCOMPARE(select.getItem(-1), nullptr);
    // The box size defaults are the first caption's size when it was made.
    QCOMPARE(select.boxHeight(), unit->captionLabel->height());
    QCOMPARE(select.boxWidth(), unit->captionLabel->width());

    QCOMPARE(select.itemIndexText, QString());
    QCOMPARE(select.inputVal, QString());
    QCOMPARE(select.inputMode, 0);
    QCOMPARE(select.inputIndex, -1);
    QCOMPARE(select.levelSet, -1);
    QCOMPARE(select.GetGUIValues(), QString(25, u','));
    QCOMPARE(select.bevelInner(), Quillet::TBevelCut::bvNone);
    QCOMPARE(select.bevelOuter(), Quillet::TBevelCut::bvNone);
    QVERIFY(!select.tabStop());
    QVERIFY(select.treeView());
    QVERIFY(!select.treeView()->isVisibleTo(&select));
    QCOMPARE(select.GetCombiCount(), 0);

    // Walking the levels with the cursor.
    int walked = 0;
    for (select.begin(); !select.isEnd(); select.next()) {
        QCOMPARE(select.getItem(), unit);
        ++walked;
    }
    QCOMPARE(walked, 1);

    select.clear();
    QCOMPARE(select.getCount(), 0);
    // A layout pass never leaves the panel empty.
    select.setRadioSelectObjects();
    QCOMPARE(select.getCount(), 1);
}

void TestRadioSelect::loadedWithoutText()
{
    TRadioSelect select;
    select.setBoxHeight(44);
    select.setBoxWidth(210);
    // The writers only store.
    QVERIFY(select.getItem(0)->radioBox->size() != QSize(210, 44));
    select.Loaded();
    QCOMPARE(select.getItem(0)->radioBox->size(), QSize(210, 44));

    // A form that filled the text in place builds from it.
    select.itemList() = materials();
    select.Loaded();
    QCOMPARE(select.getCount(), 3);
    QCOMPARE(select.getItem(1)->radioBox->items(), lines({u"杉", u"檜", u"松"}));
}

void TestRadioSelect::buildsLevelsFromText()
{
    TRadioSelect select;
    QSignalSpy picks(&select, &TRadioSelect::clicked);
    select.setItems(materials());
    QCOMPARE(select.getCount(), 3);
    QCOMPARE(picks.count(), 0);

    const QStringList captions = lines({u"区分", u"種類", u"寸法"});
    const QList<QStringList> items{lines({u"木材", u"金属", u"樹脂", u"その他"}), lines({u"杉", u"檜", u"松"}),
                                   lines({u"小", u"中", u"大"})};
    for (int i = 0; i < 3; ++i) {
        TRadioBox *box = select.getItem(i)->radioBox;
        QCOMPARE(select.getItem(i)->captionLabel->text(), captions.at(i));
        QCOMPARE(box->level, i);
        QCOMPARE(box->items(), items.at(i));
        QCOMPARE(box->itemIndex, 0);
        QCOMPARE(box->levelTermination, i == 2);
        QCOMPARE(box->objectStyle(), osDefault);
        QVERIFY(!box->noEventMode());
    }
    // Not refreshed by a build.
    QCOMPARE(select.itemIndexText, QString());
    // Level 0 chosen: the selector is reached with Tab.
    QVERIFY(select.tabStop());

    // A structure text given as one text with line breaks reads the same.
    select.setItems({materials().join(u"\r\n"_qs)});
    QCOMPARE(select.items(), materials());
    QCOMPARE(select.getCount(), 3);
}

void TestRadioSelect::syntaxErrorLeavesThePlaceholder()
{
    TRadioSelect select;
    select.setItems(materials());
    select.setItems({u"<attr>"_qs, u"<lv0 bcpt = \"x\">"_qs, u"</attr>"_qs});
    QCOMPARE(m_boxes.records().size(), 1);
    QCOMPARE(m_boxes.records().first().caption, u"構文エラー"_qs);
    QCOMPARE(select.getCount(), 1);
    QCOMPARE(select.getItem(0)->radioBox->getCount(), 0);
    QCOMPARE(select.getItem(0)->captionLabel->text(), QString());
}

void TestRadioSelect::clicksRefillTheLevelsBelow()
{
    Fixture f;
    QPointer<QRadioButton> level0Button = f.choice(0, 0).radioBtn;

    // A pick in level 1 refills level 2 only.
    f.clickRadio(1, 2);
    QCOMPARE(f.indexes(), (QList{0, 2, 0}));
    QCOMPARE(f.captions(0), lines({u"木材", u"金属", u"樹脂", u"その他"}));
    QCOMPARE(f.captions(1), lines({u"杉", u"檜", u"松"}));
    QCOMPARE(f.captions(2), lines({u"小"}));
    QCOMPARE(f.select->itemIndexText, u"0,2,0"_qs);
    QCOMPARE(f.choice(0, 0).radioBtn, level0Button.data());

    // A caption click in level 0: both levels below hold the new parent's children.
    f.clickCaption(0, 2);
    QCOMPARE(f.captions(1), lines({u"PVC"}));
    QCOMPARE(f.captions(2), lines({u"標準"}));
    QCOMPARE(f.indexes(), (QList{2, 0, 0}));
    QCOMPARE(f.select->itemIndexText, u"2,0,0"_qs);
    QVERIFY(f.choice(1, 0).radioBtn->isChecked());
    QVERIFY(f.choice(2, 0).radioBtn->isChecked());

    // Every choice on show belongs to the current parent and lies inside its box.
    for (int level = 0; level < 3; ++level) {
        TRadioBox *box = f.box(level);
        QCOMPARE(box->getCount(), box->items().size());
        for (int i = 0; i < box->getCount(); ++i) {
            const QLabel *caption = f.choice(level, i).captionLabel;
            QVERIFY(box->rect().contains(QRect(caption->mapTo(box, QPoint(0, 0)), caption->size())));
        }
    }
    // The layout followed the new contents.
    QVERIFY(f.select->geometry().contains(f.box(2)->geometry().translated(f.select->pos())));
}

void TestRadioSelect::positionsKeptWhereTheyExist_data()
{
    QTest::addColumn<int>("level1");
    QTest::addColumn<int>("level2");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QList<int>>("expected");

    // 金属 has two children, 銅 three.
    QTest::newRow("position 1 exists under 金属, so does 1 under 銅") << 1 << 1 << 1 << QList{1, 1, 1};
    QTest::newRow("position 2 does not exist under 金属") << 2 << 0 << 1 << QList{1, 1, 0};
    QTest::newRow("position 2 exists under 銅") << 0 << 2 << 1 << QList{1, 1, 2};
    QTest::newRow("樹脂 has one child and one grandchild") << 1 << 1 << 2 << QList{2, 0, 0};
}

void TestRadioSelect::positionsKeptWhereTheyExist()
{
    QFETCH(int, level1);
    QFETCH(int, level2);
    QFETCH(int, pick);
    QFETCH(QList<int>, expected);

    Fixture f;
    f.clickRadio(1, level1);
    f.clickRadio(2, level2);
    QCOMPARE(f.indexes(), (QList{0, level1, level2}));
    f.clickRadio(0, pick);
    QCOMPARE(f.indexes(), expected);
}

void TestRadioSelect::unavailableChoicesSkipped()
{
    Fixture f;
    // 金属's first child is unavailable: shown disabled, and position 0 gives
    // way to the first available child, whose children fill level 2.
    f.clickRadio(0, 1);
    QCOMPARE(f.captions(1), lines({u"鉄", u"銅"}));
    QVERIFY(!f.choice(1, 0).radioBtn->isEnabled());
    QVERIFY(!f.choice(1, 0).captionLabel->isEnabled());
    QCOMPARE(f.indexes(), (QList{1, 1, 0}));
    QCOMPARE(f.captions(2), lines({u"厚", u"薄", u"箔"}));

    // Clicking the unavailable choice picks nothing; the click lands on its
    // box, as on a panel.
    f.clickRadio(2, 2);
    f.clickCaption(1, 0);
    f.clickRadio(1, 0);
    QCOMPARE(f.indexes(), (QList{1, 1, 2}));
    QVERIFY(!f.choice(1, 0).radioBtn->isChecked());
    QCOMPARE(f.captions(2), lines({u"厚", u"薄", u"箔"}));
    QCOMPARE(f.select->itemIndexText, u"1,1,2"_qs);

    // Back to 木材: level 1 keeps position 1 (檜), whose children fill level 2.
    f.clickRadio(0, 0);
    QCOMPARE(f.indexes(), (QList{0, 1, 0}));
    QVERIFY(f.choice(1, 0).radioBtn->isEnabled());
    QVERIFY(f.choice(1, 0).captionLabel->isEnabled());
    QCOMPARE(f.captions(2), lines({u"小", u"特注"}));
}

void TestRadioSelect::levelWithoutChildrenIsEmptied()
{
    Fixture f;
    f.clickRadio(0, 3);
    // No choices of the former parent stay on show; the empty levels hold no selection.
    QCOMPARE(f.box(1)->getCount(), 0);
    QCOMPARE(f.box(2)->getCount(), 0);
    QCOMPARE(f.captions(1), QStringList());
    QCOMPARE(f.select->itemIndexText, u"3,-1,-1"_qs);
    QCOMPARE(f.select->GetGUISelectedItem(1), QString());

    // A parent with children fills them again from position 0.
    f.clickRadio(0, 0);
    QCOMPARE(f.indexes(), (QList{0, 0, 0}));
    QCOMPARE(f.captions(1), lines({u"杉", u"檜", u"松"}));
    QCOMPARE(f.captions(2), lines({u"小", u"中", u"大"}));

    // A first top node without children leaves the level below empty until
    // another is picked.
    Fixture g(lines({u"<attr>", u"<lv0 bcpt=\"a\">", u"<lv1 bcpt=\"b\">", u"</attr>", u"<rg0 cap=\"葉\">",
                     u"</rg0>", u"<rg0 cap=\"枝\">", u"<rg1 cap=\"x\">", u"</rg1>", u"<rg1 cap=\"y\">",
                     u"</rg1>", u"</rg0>"}));
    QCOMPARE(g.box(1)->getCount(), 0);
    QCOMPARE(g.box(1)->itemIndex, -1);
    g.clickRadio(0, 1);
    QCOMPARE(g.captions(1), lines({u"x", u"y"}));
    QCOMPARE(g.select->itemIndexText, u"1,0"_qs);
}

void TestRadioSelect::directInputReported()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window cannot be activated on this platform");
    QSignalSpy values(f.select, &TRadioSelect::doubleClicked);
    f.clickRadio(1, 1);
    QCOMPARE(f.captions(2), lines({u"小", u"特注"}));
    Quillet::TMultipulEdit *edit = f.choice(2, 1).inputValEdit;
    QVERIFY(edit);
    QCOMPARE(edit->text(), u"120"_qs);
    QCOMPARE(f.choice(2, 1).unitLabel->text(), u"mm"_qs);
    QCOMPARE(edit->inputStyle(), TGUIComInf::idInteger);
    QVERIFY(!edit->isEnabled());
    QCOMPARE(f.select->inputMode, 0);

    // Picking the direct-input choice of the last level.
    f.clickRadio(2, 1);
    QCOMPARE(f.select->inputMode, 1);
    QCOMPARE(f.select->inputIndex, 1);
    QCOMPARE(f.select->inputVal, u"120"_qs);
    QVERIFY(values.count() > 0);
    QVERIFY(edit->isEnabled());
    QVERIFY(edit->hasFocus());

    values.clear();
    QTest::keyClicks(edit, "5");
    QCOMPARE(f.select->inputVal, u"1205"_qs);
    QCOMPARE(values.count(), 1);
    // The numeric rules still apply in the selector.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(f.select->inputVal, u"120"_qs);

    // Any other pick in the last level ends direct input.
    f.clickCaption(2, 0);
    QCOMPARE(f.select->inputMode, 0);
    QVERIFY(!edit->isEnabled());

    // Written from the program: the last level's edit takes the value.
    f.clickRadio(2, 1);
    f.select->setInputVal(u"77"_qs);
    QCOMPARE(edit->text(), u"77"_qs);
    QCOMPARE(f.select->inputVal, u"77"_qs);
    f.select->setInputIndex(0);
    QCOMPARE(f.select->inputIndex, 0);
    QCOMPARE(f.box(2)->inputIndex, 0);
    f.select->setInputMode(5);
    QCOMPARE(f.select->inputMode, 5);

    // A pick in an upper level: direct input follows the last level's new
    // choice, at position 1 now the plain 中.
    f.select->setInputMode(1);
    f.clickRadio(1, 0);
    QCOMPARE(f.select->inputMode, 0);
    QCOMPARE(f.select->inputIndex, -1);
    QCOMPARE(f.select->inputVal, QString());
}

void TestRadioSelect::directInputFollowsTheLastLevel_data()
{
    QTest::addColumn<bool>("parentless");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString settings = u"14 bold italic underline strikeout IPAGothic #000080 v9 h8 i7"_qs;
    QTest::newRow("direct-input pick in the last level")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs}
        << QStringList{u"levels=0,1,1"_qs, u"inputMode=1"_qs, u"inputIndex=1"_qs, u"inputVal=120"_qs,
                       u"focus=edit 2.1"_qs};
    QTest::newRow("pick above turns a direct-input choice into a plain one")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"type 2 1 5"_qs, u"pick 1 0"_qs}
        << QStringList{u"levels=0,0,1"_qs, u"items2=小/中"_qs, u"inputMode=0"_qs, u"inputIndex=-1"_qs,
                       u"inputVal="_qs, u"focus=selector"_qs};
    QTest::newRow("caption pick above turns a plain choice into a direct-input one")
        << false << QStringList{u"pick 2 1"_qs, u"caption 1 1"_qs}
        << QStringList{u"levels=0,1,1"_qs, u"items2=小/特注/欠品"_qs, u"inputMode=1"_qs, u"inputIndex=1"_qs,
                       u"inputVal=120"_qs, u"edit 2.1=120"_qs, u"focus=selector"_qs};
    QTest::newRow("pick above empties the last level")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"pick 0 1"_qs}
        << QStringList{u"levels=1,-1,-1"_qs, u"items2="_qs, u"inputMode=0"_qs, u"inputIndex=-1"_qs, u"inputVal="_qs};
    QTest::newRow("all choices unavailable: no selection, levels below empty")
        << false << QStringList{u"pick 0 1"_qs}
        << QStringList{u"levels=1,-1,-1"_qs, u"items1=鉄/銅"_qs, u"items2="_qs};
    QTest::newRow("click on an empty last level starts no direct input")
        << false << QStringList{u"pick 0 1"_qs, u"panel 2"_qs}
        << QStringList{u"levels=1,-1,-1"_qs, u"inputMode=0"_qs, u"inputIndex=-1"_qs};
    QTest::newRow("click on a last level without available choices starts no direct input")
        << false << QStringList{u"pick 0 2"_qs, u"pick 2 0"_qs}
        << QStringList{u"levels=2,0,-1"_qs, u"items2=厚/薄"_qs, u"inputMode=0"_qs, u"inputIndex=-1"_qs};
    QTest::newRow("emptied value edit reported as empty")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"erase 2 1"_qs}
        << QStringList{u"inputVal="_qs, u"inputMode=1"_qs, u"edit 2.1="_qs};
    QTest::newRow("program value reaches the last level's edit")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"setInputVal 77"_qs}
        << QStringList{u"inputVal=77"_qs, u"edit 2.1=77"_qs};
    QTest::newRow("program value stays out of an upper level's edit")
        << false << QStringList{u"pick 1 2"_qs, u"setInputVal 77"_qs}
        << QStringList{u"levels=0,2,0"_qs, u"inputVal=77"_qs, u"edit 1.2=5"_qs};
    QTest::newRow("pick applies every setting to levels built since")
        << false << QStringList{u"settings"_qs, u"pick 1 1"_qs}
        << QStringList{u"settings 0="_qs + settings, u"settings 1="_qs + settings, u"settings 2="_qs + settings};
    QTest::newRow("first click into a value edit, back from another control")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"outside"_qs, u"click 2 1"_qs, u"keys 9"_qs}
        << QStringList{u"focus=edit 2.1"_qs, u"edit 2.1=1209"_qs, u"inputVal=1209"_qs, u"inputMode=1"_qs};
    QTest::newRow("first click into a value edit picked from above, back from another control")
        << false << QStringList{u"pick 2 1"_qs, u"caption 1 1"_qs, u"outside"_qs, u"click 2 1"_qs, u"keys 9"_qs}
        << QStringList{u"focus=edit 2.1"_qs, u"edit 2.1=1209"_qs, u"inputVal=1209"_qs};
    QTest::newRow("digit after a warning closed with Enter")
        << false << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"warned a"_qs, u"keys 9"_qs}
        << QStringList{u"focus=edit 2.1"_qs, u"edit 2.1=1209"_qs, u"inputVal=1209"_qs};
    QTest::newRow("parent without a parent: no focus step on a direct-input pick")
        << true << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs}
        << QStringList{u"levels=0,1,1"_qs, u"inputMode=0"_qs, u"inputIndex=-1"_qs, u"focus=radio 2.1"_qs};
    QTest::newRow("parent without a parent: no focus step on a pick above")
        << true << QStringList{u"pick 2 1"_qs, u"pick 1 1"_qs}
        << QStringList{u"levels=0,1,1"_qs, u"inputMode=0"_qs, u"inputIndex=-1"_qs, u"focus=radio 1.1"_qs};
}

// Real clicks and keys; afterwards each named thing reads as the row says.
void TestRadioSelect::directInputFollowsTheLastLevel()
{
    QFETCH(bool, parentless);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    Fixture f(mixedChoices(), parentless ? Place::Window : Place::Host);
    if (!f.active)
        QSKIP("The window cannot be activated on this platform");
    QCOMPARE(f.indexes(), (QList{0, 0, 0}));
    runAndCompare(f, steps, expected);
}

void TestRadioSelect::keyboardPicks_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // From the control beside the selector, Tab reaches the selector, then
    // the checked choice of each level in turn.
    const QStringList toLevel0{u"outside"_qs, u"key Tab"_qs, u"key Tab"_qs};
    const QStringList toLevel1 = toLevel0 + QStringList{u"key Tab"_qs};
    const QStringList toLevel2 = toLevel1 + QStringList{u"key Tab"_qs};
    QTest::newRow("Tab reaches each level's checked choice")
        << Place::Host << toLevel2 << QStringList{u"focus=radio 2.0"_qs, u"levels=0,0,0"_qs, u"picks=0"_qs};
    QTest::newRow("Down picks the next choice and refills the levels below")
        << Place::Host << toLevel0 + QStringList{u"key Down"_qs}
        << QStringList{u"focus=radio 0.1"_qs, u"levels=1,1,0"_qs, u"items1=鉄/銅"_qs, u"items2=厚/薄/箔"_qs,
                       u"picks=1"_qs};
    QTest::newRow("Up from the first choice picks the last")
        << Place::Host << toLevel0 + QStringList{u"key Up"_qs}
        << QStringList{u"focus=radio 0.3"_qs, u"levels=3,-1,-1"_qs, u"picks=1"_qs};
    QTest::newRow("Right and Left walk the same way")
        << Place::Host << toLevel1 + QStringList{u"key Right"_qs, u"key Right"_qs, u"key Left"_qs}
        << QStringList{u"focus=radio 1.1"_qs, u"levels=0,1,0"_qs, u"items2=小/特注"_qs, u"picks=3"_qs};
    QTest::newRow("an unavailable choice is passed over")
        << Place::Host << toLevel0 + QStringList{u"key Down"_qs, u"key Tab"_qs, u"key Down"_qs, u"key Up"_qs}
        << QStringList{u"focus=radio 1.1"_qs, u"levels=1,1,0"_qs, u"picks=1"_qs};
    QTest::newRow("Tab and Shift+Tab move between levels after keyboard picks")
        << Place::Host << toLevel1 + QStringList{u"key Down"_qs, u"key Tab"_qs, u"key Backtab"_qs, u"key Backtab"_qs}
        << QStringList{u"focus=radio 0.0"_qs, u"levels=0,1,0"_qs, u"picks=1"_qs};
    QTest::newRow("Tab after a mouse pick reaches the picked level")
        << Place::Host << QStringList{u"pick 1 2"_qs, u"outside"_qs, u"key Tab"_qs, u"key Tab"_qs, u"key Tab"_qs}
        << QStringList{u"focus=radio 1.2"_qs, u"levels=0,2,0"_qs};
    QTest::newRow("Space on the checked choice changes nothing")
        << Place::Host << toLevel1 + QStringList{u"key Space"_qs}
        << QStringList{u"focus=radio 1.0"_qs, u"picks=0"_qs};
    QTest::newRow("a direct-input choice takes the digits; Up leaves its edit")
        << Place::Host
        << toLevel1 + QStringList{u"key Down"_qs, u"key Tab"_qs, u"key Down"_qs, u"keys 5"_qs, u"key Up"_qs}
        << QStringList{u"focus=radio 2.0"_qs, u"levels=0,1,0"_qs, u"inputMode=0"_qs, u"edit 2.1=1205"_qs,
                       u"picks=3"_qs};
    QTest::newRow("a direct-input choice picked with Down")
        << Place::Host << toLevel1 + QStringList{u"key Down"_qs, u"key Tab"_qs, u"key Down"_qs, u"keys 5"_qs}
        << QStringList{u"focus=edit 2.1"_qs, u"levels=0,1,1"_qs, u"inputMode=1"_qs, u"inputIndex=1"_qs,
                       u"inputVal=1205"_qs};

    // A click in a container leaves the focus on the selector itself; the
    // arrows then act on the level picked in last, as on its button.
    QTest::newRow("Down after a click in a group box picks at the level clicked")
        << Place::GroupBox << QStringList{u"pick 1 1"_qs, u"key Down"_qs}
        << QStringList{u"focus=radio 1.2"_qs, u"levels=0,2,0"_qs, u"items2=小"_qs, u"picks=2"_qs};
    QTest::newRow("Up after a caption click in a group box")
        << Place::GroupBox << QStringList{u"caption 0 1"_qs, u"key Up"_qs}
        << QStringList{u"focus=radio 0.0"_qs, u"levels=0,1,0"_qs, u"items1=杉/檜/松"_qs, u"picks=2"_qs};
    QTest::newRow("Right and Left after a click on a host widget")
        << Place::Host << QStringList{u"pick 2 1"_qs, u"key Right"_qs, u"key Right"_qs, u"key Left"_qs}
        << QStringList{u"focus=radio 2.2"_qs, u"levels=0,0,2"_qs, u"picks=4"_qs};
    QTest::newRow("Down after a click on the window itself, for comparison")
        << Place::Window << QStringList{u"pick 1 1"_qs, u"key Down"_qs}
        << QStringList{u"focus=radio 1.2"_qs, u"levels=0,2,0"_qs, u"items2=小"_qs, u"picks=2"_qs};
    QTest::newRow("after a click the keypad's Down picks as Down does")
        << Place::GroupBox << QStringList{u"pick 1 1"_qs, u"keypad Down"_qs}
        << QStringList{u"focus=radio 1.2"_qs, u"levels=0,2,0"_qs, u"picks=2"_qs};
    QTest::newRow("a direct-input choice picked with an arrow after a click takes the digits")
        << Place::GroupBox
        << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs, u"pick 2 0"_qs, u"key Down"_qs, u"keys 5"_qs}
        << QStringList{u"focus=edit 2.1"_qs, u"levels=0,1,1"_qs, u"inputMode=1"_qs, u"inputVal=1205"_qs,
                       u"picks=4"_qs};
    QTest::newRow("arrows at the selector before any pick change nothing")
        << Place::GroupBox << QStringList{u"outside"_qs, u"key Tab"_qs, u"key Down"_qs, u"key Up"_qs}
        << QStringList{u"focus=selector"_qs, u"levels=0,0,0"_qs, u"picks=0"_qs};
    QTest::newRow("arrows at the selector after the program cleared the level picked in last change nothing")
        << Place::GroupBox
        << QStringList{u"pick 1 1"_qs, u"setItemIndex 0,x,0"_qs, u"key Down"_qs, u"key Up"_qs, u"keypad Down"_qs}
        << QStringList{u"focus=selector"_qs, u"levels=0,-1,0"_qs, u"picks=1"_qs};
    QTest::newRow("arrows at the selector after a pick at level 1, a new text and setItemIndex change nothing")
        << Place::GroupBox
        << QStringList{u"pick 1 1"_qs, u"text"_qs, u"setItemIndex 0,0"_qs, u"key Down"_qs, u"key Up"_qs,
                       u"keypad Down"_qs}
        << QStringList{u"focus=selector"_qs, u"levels=0,0,0"_qs, u"items2=小/中/大"_qs, u"picks=1"_qs};

    // The keypad's arrows, NumLock off, as the main ones.
    QTest::newRow("keypad Down picks the next choice and refills the levels below")
        << Place::Host << toLevel0 + QStringList{u"keypad Down"_qs}
        << QStringList{u"focus=radio 0.1"_qs, u"levels=1,1,0"_qs, u"items1=鉄/銅"_qs, u"picks=1"_qs};
    QTest::newRow("keypad Right and Left walk the same way")
        << Place::Host << toLevel1 + QStringList{u"keypad Right"_qs, u"keypad Right"_qs, u"keypad Left"_qs}
        << QStringList{u"focus=radio 1.1"_qs, u"levels=0,1,0"_qs, u"items2=小/特注"_qs, u"picks=3"_qs};
    QTest::newRow("keypad Up leaves a value edit")
        << Place::Host << toLevel1 + QStringList{u"key Down"_qs, u"key Tab"_qs, u"keypad Down"_qs, u"keys 5"_qs,
                                                 u"keypad Up"_qs}
        << QStringList{u"focus=radio 2.0"_qs, u"levels=0,1,0"_qs, u"edit 2.1=1205"_qs, u"picks=3"_qs};
}

// Real key presses at the keyboard focus; afterwards each named thing reads
// as the row says.
void TestRadioSelect::keyboardPicks()
{
    QFETCH(Place, place);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    Fixture f(materials(), place);
    if (!f.active)
        QSKIP("The window cannot be activated on this platform");
    runAndCompare(f, steps, expected);
}

void TestRadioSelect::arrowsAValueEditLeavesStepNoLevel_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Down") << u"key Down"_qs;
    QTest::newRow("Up") << u"key Up"_qs;
    QTest::newRow("keypad Down") << u"keypad Down"_qs;
    QTest::newRow("keypad Up") << u"keypad Up"_qs;
}

// In a value edit whose choice is the only one of its level, Up and Down
// have nowhere to go: neither the edit nor its level uses them, and the
// selector passes them on rather than stepping the level picked in last.
void TestRadioSelect::arrowsAValueEditLeavesStepNoLevel()
{
    QFETCH(QString, key);
    const QStringList text = lines({u"<attr>", u"<lv0 bcpt=\"区分\" bos=0>", u"<lv1 bcpt=\"数量\" bos=0>", u"</attr>",
                                    u"<rg0 cap=\"一式\">", u"<rg1 cap=\"標準\">", u"</rg1>", u"</rg0>",
                                    u"<rg0 cap=\"指定\">", u"<rg1 cap=\"本数\">",
                                    u"<drtinp inpdef=\"5\" inpunit=\"本\" inpstyle=1>", u"</rg1>", u"</rg0>"});
    Fixture f(text, Place::GroupBox);
    if (!f.active)
        QSKIP("The window cannot be activated on this platform");
    runAndCompare(f, {u"pick 0 1"_qs, u"click 1 0"_qs},
                  {u"focus=edit 1.0"_qs, u"levels=1,0"_qs, u"inputMode=1"_qs, u"picks=1"_qs});
    if (QTest::currentTestFailed())
        return;
    runAndCompare(f, {key, u"keys 7"_qs},
                  {u"focus=edit 1.0"_qs, u"levels=1,0"_qs, u"edit 1.0=57"_qs, u"picks=1"_qs});
    QVERIFY(testsupport::saveScreenshot(f.window.grab().toImage(), u"radioselect-edit-arrows.png"_qs));
}

void TestRadioSelect::tabWalksTheLevelsInOrder_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("walk");

    // Level 0 of materials(): 木材 gives level 1 three choices, 金属 two (the
    // first unavailable), 樹脂 one and その他 none. A refill makes the
    // choices a level lacked anew.
    const auto walk = [](std::initializer_list<const char16_t *> stops) {
        QStringList result{u"before"_qs, u"selector"_qs};
        for (const char16_t *stop : stops)
            result << QString::fromUtf16(stop);
        return result << u"after"_qs;
    };
    const QStringList clicks{u"pick 0 2"_qs, u"pick 0 0"_qs, u"pick 1 1"_qs, u"pick 0 1"_qs, u"pick 0 0"_qs};
    const QStringList toLevel0{u"before"_qs, u"key Tab"_qs, u"key Tab"_qs};

    QTest::newRow("no pick") << Place::Host << QStringList{} << walk({u"radio 0.0", u"radio 1.0", u"radio 2.0"});
    QTest::newRow("clicks: one choice at level 1, refilled to three, picked there")
        << Place::Host << clicks.mid(0, 3) << walk({u"radio 0.0", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("clicks: then another level-0 choice, and the first one again")
        << Place::Host << clicks << walk({u"radio 0.0", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("clicks in a group box")
        << Place::GroupBox << clicks << walk({u"radio 0.0", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("clicks with the selector directly on the window")
        << Place::Window << clicks << walk({u"radio 0.0", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("arrows: Down to one choice at level 1, Up to two")
        << Place::Host << toLevel0 + QStringList{u"key Down"_qs, u"key Down"_qs, u"key Up"_qs}
        << walk({u"radio 0.1", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("arrows: Down and Up back to the first choice")
        << Place::Host << toLevel0 + QStringList{u"key Down"_qs, u"key Down"_qs, u"key Up"_qs, u"key Up"_qs}
        << walk({u"radio 0.0", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("keypad arrows: Down to one choice at level 1, Up to two")
        << Place::GroupBox << toLevel0 + QStringList{u"keypad Down"_qs, u"keypad Down"_qs, u"keypad Up"_qs}
        << walk({u"radio 0.1", u"radio 1.1", u"radio 2.0"});
    QTest::newRow("emptied levels filled again")
        << Place::Host << QStringList{u"pick 0 3"_qs, u"pick 0 0"_qs}
        << walk({u"radio 0.0", u"radio 1.0", u"radio 2.0"});
    QTest::newRow("the value edit of a picked direct-input choice follows its button")
        << Place::Host << QStringList{u"pick 1 1"_qs, u"pick 2 1"_qs}
        << walk({u"radio 0.0", u"radio 1.1", u"radio 2.1", u"edit 2.1"});
    QTest::newRow("a structure text given after the window's other controls")
        << Place::Host << QStringList{u"text"_qs} << walk({u"radio 0.0", u"radio 1.0", u"radio 2.0"});
}

// Tab from the control before the selector stops at the selector and at each
// level's checked choice (and its enabled value edit) in order, then leaves
// for the control after it; Shift+Tab walks the same stops back.
void TestRadioSelect::tabWalksTheLevelsInOrder()
{
    QFETCH(Place, place);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, walk);

    Fixture f(materials(), place, true);
    if (!f.active)
        QSKIP("The window cannot be activated on this platform");
    runAndCompare(f, steps, {});
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(f.before, Qt::LeftButton);
    QCOMPARE(f.nameOf(QApplication::focusWidget()), walk.first());
    for (int i = 1; i < walk.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(u"Tab %1: "_qs.arg(i) + f.nameOf(QApplication::focusWidget()), u"Tab %1: "_qs.arg(i) + walk.at(i));
    }
    for (int i = int(walk.size()) - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(u"Shift+Tab to %1: "_qs.arg(i) + f.nameOf(QApplication::focusWidget()),
                 u"Shift+Tab to %1: "_qs.arg(i) + walk.at(i));
    }
    if (place == Place::GroupBox)
        QVERIFY(testsupport::saveScreenshot(f.window.grab().toImage(), u"radioselect-groupbox.png"_qs));
}

void TestRadioSelect::oneEventPerPick()
{
    Fixture f;
    QSignalSpy picks(f.select, &TRadioSelect::clicked);
    QList<QSignalSpy *> boxSpies;
    for (int i = 0; i < 3; ++i)
        boxSpies << new QSignalSpy(f.box(i), &TRadioBox::clicked);

    f.clickRadio(0, 1);
    QCOMPARE(picks.count(), 1);
    // The levels below changed from code: they raised nothing.
    QCOMPARE(boxSpies.at(1)->count(), 0);
    QCOMPARE(boxSpies.at(2)->count(), 0);

    f.clickCaption(2, 2);
    QCOMPARE(picks.count(), 2);
    // The choice already picked gives no event.
    f.clickRadio(2, 2);
    f.clickCaption(2, 2);
    QCOMPARE(picks.count(), 2);

    // A new structure text and the fills raise nothing.
    f.select->setItems(materials());
    f.select->setLevelItems();
    QCOMPARE(picks.count(), 2);
    qDeleteAll(boxSpies);
}

void TestRadioSelect::enterShowsTheFocusFrames()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window cannot be activated on this platform");
    auto *outside = new QLineEdit(&f.window);
    outside->move(0, 650);
    outside->show();
    outside->setFocus();
    QVERIFY(outside->hasFocus());
    // Leaving hides nothing; hidden here to see them come back.
    for (int i = 0; i < 3; ++i) {
        f.box(i)->ViewFocusRect(false);
        QVERIFY(!f.box(i)->focusFrameWidget()->isVisible());
    }

    f.select->setFocus();
    QVERIFY(f.select->hasFocus());
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.box(i)->focusFrameWidget()->isVisible());

    // A handler of its own replaces the frames on entry.
    int entered = 0, left = 0;
    f.select->OnEnter = [&entered](QObject *) { ++entered; };
    f.select->OnExit = [&left](QObject *) { ++left; };
    outside->setFocus();
    QCOMPARE(left, 1);
    for (int i = 0; i < 3; ++i)
        f.box(i)->ViewFocusRect(false);
    f.select->setFocus();
    QCOMPARE(entered, 1);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!f.box(i)->focusFrameWidget()->isVisible());
    // Moving inside the selector is no entry.
    f.clickRadio(1, 1);
    QCOMPARE(entered, 1);
    QCOMPARE(left, 1);
}

void TestRadioSelect::writersRelayToLevels()
{
    Fixture f;
    const QSize before = f.select->size();
    f.select->setFontSize(14);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.box(i)->fontSize(), 14);
        QCOMPARE(f.label(i)->font().pointSize(), 14);
    }
    QCOMPARE(f.select->font().pointSize(), 14);
    QVERIFY(f.select->size().height() > before.height());

    // Bold reaches the boxes, not the level captions.
    f.select->setFontBold(true);
    QVERIFY(f.box(1)->fontBold());
    QVERIFY(f.select->font().bold());
    QVERIFY(!f.label(1)->font().bold());

    f.select->setFontColor(Qt::darkBlue);
    QCOMPARE(f.box(2)->fontColor(), QColor(Qt::darkBlue));
    QCOMPARE(f.label(2)->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));

    f.select->setVSpace(9);
    f.select->setHSpace(8);
    f.select->setInterval(7);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.box(i)->vSpace(), 9);
        QCOMPARE(f.box(i)->hSpace(), 8);
        QCOMPARE(f.box(i)->interval(), 7);
    }

    // Margins move the boxes.
    const int boxLeft = f.box(0)->x();
    f.select->setCapMargin(20);
    QCOMPARE(f.box(0)->x(), boxLeft + 16);
    const int secondTop = f.box(1)->y();
    f.select->setBlockSpace(11);
    QCOMPARE(f.box(1)->y(), secondTop + 10);

    // Stored only; the selection colour shows from the next pick on.
    f.select->setSelectFontColor(Qt::red);
    QCOMPARE(f.box(1)->selectFontColor(), QColor(Qt::red));
    f.clickRadio(1, 2);
    QCOMPARE(f.choice(1, 2).captionLabel->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Levels made by a new text keep their own settings until a pick applies the selector's.
    f.select->setItems(materials());
    QCOMPARE(f.box(1)->vSpace(), Quillet::VERTICAL_SPACE);
    f.clickRadio(1, 1);
    QCOMPARE(f.box(1)->vSpace(), 9);
    QCOMPARE(f.box(2)->fontSize(), 14);
    QVERIFY(f.box(0)->fontBold());

    // The caption writer clears on every layout pass.
    f.select->setCaption(u"Panel"_qs);
    f.select->setCapMargin(4);
    QCOMPARE(f.select->caption(), QString());
}

void TestRadioSelect::pickKeepsTheInheritedFont_data()
{
    QTest::addColumn<bool>("application");
    QTest::addColumn<QStringList>("pick");
    QTest::addColumn<QString>("levels");

    const QStringList toLevel1{u"outside"_qs, u"key Tab"_qs, u"key Tab"_qs, u"key Tab"_qs};
    QTest::newRow("click, the application's font") << true << QStringList{u"pick 1 1"_qs} << u"0,1,0"_qs;
    QTest::newRow("click, the form's font") << false << QStringList{u"pick 1 1"_qs} << u"0,1,0"_qs;
    QTest::newRow("caption click, the form's font") << false << QStringList{u"caption 0 2"_qs} << u"2,0,0"_qs;
    QTest::newRow("key, the application's font") << true << toLevel1 + QStringList{u"key Down"_qs} << u"0,1,0"_qs;
    QTest::newRow("key, the form's font") << false << toLevel1 + QStringList{u"key Down"_qs} << u"0,1,0"_qs;
    QTest::newRow("setItemIndex, the application's font")
        << true << QStringList{u"setItemIndex 0,1,0"_qs} << u"0,1,0"_qs;
    QTest::newRow("setItemIndex, the form's font") << false << QStringList{u"setItemIndex 0,1,0"_qs} << u"0,1,0"_qs;
}

// A selector given no font settings shows the font it inherits (the
// application's, its form's) before a pick and after it, and follows a later
// change of that font as a selector built in it.
void TestRadioSelect::pickKeepsTheInheritedFont()
{
    QFETCH(bool, application);
    QFETCH(QStringList, pick);
    QFETCH(QString, levels);

    const QFont applicationFont = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(applicationFont); });
    // The application's font reaches the windows through posted events.
    const auto inherit = [&](QWidget &window, int points) {
        QFont font = applicationFont;
        font.setPointSize(points);
        if (application)
            QApplication::setFont(font);
        else
            window.setFont(font);
        return testsupport::waitFor([&] { return window.font().pointSize() == points; });
    };
    Fixture f(materials(), Place::GroupBox);
    if (pick.contains(u"key Down"_qs) && !f.active)
        QSKIP("The window cannot be activated on this platform");
    QVERIFY(inherit(f.window, 16));

    // Every text of the selector, in the size it shows.
    const auto sizes = [&f] {
        QStringList seen{u"selector %1"_qs.arg(f.select->font().pointSize())};
        for (int level = 0; level < f.select->getCount(); ++level) {
            QStringList choices;
            for (int i = 0; i < f.box(level)->getCount(); ++i)
                choices << QString::number(f.choice(level, i).captionLabel->font().pointSize());
            seen << u"caption %1: %2, choices %3"_qs.arg(level).arg(f.label(level)->font().pointSize())
                        .arg(choices.join(u' '));
        }
        return seen;
    };
    const auto expected = [&f](int points) {
        QStringList seen{u"selector %1"_qs.arg(points)};
        for (int level = 0; level < f.select->getCount(); ++level)
            seen << u"caption %1: %2, choices %3"_qs.arg(level).arg(points)
                        .arg(QStringList(f.box(level)->getCount(), QString::number(points)).join(u' '));
        return seen;
    };
    QCOMPARE(sizes(), expected(16));

    runAndCompare(f, pick, {u"levels="_qs + levels, u"picks=1"_qs});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sizes(), expected(16));
    if (QTest::currentDataTag() == QByteArrayLiteral("click, the application's font"))
        QVERIFY(testsupport::saveScreenshot(f.window.grab().toImage(), u"radioselect-font-after-pick.png"_qs));

    // A later change of the inherited font reaches every text, and the
    // selector takes the size of one built in that font.
    QVERIFY(inherit(f.window, 20));
    QCOMPARE(sizes(), expected(20));
    QWidget window;
    QVERIFY(inherit(window, 20));
    auto *fresh = new TRadioSelect(&window);
    fresh->setItems(materials());
    fresh->setItemIndex(levels);
    QCOMPARE(fresh->itemIndexText, levels);
    QCOMPARE(fresh->font().pointSize(), 20);
    QCOMPARE(f.select->size(), fresh->size());
    QCOMPARE(f.select->sizeHint(), fresh->size());
}

void TestRadioSelect::levelsWithoutCaptionsFollowTheInheritedFont_data()
{
    QTest::addColumn<int>("direction");
    QTest::newRow("levels one below the other") << int(dtVertical);
    QTest::newRow("levels side by side") << int(dtHorizontal);
}

// Levels whose structure text gives no caption: the empty caption above each
// box takes the height of a line in the new font, as in a fresh build.
void TestRadioSelect::levelsWithoutCaptionsFollowTheInheritedFont()
{
    QFETCH(int, direction);
    const QStringList text = lines({u"<attr>", u"<lv0 bos=1>", u"<lv1 bos=1>", u"</attr>", u"<rg0 cap=\"木材\">",
                                    u"<rg1 cap=\"杉\">", u"</rg1>", u"<rg1 cap=\"檜\">", u"</rg1>", u"</rg0>",
                                    u"<rg0 cap=\"金属\">", u"<rg1 cap=\"鉄\">", u"</rg1>", u"</rg0>"});
    QFont big = QApplication::font();
    big.setPointSize(20);

    Fixture f(text);
    f.select->setDirectionType(TDirectionType(direction));
    QCOMPARE(f.select->GetGUICaption(0), QString());
    const QSize before = f.select->size();
    f.window.setFont(big);

    QWidget window;
    window.setFont(big);
    auto *fresh = new TRadioSelect(&window);
    fresh->setItems(text);
    fresh->setDirectionType(TDirectionType(direction));
    QCOMPARE(f.label(1)->size(), fresh->getItem(1)->captionLabel->size());
    QCOMPARE(f.box(1)->pos(), fresh->getItem(1)->radioBox->pos());
    QCOMPARE(f.select->size(), fresh->size());
    QVERIFY(f.select->height() > before.height());
    if (direction == dtVertical)
        QVERIFY(testsupport::saveScreenshot(f.window.grab().toImage(), u"radioselect-no-captions-font.png"_qs));
}

void TestRadioSelect::panelStyles_data()
{
    using B = Quillet::TBevelCut;
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("outer");

    QTest::newRow("psNormal") << int(TGUIComInf::psNormal) << int(B::bvNone) << int(B::bvNone);
    QTest::newRow("psRaised") << int(TGUIComInf::psRaised) << int(B::bvRaised) << int(B::bvNone);
    QTest::newRow("psLowered") << int(TGUIComInf::psLowered) << int(B::bvLowered) << int(B::bvNone);
    QTest::newRow("psRaisedRaised") << int(TGUIComInf::psRaisedRaised) << int(B::bvRaised) << int(B::bvRaised);
    QTest::newRow("psRaisedLowered") << int(TGUIComInf::psRaisedLowered) << int(B::bvRaised) << int(B::bvLowered);
    QTest::newRow("psLoweredRaised") << int(TGUIComInf::psLoweredRaised) << int(B::bvLowered) << int(B::bvRaised);
}

void TestRadioSelect::panelStyles()
{
    QFETCH(int, style);
    QFETCH(int, inner);
    QFETCH(int, outer);

    TRadioSelect select;
    select.setItems(materials());
    select.setPanelStyle(TPanelStyle(style));
    QCOMPARE(int(select.bevelInner()), inner);
    QCOMPARE(int(select.bevelOuter()), outer);
    QCOMPARE(Quillet::panelBevels(TPanelStyle(style)), (Quillet::PanelBevels{Quillet::TBevelCut(inner), Quillet::TBevelCut(outer)}));

    // The outer bevel lies on the panel's edge: its top-left pixel is lit or shaded.
    const QImage image = select.grab().toImage();
    const QColor corner = image.pixelColor(0, 0);
    const QColor face = select.palette().color(QPalette::Window);
    QCOMPARE(corner != face, outer != int(Quillet::TBevelCut::bvNone) || inner != int(Quillet::TBevelCut::bvNone));
}

void TestRadioSelect::maxCaptionWidthReference()
{
    const QStringList text = lines({u"<attr>", u"<lv0 bcpt=\"区分\">", u"<lv1 bcpt=\"種類\">", u"</attr>", u"<comm>",
                                    u"<comvl mcwm=1>", u"</comm>", u"<rg0 cap=\"甲\">", u"<rg1 cap=\"ab\">",
                                    u"<drtinp inpunit=\"cm\">", u"</rg1>", u"<rg1 cap=\"abcde\">", u"</rg1>",
                                    u"</rg0>", u"<rg0 cap=\"乙乙\">", u"<rg1 cap=\"vwxyz\">",
                                    u"<drtinp inpunit=\"ｍｍ２\">", u"</rg1>", u"</rg0>"});
    Fixture f(text);
    // All level-1 nodes count, whichever parent is picked; ties keep the first.
    QCOMPARE(f.box(1)->refCaption(), u"abcde"_qs);
    QCOMPARE(f.box(1)->refUnit(), u"ｍｍ２"_qs);
    QVERIFY(f.box(1)->maxCapWidthMode());
    QCOMPARE(f.box(0)->refCaption(), u"乙乙"_qs);
    f.clickRadio(0, 1);
    QCOMPARE(f.box(1)->refCaption(), u"abcde"_qs);

    // Without the mode nothing is prepared.
    Fixture g(materials());
    QVERIFY(!g.box(1)->maxCapWidthMode());
    QCOMPARE(g.box(1)->refCaption(), QString());
}

void TestRadioSelect::setItemIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("one entry per level") << u"1,1,2"_qs << QList{1, 1, 2} << u"1,1,2"_qs;
    QTest::newRow("blanks separate entries") << u"0 2 0"_qs << QList{0, 2, 0} << u"0,2,0"_qs;
    QTest::newRow("quoted entries") << u"\"0\",\"1\",1"_qs << QList{0, 1, 1} << u"0,1,1"_qs;
    QTest::newRow("too few entries: position 0 everywhere") << u"1,0"_qs << QList{0, 0, 0} << u"0,0,0"_qs;
    QTest::newRow("too many entries: position 0 everywhere") << u"1,1,1,1"_qs << QList{0, 0, 0} << u"0,0,0"_qs;
    QTest::newRow("empty text: position 0 everywhere") << QString() << QList{0, 0, 0} << u"0,0,0"_qs;
    QTest::newRow("no number: no selection") << u"1,x,0"_qs << QList{1, -1, 0} << u"1,-1,0"_qs;
    QTest::newRow("out of range reads back what the boxes hold") << u"2,1,0"_qs << QList{2, 0, 0} << u"2,0,0"_qs;
    QTest::newRow("unavailable gives way") << u"1,0,2"_qs << QList{1, 1, 2} << u"1,1,2"_qs;
}

void TestRadioSelect::setItemIndex()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QFETCH(QString, readBack);

    Fixture f;
    f.clickRadio(1, 1);
    f.clickRadio(2, 1);
    const QList<int> start{0, 1, 1};
    QCOMPARE(f.indexes(), start);
    QSignalSpy picks(f.select, &TRadioSelect::clicked);
    f.select->setItemIndex(text);
    QCOMPARE(f.indexes(), expected);
    QCOMPARE(f.select->itemIndexText, readBack);
    // Each level whose selection changed ran the pick handling, refilling the levels below.
    if (expected.first() == 1 && expected.at(1) >= 0)
        QCOMPARE(f.captions(2), lines({u"厚", u"薄", u"箔"}));
    QCOMPARE(picks.count() > 0, expected != start);
}

void TestRadioSelect::valuesOfTheSelectedNode()
{
    Fixture f;
    f.select->setLevelSet(2);
    QCOMPARE(f.select->levelSet, 2);
    QCOMPARE(f.select->GetGUIValues(), u"s,10"_qs + QString(24, u','));
    f.select->setLevelSet(0);
    QCOMPARE(f.select->GetGUIValues(), u"wood,1"_qs + QString(24, u','));

    f.select->setItemIndex(u"1,1,2"_qs);
    f.select->setLevelSet(2);
    QCOMPARE(f.select->GetGUIValues(), u"foil,,x"_qs + QString(23, u','));
    // A pick does not reload them.
    f.clickRadio(2, 0);
    QCOMPARE(f.select->GetGUIValues(), u"foil,,x"_qs + QString(23, u','));

    // Outside the levels: stored, and every value empty.
    for (int level : {-1, 3, 99}) {
        f.select->setLevelSet(level);
        QCOMPARE(f.select->levelSet, level);
        QCOMPARE(f.select->GetGUIValues(), QString(25, u','));
    }
    // A broken chain: no node, no values.
    f.clickRadio(0, 3);
    f.select->setLevelSet(2);
    QCOMPARE(f.select->GetGUIValues(), QString(25, u','));
}

void TestRadioSelect::guiValuesCommaText()
{
    TRadioSelect select;
    QCOMPARE(select.GetGUIValues(), QString(25, u','));
    select.setValB(u"x,y"_qs);
    QCOMPARE(select.GetGUIValues(), u",\"x,y\""_qs + QString(24, u','));
    select.setValA(u"say \"a b\""_qs);
    select.setValZ(u"末尾"_qs);
    select.setValM(u"m"_qs);
    QCOMPARE(select.GetGUIValues(),
             u"\"say \"\"a b\"\"\",\"x,y\""_qs + QString(11, u',') + u"m"_qs + QString(13, u',') + u"末尾"_qs);
    // The writers only store: loading a level replaces all 26.
    select.setLevelSet(0);
    QCOMPARE(select.GetGUIValues(), QString(25, u','));
}

void TestRadioSelect::captionsAndSelectedItems()
{
    Fixture f;
    f.clickRadio(1, 1);
    QCOMPARE(f.select->GetGUICaption(0), u"区分"_qs);
    QCOMPARE(f.select->GetGUICaption(2), u"寸法"_qs);
    QCOMPARE(f.select->GetGUICaption(3), QString());
    QCOMPARE(f.select->GetGUISelectedItem(0), u"木材"_qs);
    QCOMPARE(f.select->GetGUISelectedItem(1), u"檜"_qs);
    QCOMPARE(f.select->GetGUISelectedItem(3), QString());
    QCOMPARE(f.select->GetGUISelectedItem(unsigned(-1)), QString());
    f.box(1)->setItemIndex(-1);
    QCOMPARE(f.select->GetGUISelectedItem(1), QString());
}

void TestRadioSelect::setItemsIfNotEquals()
{
    Fixture f;
    f.clickRadio(1, 2);
    QPointer<TRadioBox> box = f.box(1);
    QCOMPARE(f.select->setItemsIfNotEquals(materials()), false);
    QCOMPARE(f.box(1), box.data());
    QCOMPARE(f.indexes(), (QList{0, 2, 0}));

    QStringList other = materials();
    other.replace(other.indexOf(u"  <rg1 cap=\"松\">"_qs), u"  <rg1 cap=\"楓\">"_qs);
    QCOMPARE(f.select->setItemsIfNotEquals(other), true);
    QVERIFY(f.box(1) != box.data());
    QCOMPARE(f.captions(1), lines({u"杉", u"檜", u"楓"}));
    QCOMPARE(f.indexes(), (QList{0, 0, 0}));

    // Without levels the same text still builds them.
    f.select->clear();
    QCOMPARE(f.select->setItemsIfNotEquals(other), false);
    QCOMPARE(f.select->getCount(), 3);
    QCOMPARE(f.captions(1), lines({u"杉", u"檜", u"楓"}));
}

void TestRadioSelect::selectionPaths()
{
    Fixture f;
    const QStringList expected{u"0,0,0"_qs, u"0,0,1"_qs, u"0,0,2"_qs, u"0,1,0"_qs, u"0,1,1"_qs, u"0,2,0"_qs,
                               u"1,1,0"_qs, u"1,1,1"_qs, u"1,1,2"_qs, u"2,0,0"_qs, u"3"_qs};
    QCOMPARE(f.select->GetCombiCount(), expected.size());
    QStringList walked;
    for (f.select->BeginCombiList(); !f.select->IsEndCombiList(); f.select->NextCombiList())
        walked << f.select->GetCombiList();
    QCOMPARE(walked, expected);
    QCOMPARE(f.select->GetCombiList(6), u"1,1,0"_qs);
    QCOMPARE(f.select->GetCombiList(-1), QString());
    QCOMPARE(f.select->GetCombiList(f.select->GetCombiCount()), QString());

    // Every path can be set and reads back unchanged (the leaf path of a top
    // node without children as far as the levels go).
    for (const QString &path : expected) {
        if (path.count(u',') != 2)
            continue;
        f.select->setItemIndex(path);
        QCOMPARE(f.select->itemIndexText, path);
    }
}

void TestRadioSelect::publishedProperties()
{
    TRadioSelect select;
    QCOMPARE(select.property("GUIFontSize").toInt(), 9);
    QCOMPARE(select.property("GUIFontColor").value<QColor>(), QColor(Qt::black));
    QCOMPARE(select.property("GUIFontName").toString(), u"ＭＳ Ｐゴシック"_qs);
    for (const char *flag : {"GUIFontBold", "GUIFontItalic", "GUIFontUnderline", "GUIFontStrikeOut"})
        QCOMPARE(select.property(flag).toBool(), false);
    QCOMPARE(select.property("GUIDirectionType").value<TDirectionType>(), dtVertical);
    QCOMPARE(select.property("GUIItems").toStringList(), QStringList());
    QCOMPARE(select.property("GUIPanelStyle").value<TPanelStyle>(), TGUIComInf::psNormal);
    QCOMPARE(select.property("GUIVSpace").toInt(), 5);
    QCOMPARE(select.property("GUIHSpace").toInt(), 5);
    QCOMPARE(select.property("GUIInterval").toInt(), 3);
    QCOMPARE(select.property("GUICapMargin").toInt(), 4);
    QCOMPARE(select.property("GUIBlockSpace").toInt(), 1);
    QCOMPARE(select.property("GUISelectFontColor").value<QColor>(), select.palette().color(QPalette::WindowText));
    QCOMPARE(select.property("GUIBoxHeight").toInt(), select.boxHeight());
    QCOMPARE(select.property("GUIBoxWidth").toInt(), select.boxWidth());

    QVERIFY(select.setProperty("GUIItems", materials()));
    QCOMPARE(select.getCount(), 3);
    QVERIFY(select.setProperty("GUIDirectionType", QVariant::fromValue(dtHorizontal)));
    QCOMPARE(select.getItem(1)->captionLabel->y(), select.getItem(0)->captionLabel->y());
    QVERIFY(select.setProperty("GUIPanelStyle", QVariant::fromValue(TGUIComInf::psRaisedLowered)));
    QCOMPARE(select.bevelInner(), Quillet::TBevelCut::bvRaised);
    QCOMPARE(select.bevelOuter(), Quillet::TBevelCut::bvLowered);
}

void TestRadioSelect::registersOnPalette()
{
    Radioselect::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TRadioSelect"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    QVERIFY(qobject_cast<TRadioSelect *>(it->create(&parent)));
}

void TestRadioSelect::screenshot()
{
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");
    QStringList text = materials();
    text.replace(text.indexOf(u"<lv1 bdt=0 bcpt=\"種類\" bos=0>"_qs), u"<lv1 bdt=1 bcpt=\"種類\" bos=1>"_qs);
    Fixture f(text);
    f.window.setFont(Quillet::defaultFont());
    f.select->setPanelStyle(TGUIComInf::psRaisedLowered);
    f.select->setSelectFontColor(QColor(0, 0, 192));
    f.clickRadio(1, 1);
    f.clickCaption(2, 1);
    QCOMPARE(f.select->inputMode, 1);

    const QImage image = f.select->grab().toImage();
    QVERIFY(!image.isNull());
    // The level captions hold dark pixels: the glyphs were drawn.
    const QRect caption = f.label(2)->geometry();
    int dark = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            if (qGray(image.pixel(x * image.width() / f.select->width(), y * image.height() / f.select->height())) < 128)
                ++dark;
    QVERIFY2(dark > 10, "captions rendered blank");

    QVERIFY(testsupport::saveScreenshot(image, u"radioselect.png"_qs));
}

void TestRadioSelect::longLevelInAShownWindow_data()
{
    QTest::addColumn<int>("choices");
    // Towns and postal codes: far more choices than a paint recursing once
    // per control of a parent can take.
    QTest::newRow("20,000 choices") << 20000;
    QTest::newRow("100,000 choices") << 100000;
}

void TestRadioSelect::longLevelInAShownWindow()
{
    QFETCH(int, choices);
    testsupport::VirtualDisplay display;
    if (!display.start())
        QSKIP(qPrintable(display.skipReason()));
    testsupport::XTestInput input;
    if (!input.isValid())
        QSKIP(qPrintable(input.skipReason()));

    // In a program of its own: a crash ends it, not this test.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    env.insert(u"DISPLAY"_qs, display.display());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testsupport::VirtualDisplay::dieWithTest(program);
    program.start(testsupport::testBinDir() + u"selectorprog"_qs, {QString::number(choices)});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const auto cleanup = qScopeGuard([&] {
        program.kill();
        program.waitForFinished();
    });
    // The next line the program reports; empty once it has ended without one.
    QByteArray pending;
    const auto nextLine = [&](int ms) {
        testsupport::waitFor([&] {
            pending += program.readAllStandardOutput();
            return pending.contains('\n') || program.state() == QProcess::NotRunning;
        }, ms);
        pending += program.readAllStandardOutput();
        const qsizetype end = pending.indexOf('\n');
        if (end < 0)
            return QString();
        const QString line = QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
        return line;
    };
    const auto ended = [&] {
        return program.state() == QProcess::NotRunning
            ? u" (the program ended: %1 %2)"_qs.arg(program.exitStatus() == QProcess::CrashExit ? u"crash"_qs : u"exit"_qs)
                  .arg(program.exitCode())
            : QString();
    };

    // Built, laid out and painted whole; a busy 2-core machine takes a while.
    const QString level = nextLine(240000);
    QVERIFY2(level == u"level %1 whole"_qs.arg(choices), qPrintable(level + ended()));
    // The last choice is found where it is shown and takes a click.
    QCOMPARE(nextLine(30000), u"hit %1"_qs.arg(choices - 1));
    QCOMPARE(nextLine(30000), u"picked %1"_qs.arg(choices - 1));

    const QStringList shown = nextLine(30000).split(u' ');
    QVERIFY2(shown.size() == 6 && shown.first() == u"shown", qPrintable(shown.join(u' ') + ended()));
    const platform::WindowId window = shown.at(1).toUInt();
    const QRect onScreen = input.geometry(window);
    QVERIFY(!onScreen.isEmpty());
    const QPoint second = onScreen.topLeft() + QPoint(shown.at(2).toInt(), shown.at(3).toInt());
    const QPoint secondRadio = onScreen.topLeft() + QPoint(shown.at(4).toInt(), shown.at(5).toInt());

    // A person's click on the second choice's caption checks its button on
    // the screen; then Up twice: the first choice, then round past it to the
    // last.
    QVERIFY(input.click(second));
    QCOMPARE(nextLine(30000), u"picked 1"_qs);
    // What the virtual display's 800 x 600 screen shows of the window.
    const QRect shownArea = onScreen.intersected(QRect(0, 0, 800, 600));
    QImage picked;
    QVERIFY2(testsupport::waitFor([&] {
        picked = input.grab(shownArea);
        return !picked.isNull() && qGray(picked.pixel(secondRadio - shownArea.topLeft())) < 128;
    }, 30000), "the pick was not drawn");
    QVERIFY(testsupport::saveScreenshot(picked, u"radioselect-%1-choices.png"_qs.arg(choices)));
    const quint32 keyUp = 0xff52;
    QVERIFY(input.keyClick(second, keyUp));
    QCOMPARE(nextLine(30000), u"picked 0"_qs);
    QVERIFY(input.keyClick(second, keyUp));
    QCOMPARE(nextLine(30000), u"picked %1"_qs.arg(choices - 1));
    QCOMPARE(program.state(), QProcess::Running);
}

QTEST_MAIN(TestRadioSelect)
#include "tst_radioselect.moc"
