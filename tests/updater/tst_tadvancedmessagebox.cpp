// The message-box form: buttons, answers, icons, captions, layout and copy,
// driven through real activation, mouse clicks and keys.
#include <updater/Tadvancedmessagebox.h>

#include <platform/ScriptedMessageBox.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using Nimbrel::TAdvancedMessageBox;
using Nimbrel::TBitBtn;

namespace {

// The three answer buttons in the fixed order OkBtn, CancelBtn, ThirdBtn, whether shown or not;
// callerCaptions compares button texts in this order.
QList<TBitBtn *> answerButtons(TAdvancedMessageBox &box)
{
    return {box.OkBtn, box.CancelBtn, box.ThirdBtn};
}

// The answer buttons a person sees, left to right.
QList<TBitBtn *> visibleButtons(TAdvancedMessageBox &box)
{
    // Only buttons visible on screen are kept; hidden ones drop out, so a two-button set yields
    // two entries.
    QList<TBitBtn *> visible;
    for (TBitBtn *button : answerButtons(box)) {
        if (button->isVisible())
            visible << button;
    }
    // Sorted by the global x of each button's origin, because screen order need not follow the
    // member order; the tests index this list as "the nth button from the left".
    std::sort(visible.begin(), visible.end(),
              [](TBitBtn *a, TBitBtn *b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    return visible;
}

// Texts are taken as stored, mnemonic ampersands included, so the expected lists read "&Yes"
// rather than "Yes".
QStringList captions(const QList<TBitBtn *> &buttons)
{
    QStringList texts;
    for (TBitBtn *button : buttons)
        texts << button->text();
    return texts;
}

// Shows the box modally; `whileOpen` runs once it is active. A box still open
// after five seconds is ended with -1 so a failing test cannot hang.
int runModal(TAdvancedMessageBox &box, const std::function<void()> &whileOpen)
{
    // A zero-delay timer fires only once ShowModal's event loop runs. whileOpen runs only if the
    // box becomes active; otherwise the five-second timer ends the box. Both timers use the box as
    // context, so they are dropped if the box goes away first.
    QTimer::singleShot(0, &box, [&] {
        if (QTest::qWaitForWindowActive(&box))
            whileOpen();
    });
    // The -1 answer matches no expected result, so a box that never closes fails the comparison
    // instead of blocking the test.
    QTimer::singleShot(5000, &box, [&] { box.done(-1); });
    // The tests compare this return value with the expected answer code.
    return box.ShowModal();
}

// The box, shown and activated (which applies its settings).
bool showActive(TAdvancedMessageBox &box)
{
    box.show();
    box.activateWindow();
    // Both checks are made: the window-level wait, and the widget's own isActiveWindow. The tests
    // read settings that the form applies on activation, so they need the widget to see itself as
    // active.
    return QTest::qWaitForWindowActive(&box) && QTest::qWaitFor([&] { return box.isActiveWindow(); });
}

// Hidden, another window active meanwhile, then shown and active again.
bool reactivate(TAdvancedMessageBox &box)
{
    box.hide();
    // A throwaway window whose only job is to take the activation away from the box. It is
    // destroyed on return.
    QWidget other;
    other.show();
    other.activateWindow();
    // If the other window never becomes active, the box never lost activation. Returning false
    // fails the caller instead of checking an activation that did not happen.
    if (!QTest::qWaitFor([&] { return other.isActiveWindow(); }))
        return false;
    return showActive(box);
}

// True once fontconfig has mapped one of its cache files into this process,
// which it does when Qt loads its font database.
bool fontCachesMapped()
{
    // This is Linux's list of memory mappings for the process. If it cannot be opened, the result
    // is false, and the font test's later skip covers that case.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    // A line counts only if it contains both "fontconfig" and ".cache-", the pattern chosen for
    // fontconfig's cache files.
    return std::any_of(lines.begin(), lines.end(),
                       [](const QByteArray &line) { return line.contains("fontconfig") && line.contains(".cache-"); });
}

QImage iconArea(const QLabel *image)
{
    // Takes the 32×32 square at offset (8, 8) of the label's pixmap, where the icon is drawn. It
    // is converted to the same format as expectedIcon so that the two images compare pixel by
    // pixel.
    return image->pixmap().toImage().copy(8, 8, 32, 32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage expectedIcon(const QWidget *widget, QStyle::StandardPixmap pixmap)
{
    // The expected icon starts fully transparent, so pixels the style leaves untouched match the
    // transparent background of the label's pixmap.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The box's own style draws the expected icon, so the expectation follows whatever style the
    // box uses.
    widget->style()->standardIcon(pixmap, nullptr, widget).paint(&painter, QRect(0, 0, 32, 32));
    return image;
}

} // namespace

// QtTest runs the private slots in the order they are declared, which is how
// unshownFormLoadsNoFonts gets to run first.
class TestAdvancedMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before each test function and cleanup after it; neither one runs as a
    // test.
    void init();
    void cleanup();

    // First: it needs a process that has not loaded its fonts yet.
    void unshownFormLoadsNoFonts();

    void formSettings();
    void buttonSets_data();
    void buttonSets();
    void escapePressesTheCancelButton_data();
    void escapePressesTheCancelButton();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void messageTakesTheFocusOnEveryActivation();
    void closeRequestIsNoAnswer();
    void icons_data();
    void icons();
    void callerCaptions_data();
    void callerCaptions();
    void everyActivationReappliesAndHiddenPanelsStayHidden();
    void centring_data();
    void centring();
    void copy_data();
    void copy();
    void copyConfirmationOpensAboveTheForm();
    void restoredTaskBarEmptiesTheHandlers();
    void screenshot();

private:
    // A scripted message-box service that records each request. init installs it for every test,
    // so the copy confirmation is recorded instead of shown.
    platform::ScriptedMessageBox m_boxes;
};

void TestAdvancedMessageBox::init()
{
    // Cleared so that count() in copy sees only the boxes from the current test.
    m_boxes.clear();
    platform::setMessageBoxService(&m_boxes);
}

void TestAdvancedMessageBox::cleanup()
{
    // Uninstalls the scripted service; with no service set, later requests use the real box, as
    // copyConfirmationOpensAboveTheForm relies on.
    platform::setMessageBoxService(nullptr);
}

void TestAdvancedMessageBox::unshownFormLoadsNoFonts()
{
    // If the font caches are already mapped, the check below would prove nothing, so the test
    // skips.
    if (fontCachesMapped())
        QSKIP("The fonts were loaded before this test ran; it needs to run first in its process");
    {
        // As the update checker makes it at start-up: fields set, never shown.
        TAdvancedMessageBox box;
        // 0x24 is the Yes/No set with the question icon, as in the buttonSets row; only the fields
        // are set.
        box.boxType = 0x24;
        box.okCaption = QStringLiteral("はい");
        // Runs any posted work, so that font loading deferred to the event loop would also be
        // caught.
        QCoreApplication::processEvents();
        // The task-bar handle is taken during construction even though the box is never shown.
        QVERIFY(box.taskBar.handle != 0);
        QVERIFY2(!fontCachesMapped(), "making the form loaded the font database");
    }
    // The first use of a control makes the form's controls, which measure text.
    TAdvancedMessageBox box;
    // Reading the title is the first use of a control. If the caches are still unmapped
    // afterwards, this system never maps them, so the earlier negative check showed nothing and
    // the test skips.
    QCOMPARE(box.GroupBox1->title(), QStringLiteral("メッセージ"));
    if (!fontCachesMapped())
        QSKIP("fontconfig maps no cache file here, so loading the fonts cannot be seen");
}

void TestAdvancedMessageBox::formSettings()
{
    TAdvancedMessageBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("AdvancedMessageBox"));
    QCOMPARE(box.size(), QSize(684, 300));
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    // Neither a close button nor a system menu is offered; closeRequestIsNoAnswer covers a close
    // request that arrives anyway.
    QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(box.font().family(), QStringLiteral("メイリオ"));
    QCOMPARE(box.font().pixelSize(), 11);
    // boxType 0 gives OK alone with the application icon, as the buttonSets and icons rows show.
    QCOMPARE(box.boxType, 0u);
    QVERIFY(box.okCaption.isEmpty() && box.cancelCaption.isEmpty() && box.thirdCaption.isEmpty());
    QVERIFY(box.MessageMemo->toPlainText().isEmpty());
    QVERIFY(box.MessageMemo->isReadOnly());
    QCOMPARE(box.GroupBox1->title(), QStringLiteral("メッセージ"));
    QCOMPARE(box.IconPanel->width(), 51);
    QCOMPARE(box.Panel1->height(), 60);
    QCOMPARE(box.CopyBtn->geometry(), QRect(12, 12, 41, 33));
    QCOMPARE(box.CopyBtn->text(), QStringLiteral("Copy"));
    QCOMPARE(box.CopyBtn->toolTip(), QStringLiteral("クリップボードにコピー"));
    // Button geometries are in their parents' coordinates, which is why the three x values differ
    // even though the sizes match.
    QCOMPARE(box.OkBtn->geometry(), QRect(8, 8, 120, 37));
    QCOMPARE(box.CancelBtn->geometry(), QRect(10, 8, 120, 37));
    QCOMPARE(box.ThirdBtn->geometry(), QRect(14, 8, 120, 37));
    // 453 is the three-panel group width that centring expects after activation; centring shows
    // 150 for one panel and 300 for two, so the third panel adds 153.
    QCOMPARE(box.ButtonsPanel->size(), QSize(453, 57));
    // The handle was taken when the form was made.
    QCOMPARE(box.taskBar.control, &box);
    // winId() returns the native handle, creating it if needed; the handle stored at construction
    // must be that same handle.
    QCOMPARE(box.taskBar.handle, box.winId());
    QVERIFY(box.taskBar.handle != 0);
}

void TestAdvancedMessageBox::buttonSets_data()
{
    // The low nibble of style selects the buttons and the high nibble selects the icon. For
    // example, 0x24 gives Yes/No with the question icon, and 0x32 gives Abort/Retry/Ignore with
    // the exclamation icon.
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QList<int>>("answers");

    // answers holds the result of clicking each visible button from left to right; for example,
    // Yes No Cancel answers 6, 7 and 2.
    QTest::newRow("0 OK") << 0x00u << QStringList{"OK"} << QList<int>{1};
    QTest::newRow("1 OK Cancel") << 0x01u << QStringList{"OK", "Cancel"} << QList<int>{1, 2};
    QTest::newRow("2 Abort Retry Ignore") << 0x02u << QStringList{"Abort", "Retry", "Ignore"} << QList<int>{3, 4, 5};
    QTest::newRow("3 Yes No Cancel") << 0x03u << QStringList{"&Yes", "&No", "Cancel"} << QList<int>{6, 7, 2};
    QTest::newRow("4 Yes No") << 0x04u << QStringList{"&Yes", "&No"} << QList<int>{6, 7};
    QTest::newRow("5 Retry Cancel") << 0x05u << QStringList{"Retry", "Cancel"} << QList<int>{4, 2};
    // Unlisted low nibbles, 6 and 15 here, fall back to OK alone.
    QTest::newRow("6 unlisted: OK alone") << 0x06u << QStringList{"OK"} << QList<int>{1};
    QTest::newRow("15 unlisted: OK alone") << 0x0Fu << QStringList{"OK"} << QList<int>{1};
    QTest::newRow("0x24 Yes No with question icon") << 0x24u << QStringList{"&Yes", "&No"} << QList<int>{6, 7};
    QTest::newRow("0x32 Abort Retry Ignore with exclamation") << 0x32u << QStringList{"Abort", "Retry", "Ignore"} << QList<int>{3, 4, 5};
}

void TestAdvancedMessageBox::buttonSets()
{
    QFETCH(unsigned, style);
    QFETCH(QStringList, visible);
    QFETCH(QList<int>, answers);

    // Each answer needs its own box, because each modal run closes the box it shows; i picks which
    // visible button to click.
    for (int i = 0; i < answers.size(); ++i) {
        TAdvancedMessageBox box;
        box.boxType = style;
        box.MessageMemo->setPlainText(QStringLiteral("続けますか？"));
        QStringList seen;
        const int result = runModal(box, [&] {
            const QList<TBitBtn *> buttons = visibleButtons(box);
            seen = captions(buttons);
            // The guard stops a missing button from indexing out of range; the box then times out
            // with -1 and the result check fails.
            if (i < buttons.size())
                QTest::mouseClick(buttons.at(i), Qt::LeftButton);
        });
        // The comparisons come after runModal, because a failed QCOMPARE inside the lambda would
        // return only from the lambda.
        QCOMPARE(seen, visible);
        QCOMPARE(result, answers.at(i));
        QVERIFY(!box.isVisible());
    }
}

void TestAdvancedMessageBox::escapePressesTheCancelButton_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<int>("answer"); // 0: Escape leaves the box open
    QTest::newRow("Yes No: No") << 0x04u << 7;
    // The first cancel-like button from the left answers: No, not Cancel.
    QTest::newRow("Yes No Cancel: No") << 0x03u << 7;
    QTest::newRow("OK Cancel: Cancel") << 0x01u << 2;
    QTest::newRow("Retry Cancel: Cancel") << 0x05u << 2;
    QTest::newRow("OK alone: nothing") << 0x00u << 0;
    QTest::newRow("Abort Retry Ignore: nothing") << 0x02u << 0;
}

void TestAdvancedMessageBox::escapePressesTheCancelButton()
{
    QFETCH(unsigned, style);
    QFETCH(int, answer);
    TAdvancedMessageBox box;
    box.boxType = style;
    bool stillOpen = false;
    const int result = runModal(box, [&] {
        // Escape goes to the message field, which holds the focus after activation.
        QTest::keyClick(box.MessageMemo, Qt::Key_Escape);
        stillOpen = box.isVisible();
        // When Escape leaves the box open, a click on OK ends it, and the expected result becomes
        // OK's standard modal result for its kind.
        if (stillOpen)
            QTest::mouseClick(box.OkBtn, Qt::LeftButton);
    });
    QCOMPARE(stillOpen, answer == 0);
    QCOMPARE(result, answer == 0 ? TBitBtn::standardModalResult(box.OkBtn->kind()) : answer);
}

void TestAdvancedMessageBox::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<unsigned>("style");
    // focused indexes visibleButtons, so 2 in an Abort/Retry/Ignore set means Ignore.
    QTest::addColumn<int>("focused"); // visible answer button from the left; -1: the message field
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer"); // 0: Enter leaves the box open

