/*
 * Tests the notice browser dialog TLinkBrowser_Form against a local TestServer that serves two
 * small UTF-8 pages. initTestCase registers the pages and starts the server before any test runs,
 * then probes once whether the web engine can load a page. Each test that loads pages skips with
 * that probe's message when it is non-empty. The other tests check the dialog's fixed properties
 * and layout, and which addresses the static IsWebAddress accepts. The page tests check modal
 * display after SetURL, navigation through the hidden bar's buttons, and that a file address never
 * starts a load.
 */
#include <updater/Linkbrowser_frm.h>

#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>
#include <tests/support/WebEngineSupport.h>

#include <QFrame>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using Nimbrel::TLinkBrowser_Form;
using testsupport::TestServer;

namespace {

// The tests read back the paragraph with id "t" by script; its non-ASCII text checks that the
// utf-8 charset reaches the rendered page.
const QByteArray PageA = "<html><head><meta charset=\"utf-8\"><title>Page A</title></head><body>"
                         "<p id=\"t\">最初のお知らせ</p></body></html>";
const QByteArray PageB = "<html><head><meta charset=\"utf-8\"><title>Page B</title></head><body>"
                         "<p id=\"t\">second notice</p></body></html>";

} // namespace

class TestLinkBrowserForm : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it creates the application object, so the web engine is
    // prepared before QApplication exists.
    static void initMain() { testsupport::prepareWebEngine(); }

private Q_SLOTS:
    void initTestCase();

    void resourceSettings();
    void closeButtonKeepsItsCorner();
    void webAddressesOnly_data();
    void webAddressesOnly();
    void showsTheServedPageModally();
    void backForwardAndReload();
    void localFileIsNotOpened();

private:
    TestServer m_server;
    // Empty when the probe loaded /b.html; otherwise the reason each page-loading test passes to
    // QSKIP.
    QString m_webSkip;
};

void TestLinkBrowserForm::initTestCase()
{
    m_server.serve("/a.html", PageA, 200, "text/html; charset=utf-8");
    m_server.serve("/b.html", PageB, 200, "text/html; charset=utf-8");
    // A failure here stops the whole run, and the message is the server's own error text.
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    // The probe runs after start() because it needs a live URL to load.
    m_webSkip = testsupport::webEngineUnavailable(QUrl(m_server.url(QStringLiteral("/b.html"))));
}

void TestLinkBrowserForm::resourceSettings()
{
    TLinkBrowser_Form form;
    QCOMPARE(form.objectName(), QStringLiteral("LinkBrowser_Form"));
    QCOMPARE(form.windowTitle(), QStringLiteral("お知らせブラウザ"));
    // The layout checks below derive from this design size: the close bar is 50 high, so the page
    // panel gets 562 - 50 = 512.
    QCOMPARE(form.size(), QSize(784, 562));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(form.GetURL(), QString());
    QCOMPARE(form.Back_Btn->text(), QStringLiteral("<<戻る"));
    QCOMPARE(form.Forward_Btn->text(), QStringLiteral("進む>>"));
    QCOMPARE(form.Update_Btn->text(), QStringLiteral("<更新>"));
    QCOMPARE(form.Close_Btn->text(), QStringLiteral("閉じる"));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The navigation bar stays hidden; the page takes everything above the close bar.
    QVERIFY(!form.Panel1->isVisible());
    // Panel2 starts at y 0 and Panel3 at y 512, so the hidden Panel1 takes no space at all.
    QCOMPARE(form.Panel2->geometry(), QRect(0, 0, 784, 562 - 50));
    QCOMPARE(form.Panel3->geometry(), QRect(0, 512, 784, 50));
    // x 696 leaves 784 - 696 - 75 = 13 pixels on the right; y 6 plus height 37 leaves 50 - 43 = 7
    // pixels below in the bar.
    QCOMPARE(form.Close_Btn->geometry(), QRect(696, 6, 75, 37));
    QCOMPARE(form.WebBrowser->parentWidget(), form.Panel2);
}

void TestLinkBrowserForm::closeButtonKeepsItsCorner()
{
    TLinkBrowser_Form form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(1000, 700);
    // QTRY_COMPARE processes events until the layout has caught up with the resize, instead of
    // reading the geometry at once.
    QTRY_COMPARE(form.Panel3->geometry(), QRect(0, 650, 1000, 50));
    // 13 pixels from the right edge and 7 from the bottom, as at design size.
    QCOMPARE(form.Close_Btn->geometry(), QRect(1000 - 13 - 75, 6, 75, 37));
}

