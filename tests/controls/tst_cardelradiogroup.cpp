/*
 * Checks CArdelRadioGroup, a group box that makes one button per item line and lays the buttons
 * out in columns, and CArdelRadioButton, which draws its mark from a picture in an image list. The
 * helpers in the anonymous namespace build a three-picture list (unchecked, checked, checked while
 * disabled) drawn on lime, and a striped parent that paints its own background. With that parent a
 * test can see whether lime pixels let the background through. Expected geometry comes from the
 * free functions ardelButtonRects, ardelTextRect, ardelCaptionRect and ardelMarkRect. Other tests
 * cover clamping of Columns and ItemIndex, which changes emit clicked, building while state is
 * read, and registration on the palette. Many tests show windows and grab pixels, so they need a
 * display.
 */
#include "controls/Cardelgroupbutton.h"
#include "controls/Cardelradiobutton.h"
#include "controls/Cardelradiogroup.h"
#include "controls/Palette.h"
#include "platform/Exception.h"
#include "platform/ImageList.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace {

// The key colour: pixels of exactly this colour in a mark picture are expected to come out
// transparent (see markPictures).
constexpr QRgb LIME = qRgb(0, 255, 0);
// Centre colours of the three pictures: unchecked, checked, checked while disabled.
const QColor UNCHECKED_CENTRE(255, 255, 255);
const QColor CHECKED_CENTRE(0, 0, 200);
const QColor DISABLED_CENTRE(150, 150, 150);
const QColor RING(40, 40, 40);

// A 16 x 16 picture: a ring on lime, its inside filled with `centre`.
QImage picture(const QColor &centre)
{
    // ARGB32 keeps an alpha channel, so markPictures can tell transparent pixels from coloured
    // ones.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(LIME);
    QPainter painter(&image);
    painter.setPen(RING);
    painter.setBrush(centre);
    // QPainter draws without antialiasing by default, so every pixel is exactly lime, RING or the
    // centre colour. The ellipse spans pixels 2 to 13: (7, 2) lies on the ring, (7, 7) in the
    // centre, and the corners (0, 0) and (15, 15) stay lime.
    painter.drawEllipse(2, 2, 11, 11);
    return image;
}

// The order of adding gives index 0 unchecked, 1 checked and 2 checked while disabled.
// markImageIndex is compared against these indexes.
void fillMarks(platform::ImageList &list)
{
    list.add(picture(UNCHECKED_CENTRE));
    list.add(picture(CHECKED_CENTRE));
    list.add(picture(DISABLED_CENTRE));
}

// Item lines "item 0", "item 1" and so on. itemsChangeShrinksIndex checks that button texts follow
// them.
QStringList lines(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(u"item %1"_qs.arg(i));
    return items;
}

// A parent that paints its own background (stripes), the way a themed or
// textured parent does, without any colour of its palette changed.
class StripedParent : public QWidget
{
public:
    using QWidget::QWidget;
    // Stripes run diagonally and are 6 pixels wide. (x + y) / 6 even gives yellow and odd gives
    // blue: (0, 0) is yellow and (6, 0) is blue. No area therefore matches a flat palette colour.
    static QColor colourAt(int x, int y) { return ((x + y) / 6) % 2 ? QColor(170, 200, 255) : QColor(255, 230, 150); }

protected:
    // The stripes are painted here rather than set through the palette. A child that fills itself
    // with the palette's Window colour would hide them.
    void paintEvent(QPaintEvent *) override
    {
        QImage stripes(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                stripes.setPixel(x, y, colourAt(x, y).rgb());
        QPainter(this).drawImage(0, 0, stripes);
    }
};

// A group of `count` lines with 16 x 16 marks, line `index` checked.
struct MarkedGroup {
    // marks is declared before group, so it is built first and destroyed last; the group keeps a
    // pointer to it.
    platform::ImageList marks{16, 16};
    CArdelRadioGroup group;

    MarkedGroup(int count, int index)
    {
        fillMarks(marks);
        group.setImageList(&marks);
        group.SetItems(lines(count));
        group.SetItemIndex(index);
        group.resize(210, 100);
    }
};

// static_cast assumes GetButtons returns the group's own button class; buttonsByIndex confirms
// that with qobject_cast.
CArdelGroupButton *groupButton(const CArdelRadioGroup &group, int index)
{
    return static_cast<CArdelGroupButton *>(group.GetButtons(index));
}

QList<bool> checkedStates(const CArdelRadioGroup &group)
{
    QList<bool> states;
    for (int i = 0; i < group.GetButtonCount(); ++i)
        states.append(group.GetButtons(i)->isChecked());
    return states;
}

// The expected check states: only index is true, and index -1 gives all false.
QList<bool> onlyChecked(int count, int index)
{
    QList<bool> states(count, false);
    if (index >= 0)
        states[index] = true;
    return states;
}

// A pixel size whose text height is `height`, or 0 when no size gives it.
int pixelSizeForTextHeight(const QFont &base, int height)
{
    for (int size = 6; size < 30; ++size) {
        QFont font = base;
        font.setPixelSize(size);
        if (QFontMetrics(font).height() == height)
            return size;
    }
    return 0;
}

} // namespace

