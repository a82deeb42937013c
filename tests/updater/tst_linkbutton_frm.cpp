/*
 * Tests the update notice dialog TLinkButton_Form. The dialog shows a message, a link button that
 * appears only when an address is set and opens TLinkBrowser_Form, and two answer buttons whose
 * choice exec() returns. A local TestServer serves one notice page, and a web engine probe decides
 * whether the browser test runs. Helpers in the anonymous namespace close a window the way the
 * window system does, read the display's stacking order, and run the stacking scenario in a child
 * process. main runs that child instead of the tests when LINKBUTTON_STACKING_CHILD is set;
 * otherwise it fixes 96 DPI and runs the tests.
 */
#include <updater/Linkbrowser_frm.h>
#include <updater/Linkbutton_frm.h>

#include <platform/Windows.h>

#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>
#include <tests/support/VirtualDisplay.h>
#include <tests/support/WebEngineSupport.h>

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

using Nimbrel::TLinkBrowser_Form;
using Nimbrel::TLinkButton_Form;
using testsupport::TestServer;

namespace {

// The window system's close box: a close request to the dialog's window.
void closeByCloseBox(QWidget *dialog)
{
    // The event goes to the QWindow rather than the widget, so it takes the path of a
    // window-system close request; the dialog must already be shown, because windowHandle() is
    // null before its native window exists.
    QCloseEvent close;
    QCoreApplication::sendEvent(dialog->windowHandle(), &close);
}

// Titles of `windows` in the display's stacking order, topmost first.
QString stacking(const QList<QWidget *> &windows)
{
    // The outer loop follows the display's list, so the output order is the stacking order and not
    // the order of `windows`. Hidden windows and windows not in `windows` are skipped. For
    // example, {notice, &other} with other on top gives "other notice".
    QStringList titles;
    const QList<platform::WindowInfo> all = platform::topLevelWindows(QCoreApplication::applicationPid());
    for (const platform::WindowInfo &info : all)
        for (QWidget *w : windows)
            if (info.visible && platform::WindowId(w->winId()) == info.id)
                titles << w->windowTitle();
    return titles.join(u' ');
}

// Runs in a child process on a real X display (see stackingAroundTheBrowser):
// another window, the notice above it, then the browser opened from the
// notice; prints the stacking order at each step.
int stackingChild()
{
    // A plain window is shown first, so the notice has to come up above a window that is already
    // there.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(300, 200);
    other.show();
    if (!QTest::qWaitForWindowExposed(&other))
        return 2;
    TLinkButton_Form form;
    // Any web address makes the link button appear; the page does not need to load for the
    // stacking to be read.
    form.SetURL(QStringLiteral("http://127.0.0.1:1/"));
    form.SetTitle(QStringLiteral("notice"));
    QStringList report;
    // The inner whenModal is registered before Link_Btn is clicked, so it acts on the browser's
    // modal run that the click starts inside the notice's own.
    testsupport::whenModal<TLinkButton_Form>([&](TLinkButton_Form *notice) {
        if (!QTest::qWaitForWindowExposed(notice))
            report << QStringLiteral("notice not exposed");
        report << QStringLiteral("before: ") + stacking({notice, &other});
        testsupport::whenModal<TLinkBrowser_Form>([&](TLinkBrowser_Form *browser) {
            browser->setWindowTitle(QStringLiteral("browser"));
            if (!QTest::qWaitForWindowExposed(browser))
                report << QStringLiteral("browser not exposed");
            // The short wait gives the display time to apply the browser's restacking before it is
            // read.
            QTest::qWait(100);
            report << QStringLiteral("browsing: ") + stacking({notice, &other, browser});
            QTest::mouseClick(browser->Close_Btn, Qt::LeftButton);
        });
        QTest::mouseClick(notice->Link_Btn, Qt::LeftButton);
        QTest::qWait(100);
        report << QStringLiteral("after: ") + stacking({notice, &other});
        // Update_Btn ends the notice's exec(); the parent expects this to give the result 6.
        QTest::mouseClick(notice->Update_Btn, Qt::LeftButton);
    });
    const int result = form.exec();
    report << QStringLiteral("result: %1").arg(result);
    // The report goes to stdout, where the parent splits it into lines and compares them.
    fputs(qPrintable(report.join(u'\n') + u'\n'), stdout);
    // The only other return value is 2, when the first window never showed; any other problem
    // appears in the report text instead.
    return 0;
}

} // namespace

