#include <updater/CCommonLog.h>
#include <updater/Tmainform.h>

#include <platform/Application.h>
#include <platform/ScriptedMessageBox.h>
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>

#include <QtTest>

using Nimbrel::TMainForm;
using testsupport::Installation;
using testsupport::TestServer;

class TestTMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void constructorPreparesFolderAndLog();
    void destructorDeletesNoticeFile_data();
    void destructorDeletesNoticeFile();
    void downloadTo_data();
    void downloadTo();
    void headerClientSettings();

private:
    platform::ScriptedMessageBox m_boxes;
    TestServer m_server;
};

void TestTMainForm::initTestCase()
{
    platform::setMessageBoxService(&m_boxes);
    m_server.serve("/version.ini", QByteArray("[version]\r\nver=2.0\r\n"));
    m_server.serve("/missing.ini", QByteArray("no"), 404);
    m_server.redirect("/moved.ini", 302, QStringLiteral("/404.htm"));
    m_server.serve("/404.htm", QByteArray("error page"), 404);
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestTMainForm::cleanupTestCase()
{
    platform::setMessageBoxService(nullptr);
}

void TestTMainForm::constructorPreparesFolderAndLog()
{
    Installation inst;
    QVERIFY(inst.isValid());
    inst.writeApp(QStringLiteral("new_version.ini"), "[version]\r\nver=1.0\r\n");
    inst.writeApp(QStringLiteral("version.ini"), "[version]\r\nver=1.0\r\n");
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));

    TMainForm form;
    QVERIFY(!inst.appHas(QStringLiteral("new_version.ini")));
    QVERIFY(inst.appHas(QStringLiteral("version.ini")));
    QCOMPARE(form.GetAppDir(), inst.appDir());
    QVERIFY(!form.isVisible());
    auto log = CCommonLog::getInstance();
    QCOMPARE(log->getDir() + log->getFileName(), inst.appDir() + QStringLiteral("nimbrel_errorlog.txt"));
}

void TestTMainForm::destructorDeletesNoticeFile_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("notice file present") << true;
    QTest::newRow("notice file never fetched") << false;
}

void TestTMainForm::destructorDeletesNoticeFile()
{
    QFETCH(bool, downloaded);
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    {
        TMainForm form;
        if (downloaded)
            inst.writeApp(QStringLiteral("VERSION_MSG.ini"), "[2.0]\r\n");
    }
    QVERIFY(!inst.appHas(QStringLiteral("VERSION_MSG.ini")));
}

void TestTMainForm::downloadTo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("logLines");
    QTest::newRow("fetched") << "/version.ini" << true << 0;
    QTest::newRow("missing on the server, logged in appDir") << "/missing.ini" << false << 1;
    QTest::newRow("refused error page and its failed retry") << "/moved.ini" << false << 1;
}

void TestTMainForm::downloadTo()
{
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(int, logLines);
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    const QString target = inst.appDir() + QStringLiteral("new_version.ini");

    QCOMPARE(form.DownloadTo(target, m_server.url(path)), result);
    QCOMPARE(QFile::exists(target), result);
    if (result)
        QCOMPARE(testsupport::readFile(target), QByteArray("[version]\r\nver=2.0\r\n"));
    const QByteArray log = inst.appHas(QStringLiteral("nimbrel_errorlog.txt"))
                               ? testsupport::readFile(inst.appDir() + QStringLiteral("nimbrel_errorlog.txt"))
                               : QByteArray();
    QCOMPARE(log.count("\r\n"), logLines);
    if (logLines)
        QVERIFY(log.contains("] TDownloadForm::Download() -> " + m_server.url(path).toUtf8() + " is HTTP/1.1 404 Not Found"));
    // Hidden download: no window was shown.
    QVERIFY(QApplication::topLevelWidgets().size() <= 1 || !QApplication::activeWindow());
}

void TestTMainForm::headerClientSettings()
{
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    platform::HttpClient &client = form.headerClient();

    client.head(m_server.url(QStringLiteral("/version.ini")));
    QCOMPARE(client.responseText(), QStringLiteral("HTTP/1.1 200 OK"));
    const TestServer::Request request = m_server.requests().last();
    QCOMPARE(request.method, QStringLiteral("HEAD"));
    QCOMPARE(request.headers.value(QStringLiteral("accept")), QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(request.headers.value(QStringLiteral("user-agent")), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));

    // A redirect to the error page is not followed.
    QVERIFY_THROWS_EXCEPTION(platform::EHttpError, client.head(m_server.url(QStringLiteral("/moved.ini"))));
    QCOMPARE(client.responseCode(), 302);
}

QTEST_MAIN(TestTMainForm)
#include "tst_tmainform.moc"