// Each private slot is one test; a foo_data slot supplies the rows for foo.
class TestArdelRadioGroup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrangement_data();
    void arrangement();
    void groupArrangesItsButtons();
    void directionChangeMirrorsTheColumns_data();
    void directionChangeMirrorsTheColumns();
    void columnsAreClamped_data();
    void columnsAreClamped();
    void itemsChangeShrinksIndex_data();
    void itemsChangeShrinksIndex();
    void setItemIndex();
    void clickingButtons();
    void handlerMayRebuildTheGroup();
    void enablingReachesButtons();
    void readingHoldsOffUpdates();
    void buttonsByIndex();
    void imageListRebuildsButtons();
    void markPictures();
    void captionStartsAfterMark();
    void captionColour_data();
    void captionColour();
    void squeezedMark_data();
    void squeezedMark();
    void limeShowsParentBackground();
    void backgroundOnTabPageAndInOwnColour();
    void registersOnPalette();
};

// Rows for ardelButtonRects on a 210 x 100 group. Buttons start at x 8 and are (210 - 10) /
// columns wide: 200 for one column, 100 for two, 50 for four. Items fill the first column top to
// bottom before the next one begins.
void TestArdelRadioGroup::arrangement_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QList<QRect>>("rects");

    QTest::newRow("210 x 100, 4 items, text height 13")
        << 4 << 1 << 13 << false
        << QList<QRect>{{8, 15, 200, 20}, {8, 35, 200, 20}, {8, 55, 200, 20}, {8, 75, 200, 20}};
    QTest::newRow("no caption: text height 0")
        << 4 << 1 << 0 << false
        << QList<QRect>{{8, 2, 200, 23}, {8, 25, 200, 23}, {8, 48, 200, 23}, {8, 71, 200, 23}};
    // 3 rows of 27 out of 82: the first column fills top to bottom, then the second.
    QTest::newRow("5 items in 2 columns make 3 rows")
        << 5 << 2 << 13 << false
        << QList<QRect>{{8, 14, 100, 27}, {8, 41, 100, 27}, {8, 68, 100, 27}, {108, 14, 100, 27}, {108, 41, 100, 27}};
    // Mirroring keeps the widths and reflects x within 210. 210 - (8 + 100) = 102 and 210 - (108 +
    // 100) = 2.
    QTest::newRow("right to left mirrors the columns")
        << 5 << 2 << 13 << true
        << QList<QRect>{{102, 14, 100, 27}, {102, 41, 100, 27}, {102, 68, 100, 27}, {2, 14, 100, 27}, {2, 41, 100, 27}};
    // Each button still takes one column width of 50, and the single row takes the whole 82 pixels
    // of height.
    QTest::newRow("more columns than items")
        << 2 << 4 << 13 << false << QList<QRect>{{8, 14, 50, 82}, {58, 14, 50, 82}};
    QTest::newRow("no buttons") << 0 << 1 << 13 << false << QList<QRect>{};
}

void TestArdelRadioGroup::arrangement()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, textHeight);
    QFETCH(bool, rightToLeft);
    QFETCH(QList<QRect>, rects);

    QCOMPARE(ardelButtonRects(count, columns, 210, 100, textHeight, rightToLeft, 210), rects);
}

// The real widget must place its buttons where the first arrangement row says. That needs a font
// whose text height is 13, which is searched for because metrics vary by machine.
void TestArdelRadioGroup::groupArrangesItsButtons()
{
    QWidget window;
    auto *group = new CArdelRadioGroup(&window);
    const int size = pixelSizeForTextHeight(group->font(), 13);
    if (size == 0)
        QSKIP("No font size here gives a text height of 13");
    QFont font = group->font();
    font.setPixelSize(size);
    group->setFont(font);
    group->setTitle(u"Paper"_qs);
    group->setGeometry(0, 0, 210, 100);
    group->SetItems(lines(4));
    window.show();

    QList<QPoint> corners;
    for (int i = 0; i < group->GetButtonCount(); ++i) {
        QVERIFY(group->GetButtons(i)->isVisible());
        QCOMPARE(group->GetButtons(i)->size(), QSize(200, 20));
        corners.append(group->GetButtons(i)->pos());
    }
    QCOMPARE(corners, (QList<QPoint>{{8, 15}, {8, 35}, {8, 55}, {8, 75}}));

    // The caption is measured again only when the group is resized or its font changes.
    group->setTitle(QString());
    // Growing by one pixel and shrinking back sets off the measuring pass. With the title now
    // empty, the rows fall back to the text-height-0 layout, whose fourth row is (8, 71, 200, 23).
    group->resize(210, 100 + 1);
    group->resize(210, 100);
    QCOMPARE(group->GetButtons(3)->geometry(), QRect(8, 71, 200, 23));

    group->setTitle(u"Paper"_qs);
    // A font change alone, with no resize, must lay the buttons out again. The expected rect is
    // computed from the new font's height rather than fixed.
    font.setPixelSize(size + 10);
    group->setFont(font);
    const int h = QFontMetrics(font).height();
    QCOMPARE(group->GetButtons(0)->geometry(), ardelButtonRects(4, 1, 210, 100, h, false, 210).at(0));

    // Right to left, the buttons follow the group's direction.
    group->setLayoutDirection(Qt::RightToLeft);
    // Setting Columns after the direction change must lay out in the new direction, so the first
    // button sits in the mirrored left-hand column.
    group->SetColumns(2);
    QCOMPARE(group->GetButtons(0)->geometry(), ardelButtonRects(4, 2, 210, 100, h, true, 210).at(0));
    QCOMPARE(group->GetButtons(0)->layoutDirection(), Qt::RightToLeft);
}