class TestLinkButtonForm : public QObject
{
    Q_OBJECT

public:
    // main calls this itself before it creates QApplication, just as QTEST_MAIN would.
    static void initMain() { testsupport::prepareWebEngine(); }

private Q_SLOTS:
    void initTestCase();

    void resourceSettings();
    void linkPanel_data();
    void linkPanel();
    void setMessage_data();
    void setMessage();
    void answers_data();
    void answers();
    void mouseEnterEnablesMessage();
    void linkButtonOpensBrowser();
    void stackingAroundTheBrowser();
    void screenshot();

private:
    TestServer m_server;
    QString m_webSkip;
};

void TestLinkButtonForm::initTestCase()
{
    // Served once here; linkButtonOpensBrowser later expects exactly two requests for it, the
    // probe's and the browser's.
    m_server.serve("/notice.html",
                   "<html><head><meta charset=\"utf-8\"><title>Notice page</title></head>"
                   "<body><p id=\"t\">新しいバージョンのご案内</p></body></html>",
                   200, "text/html; charset=utf-8");
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_webSkip = testsupport::webEngineUnavailable(QUrl(m_server.url(QStringLiteral("/notice.html"))));
}

void TestLinkButtonForm::resourceSettings()
{
    TLinkButton_Form form;
    QCOMPARE(form.objectName(), QStringLiteral("LinkButton_Form"));
    QCOMPARE(form.windowTitle(), QStringLiteral("タイトル"));
    QCOMPARE(form.size(), QSize(399, 266));
    QCOMPARE(form.minimumSize(), form.maximumSize()); // single border: not sizeable
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form.GetURL(), QString());
    QCOMPARE(form.Text_Memo->toPlainText(), QStringLiteral("メッセージ"));
    QVERIFY(form.Text_Memo->isReadOnly());
    QCOMPARE(form.Text_Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!form.Memo_Panel->isEnabled());
    QCOMPARE(form.Link_Btn->text(), QStringLiteral("ボタン名"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Morvane本体を終了し更新を実行しますか？"));
    QCOMPARE(form.Label1->font().pixelSize(), 13);
    QVERIFY(form.Label1->font().bold());
    QCOMPARE(form.Update_Btn->text(), QStringLiteral("更新する"));
    QVERIFY(form.Update_Btn->font().bold());
    QCOMPARE(form.Close_Btn->text(), QStringLiteral("今は更新しない"));
    QVERIFY(!form.Close_Btn->font().bold());
    // With the link panel shown, the heights add up to the window's: 81 + 95 + 90 = 266.
    QCOMPARE(form.font().pixelSize(), 11);

    form.SetTitle(QStringLiteral("お知らせ"));
    form.SetButtonText(QStringLiteral("詳しくはこちら"));
    form.SetURL(QStringLiteral("http://example.com/"));
    QCOMPARE(form.windowTitle(), QStringLiteral("お知らせ"));
    QCOMPARE(form.Link_Btn->text(), QStringLiteral("詳しくはこちら"));
    QCOMPARE(form.GetURL(), QStringLiteral("http://example.com/"));
}

void TestLinkButtonForm::linkPanel_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("linkShown");
    QTest::addColumn<QRect>("memoPanel");
    // With a link address set, the message panel is 81 high and the link panel fills y 81 to 176.
    QTest::newRow("with a link address") << "http://example.com/" << true << QRect(0, 0, 399, 81);
    // The message takes the link button's space, above the question.
    QTest::newRow("without one") << "" << false << QRect(0, 0, 399, 266 - 90);
}