    QTest::newRow("Yes No, No focused, Enter") << 0x04u << 1 << int(Qt::Key_Return) << 7;
    QTest::newRow("Yes No, Yes focused, keypad Enter") << 0x04u << 0 << int(Qt::Key_Enter) << 6;
    QTest::newRow("OK Cancel, Cancel focused, Enter") << 0x01u << 1 << int(Qt::Key_Return) << 2;
    QTest::newRow("Abort Retry Ignore, Ignore focused, keypad Enter") << 0x02u << 2 << int(Qt::Key_Enter) << 5;
    QTest::newRow("Yes No Cancel, Cancel focused, Enter") << 0x03u << 2 << int(Qt::Key_Return) << 2;
    QTest::newRow("OK alone, OK focused, keypad Enter") << 0x00u << 0 << int(Qt::Key_Enter) << 1;
    // No button is the default one: Enter in the message field answers nothing.
    QTest::newRow("Yes No, message field focused: nothing") << 0x04u << -1 << int(Qt::Key_Return) << 0;
}

void TestAdvancedMessageBox::enterPressesTheFocusedButton()
{
    QFETCH(unsigned, style);
    QFETCH(int, focused);
    QFETCH(int, key);
    QFETCH(int, answer);
    TAdvancedMessageBox box;
    box.boxType = style;
    bool stillOpen = false;
    const int result = runModal(box, [&] {
        QWidget *target = box.MessageMemo;
        if (focused >= 0)
            target = visibleButtons(box).at(focused);
        // Focus is set with a tab reason, as if the user had tabbed to the target.
        target->setFocus(Qt::TabFocusReason);
        // Keypad Enter is sent with KeypadModifier, as a real keypad key press carries it.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        stillOpen = box.isVisible();
        if (stillOpen)
            QTest::mouseClick(box.OkBtn, Qt::LeftButton);
    });
    QCOMPARE(stillOpen, answer == 0);
    QCOMPARE(result, answer == 0 ? TBitBtn::standardModalResult(box.OkBtn->kind()) : answer);
}

