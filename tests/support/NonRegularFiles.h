#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Things that are no regular file, put where a program expects one of its
// files, and a guard for tests in which a reader might wait on a named pipe.
namespace testsupport {

// Puts at `path` (which must not exist) an entry of this kind: "pipe" (a
// named pipe), "socket" (a socket file, as a local server leaves one),
// "folder", "link to /dev/zero" (a symbolic link to a device without end) or
// "link to a pipe" (a symbolic link to a named pipe beside it, "<path>.pipe").
bool makeSpecialFile(const QString &path, const QString &kind);

// The kind of entry at a path, the path itself (not where a link leads):
// "none", "file", "folder", "pipe", "socket", "device", or "link to <target>".
QString entryKind(const QString &path);

// Opens a named pipe for writing, and closes it again, for a reader that
// waits on it longer than `grace`: its open then returns and it reads an
// empty file. A read that waited for the pipe's other end ends that way,
// failing its test instead of hanging it. fired() tells whether it had to.
class PipeUnblocker
{
public:
    PipeUnblocker(const QString &pipe, std::chrono::milliseconds grace);
    ~PipeUnblocker();
    PipeUnblocker(const PipeUnblocker &) = delete;
    PipeUnblocker &operator=(const PipeUnblocker &) = delete;
    void stop();
    bool fired();

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopped = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace testsupport