void TestLinkButtonForm::linkPanel()
{
    QFETCH(QString, url);
    QFETCH(bool, linkShown);
    QFETCH(QRect, memoPanel);

    TLinkButton_Form form;
    form.SetURL(url);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.LinkBtn_Panel->isVisible(), linkShown);
    QCOMPARE(form.Link_Btn->isVisible(), linkShown);
    QCOMPARE(form.Memo_Panel->geometry(), memoPanel);
    // Panel3 is the same in both rows: 90 high at y 176, the bottom of the 266-high window.
    QCOMPARE(form.Panel3->geometry(), QRect(0, 176, 399, 90));
    // The memo fills its panel inside the bevel.
    QCOMPARE(form.Text_Memo->geometry(), QRect(1, 1, memoPanel.width() - 2, memoPanel.height() - 2));
    if (linkShown) {
        QCOMPARE(form.LinkBtn_Panel->geometry(), QRect(0, 81, 399, 95));
        QCOMPARE(form.Link_Btn->geometry(), QRect(80, 20, 233, 51));
    }
    QCOMPARE(form.Label1->pos(), QPoint(48, 16));
    QCOMPARE(form.Update_Btn->geometry(), QRect(16, 46, 165, 35));
    QCOMPARE(form.Close_Btn->geometry(), QRect(216, 46, 165, 35));
}

void TestLinkButtonForm::setMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::addColumn<int>("lines");

    // The escapes in these rows are the four characters backslash, r, backslash, n; "lines" is the
    // memo's block count after SetMessage.
    QTest::newRow("no escape") << QStringLiteral("新しいバージョンです。") << QStringLiteral("新しいバージョンです。") << 1;
    QTest::newRow("escape three times gives four lines")
        << QStringLiteral("一\\r\\n二\\r\\n三\\r\\n四") << QStringLiteral("一\r\n二\r\n三\r\n四") << 4;
    // Escapes at both ends leave an empty first and last block, so the memo has 3 lines.
    QTest::newRow("escape at both ends") << QStringLiteral("\\r\\nA\\r\\n") << QStringLiteral("\r\nA\r\n") << 3;
    // No exact backslash-r backslash-n sequence appears here, so nothing changes and the text
    // stays one line.
    QTest::newRow("backslash before anything else stays")
        << QStringLiteral("C:\\new\\r\\t \\n \\r\\\\n") << QStringLiteral("C:\\new\\r\\t \\n \\r\\\\n") << 1;
    // The first backslash-r is followed by another backslash-r, not backslash-n, so it stays; the
    // pair after it becomes CR LF, which gives "a\r" CR LF "b" on 2 lines.
    QTest::newRow("a backslash-r before the escape stays")
        << QStringLiteral("a\\r\\r\\nb") << QStringLiteral("a\\r\r\nb") << 2;
    // The existing CR LF and the expanded escape give two breaks, so the text has 3 lines.
    QTest::newRow("line breaks already there stay") << QStringLiteral("a\r\nb\\r\\nc") << QStringLiteral("a\r\nb\r\nc") << 3;
    // An empty document still has one block, so an empty message counts as one line.
    QTest::newRow("empty") << QString() << QString() << 1;
}

void TestLinkButtonForm::setMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QFETCH(int, lines);

    // The static expansion is checked directly first, then again through SetMessage on a real
    // form.
    QCOMPARE(TLinkButton_Form::ExpandLineBreaks(text), expanded);
    TLinkButton_Form form;
    form.SetMessage(text);
    QCOMPARE(form.Text_Memo->document()->blockCount(), lines);
    // The memo shows each CR LF as one line break, so the expected text is compared with plain \n.
    QCOMPARE(form.Text_Memo->toPlainText(), QString(expanded).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TestLinkButtonForm::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    // The expected results are the values exec() returns for each way of ending the dialog.
    QTest::newRow("update button") << "update" << 6;
    QTest::newRow("not now button") << "later" << 7;
    QTest::newRow("close box") << "closebox" << 2;
    // Escape must leave the dialog open; the close box then ends it with the same 2 as the
    // "closebox" row.
    QTest::newRow("Escape answers nothing, then the close box") << "escape" << 2;
    QTest::newRow("keyboard: Enter on the focused update button") << "enter" << 6;
}