void TestAdvancedMessageBox::messageTakesTheFocusOnEveryActivation()
{
    TAdvancedMessageBox box;
    box.boxType = 0x04;
    QVERIFY(showActive(box));
    // The first activation gives the focus to the message field rather than to a button.
    QVERIFY(box.MessageMemo->hasFocus());

    // A button focused before the box lost activation gives the focus back
    // to the message when the box becomes active again.
    box.CancelBtn->setFocus(Qt::TabFocusReason);
    QVERIFY(box.CancelBtn->hasFocus());
    // reactivate hides the box, activates another window, then shows the box and activates it
    // again.
    QVERIFY(reactivate(box));
    QVERIFY(box.MessageMemo->hasFocus());
}

void TestAdvancedMessageBox::closeRequestIsNoAnswer()
{
    TAdvancedMessageBox box;
    box.boxType = 0x04;
    bool stillOpen = false;
    const int result = runModal(box, [&] {
        // A window manager's close request (WM_DELETE_WINDOW) reaches the
        // box's window as a close event from the window system.
        QCloseEvent request;
        // The event is sent to the QWindow rather than to the widget, so it takes the path that a
        // close request from the window system takes.
        QCoreApplication::sendEvent(box.windowHandle(), &request);
        // An unaccepted close event leaves the window open; if this check fails, the lambda
        // returns before the click and the box times out.
        QVERIFY(!request.isAccepted());
        stillOpen = box.isVisible();
        // In the Yes/No set CancelBtn carries "&No", so the expected answer is 7.
        QTest::mouseClick(box.CancelBtn, Qt::LeftButton);
    });
    QVERIFY(stillOpen);
    QCOMPARE(result, 7);
}

