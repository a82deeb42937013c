#pragma once

#include <QString>
#include <QStringList>

// A mutex named per user that marks a program as running once: a lock file
// held with flock. The kernel drops the lock when the holder ends in any way,
// so a crashed holder never blocks the next start.
namespace platform {

class NamedMutex
{
public:
    enum class State {
        Created,       // we hold it
        AlreadyExists, // another holder has it
        CannotCreate,  // no lock file could be opened and locked anywhere
    };

    // Tries to take the mutex at once; never waits.
    explicit NamedMutex(const QString &name);
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;
    ~NamedMutex(); // releases it when held

    State state() const { return m_state; }
    bool isOwner() const { return m_state == State::Created; }
    QString errorString() const { return m_error; }
    // The lock file that decided the state (empty when none could be opened).
    QString lockFile() const { return m_path; }

    // Where the lock file behind `name` may lie, in the order tried: in
    // $XDG_RUNTIME_DIR when it names a folder (absolute), then in /tmp with the
    // user id in its name. A runtime folder that is missing or cannot be written
    // is an ordinary condition on Linux, not a reason to refuse the start.
    static QStringList lockFilePaths(const QString &name);
    // The first of them.
    static QString lockFilePath(const QString &name) { return lockFilePaths(name).constFirst(); }

private:
    int m_fd = -1;
    State m_state = State::CannotCreate;
    QString m_path;
    QString m_error;
};

} // namespace platform
