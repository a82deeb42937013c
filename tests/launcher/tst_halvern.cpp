// The built launcher program, run as the update checker runs it: a copy named
// halvern_org.exe in a temporary installation whose path holds blanks.
#include <platform/FileOps.h>
#include <tests/support/NonRegularFiles.h>
#include <tests/support/TestSupport.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using testsupport::Installation;

class TestHalvernProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runsInstallerThenUpdater_data();
    void runsInstallerThenUpdater();
    void qtOptionsCountAsArguments_data();
    void qtOptionsCountAsArguments();
    void runsWithoutADisplay();
    void startedThroughALinkedFolder();
    void toolModeStartsTool();
    void endsAfterExceptionDisplay();
    void ownProgramIsNoInstaller_data();
    void ownProgramIsNoInstaller();
    void specialFileInAVersionFilesPlace_data();
    void specialFileInAVersionFilesPlace();

private:
    struct Run {
        QString program;           // the launcher copy in appDir unless given
        QByteArray folder;         // else: started as ./halvern_org.exe from this folder (bytes)
        bool display = true;       // false: no display variable, no platform, no recorded boxes
        QByteArray standardError;  // what the launcher wrote there
    };
    // Runs the launcher copy with `args`; returns its exit code, or -1 when it hung.
    int runLauncher(const QStringList &args);
    int runLauncher(const QStringList &args, Run &run);
    QStringList boxes() const;
    void layOutProductUpdate();

    std::unique_ptr<Installation> m_inst;
};

void TestHalvernProgram::init()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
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
    Run run;
    return runLauncher(args, run);
}

int TestHalvernProgram::runLauncher(const QStringList &args, Run &run)
{
    QProcess process;
    if (run.display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NIMBREL_BOX_RECORD"), m_inst->root() + QStringLiteral("boxes.txt"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    } else {
        // A session without any display: nothing tells Qt where to draw.
        process.setProcessEnvironment(testsupport::environmentWithoutDisplay());
    }
    if (!run.folder.isEmpty())
        testsupport::startInFolder(process, run.folder, QStringLiteral("halvern_org.exe"), args);
    else
        process.start(run.program.isEmpty() ? m_inst->appDir() + QStringLiteral("halvern_org.exe") : run.program, args);
    const bool finished = process.waitForFinished(30000);
    run.standardError = process.readAllStandardError();
    if (run.display && !run.standardError.isEmpty())
        qInfo("%s", run.standardError.constData());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestHalvernProgram::layOutProductUpdate()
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
}

QStringList TestHalvernProgram::boxes() const
{
    return QString::fromUtf8(testsupport::readFile(m_inst->root() + QStringLiteral("boxes.txt"))).split(u'\n', Qt::SkipEmptyParts);
}

void TestHalvernProgram::runsInstallerThenUpdater_data()
{
    QTest::addColumn<QByteArray>("installFolder"); // the name of installDir's folder, as bytes; "" as laid out
    QTest::newRow("as laid out, blanks in the path") << QByteArray();
    // In CP932 ("製品"), as unzipping an archive made on Windows leaves it:
    // no UTF-8, so no Qt path names it.
    QTest::newRow("a folder whose name is no UTF-8") << QByteArray("\x90\xbb\x95\x69");
}

void TestHalvernProgram::runsInstallerThenUpdater()
{
    QFETCH(QByteArray, installFolder);
    layOutProductUpdate();
    Run run;
    if (!installFolder.isEmpty()) {
        run.folder = m_inst->moveInstallDirTo(installFolder);
        QVERIFY(!run.folder.isEmpty());
    }

    QCOMPARE(runLauncher({QStringLiteral("new_version.ini")}, run), 0);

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

void TestHalvernProgram::qtOptionsCountAsArguments_data()
{
    QTest::addColumn<QStringList>("args");
    // Qt takes these options out of its own argument list; the launcher counts
    // what the process received.
    QTest::newRow("-reverse") << QStringList{"-reverse", "new_version.ini"};
    QTest::newRow("-style X") << QStringList{"-style", "Fusion", "new_version.ini"};
    QTest::newRow("-qwindowtitle X") << QStringList{"-qwindowtitle", "T", "new_version.ini"};
    QTest::newRow("-platform X") << QStringList{"-platform", "offscreen", "new_version.ini"};
    // Qt acts on none of them: a platform it does not have is no reason to stop.
    QTest::newRow("-platform nosuch") << QStringList{"-platform", "nosuch"};
    QTest::newRow("-platform nosuch, then a version file") << QStringList{"-platform", "nosuch", "new_version.ini"};
    QTest::newRow("-reverse -style nosuch") << QStringList{"-reverse", "-style", "nosuch"};
}

void TestHalvernProgram::qtOptionsCountAsArguments()
{
    QFETCH(QStringList, args);
    layOutProductUpdate();

    QCOMPARE(runLauncher(args), 0);

    // More than one argument counts as none: no installer, the updater of "version.ini".
    m_inst->waitForStarts(1);
    // Whatever the launcher started has recorded itself once it has ended.
    QVERIFY(m_inst->waitUntilNothingRuns());
    QStringList names;
    for (const auto &s : m_inst->started())
        names << s.exe;
    QCOMPARE(names, QStringList{QStringLiteral("zorvik_verup.exe")});
    QVERIFY(!m_inst->appHas(QStringLiteral("Setup.exe"))); // named by "version.ini" too: deleted
}

void TestHalvernProgram::runsWithoutADisplay()
{
    // After an interrupted successor install: one box, then the installed tool.
    m_inst->writeVersionIni(QStringLiteral("version.ini"), {QStringLiteral("name=旧ツール"),
                                                            QStringLiteral("target_exe=Kavtor_AB12345678.exe"),
                                                            QStringLiteral("installer_exe=NextSetup")});
    m_inst->writeVersionIni(QStringLiteral("next_version.ini"),
                            {QStringLiteral("name=新ツール"), QStringLiteral("target_exe=Kavtor_AB12345679.exe"),
                             QStringLiteral("installer_exe=NextSetup")});
    m_inst->installFake(m_inst->appDir() + QStringLiteral("NextSetup.exe"));
    m_inst->installFake(m_inst->installDir() + QStringLiteral("Kavtor_AB12345678.exe"));

    Run run;
    run.display = false;
    QCOMPARE(runLauncher({QStringLiteral("next_version.ini")}, run), 0);

    const auto started = m_inst->waitForStarts(2);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(0).exe, QStringLiteral("NextSetup.exe"));
    QCOMPARE(started.at(1).exe, QStringLiteral("Kavtor_AB12345678.exe"));
    QVERIFY(m_inst->appHas(QStringLiteral("nextoff.ini")));
    // The box went to standard error, caption and text, and was answered.
    const QString shown = QString::fromUtf8(run.standardError);
    QVERIFY2(shown.contains(QStringLiteral("インストール中断\nインストールが中断されました。\n旧ツール\nを起動します。\n")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("answered OK")), qPrintable(shown));
}

