// The built launcher program, run as the update checker runs it: a copy named
// halvern_org.exe in a temporary installation whose path holds blanks.
#include <tests/support/TestSupport.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

using testsupport::Installation;

class TestHalvernProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runsInstallerThenUpdater();
    void toolModeStartsTool();
    void endsAfterExceptionDisplay();

private:
    // Runs the launcher copy with `args`; returns its exit code, or -1 when it hung.
    int runLauncher(const QStringList &args);
    QStringList boxes() const;

    std::unique_ptr<Installation> m_inst;
};

void TestHalvernProgram::init()
{
    m_inst = std::make_unique<Installation>();
    const QString built = testsupport::binDir() + QStringLiteral("halvern.exe");
    if (!QFile::exists(built))
        QSKIP("the launcher program has not been built");
    QVERIFY(QFile::copy(built, m_inst->appDir() + QStringLiteral("halvern_org.exe")));
}

void TestHalvernProgram::cleanup()
{
    m_inst.reset();
}

int TestHalvernProgram::runLauncher(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NIMBREL_BOX_RECORD"), m_inst->root() + QStringLiteral("boxes.txt"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(m_inst->appDir() + QStringLiteral("halvern_org.exe"), args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList TestHalvernProgram::boxes() const
{
    return QString::fromUtf8(testsupport::readFile(m_inst->root() + QStringLiteral("boxes.txt"))).split(u'\n', Qt::SkipEmptyParts);
}

void TestHalvernProgram::runsInstallerThenUpdater()
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"),
                            {QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    m_inst->writeVersionIni(QStringLiteral("new_version.ini"),
                            {QStringLiteral("ver=9.1"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    m_inst->writeApp(QStringLiteral("FLAG_VERSION_FILE"), "9.0\r\n");
    m_inst->installFake(m_inst->binDir() + QStringLiteral("Pellion2.exe"));
    m_inst->installFake(m_inst->appDir() + QStringLiteral("zorvik_verup.exe"));
    // A downloaded installer: no exec bit, and it takes a moment.
    m_inst->installFake(m_inst->appDir() + QStringLiteral("Setup.exe"), {QStringLiteral("--sleep=300")});
    QFile::setPermissions(m_inst->appDir() + QStringLiteral("Setup.exe"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QCOMPARE(runLauncher({QStringLiteral("new_version.ini")}), 0);

    const auto started = m_inst->waitForStarts(2);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(0).exe, QStringLiteral("Setup.exe"));
    QCOMPARE(started.at(1).exe, QStringLiteral("zorvik_verup.exe"));
    QVERIFY(!m_inst->appHas(QStringLiteral("Setup.exe")));
    QVERIFY(!m_inst->appHas(QStringLiteral("new_version.ini")));
    QVERIFY(!m_inst->appHas(QStringLiteral("FLAG_VERSION_FILE")));
    QVERIFY(m_inst->appHas(QStringLiteral("off.ini")));
    QVERIFY(m_inst->appHas(QStringLiteral("version.ini")));
    QCOMPARE(boxes(), QStringList());
}

void TestHalvernProgram::toolModeStartsTool()
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"),
                            {QStringLiteral("target_exe=Kavtor_AB12345678.exe"), QStringLiteral("installer_exe=ToolSetup")});
    m_inst->installFake(m_inst->installDir() + QStringLiteral("Kavtor_AB12345678.exe"));

    QCOMPARE(runLauncher({}), 0);

    const auto started = m_inst->waitForStarts(1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).exe, QStringLiteral("Kavtor_AB12345678.exe"));
    QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
    QCOMPARE(boxes(), QStringList());
}

void TestHalvernProgram::endsAfterExceptionDisplay()
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"), {QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe")});
    m_inst->installFake(m_inst->binDir() + QStringLiteral("Pellion2.exe"));
    m_inst->installFake(m_inst->appDir() + QStringLiteral("zorvik_verup.exe"));
    m_inst->writeApp(QStringLiteral("FLAG_VERSION_FILE"), QByteArray());

    QCOMPARE(runLauncher({}), 0);

    QThread::msleep(250);
    QCOMPARE(m_inst->started().size(), 0);
    const QStringList shown = boxes();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("halvern_org\t")), qPrintable(shown.first()));
    QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
}

QTEST_GUILESS_MAIN(TestHalvernProgram)
#include "tst_halvern.moc"
