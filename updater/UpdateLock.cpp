/*
 * Holds an exclusive lock on a file in the program folder. acquire returns true at once when the
 * lock is already held. On Windows it takes a QLockFile without waiting. Elsewhere it opens the
 * file relative to the folder's handle, checks that it is a regular file and takes a non-blocking
 * flock. release, also run by the destructor, drops the lock by deleting the QLockFile or closing
 * the descriptor.
 */
#include "updater/UpdateLock.h"

#include "system/safedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <QLockFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

UpdateLock::~UpdateLock() { release(); }

QString UpdateLock::fileName() { return QCoreApplication::applicationName() + QStringLiteral(".lock"); }

bool UpdateLock::isHeld() const
{
#ifdef Q_OS_WIN
    return m_file != nullptr;
#else
    return m_fd >= 0;
#endif
}

void UpdateLock::release()
{
#ifdef Q_OS_WIN
    delete static_cast<QLockFile *>(m_file);
    m_file = nullptr;
#else
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes with the open file
    m_fd = -1;
#endif
}

bool UpdateLock::acquire(const SafeDir &programFolder, QString *why)
{
    if (isHeld())
        return true;
    const QString path = programFolder.filePath(fileName());
    const QString running = QStringLiteral("另一个升级程序正在这个程序文件夹中运行（%1），请等它结束后再升级。")
                                .arg(native(programFolder.path()));
#ifdef Q_OS_WIN
    auto *file = new QLockFile(path);
    file->setStaleLockTime(0);
    // tryLock(0) does not wait. LockFailedError is reported as another updater running, any other
    // error as an unusable lock file.
    if (!file->tryLock(0)) {
        *why = file->error() == QLockFile::LockFailedError
                   ? running
                   : QStringLiteral("无法使用锁文件 %1，升级程序不能运行").arg(native(path));
        delete file;
        return false;
    }
    m_file = file;
    return true;
#else
    // O_NOFOLLOW makes a link at this name fail with ELOOP, reported as a symbolic link. O_CREAT
    // makes a missing file with owner-only access.
    const int fd = ::openat(programFolder.handle(), QFile::encodeName(fileName()).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        *why = QStringLiteral("无法使用锁文件 %1：%2")
                   .arg(native(path), err == ELOOP ? QStringLiteral("这是一个符号链接") : SafeDir::systemError(err));
        return false;
    }
    struct stat st;
    // Refuses anything at that name that is not a regular file, closing the descriptor first.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("无法使用锁文件 %1：这不是一个普通文件").arg(native(path));
        return false;
    }
    // With LOCK_NB a lock held by another process fails with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        *why = err == EWOULDBLOCK ? running : QStringLiteral("无法使用锁文件 %1：%2").arg(native(path), SafeDir::systemError(err));
        return false;
    }
    // The lock lasts while this descriptor stays open; isHeld tests it.
    m_fd = fd;
    return true;
#endif
}
