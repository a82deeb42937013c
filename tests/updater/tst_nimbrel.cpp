// The built update checker program, run as a separate process from a
// temporary installation.
#include <tests/support/TestSupport.h>

#include <QFile>
#include <QProcess>
#include <QTest>

using testsupport::Installation;

class TestNimbrelProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsWithoutADisplay();
};

void TestNimbrelProgram::runsWithoutADisplay()
{
    Installation inst;
    const QString built = testsupport::binDir() + QStringLiteral("nimbrel.exe");
    if (!QFile::exists(built))
        QSKIP("the update checker program has not been built");
    const QString program = inst.appDir() + QStringLiteral("nimbrel.exe");
    QVERIFY(QFile::copy(built, program));
    // A latest version file of an earlier run: the program removes it as it starts.
    inst.writeApp(QStringLiteral("new_version.ini"), "[version]\r\nver=1.0\r\n");

    QProcess process;
    // A session without any display: nothing tells Qt where to draw.
    process.setProcessEnvironment(testsupport::environmentWithoutDisplay());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("the update checker did not end");
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(!inst.appHas(QStringLiteral("new_version.ini")), "the program ran its start-up");
}

QTEST_GUILESS_MAIN(TestNimbrelProgram)
#include "tst_nimbrel.moc"
