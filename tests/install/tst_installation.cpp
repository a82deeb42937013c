// `cmake --install` into a temporary prefix: the programs with the update
// checker's browser module beside it, the Quillet library with its headers and
// CMake package, and the Designer plugin in Qt's plugin folder under the
// prefix. Nothing installed may point back into the build or the sources, and
// an application outside the tree builds against the installation and runs.
// No built or installed program or module searches a folder relative to where
// it is started from: a copy of a program of the build (as the demo and the
// tests lay out) loads nothing from its start folder.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BUILD_DIR = QStringLiteral(QUILLET_BUILD_DIR);
const QString SOURCE_DIR = QStringLiteral(QUILLET_SOURCE_DIR);
// The static archive of the same objects the shared library is linked from.
const QString ARCHIVE = QStringLiteral(QUILLET_ARCHIVE);
// The platform layer's archive, linked into the shared library.
const QString PLATFORM_ARCHIVE = QStringLiteral(QUILLET_PLATFORM_ARCHIVE);
const QString BINDIR = QStringLiteral(QUILLET_BINDIR);
const QString LIBDIR = QStringLiteral(QUILLET_LIBDIR);
const QString INCLUDEDIR = QStringLiteral(QUILLET_INCLUDEDIR);
const QString PLUGINDIR = QStringLiteral(QUILLET_PLUGINDIR);

struct Run {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs a program to its end (within `seconds`), without any library path of
// this process's environment so that only what the files say is used.
Run run(const QString &program, const QStringList &arguments, QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
        int seconds = 120)
{
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted()) {
        result.output = program + u": "_qs + process.errorString();
        return result;
    }
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        result.output = QString::fromLocal8Bit(process.readAll()) + u"\n(stopped after %1 s)"_qs.arg(seconds);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The end of a long output, where a compiler or a test says what went wrong
// (a failure message shows only its first kilobyte or so).
QString tail(const QString &output)
{
    return output.size() > 900 ? u"..."_qs + output.right(900) : output;
}

bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF");
}

// A program or shared object (not an object file): what the loader reads.
bool isLoadable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(18);
    if (header.size() < 18 || !header.startsWith("\x7f" "ELF"))
        return false;
    const int type = header[5] == 2 ? (uchar(header[16]) << 8 | uchar(header[17])) : (uchar(header[17]) << 8 | uchar(header[16]));
    return type == 2 /* ET_EXEC */ || type == 3 /* ET_DYN */;
}

// The run paths (RUNPATH or RPATH) of an ELF file, as written.
QStringList runPaths(const QString &path)
{
    const Run dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
    QStringList paths;
    static const QRegularExpression entry(QStringLiteral("\\((?:RUNPATH|RPATH)\\).*\\[(.*)\\]"));
    for (const QString &line : dynamic.output.split(u'\n')) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            paths += match.captured(1).split(u':');
    }
    return paths;
}

QString soname(const QString &path)
{
    static const QRegularExpression entry(QStringLiteral("\\(SONAME\\).*\\[(.*)\\]"));
    return entry.match(run(QStringLiteral("readelf"), {QStringLiteral("-d"), path}).output).captured(1);
}

// The global symbols `nm` lists with `options` whose type is one of `types`;
// of an archive, only those of the members named (all when none is).
QSet<QString> symbols(const QStringList &options, const QString &types, const QStringList &members = {})
{
    const Run listed = run(QStringLiteral("nm"), options);
    QSet<QString> names;
    bool wanted = members.isEmpty();
    for (const QString &line : listed.output.split(u'\n')) {
        if (line.endsWith(u".o:"_qs)) {
            wanted = members.isEmpty() || members.contains(line.chopped(1));
            continue;
        }
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (wanted && fields.size() == 3 && fields.at(1).size() == 1 && types.contains(fields.at(1)))
            names.insert(fields.at(2));
    }
    return names;
}

} // namespace

class TestInstallation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void libraryHasVersionAndSoname();
    void headersIncludeOnlyInstalledHeaders();
    void libraryExportsWhatItsHeadersDeclare();
    void updateCheckerFindsItsBrowserModule();
    void nothingPointsIntoTheBuild_data();
    void nothingPointsIntoTheBuild();
    void applicationBuildsAgainstTheInstallation();
    void builtFilesSearchNoRelativeFolder_data();
    void builtFilesSearchNoRelativeFolder();
    void copiedProgramLoadsNothingFromItsStartFolder_data();
    void copiedProgramLoadsNothingFromItsStartFolder();

