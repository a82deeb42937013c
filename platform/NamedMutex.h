#pragma once

#include <QString>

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
        CannotCreate,  // the lock file could not be opened or locked
    };

    // Tries to take the mutex at once; never waits.
    explicit NamedMutex(const QString &name);
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;
    ~NamedMutex(); // releases it when held

    State state() const { return m_state; }
    bool isOwner() const { return m_state == State::Created; }
    QString errorString() const { return m_error; }

    // The lock file behind `name`: in $XDG_RUNTIME_DIR, else in /tmp with the user id in its name.
    static QString lockFilePath(const QString &name);

private:
    int m_fd = -1;
    State m_state = State::CannotCreate;
    QString m_error;
};

} // namespace platform