void TestAdvancedMessageBox::icons_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<int>("pixmap");
    // Only the high nibble selects the icon: the unlisted 0x50 and 0xF0 fall back to the
    // application icon, and 0x24 shows that the button bits do not change it.
    QTest::newRow("0x10 hand") << 0x10u << int(QStyle::SP_MessageBoxCritical);
    QTest::newRow("0x20 question") << 0x20u << int(QStyle::SP_MessageBoxQuestion);
    QTest::newRow("0x30 exclamation") << 0x30u << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("0x40 asterisk") << 0x40u << int(QStyle::SP_MessageBoxInformation);
    QTest::newRow("0x00 application") << 0x00u << int(QStyle::SP_TitleBarMenuButton);
    QTest::newRow("0x50 unlisted: application") << 0x50u << int(QStyle::SP_TitleBarMenuButton);
    QTest::newRow("0xF0 unlisted: application") << 0xF0u << int(QStyle::SP_TitleBarMenuButton);
    QTest::newRow("0x24 question beside the buttons") << 0x24u << int(QStyle::SP_MessageBoxQuestion);
}

void TestAdvancedMessageBox::icons()
{
    QFETCH(unsigned, style);
    QFETCH(int, pixmap);
    const auto standard = QStyle::StandardPixmap(pixmap);
    // The mapping is checked directly first, then the pixels actually drawn.
    QCOMPARE(Nimbrel::BoxIconFor(style), standard);

    TAdvancedMessageBox box;
    box.boxType = style;
    QVERIFY(showActive(box));
    const QImage drawn = iconArea(box.IconImage);
    QCOMPARE(drawn, expectedIcon(&box, standard));
    // Something was drawn, and it is not what another row draws.
    QVERIFY(drawn != expectedIcon(&box, standard == QStyle::SP_MessageBoxQuestion ? QStyle::SP_MessageBoxCritical
                                                                                  : QStyle::SP_MessageBoxQuestion));
    // Pixel (2, 2) lies in the 8-pixel margin around the icon, which must stay transparent.
    QCOMPARE(box.IconImage->pixmap().toImage().pixelColor(2, 2).alpha(), 0); // nothing outside the icon
}