void TestLinkBrowserForm::webAddressesOnly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    // An address with a host but no scheme counts as a web page; file URLs, absolute paths, script
    // and data URLs, and the empty string are refused.
    QTest::newRow("http page") << "http://example.com/notice.html" << true;
    QTest::newRow("https page") << "https://example.com/notice.html" << true;
    QTest::newRow("host without scheme is a web page") << "www.example.com/notice" << true;
    QTest::newRow("file URL") << "file:///etc/passwd" << false;
    QTest::newRow("absolute path") << "/etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("data URL") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLinkBrowserForm::webAddressesOnly()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    // IsWebAddress is static, so this test needs neither a form nor the web engine and runs even
    // when the probe failed.
    QCOMPARE(TLinkBrowser_Form::IsWebAddress(address), opened);
}

void TestLinkBrowserForm::showsTheServedPageModally()
{
    if (!m_webSkip.isEmpty())
        QSKIP(qPrintable(m_webSkip));
    TLinkBrowser_Form form;
    form.SetURL(m_server.url(QStringLiteral("/a.html")));
    // The spy is connected before exec(), so it counts the one load the dialog makes when it is
    // shown.
    QSignalSpy loads(form.WebBrowser, &QWebEngineView::loadFinished);
    QString title;
    QString text;
    bool wasVisible = false;
    // The callback runs while exec() is running; the click on Close_Btn is what lets exec()
    // return.
    testsupport::whenModal<TLinkBrowser_Form>([&](TLinkBrowser_Form *dialog) {
        wasVisible = dialog->isVisible();
        // The load may have finished before the callback runs, and waiting then would time out, so
        // the spy is checked first.
        if (loads.isEmpty())
            loads.wait(20000);
        title = dialog->WebBrowser->title();
        text = testsupport::runScript(dialog->WebBrowser, QStringLiteral("document.getElementById('t').innerText")).toString();
        QTest::mouseClick(dialog->Close_Btn, Qt::LeftButton);
    });
    form.exec();

    QVERIFY(wasVisible);
    QVERIFY(!form.isVisible());
    QCOMPARE(loads.size(), 1);
    // loadFinished's argument is true only for a successful load.
    QCOMPARE(loads.first().first().toBool(), true);
    QCOMPARE(title, QStringLiteral("Page A"));
    QCOMPARE(text, QStringLiteral("最初のお知らせ"));
}

void TestLinkBrowserForm::backForwardAndReload()
{
    if (!m_webSkip.isEmpty())
        QSKIP(qPrintable(m_webSkip));
    TLinkBrowser_Form form;
    form.SetURL(m_server.url(QStringLiteral("/a.html")));
    QSignalSpy loads(form.WebBrowser, &QWebEngineView::loadFinished);
    form.show();
    // Here the form is shown modelessly, so the test waits for the first load itself.
    QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 20000);
    QCOMPARE(form.WebBrowser->title(), QStringLiteral("Page A"));

    // A second page, opened the way the form opens its first.
    form.WebBrowser->load(QUrl(m_server.url(QStringLiteral("/b.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(form.WebBrowser->title(), QStringLiteral("Page B"), 20000);
    QCOMPARE(form.WebBrowser->url(), QUrl(m_server.url(QStringLiteral("/b.html"))));

    // The buttons sit on the hidden bar, so they are pressed without the mouse.
    form.Back_Btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(form.WebBrowser->title(), QStringLiteral("Page A"), 20000);
    // The title may come back before the page's text does.
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::runScript(form.WebBrowser, QStringLiteral("document.getElementById('t').innerText")).toString(),
                              QStringLiteral("最初のお知らせ"), 20000);
    form.Forward_Btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(form.WebBrowser->title(), QStringLiteral("Page B"), 20000);

    // Reload asks the server again.
    QTRY_COMPARE_WITH_TIMEOUT(form.WebBrowser->page()->isLoading(), false, 20000);
    // The count is taken just before the click, so the check is relative and ignores earlier
    // requests, including the probe's.
    const int before = m_server.requestCount(QStringLiteral("/b.html"));
    loads.clear();
    form.Update_Btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, 20000);
    QVERIFY(loads.first().first().toBool());
    QCOMPARE(m_server.requestCount(QStringLiteral("/b.html")), before + 1);
    QCOMPARE(form.WebBrowser->title(), QStringLiteral("Page B"));
}

void TestLinkBrowserForm::localFileIsNotOpened()
{
    if (!m_webSkip.isEmpty())
        QSKIP(qPrintable(m_webSkip));
    TLinkBrowser_Form form;
    // The data table shows that IsWebAddress refuses file URLs, so showing this form must not
    // start a load.
    form.SetURL(QStringLiteral("file:///etc/hostname"));
    QSignalSpy loads(form.WebBrowser, &QWebEngineView::loadStarted);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The absence of a load can only be shown by waiting; 300 ms gives a load the time to start.
    QTest::qWait(300);
    QCOMPARE(loads.size(), 0);
    // An empty url shows that no address was handed to the view at all.
    QVERIFY(form.WebBrowser->url().isEmpty());
}

QTEST_MAIN(TestLinkBrowserForm)
#include "tst_linkbrowser_frm.moc"