void TestArdelRadioGroup::directionChangeMirrorsTheColumns_data()
{
    QTest::addColumn<Qt::LayoutDirection>("start");
    QTest::addColumn<bool>("onWindow");
    QTest::addColumn<QString>("picture");

    QTest::newRow("the group turned right to left while shown")
        << Qt::LeftToRight << false << u"ardelradiogroup_turned_rtl.png"_qs;
    QTest::newRow("its window turned right to left while shown")
        << Qt::LeftToRight << true << u"ardelradiogroup_window_turned_rtl.png"_qs;
    QTest::newRow("started right to left, turned left to right")
        << Qt::RightToLeft << false << u"ardelradiogroup_turned_ltr.png"_qs;
}

// A direction change at run time lays the buttons out again, as a group
// started in that direction has them, without the items being set again.
void TestArdelRadioGroup::directionChangeMirrorsTheColumns()
{
    QFETCH(Qt::LayoutDirection, start);
    QFETCH(bool, onWindow);
    QFETCH(QString, picture);

    QWidget window;
    window.resize(230, 120);
    window.setLayoutDirection(start);
    auto *group = new CArdelRadioGroup(&window);
    group->setGeometry(10, 10, 210, 100);
    group->SetColumns(2);
    group->SetItems(lines(5));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto geometries = [group] {
        QList<QRect> rects;
        for (int i = 0; i < group->GetButtonCount(); ++i)
            rects.append(group->GetButtons(i)->geometry());
        return rects;
    };
    // No title is set, so the text height is 0.
    QCOMPARE(geometries(), ardelButtonRects(5, 2, 210, 100, 0, start == Qt::RightToLeft, 210));

    const Qt::LayoutDirection turned = start == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight;
    (onWindow ? static_cast<QWidget *>(&window) : group)->setLayoutDirection(turned);
    QCOMPARE(group->layoutDirection(), turned);
    QCOMPARE(geometries(), ardelButtonRects(5, 2, 210, 100, 0, turned == Qt::RightToLeft, 210));
    for (int i = 0; i < group->GetButtonCount(); ++i)
        QCOMPARE(group->GetButtons(i)->layoutDirection(), turned);
    // Saves the grab for viewing; the check fails if the file cannot be written.
    QVERIFY(testsupport::saveScreenshot(window.grab().toImage(), picture));
}

// Columns is expected to be clamped to the range 1 to 16.
void TestArdelRadioGroup::columnsAreClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("columns");
    QTest::newRow("0 gives 1") << 0 << 1;
    QTest::newRow("negative gives 1") << -5 << 1;
    QTest::newRow("2 stays") << 2 << 2;
    QTest::newRow("16 stays") << 16 << 16;
    QTest::newRow("17 gives 16") << 17 << 16;
    QTest::newRow("40 gives 16") << 40 << 16;
}

void TestArdelRadioGroup::columnsAreClamped()
{
    QFETCH(int, value);
    QFETCH(int, columns);

    CArdelRadioGroup group;
    group.resize(210, 100);
    group.SetItems(lines(20));
    // The value goes through the Qt property system, as a form designer would set it.
    QVERIFY(group.setProperty("Columns", value));
    QCOMPARE(group.property("Columns").toInt(), columns);
    // Rows are the item count divided by columns, rounded up: for 3 columns, (20 + 2) / 3 = 7.
    // Because filling is column by column, button index rows is the first button of the second
    // column.
    const int rows = (20 + columns - 1) / columns;
    // The first button of the second column starts one button width further right.
    if (columns > 1) {
        // With 16 columns, 200 / 16 = 12, so the second column starts at x 20.
        const int buttonWidth = (210 - 10) / columns;
        QCOMPARE(group.GetButtons(rows)->x(), 8 + buttonWidth);
        QCOMPARE(group.GetButtons(rows)->y(), group.GetButtons(0)->y());
    } else {
        // With one column the last button still sits at the left edge.
        QCOMPARE(group.GetButtons(19)->x(), 8);
    }
}