private:
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    QTemporaryDir m_prefix;
    QTemporaryDir m_work;
};

void TestInstallation::initTestCase()
{
    for (const char *tool : {"readelf", "ldd", "nm", "c++filt"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(u"%1 is not installed"_qs.arg(QString::fromLatin1(tool))));
    QVERIFY(m_prefix.isValid());
    QVERIFY(m_work.isValid());
    // Paths into the build would go unnoticed inside it.
    QVERIFY2(!QDir::cleanPath(m_prefix.path()).startsWith(QDir::cleanPath(SOURCE_DIR) + u'/'),
             "the temporary folder lies in the source tree; set TMPDIR elsewhere");
    const Run install = run(QStringLiteral(QUILLET_CMAKE),
                            {QStringLiteral("--install"), BUILD_DIR, QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstallation::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("update checker") << BINDIR + u"/nimbrel.exe"_qs;
    QTest::newRow("browser module beside the update checker") << BINDIR + u"/libnimbrel_linkbrowser.so"_qs;
    QTest::newRow("launcher") << BINDIR + u"/halvern.exe"_qs;
    QTest::newRow("library, versioned") << LIBDIR + u"/libquillet.so.1.0"_qs;
    QTest::newRow("library, by soname") << LIBDIR + u"/libquillet.so.1"_qs;
    QTest::newRow("library, for the linker") << LIBDIR + u"/libquillet.so"_qs;
    QTest::newRow("package") << LIBDIR + u"/cmake/Quillet/QuilletConfig.cmake"_qs;
    QTest::newRow("package version") << LIBDIR + u"/cmake/Quillet/QuilletConfigVersion.cmake"_qs;
    QTest::newRow("exported targets") << LIBDIR + u"/cmake/Quillet/QuilletTargets.cmake"_qs;
    QTest::newRow("control header") << INCLUDEDIR + u"/Quillet/controls/Radioselect.h"_qs;
    QTest::newRow("export macro header") << INCLUDEDIR + u"/Quillet/controls/Quilletexport.h"_qs;
    QTest::newRow("platform header of the controls") << INCLUDEDIR + u"/Quillet/platform/ImageList.h"_qs;
    QTest::newRow("Designer plugin in Qt's plugin folder") << PLUGINDIR + u"/libquilletdesigner.so"_qs;
}

void TestInstallation::installedFiles()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(path));
}

void TestInstallation::libraryHasVersionAndSoname()
{
    QCOMPARE(soname(installed(LIBDIR + u"/libquillet.so.1.0"_qs)), u"libquillet.so.1"_qs);
    QCOMPARE(QFileInfo(installed(LIBDIR + u"/libquillet.so.1"_qs)).symLinkTarget(),
             QFileInfo(installed(LIBDIR + u"/libquillet.so.1.0"_qs)).absoluteFilePath());
    QCOMPARE(QFileInfo(installed(LIBDIR + u"/libquillet.so"_qs)).canonicalFilePath(),
             QFileInfo(installed(LIBDIR + u"/libquillet.so.1.0"_qs)).canonicalFilePath());
}

void TestInstallation::headersIncludeOnlyInstalledHeaders()
{
    const QString root = installed(INCLUDEDIR + u"/Quillet"_qs);
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList missing;
    int headers = 0;
    QDirIterator it(root, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString header = it.next();
        ++headers;
        QFile file(header);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QRegularExpressionMatchIterator matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            if (!QFileInfo::exists(QFileInfo(header).dir().filePath(name)) && !QFileInfo::exists(root + u'/' + name))
                missing << QDir(root).relativeFilePath(header) + u" includes "_qs + name;
        }
    }
    QVERIFY(headers > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void TestInstallation::libraryExportsWhatItsHeadersDeclare()
{
    // Every header of the library is installed, and what its sources define
    // outside an anonymous namespace is declared in one; so is what the
    // sources of the installed platform headers define. Each such function
    // and variable must be exported, or an application that calls it does not
    // link. Inline and template code (weak symbols) the application compiles
    // itself. Q_OBJECT declares qt_static_metacall hidden; only the class's
    // meta-object, which is exported, reaches it.
    const QStringList options = {QStringLiteral("--defined-only"), QStringLiteral("--extern-only")};
    const QString globals = QStringLiteral("TDBRGS");
    QSet<QString> defined = symbols(options + QStringList{ARCHIVE}, globals);
    QVERIFY2(defined.size() > 100, qPrintable(ARCHIVE));
    QStringList platformSources;
    const QFileInfoList platformHeaders =
        QDir(installed(INCLUDEDIR + u"/Quillet/platform"_qs)).entryInfoList({QStringLiteral("*.h")}, QDir::Files);
    for (const QFileInfo &header : platformHeaders)
        platformSources << header.completeBaseName() + u".cpp.o"_qs;
    QVERIFY(!platformSources.isEmpty());
    defined += symbols(options + QStringList{PLATFORM_ARCHIVE}, globals, platformSources);
    const QSet<QString> exported =
        symbols({QStringLiteral("-D"), QStringLiteral("--defined-only"), installed(LIBDIR + u"/libquillet.so.1"_qs)},
                QStringLiteral("TDBRGSVWiu"));
    QStringList missing;
    for (const QString &name : defined)
        if (!exported.contains(name) && !name.contains(u"qt_static_metacall"_qs))
            missing << name;
    if (!missing.isEmpty()) {
        missing.sort();
        missing = run(QStringLiteral("c++filt"), missing).output.split(u'\n', Qt::SkipEmptyParts);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"not exported:\n"_qs + missing.join(u'\n')));
}

void TestInstallation::updateCheckerFindsItsBrowserModule()
{
    const QString checker = installed(BINDIR + u"/nimbrel.exe"_qs);
    // The program opens the module by its bare name; its run path names its own folder.
    QCOMPARE(runPaths(checker), QStringList{u"$ORIGIN"_qs});
    // What the loader finds by that name for this program, with the module's own libraries.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libnimbrel_linkbrowser.so"));
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    const Run lookup = run(checker, {}, env);
    QVERIFY2(lookup.exitCode == 0, qPrintable(lookup.output));
    const QString module = installed(BINDIR + u"/libnimbrel_linkbrowser.so"_qs);
    QVERIFY2(lookup.output.contains(u"libnimbrel_linkbrowser.so => "_qs + module), qPrintable(lookup.output));
    QVERIFY2(!lookup.output.contains(u"not found"_qs), qPrintable(lookup.output));
}

void TestInstallation::nothingPointsIntoTheBuild_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink())
            QTest::newRow(qPrintable(QDir(m_prefix.path()).relativeFilePath(path))) << path;
    }
}