void TestAdvancedMessageBox::callerCaptions_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("texts"); // of OkBtn, CancelBtn, ThirdBtn, shown or not

    // texts lists all three buttons' captions, hidden ones included, in member order.
    QTest::newRow("all three replaced")
        << 0x03u << "保存する" << "保存しない" << "戻る" << QStringList{"保存する", "保存しない", "戻る"}
        << QStringList{"保存する", "保存しない", "戻る"};
    // An empty caption leaves the standard text of that position.
    QTest::newRow("empty caption keeps the standard one")
        << 0x03u << "" << "いいえ" << "" << QStringList{"&Yes", "いいえ", "Cancel"} << QStringList{"&Yes", "いいえ", "Cancel"};
    // The caption is still written to the hidden CancelBtn, while ThirdBtn keeps its default
    // "Cancel".
    QTest::newRow("cancelCaption on a hidden button shows nothing")
        << 0x00u << "" << "中止" << "" << QStringList{"OK"} << QStringList{"OK", "中止", "Cancel"};
    // 0x09 is unlisted, so only OK shows, but okCaption still replaces its text.
    QTest::newRow("okCaption on an unlisted button set")
        << 0x09u << "閉じる" << "" << "" << QStringList{"閉じる"} << QStringList{"閉じる", "Cancel", "Cancel"};
}