void TestHalvernProgram::startedThroughALinkedFolder()
{
    // <root>/linked/Product/app is a link to the installation's app folder;
    // started through it, the launcher's installDir is <root>/linked/Product/.
    const QString linkedInstall = m_inst->root() + QStringLiteral("linked/Product/");
    QVERIFY(QDir().mkpath(linkedInstall));
    QVERIFY(QFile::link(m_inst->appDir().chopped(1), linkedInstall + QStringLiteral("app")));
    m_inst->writeVersionIni(QStringLiteral("version.ini"),
                            {QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    m_inst->writeApp(QStringLiteral("off.ini"), QByteArray()); // this run starts the product
    m_inst->installFake(m_inst->binDir() + QStringLiteral("Pellion2.exe"),
                        {QStringLiteral("--create=") + m_inst->root() + QStringLiteral("product of the link target")});
    m_inst->installFake(linkedInstall + QStringLiteral("bin/Pellion2.exe"),
                        {QStringLiteral("--create=") + m_inst->root() + QStringLiteral("product of the linked folder")});

    Run run;
    run.program = linkedInstall + QStringLiteral("app/halvern_org.exe");
    QCOMPARE(runLauncher({}, run), 0);

    QCOMPARE(m_inst->waitForStarts(1).size(), 1);
    QVERIFY(testsupport::waitFor([&] { return QFile::exists(m_inst->root() + QStringLiteral("product of the linked folder")); }));
    QVERIFY(!QFile::exists(m_inst->root() + QStringLiteral("product of the link target")));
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

    QVERIFY(m_inst->waitUntilNothingRuns());
    QCOMPARE(m_inst->started().size(), 0);
    const QStringList shown = boxes();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("halvern_org\t")), qPrintable(shown.first()));
    QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
}

void TestHalvernProgram::ownProgramIsNoInstaller_data()
{
    QTest::addColumn<QString>("installerExe");
    QTest::addColumn<QString>("argument"); // the version file handed over; "" none (then "version.ini" names it)
    QTest::newRow("halvern after an update download") << "halvern" << "new_version.ini";
    QTest::newRow("the run copy itself after an update download") << "halvern_org" << "new_version.ini";
    QTest::newRow("nimbrel after a successor download") << "nimbrel" << "next_version.ini";
    QTest::newRow("zorvik_verup after an update download") << "zorvik_verup" << "new_version.ini";
    QTest::newRow("zorvik_verup named by version.ini") << "zorvik_verup" << "";
    // On a drive that ignores letter case these are our programs too.
    QTest::newRow("Halvern after an update download") << "Halvern" << "new_version.ini";
    QTest::newRow("HALVERN_ORG after an update download") << "HALVERN_ORG" << "new_version.ini";
    QTest::newRow("Nimbrel after a successor download") << "Nimbrel" << "next_version.ini";
    QTest::newRow("Zorvik_Verup named by version.ini") << "Zorvik_Verup" << "";
    // Names from a version file written as UTF-16: these escape units reach
    // the file system as "zorviK_verup" with a Kelvin sign, which a
    // case-folding folder takes for the updater.
    QTest::newRow("escape units spelling zorvik_verup with a Kelvin sign after an update download")
        << QString(QStringLiteral("zorvi") + QChar(0xDCE2) + QChar(0xDC84) + QChar(0xDCAA) + QStringLiteral("_verup")) << "new_version.ini";
    QTest::newRow("a lone high surrogate named by version.ini") << QString(QStringLiteral("Setup") + QChar(0xD800)) << "";
}