// An index past the new count becomes the new last index. -1 stays -1, an empty list gives -1, and
// growing keeps the index.
void TestArdelRadioGroup::itemsChangeShrinksIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("newCount");
    QTest::addColumn<int>("newIndex");

    QTest::newRow("5 to 2 lines: index 4 becomes 1") << 4 << 2 << 1;
    QTest::newRow("5 to 2 lines: index 0 stays") << 0 << 2 << 0;
    QTest::newRow("5 to 2 lines: no selection stays") << -1 << 2 << -1;
    QTest::newRow("cleared: no buttons, index -1") << 3 << 0 << -1;
    QTest::newRow("grown: index stays") << 2 << 7 << 2;
}

void TestArdelRadioGroup::itemsChangeShrinksIndex()
{
    QFETCH(int, index);
    QFETCH(int, newCount);
    QFETCH(int, newIndex);

    CArdelRadioGroup group;
    group.resize(210, 150);
    group.SetItems(lines(5));
    group.SetItemIndex(index);
    QSignalSpy clicked(&group, &QGroupBox::clicked);

    group.SetItems(lines(newCount));

    QCOMPARE(group.GetButtonCount(), newCount);
    // Removed buttons go away through deleteLater. Posted deletes are flushed so that old buttons
    // are not counted as children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(group.findChildren<CArdelGroupButton *>().size(), newCount);
    QCOMPARE(group.GetItemIndex(), newIndex);
    QCOMPARE(checkedStates(group), onlyChecked(newCount, newIndex));
    // Checking the button of the kept index is no click.
    QCOMPARE(clicked.size(), 0);
    for (int i = 0; i < newCount; ++i)
        QCOMPARE(group.GetButtons(i)->text(), u"item %1"_qs.arg(i));
}

// Each real change emits clicked and changed once. The same index, or a value clamped to the
// current index, emits nothing. A negative value becomes -1 and unchecks every button without
// emitting clicked.
void TestArdelRadioGroup::setItemIndex()
{
    CArdelRadioGroup group;
    group.resize(210, 100);
    group.SetItems(lines(4));
    QSignalSpy clicked(&group, &QGroupBox::clicked);
    QSignalSpy changed(&group, &CArdelRadioGroup::changed);

    group.SetItemIndex(1);
    QCOMPARE(checkedStates(group), onlyChecked(4, 1));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(changed.size(), 1);

    group.SetItemIndex(3);
    QCOMPARE(checkedStates(group), onlyChecked(4, 3));
    QCOMPARE(group.property("ItemIndex").toInt(), 3);
    QCOMPARE(clicked.size(), 2);

    // The same index again does nothing.
    group.SetItemIndex(3);
    QCOMPARE(clicked.size(), 2);

    // Clamped to the buttons there are.
    group.SetItemIndex(10);
    QCOMPARE(group.GetItemIndex(), 3);
    QCOMPARE(clicked.size(), 2);
    group.SetItemIndex(-7);
    QCOMPARE(group.GetItemIndex(), -1);
    QCOMPARE(checkedStates(group), onlyChecked(4, -1));
    QCOMPARE(clicked.size(), 2);

    group.SetItemIndex(0);
    QCOMPARE(checkedStates(group), onlyChecked(4, 0));
    QCOMPARE(clicked.size(), 3);
    QCOMPARE(changed.size(), 3);
}

// Index -1 makes the group start with no button checked.
void TestArdelRadioGroup::clickingButtons()
{
    MarkedGroup marked(3, -1);
    CArdelRadioGroup &group = marked.group;
    group.setTitle(u"Paper"_qs);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QSignalSpy clicked(&group, &QGroupBox::clicked);

    // Anywhere on the button, not only on a style's indicator.
    QAbstractButton *second = group.GetButtons(1);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() - 5, second->height() / 2));
    QCOMPARE(group.GetItemIndex(), 1);
    QCOMPARE(checkedStates(group), onlyChecked(3, 1));
    QCOMPARE(clicked.size(), 1);

    // The checked button clicked again: no new selection, no click.
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);

    QTest::mouseClick(group.GetButtons(2), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(group.GetItemIndex(), 2);
    QCOMPARE(checkedStates(group), onlyChecked(3, 2));
    QCOMPARE(clicked.size(), 2);

    // A click on the group's own area is the group's click.
    QTest::mouseClick(&group, Qt::LeftButton, {}, QPoint(3, 50));
    QCOMPARE(clicked.size(), 3);
    QCOMPARE(group.GetItemIndex(), 2);
}