void TestAdvancedMessageBox::callerCaptions()
{
    QFETCH(unsigned, style);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QFETCH(QString, third);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, texts);

    TAdvancedMessageBox box;
    box.boxType = style;
    box.okCaption = ok;
    box.cancelCaption = cancel;
    box.thirdCaption = third;
    QVERIFY(showActive(box));
    QCOMPARE(captions(visibleButtons(box)), visible);
    QCOMPARE(captions(answerButtons(box)), texts);
}

void TestAdvancedMessageBox::everyActivationReappliesAndHiddenPanelsStayHidden()
{
    TAdvancedMessageBox box;
    box.boxType = 0x03;
    QVERIFY(showActive(box));
    QCOMPARE(captions(visibleButtons(box)), (QStringList{"&Yes", "&No", "Cancel"}));

    // Fields set between two showings take effect at the next activation.
    box.boxType = 0x11;
    box.cancelCaption = QStringLiteral("やめる");
    QVERIFY(reactivate(box));
    QCOMPARE(captions(visibleButtons(box)), (QStringList{"OK", "やめる"}));
    QCOMPARE(Nimbrel::BoxIconFor(box.boxType), QStyle::SP_MessageBoxCritical);
    QCOMPARE(iconArea(box.IconImage), expectedIcon(&box, QStyle::SP_MessageBoxCritical));

    // The third panel, hidden once, is not shown again.
    box.boxType = 0x03;
    box.cancelCaption.clear();
    QVERIFY(reactivate(box));
    QCOMPARE(captions(visibleButtons(box)), (QStringList{"&Yes", "&No"}));
    QVERIFY(box.ThirdPanel->isHidden());
    QCOMPARE(box.ThirdBtn->text(), QStringLiteral("Cancel"));
    QCOMPARE(box.ButtonsPanel->width(), 300);
}