void TestHalvernProgram::ownProgramIsNoInstaller()
{
    QFETCH(QString, installerExe);
    QFETCH(QString, argument);

    // Product mode: after the installer (if any) the launcher starts the updater, once.
    const QStringList keys{QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe"),
                           QStringLiteral("installer_exe=") + installerExe};
    m_inst->writeVersionIni(QStringLiteral("version.ini"), argument.isEmpty() ? keys : QStringList{keys.mid(0, 2)});
    if (!argument.isEmpty())
        m_inst->writeVersionIni(argument, keys);
    m_inst->installFake(m_inst->binDir() + QStringLiteral("Pellion2.exe"));
    for (const QString &name : {QStringLiteral("zorvik_verup.exe"), QStringLiteral("halvern.exe"), QStringLiteral("nimbrel.exe")})
        m_inst->installFake(m_inst->appDir() + name);
    QStringList ownNames{QStringLiteral("zorvik_verup.exe"), QStringLiteral("halvern.exe"), QStringLiteral("nimbrel.exe"),
                         QStringLiteral("halvern_org.exe")};
    // The file the name would reach, as a drive that ignores letter case
    // shows it: one of our programs.
    const QString asNamed = platform::decodePath(platform::encodePath(installerExe + QStringLiteral(".exe")));
    if (!ownNames.contains(asNamed)) {
        m_inst->installFake(m_inst->appDir() + asNamed);
        ownNames << asNamed;
    }
    QMap<QString, QByteArray> before;
    for (const QString &name : ownNames)
        before.insert(name, testsupport::readFile(m_inst->appDir() + name));

    QCOMPARE(runLauncher(argument.isEmpty() ? QStringList() : QStringList{argument}), 0);

    m_inst->waitForStarts(2, 1000);
    QStringList names;
    for (const auto &s : m_inst->started())
        names << s.exe;
    QCOMPARE(names, QStringList{QStringLiteral("zorvik_verup.exe")});
    for (const QString &name : ownNames)
        QVERIFY2(testsupport::readFile(m_inst->appDir() + name) == before.value(name), qPrintable(name));
    QCOMPARE(boxes(), QStringList());
}


void TestHalvernProgram::specialFileInAVersionFilesPlace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("started"); // when the file is a folder

    // A folder is no file: "version.ini" missing ends the run, a handed-over
    // name that is none counts as no argument, no flag file as the installed version.
    const QMap<QString, QStringList> asFolder{{QStringLiteral("version.ini"), {}},
                                              {QStringLiteral("new_version.ini"), {QStringLiteral("zorvik_verup.exe")}},
                                              {QStringLiteral("FLAG_VERSION_FILE"), {QStringLiteral("zorvik_verup.exe")}}};
    for (const QString &file : asFolder.keys()) {
        for (const QString &kind : {QStringLiteral("pipe"), QStringLiteral("link to /dev/zero"), QStringLiteral("socket"), QStringLiteral("folder")})
            QTest::addRow("%s is a %s", qPrintable(file), qPrintable(kind)) << file << kind << asFolder.value(file);
    }
}

// The installed version file, the handed-over one or the flag file taken by a
// named pipe, a socket or a device: the launcher says at once that it cannot
// be read, runs and starts nothing, and ends; "version.ini" stays what it was
// (the other two it deletes at its end, as always).
void TestHalvernProgram::specialFileInAVersionFilesPlace()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    layOutProductUpdate();
    const QString path = m_inst->appDir() + file;
    QVERIFY(QFile::remove(path));
    QVERIFY(testsupport::makeSpecialFile(path, kind));
    const QString before = testsupport::entryKind(path);
    const bool handedOver = file == QLatin1String("new_version.ini");

    QCOMPARE(runLauncher(handedOver ? QStringList{file} : QStringList{}), 0);
    QVERIFY(m_inst->waitUntilNothingRuns());

    QStringList started;
    for (const testsupport::Started &start : m_inst->started())
        started << start.exe;
    if (kind == QLatin1String("folder")) {
        QTEST(started, "started");
        QCOMPARE(boxes(), QStringList());
    } else {
        QCOMPARE(started, QStringList());
        const QStringList shown = boxes();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().split(u'\t'), (QStringList{QStringLiteral("halvern_org"),
                                                           QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path),
                                                           QString::number(0x10)}));
        QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
        // The installer was neither run nor deleted; past the version files,
        // it goes as any left-over one.
        QCOMPARE(m_inst->appHas(QStringLiteral("Setup.exe")), file != QLatin1String("FLAG_VERSION_FILE"));
    }
    const bool deletedAtEnd = file != QLatin1String("version.ini") && kind != QLatin1String("folder");
    QCOMPARE(testsupport::entryKind(path), deletedAtEnd ? QStringLiteral("none") : before);
}

QTEST_GUILESS_MAIN(TestHalvernProgram)
#include "tst_halvern.moc"