// The handler clears the items while the clicked button is still in its own click. The group must
// come through this and end with no buttons and index -1.
void TestArdelRadioGroup::handlerMayRebuildTheGroup()
{
    CArdelRadioGroup group;
    group.SetItems(lines(3));
    group.resize(210, 100);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    // The clicked button itself goes away in the handler.
    QObject::connect(&group, &QGroupBox::clicked, &group, [&group] { group.SetItems({}); });
    QTest::mouseClick(group.GetButtons(2), Qt::LeftButton);
    QCOMPARE(group.GetButtonCount(), 0);
    QCOMPARE(group.GetItemIndex(), -1);
}

void TestArdelRadioGroup::enablingReachesButtons()
{
    MarkedGroup marked(3, 1);
    CArdelRadioGroup &group = marked.group;
    // Button 2 is disabled on its own before the group is.
    group.GetButtons(2)->setEnabled(false);

    group.setEnabled(false);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!group.GetButtons(i)->isEnabled());
    QCOMPARE(groupButton(group, 0)->markImageIndex(), 0);
    // A disabled group shows picture 2 for its checked button, while the unchecked one keeps
    // picture 0.
    QCOMPARE(groupButton(group, 1)->markImageIndex(), 2);

    // Enabling the group enables every button, one disabled on its own too.
    group.setEnabled(true);
    for (int i = 0; i < 3; ++i)
        QVERIFY(group.GetButtons(i)->isEnabled());
    QCOMPARE(groupButton(group, 1)->markImageIndex(), 1);

    // Buttons made while the group is disabled start disabled.
    group.setEnabled(false);
    group.SetItems(lines(5));
    QVERIFY(!group.GetButtons(4)->isEnabled());
}

// ReadState runs the lambda as loading stored state. Inside it no buttons are built, so the index
// can be given before the items without being clamped. The three groups differ in whether their
// window exists, and that decides when the buttons appear and how the index ends.
void TestArdelRadioGroup::readingHoldsOffUpdates()
{
    // Read into a group whose window exists: the index may come before the items.
    CArdelRadioGroup shown;
    shown.resize(210, 100);
    shown.show();
    QSignalSpy clicked(&shown, &QGroupBox::clicked);
    int buttonsWhileReading = -1;
    shown.ReadState([&] {
        shown.SetItemIndex(2);
        shown.SetItems(lines(4));
        shown.SetColumns(2);
        buttonsWhileReading = shown.GetButtonCount();
    });
    QCOMPARE(buttonsWhileReading, 0);
    shown.Loaded();
    QCOMPARE(shown.GetItemIndex(), 2);
    QCOMPARE(checkedStates(shown), onlyChecked(4, 2));
    // Columns was read as well. With 4 items in 2 columns there are 2 rows, so index 2 heads the
    // second column at x 8 + 100.
    QCOMPARE(shown.GetButtons(2)->x(), 8 + 100);
    // Restoring the index from stored state emits no clicked.
    QCOMPARE(clicked.size(), 0);

    // Without a window the buttons come when the window does.
    CArdelRadioGroup hidden;
    hidden.resize(210, 100);
    hidden.ReadState([&] {
        hidden.SetItemIndex(1);
        hidden.SetItems(lines(3));
    });
    hidden.Loaded();
    QCOMPARE(hidden.GetButtonCount(), 0);
    QCOMPARE(hidden.GetItemIndex(), 1);
    hidden.show();
    QCOMPARE(checkedStates(hidden), onlyChecked(3, 1));

    // A stored index past the stored items ends at the last item.
    CArdelRadioGroup past;
    past.show();
    past.ReadState([&] {
        past.SetItemIndex(6);
        past.SetItems(lines(3));
    });
    // 6 lies past the 3 stored items, so the index ends at the last item, 2, not at -1.
    QCOMPARE(past.GetItemIndex(), 2);
    QCOMPARE(checkedStates(past), onlyChecked(3, 2));
    past.SetItemIndex(0);
    // After loading, the group takes ordinary index changes again.
    QCOMPARE(checkedStates(past), onlyChecked(3, 0));
}

// Index -1 gives a null button, while an index past the end throws platform::EListError.
void TestArdelRadioGroup::buttonsByIndex()
{
    CArdelRadioGroup group;
    group.SetItems(lines(2));
    QCOMPARE(group.GetButtons(-1), nullptr);
    QVERIFY(qobject_cast<CArdelGroupButton *>(group.GetButtons(1)));
    QVERIFY_THROWS_EXCEPTION(platform::EListError, group.GetButtons(2));
}

