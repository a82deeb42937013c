#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Running processes and program starts. Everything here reads /proc or calls
// fork/exec directly; programs are started with an argument vector, never
// through a shell.
namespace platform {

struct ProcessEntry {
    qint64 pid = 0;
    // The name a process list shows: the executable's file name, a script's own
    // file name rather than its interpreter's, and for another user's process
    // (whose executable cannot be read) the name it was started as.
    QString exeName;
};

// The full path of this process's own executable, links resolved, its bytes
// kept (see encodePath); empty when it cannot be read.
QString ownExecutablePath();

// The processes that run now, in the order /proc lists them. Kernel threads
// and zombies, which run no started program, are not listed.
QList<ProcessEntry> processSnapshot();
// First process whose executable name equals `exeName` (whole name), or 0.
qint64 findProcess(const QString &exeName, Qt::CaseSensitivity cs = Qt::CaseSensitive);
bool isProcessRunning(const QString &exeName, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Ends a process at once, like a hard kill.
bool terminateProcess(qint64 pid);

enum class ShowMode { Normal, Hidden };

struct StartOptions {
    ShowMode show = ShowMode::Normal;
    // Adds the owner's exec bit to a program file that lacks it (a downloaded installer).
    bool makeExecutable = false;
};

// For unattended runs: when NIMBREL_START_RECORD names a file, each program
// started here, detached or waited for, appends one line to it once it runs:
// the program's path and its arguments, tab-separated, each field escaped by
// escapeRecordField (StringOps.h). The line is one appending write, so several
// programs may share the file.
//
// Starts `program` with `arguments` and does not wait; the program is not our
// child (nothing is left to reap). Returns its pid, or 0 with `error` set.
qint64 startProgram(const QString &program, const QStringList &arguments = {}, const StartOptions &options = {},
                    QString *error = nullptr);

// A started child process that can be waited for.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess(); // reaps the child when it was never waited for, without blocking

    bool start(const QString &program, const QStringList &arguments = {}, const StartOptions &options = {});
    QString errorString() const { return m_error; }
    qint64 pid() const { return m_pid; }
    // Blocks without a time-out and without processing messages; returns the exit code
    // (128 + signal for a killed child, -1 when nothing was started).
    int wait();

private:
    qint64 m_pid = 0;
    bool m_reaped = false;
    QString m_error;
};

} // namespace platform