void TestInstallation::nothingPointsIntoTheBuild()
{
    QFETCH(QString, path);
    const auto intoTree = [](const QString &text) {
        return text.contains(BUILD_DIR) || text.contains(SOURCE_DIR + u'/');
    };
    if (!isElf(path)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!intoTree(QString::fromUtf8(file.readAll())));
        return;
    }
    // Binaries: what the dynamic loader reads. (Debug information names the
    // sources, as it should.)
    const QStringList paths = runPaths(path);
    for (const QString &runPath : paths)
        QVERIFY2(!intoTree(runPath) && (runPath.startsWith(u"$ORIGIN"_qs) || runPath.startsWith(m_prefix.path())),
                 qPrintable(runPath));
    const Run libraries = run(QStringLiteral("ldd"), {path});
    QVERIFY2(libraries.exitCode == 0, qPrintable(libraries.output));
    QVERIFY2(!intoTree(libraries.output), qPrintable(libraries.output));
    QVERIFY2(!libraries.output.contains(u"not found"_qs), qPrintable(libraries.output));
}

void TestInstallation::applicationBuildsAgainstTheInstallation()
{
    const QString build = m_work.filePath(u"consumer"_qs);
    QStringList configure = {QStringLiteral("-S"), QStringLiteral(QUILLET_CONSUMER_DIR), QStringLiteral("-B"), build,
                             QStringLiteral("-G"), QStringLiteral(QUILLET_GENERATOR),
                             u"-DCMAKE_PREFIX_PATH="_qs + m_prefix.path(),
                             u"-DCMAKE_CXX_COMPILER="_qs + QStringLiteral(QUILLET_CXX_COMPILER),
                             QStringLiteral("-DCMAKE_BUILD_TYPE=Release")};
    if (!QStringLiteral(QUILLET_MAKE_PROGRAM).isEmpty())
        configure << u"-DCMAKE_MAKE_PROGRAM="_qs + QStringLiteral(QUILLET_MAKE_PROGRAM);
    const Run configured = run(QStringLiteral(QUILLET_CMAKE), configure, QProcessEnvironment::systemEnvironment(), 300);
    QVERIFY2(configured.exitCode == 0, qPrintable(tail(configured.output)));
    const Run built = run(QStringLiteral(QUILLET_CMAKE), {QStringLiteral("--build"), build, QStringLiteral("-j2")},
                          QProcessEnvironment::systemEnvironment(), 480);
    QVERIFY2(built.exitCode == 0, qPrintable(tail(built.output)));

    const QString application = build + u"/consumer"_qs;
    const Run libraries = run(QStringLiteral("ldd"), {application});
    QVERIFY2(libraries.output.contains(u"libquillet.so.1 => "_qs + installed(LIBDIR + u"/libquillet.so.1"_qs)),
             qPrintable(libraries.output));

    // Offscreen, with the installed plugin on Qt's plugin path as an
    // application's installation would set it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QFileInfo(installed(PLUGINDIR)).path());
    const Run ran = run(application, {}, env);
    QVERIFY2(ran.exitCode == 0, qPrintable(tail(ran.output)));
}

