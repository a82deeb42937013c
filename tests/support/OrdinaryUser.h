#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace testsupport {

// The rights of an ordinary user, which root's would override (a folder the
// user may not write, a file only its owner may write). When the test runs as
// such a user already, that user; as root, the user "nobody", and the work
// runs in a forked child that has become it.
class OrdinaryUser
{
public:
    OrdinaryUser();

    bool isAvailable() const { return m_available; }
    QString skipReason() const { return m_reason; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Runs `work` as that user and hands back what it returned (a note of
    // the child's end when it died). False, with the reason in skipReason(),
    // when it could not run as that user here (no such user, or `reach`, a
    // folder of the test, is closed to it).
    bool run(const std::function<QByteArray()> &work, QByteArray *result, const QString &reach = QString());

private:
    bool m_available = false;
    bool m_switch = false; // as root: in a child that drops its rights
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_reason;
};

} // namespace testsupport