// Setting an image list is expected to replace every button while keeping the checked index and
// emitting no clicked. The QPointer becomes null once the old button has been deleted.
void TestArdelRadioGroup::imageListRebuildsButtons()
{
    platform::ImageList marks(16, 16);
    fillMarks(marks);
    CArdelRadioGroup group;
    group.SetItems(lines(3));
    group.SetItemIndex(2);
    const QPointer<QRadioButton> before = group.GetButtons(0);
    QCOMPARE(groupButton(group, 0)->images(), nullptr);
    QSignalSpy clicked(&group, &QGroupBox::clicked);

    group.setImageList(&marks);

    QCOMPARE(group.GetButtonCount(), 3);
    QVERIFY(group.GetButtons(0) != before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(before.isNull());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(groupButton(group, i)->images(), &marks);
    QCOMPARE(checkedStates(group), onlyChecked(3, 2));
    QCOMPARE(clicked.size(), 0);

    // A list that goes away leaves the buttons without marks.
    {
        platform::ImageList shortLived(16, 16);
        group.setImageList(&shortLived);
    }
    // Once the list is destroyed, the buttons are expected to hold no pointer to it and to draw no
    // mark.
    QCOMPARE(groupButton(group, 0)->images(), nullptr);
    QVERIFY(groupButton(group, 0)->markBitmap().isNull());
}

// (7, 7) is the centre of the ring. Disabling the group switches only the checked button's
// picture.
void TestArdelRadioGroup::markPictures()
{
    MarkedGroup marked(3, 1);
    CArdelRadioGroup &group = marked.group;

    const auto centre = [&group](int index) {
        return QColor(groupButton(group, index)->markBitmap().pixel(7, 7));
    };
    QCOMPARE(centre(0), UNCHECKED_CENTRE);
    QCOMPARE(centre(1), CHECKED_CENTRE);
    group.setEnabled(false);
    QCOMPARE(centre(0), UNCHECKED_CENTRE);
    QCOMPARE(centre(1), DISABLED_CENTRE);

    // Lime pixels of a picture are transparent; the others keep their colour.
    const QImage mark = groupButton(group, 1)->markBitmap();
    // These corners lie outside the ring and were lime, so they must be fully transparent.
    QCOMPARE(qAlpha(mark.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(mark.pixel(15, 15)), 0);
    // (7, 2) is on the top of the ring.
    QCOMPARE(QColor(mark.pixel(7, 2)), RING);
}

void TestArdelRadioGroup::captionStartsAfterMark()
{
    platform::ImageList marks(16, 16);
    fillMarks(marks);
    CArdelRadioButton button;
    button.setImages(&marks, 0, 2, 1);
    button.setText(u"MMMM"_qs);
    QPalette colours = button.palette();
    colours.setColor(QPalette::Window, Qt::white); // not the face colour: filled
    colours.setColor(QPalette::WindowText, Qt::black);
    button.setPalette(colours);
    button.resize(120, 24);
    // With 16-pixel pictures the mark takes 18 pixels. The text rect starts one pixel after it, at
    // x 19, with one pixel of margin: 120 - 19 - 1 = 100 wide and 24 - 2 = 22 high.
    QCOMPARE(button.markWidth(), 18);
    QCOMPARE(ardelTextRect(button.markWidth(), button.size()), QRect(19, 1, 100, 22));

    const QImage image = button.grab().toImage();
    int firstTextColumn = -1;
    // Scans from column 16 for the first dark pixel. The range 19 to 21 allows for the glyph's own
    // side bearing.
    for (int x = 16; x < image.width() && firstTextColumn < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                firstTextColumn = x;
                break;
            }
    QVERIFY(firstTextColumn >= 19);
    QVERIFY(firstTextColumn <= 21);

    // The caption block sits in the middle of the text rectangle, 2 pixels taller.
    QCOMPARE(ardelCaptionRect(QRect(19, 1, 100, 22), QRect(19, 1, 30, 13)), QRect(19, 5, 30, 15));
    // When the text rect is shorter than the 15-pixel caption block, the block is expected to
    // start at y 0.
    QCOMPARE(ardelCaptionRect(QRect(19, 1, 100, 10), QRect(19, 1, 30, 13)), QRect(19, 0, 30, 15));

    // Without an image list no mark is drawn, and the caption still leaves the style's mark width.
    CArdelRadioButton plain;
    QVERIFY(plain.markBitmap().isNull());
    // Without pictures, the reserved width equals the style's radio indicator width.
    QCOMPARE(plain.markWidth(), plain.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &plain));
}

void TestArdelRadioGroup::captionColour_data()
{
    QTest::addColumn<bool>("groupEnabled");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<bool>("disabledColour");
    QTest::newRow("enabled: the font's colour") << true << true << false;
    QTest::newRow("group disabled: the disabled colour") << false << true << true;
    QTest::newRow("button disabled alone: the disabled colour") << true << false << true;
}

void TestArdelRadioGroup::captionColour()
{
    QFETCH(bool, groupEnabled);
    QFETCH(bool, buttonEnabled);
    QFETCH(bool, disabledColour);

    platform::ImageList marks(16, 16);
    fillMarks(marks);
    CArdelRadioGroup group;
    QPalette colours = group.palette();
    colours.setColor(QPalette::Window, Qt::white); // not the face colour: filled
    colours.setColor(QPalette::WindowText, Qt::black);
    // Disabled text is set to a strong blue, so disabled caption pixels, even when blended with
    // white, have blue well above red. Black text keeps blue close to red.
    colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 230));
    group.setPalette(colours);
    group.setImageList(&marks);
    group.SetItems({u"MMMM"_qs, u"WWWW"_qs});
    group.SetItemIndex(0);
    group.resize(210, 100);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    group.setEnabled(groupEnabled);
    CArdelGroupButton *button = groupButton(group, 1);
    if (!buttonEnabled)
        button->setEnabled(false);
    QCOMPARE(button->isEnabled(), !disabledColour);

    // The caption's pixels right of the mark, on white: grey to black ones
    // come from the font's colour, bluish ones from the disabled colour.
    const QImage image = button->grab().toImage();
    int neutral = 0;
    int bluish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = button->markWidth(); x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel == Qt::white)
                continue;
            // Blended edge pixels that meet neither test are not counted.
            if (pixel.blue() - pixel.red() > 60)
                ++bluish;
            else if (qAbs(pixel.blue() - pixel.red()) < 20 && qGray(pixel.rgb()) < 200)
                ++neutral;
        }
    QVERIFY2((disabledColour ? bluish : neutral) > 10, "caption not drawn in the expected colour");
    // The colour that should not be used must not appear in any pixel.
    QCOMPARE(disabledColour ? neutral : bluish, 0);
}