void TestInstallation::builtFilesSearchNoRelativeFolder_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator it(BUILD_DIR, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink() && isLoadable(path))
            QTest::newRow(qPrintable(QDir(BUILD_DIR).relativeFilePath(path))) << path;
    }
}

// An empty entry is the current folder to the loader, and any other entry
// not starting with / is taken from it; $ORIGIN is the file's own folder.
void TestInstallation::builtFilesSearchNoRelativeFolder()
{
    QFETCH(QString, path);
    for (const QString &runPath : runPaths(path))
        QVERIFY2(runPath.startsWith(u'/') || runPath.startsWith(u"$ORIGIN"_qs) || runPath.startsWith(u"${ORIGIN}"_qs),
                 qPrintable(u"run path entry \"%1\""_qs.arg(runPath)));
}

void TestInstallation::copiedProgramLoadsNothingFromItsStartFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("startFolderOnLibraryPath");
    QTest::newRow("update checker") << u"nimbrel.exe"_qs << false;
    QTest::newRow("launcher") << u"halvern.exe"_qs << false;
    // The stand-in library is taken where the start folder is on the library
    // path on purpose: what a load of it would leave shows.
    QTest::newRow("update checker, start folder on the library path (loads it)") << u"nimbrel.exe"_qs << true;
}

// A program of the build copied into an installation, as the demo and the
// tests lay it out, and started from a folder holding a library of a name it
// needs (a stand-in for libxcb.so.1 that leaves a mark when loaded).
void TestInstallation::copiedProgramLoadsNothingFromItsStartFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, startFolderOnLibraryPath);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString appDir = dir.filePath(u"Product/app"_qs);
    const QString startFolder = dir.filePath(u"start"_qs);
    QVERIFY(QDir().mkpath(appDir));
    QVERIFY(QDir().mkpath(startFolder));
    QVERIFY(QFile::copy(BUILD_DIR + u"/bin/"_qs + program, appDir + u'/' + program));
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_FAKE_XCB), startFolder + u"/libxcb.so.1"_qs));

    const QString mark = dir.filePath(u"loaded"_qs);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAKELIB_MARK"), mark);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    // Nothing to check or start here: whatever the program says is recorded and declined.
    env.insert(QStringLiteral("NIMBREL_BOX_RECORD"), dir.filePath(u"boxes"_qs));
    env.insert(QStringLiteral("NIMBREL_BOX_ANSWERS"), QStringLiteral("2,7"));
    env.insert(QStringLiteral("NIMBREL_START_RECORD"), dir.filePath(u"starts"_qs));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    if (startFolderOnLibraryPath)
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), startFolder);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(startFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(appDir + u'/' + program, {});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(QFileInfo::exists(mark) == startFolderOnLibraryPath,
             qPrintable(u"libxcb.so.1 of the start folder %1; the program said: %2"_qs
                            .arg(startFolderOnLibraryPath ? u"not loaded"_qs : u"loaded"_qs,
                                 QString::fromLocal8Bit(process.readAll()))));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