void TestAdvancedMessageBox::centring_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<int>("groupWidth");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("lefts");

    // Each left equals (form width − group width) / 2, truncated toward zero. For example, (684 −
    // 150) / 2 = 267, and (101 − 150) / 2 = −24.5 gives −24; a form narrower than the group gets a
    // negative left.
    QTest::newRow("one panel") << 0x00u << 150 << QList<int>{684, 701, 101} << QList<int>{267, 275, -24};
    QTest::newRow("two panels") << 0x01u << 300 << QList<int>{684, 685, 250} << QList<int>{192, 192, -25};
    QTest::newRow("three panels") << 0x03u << 453 << QList<int>{684, 1000, 400} << QList<int>{115, 273, -26};
}

void TestAdvancedMessageBox::centring()
{
    QFETCH(unsigned, style);
    QFETCH(int, groupWidth);
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, lefts);

    TAdvancedMessageBox box;
    box.boxType = style;
    QVERIFY(showActive(box));
    QCOMPARE(box.ButtonsPanel->width(), groupWidth);
    // The visible panels stand side by side from the group's left edge.
    int x = 0;
    // The panels are walked in OK, Cancel, Third order, and hidden ones are skipped; each visible
    // panel must start where the previous one ended.
    for (QWidget *panel : {box.OkPanel, box.CancelPanel, box.ThirdPanel}) {
        if (panel->isHidden())
            continue;
        QCOMPARE(panel->x(), x);
        x += panel->width();
    }
    for (int i = 0; i < widths.size(); ++i) {
        box.resize(widths.at(i), 300);
        // QTRY_COMPARE keeps polling, because the resize may reach the window asynchronously.
        QTRY_COMPARE(box.width(), widths.at(i));
        QCOMPARE(box.ButtonsPanel->x(), lefts.at(i));
        // The group's top stays at 4 whatever the width.
        QCOMPARE(box.ButtonsPanel->y(), 4);
    }
}

void TestAdvancedMessageBox::copy_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("empty message") << "" << "";
    // The clipboard holds the platform's line ends.
    QTest::newRow("two lines") << "一行目\r\n二行目\tタブ" << "一行目\n二行目\tタブ";
}

void TestAdvancedMessageBox::copy()
{
    QFETCH(QString, message);
    QFETCH(QString, clipboard);
    // The earlier text lets the empty-message row prove that the clipboard was overwritten with an
    // empty string.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    TAdvancedMessageBox box;
    box.MessageMemo->setPlainText(message);
    QVERIFY(showActive(box));

    QTest::mouseClick(box.CopyBtn, Qt::LeftButton);

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // Exactly one confirmation was requested by the single click.
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().text, QStringLiteral("クリップボードにメッセージをコピーしました。"));
    QCOMPARE(m_boxes.last().caption, QStringLiteral("メッセージをコピー"));
    // Topmost, as the form is: a plain box would open under the form.
    QCOMPARE(m_boxes.last().flags, unsigned(platform::mb::MB_OK | platform::mb::MB_TOPMOST));
    QVERIFY(box.isVisible()); // copying is no answer
}