// Heights 12 and 13 give a 12 x 12 mark at the top, and 9 gives 8 x 8. From height 14 up the
// picture keeps its 16 x 16 size and is centred at (h - 16) / 2, truncated: 14 gives -1, and both
// 20 and 21 give 2.
void TestArdelRadioGroup::squeezedMark_data()
{
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<QRect>("mark");
    QTest::newRow("12 high: 12 x 12") << 12 << QRect(0, 0, 12, 12);
    QTest::newRow("13 high: 12 x 12") << 13 << QRect(0, 0, 12, 12);
    QTest::newRow("9 high: 8 x 8") << 9 << QRect(0, 0, 8, 8);
    QTest::newRow("14 high: full size") << 14 << QRect(0, -1, 16, 16);
    QTest::newRow("20 high: centred") << 20 << QRect(0, 2, 16, 16);
    QTest::newRow("21 high: halves truncated") << 21 << QRect(0, 2, 16, 16);
}

void TestArdelRadioGroup::squeezedMark()
{
    QFETCH(int, buttonHeight);
    QFETCH(QRect, mark);

    QCOMPARE(ardelMarkRect(QSize(16, 16), buttonHeight), mark);

    platform::ImageList marks(16, 16);
    fillMarks(marks);
    CArdelRadioButton button;
    button.setImages(&marks, 0, 2, 1);
    button.resize(100, buttonHeight);
    const QImage bitmap = button.markBitmap();
    QCOMPARE(bitmap.size(), mark.size());
    // Squeezed by whole pixels: no blended, greenish edge is left over.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb p = bitmap.pixel(x, y);
            // The button is unchecked, so picture 0 is shown. A smooth scale would blend lime into
            // neighbouring pixels and leave partly green ones, which this check rejects.
            QVERIFY(qAlpha(p) == 0 || QColor(p) == RING || QColor(p) == UNCHECKED_CENTRE);
        }
}

void TestArdelRadioGroup::limeShowsParentBackground()
{
    platform::ImageList marks(16, 16);
    fillMarks(marks);
    StripedParent window;
    window.resize(460, 170);

    auto *output = new CArdelRadioGroup(&window);
    output->setTitle(u"出力形式"_qs);
    output->setImageList(&marks);
    output->SetColumns(2);
    output->SetItems({u"PDF"_qs, u"Excel"_qs, u"CSV"_qs, u"印刷する"_qs, u"印刷しない"_qs});
    output->setGeometry(10, 10, 260, 110);
    output->SetItemIndex(1);

    auto *paper = new CArdelRadioGroup(&window);
    paper->setTitle(u"用紙（選べません）"_qs);
    paper->setImageList(&marks);
    paper->SetItems({u"A4"_qs, u"B5"_qs, u"はがき"_qs});
    paper->setGeometry(280, 10, 170, 110);
    paper->SetItemIndex(0);
    paper->setEnabled(false);

    // One row of buttons 12 pixels high: their marks are squeezed.
    auto *small = new CArdelRadioGroup(&window);
    small->setTitle(u"小さい印"_qs);
    small->setImageList(&marks);
    small->SetColumns(3);
    small->SetItems({u"上"_qs, u"中"_qs, u"下"_qs});
    // One row fits when the group is 12 pixels plus the caption's text height plus 5 tall; the
    // test expects the buttons to come out 12 pixels high.
    small->setGeometry(10, 128, 440, 12 + QFontMetrics(small->font()).height() + 5);
    small->SetItemIndex(2);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(small->GetButtons(0)->height(), 12);

    CArdelGroupButton *button = groupButton(*output, 0);
    const QRect mark = ardelMarkRect(QSize(16, 16), button->height());
    const QPoint limeCorner = button->mapTo(&window, mark.topLeft());
    const QPoint ring = button->mapTo(&window, mark.topLeft() + QPoint(7, 2));
    const QPoint blank = button->mapTo(&window, QPoint(button->width() - 2, button->height() / 2));

    const QImage shot = window.grab().toImage();
    button->hide();
    const QImage without = window.grab().toImage();
    button->show();

    // Where the picture is lime, what lies beneath the button shows: the stripes.
    QVERIFY(shot.pixel(limeCorner) != QColor(LIME).rgb());
    QCOMPARE(shot.pixelColor(limeCorner), without.pixelColor(limeCorner));
    QCOMPARE(shot.pixelColor(blank), without.pixelColor(blank));
    QCOMPARE(shot.pixelColor(ring), RING);
    // Checked, and checked while disabled.
    const auto centreOf = [&shot, &window](CArdelGroupButton *b) {
        const QRect m = ardelMarkRect(QSize(16, 16), b->height());
        return shot.pixelColor(b->mapTo(&window, m.topLeft() + QPoint(7, 7)));
    };
    QCOMPARE(centreOf(groupButton(*output, 1)), CHECKED_CENTRE);
    QCOMPARE(centreOf(groupButton(*paper, 0)), DISABLED_CENTRE);
    QCOMPARE(centreOf(groupButton(*output, 0)), UNCHECKED_CENTRE);

    // The picture goes to a screenshots folder two levels above the executable.
    const QString dir = QCoreApplication::applicationDirPath() + u"/../../screenshots"_qs;
    QVERIFY(QDir().mkpath(dir));
    const QString path = QDir(dir).absoluteFilePath(u"ardelradiogroup.png"_qs);
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(QDir::cleanPath(path)));
}

