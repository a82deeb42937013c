// pidns, the runner of the tests that start and stop programs by name, with a
// checkout under /tmp: the program, its working folder and the folders it is
// told to keep lie under the machine's /tmp, which pidns replaces with one of
// its own. Each case runs a shell command as the program and checks, from
// outside, what it left.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestSupport.h"

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

// pidns [--keep root/<keep>]... root/<program> <command>, started in
// root/<workDir>; the command sees the root as $R.
Run runPidns(const QString &root, const QStringList &keep, const QString &program, const QString &workDir,
             const QString &command)
{
    QStringList arguments;
    for (const QString &folder : keep)
        arguments << QStringLiteral("--keep") << root + u'/' + folder;
    arguments << program << command;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R"), root);
    env.remove(QStringLiteral("TMPDIR"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root + u'/' + workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(testsupport::testBinDir() + QStringLiteral("pidns"), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("(stopped after 30 s) ");
    }
    run.output += QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

} // namespace

class TestPidns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void checkoutUnderTmp_data();
    void checkoutUnderTmp();

private:
    QString m_root;
    QScopedPointer<QTemporaryDir> m_dir;
};

// A checkout in the machine's /tmp (whatever TMPDIR says): sources, a build
// with the program in it, a working folder inside the build, and a folder
// nobody keeps.
void TestPidns::init()
{
    m_dir.reset(new QTemporaryDir(QStringLiteral("/tmp/pidns-checkout-XXXXXX")));
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    for (const char *folder : {"src", "build/bin", "build/tests/work", "other"})
        QVERIFY(QDir().mkpath(m_root + u'/' + QLatin1String(folder)));
    testsupport::writeFile(m_root + u"/src/CMakeLists.txt"_qs, "project()\n");
    testsupport::writeFile(m_root + u"/build/tests/work/here"_qs, "");
    testsupport::writeFile(m_root + u"/other/file"_qs, "");
    const QString probe = m_root + u"/build/bin/probe"_qs;
    testsupport::writeFile(probe, "#!/bin/sh\nexec /bin/sh -c \"$1\"\n");
    QVERIFY(QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                             | QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther));

    // Only the namespace's view is tested: the program is the second process in it.
    const Run view = runPidns(m_root, {}, m_root + u"/build/bin/probe"_qs, QStringLiteral("build"),
                              QStringLiteral("[ $$ -le 2 ]"));
    if (view.exitCode != 0 && view.output.contains(u"no PID namespace"_qs))
        QSKIP(qPrintable(u"pidns cannot make a namespace here: "_qs + view.output));
}

void TestPidns::checkoutUnderTmp_data()
{
    QTest::addColumn<QStringList>("keep");
    QTest::addColumn<QString>("program");  // relative to the root, or to the working folder with ./
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("command");  // must succeed
    QTest::addColumn<QStringList>("madeOutside"); // files the command makes that must show outside

    const QString build = u"build"_qs;
    const QString program = u"build/bin/probe"_qs;
    QTest::newRow("program in the build starts") << QStringList{build} << program << build << u"true"_qs
                                                 << QStringList{};
    QTest::newRow("program by a relative path from its folder")
        << QStringList{} << u"./probe"_qs << u"build/bin"_qs << u"true"_qs << QStringList{};
    QTest::newRow("working folder is where it was, by its path")
        << QStringList{} << program << u"build/tests/work"_qs
        << u"[ \"$(pwd)\" = \"$R/build/tests/work\" ] && [ -f here ] && touch made"_qs
        << QStringList{u"build/tests/work/made"_qs};
    QTest::newRow("kept build and sources are seen and written through")
        << QStringList{build, u"src"_qs} << program << u"build/tests/work"_qs
        << u"[ -f \"$R/src/CMakeLists.txt\" ] && [ -x \"$R/build/bin/probe\" ] && touch \"$R/src/made\" \"$R/build/made\""_qs
        << QStringList{u"src/made"_qs, u"build/made"_qs};
    QTest::newRow("folder inside a kept one comes with it")
        << QStringList{u"build/tests"_qs, build} << program << u"build/tests/work"_qs
        << u"[ -f \"$R/build/tests/work/here\" ] && touch \"$R/build/tests/made\""_qs
        << QStringList{u"build/tests/made"_qs};
    QTest::newRow("the rest of the machine's /tmp is hidden")
        << QStringList{build, u"src"_qs} << program << build << u"[ ! -e \"$R/other\" ] && [ -w /tmp ]"_qs
        << QStringList{};
}

void TestPidns::checkoutUnderTmp()
{
    QFETCH(QStringList, keep);
    QFETCH(QString, program);
    QFETCH(QString, workDir);
    QFETCH(QString, command);
    QFETCH(QStringList, madeOutside);

    // Every case also leaves a lock file in its /tmp, as the programs do
    // without a runtime folder: it must stay in the namespace.
    static int cases = 0;
    const QString lock = u"/tmp/pidns-test-%1-%2.lock"_qs.arg(QCoreApplication::applicationPid()).arg(++cases);
    const QString path = program.startsWith(u"./"_qs) ? program : m_root + u'/' + program;
    const Run run = runPidns(m_root, keep, path, workDir, command + u" && touch '"_qs + lock + u'\'');
    QVERIFY2(run.exitCode == 0, qPrintable(u"exit code %1: %2"_qs.arg(run.exitCode).arg(run.output)));
    for (const QString &made : madeOutside)
        QVERIFY2(QFile::exists(m_root + u'/' + made), qPrintable(made));
    QVERIFY2(!QFile::exists(lock), qPrintable(lock));
}

QTEST_GUILESS_MAIN(TestPidns)
#include "tst_pidns.moc"