void TestAdvancedMessageBox::copyConfirmationOpensAboveTheForm()
{
    // The real box: it stays on top like the form, and takes the focus from it.
    platform::setMessageBoxService(nullptr);
    TAdvancedMessageBox box;
    box.MessageMemo->setPlainText(QStringLiteral("本文"));
    QVERIFY(showActive(box));
    QVERIFY(box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    bool onTop = false;
    bool active = false;
    QString caption;
    // The confirmation is modal and blocks inside mouseClick. A timer queued before the click
    // fires from the confirmation's event loop and inspects it there.
    QTimer::singleShot(0, &box, [&] {
        QWidget *confirmation = nullptr;
        // Waits until a modal widget other than the box exists and is active; if none appears,
        // caption stays empty and the checks below fail.
        QTest::qWaitFor([&] {
            confirmation = QApplication::activeModalWidget();
            return confirmation && confirmation != &box && confirmation->isActiveWindow();
        });
        if (!confirmation || confirmation == &box)
            return;
        caption = confirmation->windowTitle();
        onTop = confirmation->windowHandle() && confirmation->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        active = confirmation->isActiveWindow();
        // Return answers the confirmation, which lets mouseClick return.
        QTest::keyClick(confirmation, Qt::Key_Return);
    });
    QTest::mouseClick(box.CopyBtn, Qt::LeftButton);

    QCOMPARE(caption, QStringLiteral("メッセージをコピー"));
    QVERIFY(onTop);
    QVERIFY(active);
    QVERIFY(box.isVisible());
}

void TestAdvancedMessageBox::restoredTaskBarEmptiesTheHandlers()
{
    TAdvancedMessageBox box;
    // Construction installs the activation handler.
    QVERIFY(box.OnActivate);
    // Restore empties all three handlers and clears the task-bar control and handle.
    box.taskBar.Restore();
    QVERIFY(!box.OnActivate);
    QVERIFY(!box.OnDeactivate);
    QVERIFY(!box.OnDestroy);
    QCOMPARE(box.taskBar.control, nullptr);
    QCOMPARE(box.taskBar.handle, WId(0));

    // Without its activation handler the form applies nothing when it becomes active.
    box.boxType = 0x04;
    QVERIFY(showActive(box));
    // With no activation handler, boxType is never applied: all three buttons stay visible with
    // their default captions.
    QCOMPARE(captions(visibleButtons(box)), (QStringList{"OK", "Cancel", "Cancel"}));
    // Calling Restore a second time, with nothing left to restore, must be harmless.
    box.taskBar.Restore(); // a second time: nothing left to do
}

void TestAdvancedMessageBox::screenshot()
{
    // Without a Japanese font the message glyphs would not render, and the dark-pixel check below
    // would fail.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");
    TAdvancedMessageBox box;
    box.setWindowTitle(QStringLiteral("単価更新版確認"));
    box.boxType = 0x24;
    box.MessageMemo->setPlainText(QStringLiteral("【情報】\r\n　　単価更新版\r\n　　積算ツール２０２５\r\n　　がリリースされました。\r\n\r\n"
                                                 "　　インストールを行いますか？"));
    QVERIFY(showActive(box));
    const QImage image = box.grab().toImage();

    // The icon and the message's glyphs are on the picture.
    QCOMPARE(iconArea(box.IconImage), expectedIcon(&box, QStyle::SP_MessageBoxQuestion));
    // The viewport rectangle is mapped into the box's coordinates, which are the coordinates of
    // the grabbed image.
    const QRect memo(box.MessageMemo->viewport()->mapTo(&box, QPoint()), box.MessageMemo->viewport()->size());
    int dark = 0;
    // The loops stop before bottom() and right(), which QRect puts on the last row and column, so
    // the edge pixels are skipped.
    for (int y = memo.top(); y < memo.bottom(); ++y)
        for (int x = memo.left(); x < memo.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    // More than 100 pixels with a gray level below 100 count as rendered text.
    QVERIFY2(dark > 100, "message rendered blank");

    // The picture goes to a screenshots directory two levels above the test binary; mkpath creates
    // the directory when it is missing.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    QVERIFY(QDir().mkpath(dir));
    const QString path = QDir(dir).absoluteFilePath(QStringLiteral("advancedmessagebox.png"));
    QVERIFY(image.save(path));
    qInfo("screenshot: %s", qPrintable(QDir::cleanPath(path)));
}

QTEST_MAIN(TestAdvancedMessageBox)
#include "tst_tadvancedmessagebox.moc"