void TestLinkButtonForm::answers()
{
    QFETCH(QString, action);
    QFETCH(int, result);

    TLinkButton_Form form;
    form.SetTitle(QStringLiteral("お知らせ"));
    form.SetMessage(QStringLiteral("本文"));
    bool stayedOpen = true;
    testsupport::whenModal<TLinkButton_Form>([&](TLinkButton_Form *dialog) {
        if (action == QLatin1String("update")) {
            QTest::mouseClick(dialog->Update_Btn, Qt::LeftButton);
        } else if (action == QLatin1String("later")) {
            QTest::mouseClick(dialog->Close_Btn, Qt::LeftButton);
        } else if (action == QLatin1String("closebox")) {
            closeByCloseBox(dialog);
        } else if (action == QLatin1String("escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            // The short pause lets a closing Escape take effect before visibility is read; without
            // it, stayedOpen could read true too early.
            QTest::qWait(50);
            stayedOpen = dialog->isVisible();
            closeByCloseBox(dialog);
        } else {
            // Focus is set explicitly, so Return reaches Update_Btn whatever widget had the focus
            // at first.
            dialog->Update_Btn->setFocus();
            QTest::keyClick(dialog->Update_Btn, Qt::Key_Return);
        }
    });
    QCOMPARE(form.exec(), result);
    // Only the escape row changes stayedOpen; every other row keeps its initial true.
    QVERIFY(stayedOpen);
    QVERIFY(!form.isVisible());
}

void TestLinkButtonForm::mouseEnterEnablesMessage()
{
    TLinkButton_Form form;
    form.SetMessage(QStringLiteral("一\\r\\n二"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.Memo_Panel->isEnabled());
    QVERIFY(!form.Text_Memo->isEnabled());

    // The point (200, 220) lies in Panel3 (y 176 to 266), outside the message, so moving the mouse
    // into the form anywhere enables the message.
    QTest::mouseMove(&form, QPoint(200, 220));
    QTRY_VERIFY(form.Memo_Panel->isEnabled());
    QVERIFY(form.Text_Memo->isEnabled());
    // A click in the message shows no text caret.
    QTest::mouseClick(form.Text_Memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A cursor width of 0 means the read-only memo draws no caret.
    QCOMPARE(form.Text_Memo->cursorWidth(), 0);
    QVERIFY(form.Text_Memo->isReadOnly());
    // The escape in the message set at the start became a real line break.
    QCOMPARE(form.Text_Memo->toPlainText(), QStringLiteral("一\n二"));
}

void TestLinkButtonForm::linkButtonOpensBrowser()
{
    if (!m_webSkip.isEmpty())
        QSKIP(qPrintable(m_webSkip));
    const QString page = m_server.url(QStringLiteral("/notice.html"));
    TLinkButton_Form form;
    form.SetURL(page);
    form.SetTitle(QStringLiteral("お知らせ"));
    form.SetMessage(QStringLiteral("詳しくはボタンから"));
    form.SetButtonText(QStringLiteral("詳細を見る"));

    QString browserUrl;
    QString pageTitle;
    QString pageText;
    bool ownedByNotice = false;
    bool noticeStillOpen = false;
    int browsersLeft = -1;
    testsupport::whenModal<TLinkButton_Form>([&](TLinkButton_Form *notice) {
        // Registered before the Link_Btn click, so it acts on the browser's modal run, which sits
        // inside the notice's exec().
        testsupport::whenModal<TLinkBrowser_Form>([&](TLinkBrowser_Form *browser) {
            browserUrl = browser->GetURL();
            ownedByNotice = browser->parentWidget() == notice;
            noticeStillOpen = notice->isVisible();
            // The optional chaining keeps the script from throwing while the element is not there
            // yet; the poll then sees empty text and tries again, for up to 20 s.
            testsupport::waitFor([&] {
                pageText = testsupport::runScript(browser->WebBrowser, QStringLiteral("document.getElementById('t')?.innerText")).toString();
                return !pageText.isEmpty();
            }, 20000);
            pageTitle = browser->WebBrowser->title();
            QTest::mouseClick(browser->Close_Btn, Qt::LeftButton);
        });
        QTest::mouseClick(notice->Link_Btn, Qt::LeftButton);
        // Back in the notice: the browser is gone, the question still stands.
        browsersLeft = int(notice->findChildren<TLinkBrowser_Form *>().size());
        QTest::mouseClick(notice->Update_Btn, Qt::LeftButton);
    });
    QCOMPARE(form.exec(), 6);

    QCOMPARE(browserUrl, page);
    QVERIFY(ownedByNotice);
    QVERIFY(noticeStillOpen);
    QCOMPARE(pageTitle, QStringLiteral("Notice page"));
    QCOMPARE(pageText, QStringLiteral("新しいバージョンのご案内"));
    QCOMPARE(browsersLeft, 0);
    QCOMPARE(m_server.requestCount(QStringLiteral("/notice.html")), 2); // the probe's and the browser's
}

void TestLinkButtonForm::stackingAroundTheBrowser()
{
    // The test skips when no X server can be started.
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child uses xcb so that its windows are real X windows on the virtual display, whose
    // stacking order is then read.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LINKBUTTON_STACKING_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    testsupport::VirtualDisplay::dieWithTest(child);
    // The child is this same test binary; main sees LINKBUTTON_STACKING_CHILD and runs
    // stackingChild instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    // The child's stderr becomes the failure message if it crashed or returned anything but 0.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The browser lies above everything and the notice goes to the bottom
    // while it is open; afterwards the notice is on top again.
    QCOMPARE(lines, (QStringList{QStringLiteral("before: notice other"), QStringLiteral("browsing: browser other notice"),
                                 QStringLiteral("after: notice other"), QStringLiteral("result: 6")}));
}

void TestLinkButtonForm::screenshot()
{
    // Without Japanese glyphs the message could render blank, and the dark-pixel check below would
    // fail, so the test skips.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");
    TLinkButton_Form form;
    form.SetURL(QStringLiteral("https://example.com/notice.html"));
    form.SetTitle(QStringLiteral("バージョン 9.1 のお知らせ"));
    form.SetMessage(QStringLiteral("新しいバージョン 9.1 を公開しました。\\r\\n集計画面の表示を速くしました。\\r\\n"
                                   "印刷時の余白の不具合を直しました。\\r\\n詳しくは下のボタンからご覧ください。"));
    form.SetButtonText(QStringLiteral("詳しい内容を見る"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage client = form.grab().toImage();
    QVERIFY(!client.isNull());

    // Without a window manager there is no frame to grab, so the caption is
    // drawn above the client area for the person who looks at the picture.
    const int bar = 24;
    // The image is 24 pixels taller than the client area; the caption bar fills the top 24 rows
    // and the client is drawn below it.
    QImage image(client.width(), client.height() + bar, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, image.width(), bar), QColor(0x2b, 0x57, 0x9a));
    painter.setPen(Qt::white);
    QFont captionFont = form.font();
    captionFont.setPixelSize(13);
    painter.setFont(captionFont);
    painter.drawText(QRect(8, 0, image.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, form.windowTitle());
    painter.drawText(QRect(8, 0, image.width() - 16, bar), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("×"));
    painter.drawImage(0, bar, client);
    painter.end();

    // The message area holds dark pixels: the glyphs were drawn, not left blank.
    const QRect memo = form.Text_Memo->viewport()->geometry().translated(form.Text_Memo->mapTo(&form, QPoint(0, 0)));
    int dark = 0;
    for (int y = memo.top(); y <= memo.bottom(); ++y)
        for (int x = memo.left(); x <= memo.right(); ++x)
            dark += qGray(client.pixel(x, y)) < 128;
    QVERIFY2(dark > 50, "message rendered blank");

    QVERIFY(testsupport::saveScreenshot(image, QStringLiteral("linkbutton_frm.png")));
}

int main(int argc, char *argv[])
{
    // Called before QApplication is created, as QTEST_MAIN would do.
    TestLinkButtonForm::initMain();
    QApplication app(argc, argv);
    // The child branch comes before AA_Use96Dpi and qExec, so the child runs without the test
    // harness and its return value becomes the exit code.
    if (qEnvironmentVariableIsSet("LINKBUTTON_STACKING_CHILD"))
        return stackingChild();
    // Fonts given in points then come out at the same pixel size whatever resolution the display
    // reports.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLinkButtonForm test;
    // Records the source path so that QFINDTESTDATA can find files next to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_linkbutton_frm.moc"
