/*
 * Gives a test the rights of a non-root user. The constructor decides once. A non-root process is
 * already such a user, and run() calls the work in place. Under root it looks up "nobody", and
 * run() forks a child that drops to that user, runs the work and streams the result through a
 * pipe. The parent reads the pipe to end of file, then reaps the child. CannotSwitch and
 * CannotReach mark a child that never ran the work, which becomes a skip reason, apart from a
 * failed work, which becomes the result.
 */
#include "OrdinaryUser.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Exit codes of the child that say it never ran the work.
constexpr int CannotSwitch = 77;
constexpr int CannotReach = 78;

} // namespace

OrdinaryUser::OrdinaryUser()
{
    if (::geteuid() != 0) {
        // Effective ids, as these are the ones access checks use.
        m_uid = ::geteuid();
        m_gid = ::getegid();
        m_available = true;
        return;
    }
    const passwd *nobody = ::getpwnam("nobody");
    // A "nobody" with uid 0 would drop no rights, so it counts as absent.
    if (!nobody || nobody->pw_uid == 0) {
        m_reason = QStringLiteral("no unprivileged user \"nobody\" to switch to");
        return;
    }
    m_uid = nobody->pw_uid;
    m_gid = nobody->pw_gid;
    m_switch = true;
    m_available = true;
}

bool OrdinaryUser::run(const std::function<QByteArray()> &work, QByteArray *result, const QString &reach)
{
    if (!m_available)
        return false;
    if (!m_switch) {
        *result = work();
        return true;
    }
    int channel[2];
    if (::pipe(channel) != 0) {
        m_reason = QStringLiteral("no pipe to the child");
        return false;
    }
    const QByteArray folder = QFile::encodeName(reach);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        m_reason = QStringLiteral("no child process");
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        // The groups are dropped before the user, because after setuid the process can no longer
        // change them. The last setuid(0) must fail, which shows that root cannot be regained.
        if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0 || ::setuid(0) == 0)
            ::_exit(CannotSwitch);
        // access() checks with the real ids, which setuid has set to nobody's. X_OK on a folder
        // means it can be searched. An empty reach skips the check.
        if (!folder.isEmpty() && ::access(folder.constData(), X_OK) != 0)
            ::_exit(CannotReach);
        const QByteArray bytes = work();
        // Loops until every byte is out and retries on EINTR. A full pipe blocks the write until
        // the parent, which reads at the same time, drains it.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(channel[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(1);
            done += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray bytes;
    char buffer[4096];
    // End of file comes only when the child's write end closes as it exits. The parent closed its
    // own copy just before this, otherwise the loop would never end.
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    // Retried on EINTR so the child is surely reaped and status is filled in.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Either code means the work never ran: run returns false and the test can skip with the
    // reason.
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotSwitch) {
        m_reason = QStringLiteral("this test cannot become the user \"nobody\"");
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotReach) {
        m_reason = QStringLiteral("the user \"nobody\" cannot reach the test's folder %1").arg(reach);
        return false;
    }
    // The work ran: a child that died on the way is the test's failure, which
    // the result it compares then shows.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        bytes = "(the child as \"nobody\" ended abnormally, status " + QByteArray::number(status) + ")";
    *result = bytes;
    return true;
}

} // namespace testsupport
