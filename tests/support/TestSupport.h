#pragma once

#include <QApplication>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace testsupport {

// Folder of the built programs (halvern.exe, nimbrel.exe) and of test helpers.
QString binDir();
QString testBinDir();
QString fakeProgramPath();

void writeFile(const QString &path, const QByteArray &bytes);
// Saves a rendered control as build/screenshots/<fileName> and reports the
// path; returns false when the file cannot be written.
bool saveScreenshot(const QImage &image, const QString &fileName);
QByteArray readFile(const QString &path);
// A version file's text: section "version" with the given "key=value" lines;
// UTF-16 with its mark when a value holds a lone surrogate, which UTF-8
// cannot carry.
QByteArray versionFileText(const QStringList &keyValues);

// This process's environment as a session without any display has it: no
// display variable, no Qt platform and no recorded message boxes.
QProcessEnvironment environmentWithoutDisplay();

// True when the test runs in a PID namespace of its own, with its own /proc
// (ctest starts such tests through pidns): the process list then holds only
// the programs the test started, and finding or stopping a program by name
// cannot reach another test run's or a person's programs of that name.
bool hasOwnProcessView();

// A program run in a mount namespace of its own where the file `ours` lies
// over the system's `system` (a hosts file of the test's own over /etc/hosts,
// a CA folder over the system's), as one command line. The command ends with
// NoPrivateMountExit, without starting the program, where no such namespace
// can be made; it needs root (`privateMountSkipReason` says why it cannot run).
constexpr int NoPrivateMountExit = 77;
struct Command {
    QString program;
    QStringList arguments;
};
Command withSystemFileReplaced(const QString &ours, const QString &system, const QString &program, const QStringList &arguments);
// Empty where withSystemFileReplaced can run; otherwise why not.
QString privateMountSkipReason(const QString &system);

// Starts `program` of the folder `folder` (bytes, see moveInstallDirTo) as
// "./program" from that folder: QProcess can name neither by a path.
void startInFolder(QProcess &process, const QByteArray &folder, const QString &program, const QStringList &arguments);

// Waits, processing events, until `condition` holds or `ms` have passed.
bool waitFor(const std::function<bool()> &condition, int ms = 5000);

// Acts on the next modal dialog of type Dialog once it is shown: a modal
// dialog is answered from a timer started before it opens. The timer belongs
// to the application and goes away after acting; delete it to stop waiting
// sooner. (Without a window manager the focus, and with it the application's
// "active" modal window, may stay with an older dialog, so shown windows are
// searched.)
template<typename Dialog, typename Action>
QTimer *whenModal(Action action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *dialog = qobject_cast<Dialog *>(window);
            if (dialog && dialog->isVisible() && dialog->isModal()) {
                timer->stop();
                timer->deleteLater();
                action(dialog);
                return;
            }
        }
    });
    timer->start();
    return timer;
}

// One line the stand-in program wrote when it started.
struct Started {
    QString exe;
    QStringList args;
};

// A temporary installation laid out as the programs expect:
//   <root>/tools root/          toolsRootDir
//   <root>/tools root/Product/  installDir, with bin/ for the product executables
//   <root>/tools root/Product/app/   appDir (the programs' own folder)
// The folder names hold blanks on purpose. Processes started from the stand-in
// program record themselves into log(); every one still running is killed when
// the fixture ends.
class Installation
{
public:
    Installation();
    ~Installation();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_root; }
    QString toolsRootDir() const { return m_toolsRoot; }
    QString installDir() const { return m_installDir; }
    QString appDir() const { return m_appDir; }
    QString binDir() const { return m_installDir + QStringLiteral("bin/"); }
    QString log() const { return m_log; }

    // Writes appDir + name.
    void writeApp(const QString &name, const QByteArray &bytes) const;
    // A version file in appDir: keys of section "version", given as "key=value" lines.
    void writeVersionIni(const QString &name, const QStringList &keyValues) const;
    bool appHas(const QString &name) const;
    // Copies the stand-in program to `path` (its folder is created); `commands` go to its .fake file.
    void installFake(const QString &path, const QStringList &commands = {}) const;

    QList<Started> started() const;
    // Waits until `count` starts are recorded (or the time is up) and returns them.
    QList<Started> waitForStarts(int count, int ms = 5000) const;
    // Moves installDir to a folder named by these bytes, which need not be
    // UTF-8 (Qt cannot name such a folder), and leaves a link of the old name
    // to it, through which the test reaches its files as before. Returns the
    // new appDir as bytes, with a trailing '/'; empty when it failed.
    QByteArray moveInstallDirTo(const QByteArray &name) const;

    // Kills every process whose executable lies under root().
    void killAll() const;
    // Waits until no process whose executable lies under root() runs (the
    // launcher run copy and what it started); false when the time ran out.
    bool waitUntilNothingRuns(int ms = 15000) const;

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_toolsRoot;
    QString m_installDir;
    QString m_appDir;
    QString m_log;
    mutable QByteArray m_movedTo; // installDir's folder name after moveInstallDirTo
};

} // namespace testsupport

// Skips a test that starts, finds or stops programs by name where it would see
// every process on the machine.
#define SKIP_UNLESS_OWN_PROCESS_VIEW()                                                                                   \
    do {                                                                                                               \
        if (!testsupport::hasOwnProcessView())                                                                         \
            QSKIP("finds and stops programs by name, and here it would see every process on the machine: run it "     \
                  "through ctest as root, which gives it a PID namespace of its own");                                 \
    } while (false)