void TestArdelRadioGroup::backgroundOnTabPageAndInOwnColour()
{
    // On a tab page the background is the window colour, whatever the page shows.
    QTabWidget tabs;
    QPalette colours = tabs.palette();
    colours.setColor(QPalette::Base, QColor(250, 250, 200));
    tabs.setPalette(colours);
    auto *page = new QWidget;
    tabs.addTab(page, u"一"_qs);
    auto *onPage = new CArdelRadioButton(page);
    onPage->setGeometry(10, 10, 100, 20);
    tabs.resize(200, 100);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    const QImage tabShot = tabs.grab().toImage();
    // The button's blank area is expected to show exactly the Base colour given to the tab widget.
    QCOMPARE(tabShot.pixelColor(onPage->mapTo(&tabs, QPoint(90, 10))), QColor(250, 250, 200));

    // A group of its own colour gives it to the buttons it makes, once.
    StripedParent window;
    window.resize(220, 110);
    auto *group = new CArdelRadioGroup(&window);
    group->setGeometry(0, 0, 210, 100);
    QPalette pink = group->palette();
    pink.setColor(QPalette::Window, QColor(255, 200, 200));
    group->setPalette(pink);
    group->SetItems(lines(2));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QPalette grey = group->palette();
    grey.setColor(QPalette::Window, QColor(200, 200, 200));
    // The palette changes after two buttons exist. Growing the items from two to three keeps those
    // buttons, so they stay pink, and only the third, made now, takes grey.
    group->setPalette(grey);
    group->SetItems(lines(3));
    const QImage shot = window.grab().toImage();
    const auto background = [&](int index) {
        QAbstractButton *b = group->GetButtons(index);
        return shot.pixelColor(b->mapTo(&window, QPoint(b->width() - 2, b->height() / 2)));
    };
    QCOMPARE(background(0), QColor(255, 200, 200));
    QCOMPARE(background(1), QColor(255, 200, 200));
    QCOMPARE(background(2), QColor(200, 200, 200));
}

// Register is expected to add the class to the "Ardel" page. The entry's create builds an instance
// parented to the given widget.
void TestArdelRadioGroup::registersOnPalette()
{
    Cardelradiogroup::Register();
    const auto page = Quillet::PalettePage(u"Ardel"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"CArdelRadioGroup"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    auto *group = qobject_cast<CArdelRadioGroup *>(it->create(&parent));
    QVERIFY(group);
    QCOMPARE(group->parentWidget(), &parent);
    // The published properties, with their defaults, as a form designer sees them.
    QCOMPARE(group->property("Columns").toInt(), 1);
    QCOMPARE(group->property("ItemIndex").toInt(), -1);
    QCOMPARE(group->property("Items").toStringList(), QStringList{});
    QCOMPARE(group->property("WordWrap").toBool(), false);
    QVERIFY(group->setProperty("Items", lines(3)));
    QVERIFY(group->setProperty("WordWrap", true));
    QCOMPARE(group->GetButtonCount(), 3);
    // WordWrap set on the group is expected to reach each button it makes.
    QVERIFY(groupButton(*group, 2)->wordWrap());
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot.
QTEST_MAIN(TestArdelRadioGroup)
#include "tst_cardelradiogroup.moc"
