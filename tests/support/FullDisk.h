#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A file system that really runs full: a small tmpfs mounted on a folder for
// the life of the fixture, or a small btrfs on a loop file, where every
// overwritten block takes a new one. Mounting needs root (and for btrfs
// mkfs.btrfs and a loop device); where it cannot be done, isMounted() is false
// and skipReason() says why (the test QSKIPs with it). The first mount moves
// this process into a mount namespace of its own where the system allows it,
// so a test that dies leaves nothing mounted behind.
class FullDisk
{
public:
    enum class Kind { Tmpfs, CopyOnWrite };

    // On a new temporary folder.
    explicit FullDisk(qint64 bytes = 256 * 1024);
    // btrfs needs some 110 MB at least.
    FullDisk(Kind kind, qint64 bytes);
    // Over an existing folder (its files are hidden until the fixture ends).
    FullDisk(const QString &folder, qint64 bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    // The mounted folder, with a trailing separator.
    QString path() const { return m_path; }

    // Takes every free byte but `leave` with a filler file, so a write that
    // needs more blocks fails with ENOSPC (after a short write of what was
    // left); creating an empty file still works.
    bool fill(qint64 leave = 0);
    // Takes every free byte but exactly `free`, a whole number of blocks, as
    // the file system reports its free space to an ordinary user once it has
    // committed what was written: the last blocks are taken one at a time.
    // False when it cannot get there.
    bool fillExactly(qint64 free);
    // The free space the file system reports to an ordinary user, committed
    // first, and the block size it counts in; -1 when unknown.
    qint64 freeSpace() const;
    qint64 blockSize() const;
    // Frees what fill() and fillExactly() took.
    void release();

private:
    void mount(const QString &folder, qint64 bytes);
    void mountCopyOnWrite(const QString &folder, qint64 bytes);

    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_imageDir; // the loop file, outside the folder it is mounted on
    QString m_path;
    QString m_reason;
    bool m_mounted = false;
};

} // namespace testsupport
