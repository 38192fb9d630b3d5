#include "system/safefile.h"

#include "system/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

SafeFile::DiskSpaceHandler g_diskSpace;

// The reason of a failed call as the operator reads it: our wording for the
// usual causes, the system's own text beside it.
QString systemError(int code)
{
    const QString system = QString::fromLocal8Bit(std::strerror(code));
    QString ours;
    switch (code) {
    case ENOSPC: ours = QStringLiteral("磁盘空间不足"); break;
#ifdef EDQUOT
    case EDQUOT: ours = QStringLiteral("超出磁盘配额"); break;
#endif
    case EACCES:
    case EPERM: ours = QStringLiteral("没有写入权限"); break;
    case EROFS: ours = QStringLiteral("文件系统是只读的"); break;
    case ENOENT: ours = QStringLiteral("文件夹不存在"); break;
    case EIO: ours = QStringLiteral("磁盘读写错误"); break;
    default: break;
    }
    return ours.isEmpty() ? system : QStringLiteral("%1 (%2)").arg(ours, system);
}

#ifdef Q_OS_WIN
std::wstring nativePath(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }
#else
QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }
#endif

// What is at a path, without following a link.
enum class Entry { Missing, Regular, Link, Folder, Other, Unknown };

Entry entryAt(const QString &path, int *mode, int *err)
{
    *err = 0;
#ifdef Q_OS_WIN
    const DWORD attrs = ::GetFileAttributesW(nativePath(path).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
            return Entry::Missing;
        *err = EACCES;
        return Entry::Unknown;
    }
    // Symbolic links and junctions are reparse points.
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT)
        return Entry::Link;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY)
        return Entry::Folder;
    if (attrs & FILE_ATTRIBUTE_DEVICE)
        return Entry::Other;
    *mode = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return Entry::Regular;
#else
    struct stat st;
    if (::lstat(nativePath(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return Entry::Missing;
        *err = errno;
        return Entry::Unknown;
    }
    if (S_ISLNK(st.st_mode))
        return Entry::Link;
    if (S_ISDIR(st.st_mode))
        return Entry::Folder;
    if (!S_ISREG(st.st_mode))
        return Entry::Other;
    *mode = int(st.st_mode & 07777);
    return Entry::Regular;
#endif
}

// Creates a new file of our own beside the target; never opens one that is there.
int createExclusive(const QString &path)
{
#ifdef Q_OS_WIN
    return ::_wopen(nativePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
#else
    return ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
#endif
}

// Writes every byte or answers false with errno set.
bool writeAllBytes(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const unsigned chunk = unsigned(qMin<qint64>(size, 1 << 30));
#ifdef Q_OS_WIN
        const int n = ::_write(fd, data, chunk);
#else
        const ssize_t n = ::write(fd, data, chunk);
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Brings the data of an open file to the disk.
bool syncFile(int handle)
{
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

bool closeFile(int handle)
{
#ifdef Q_OS_WIN
    return ::_close(handle) == 0;
#else
    return ::close(handle) == 0;
#endif
}

void removeFile(const QString &path)
{
#ifdef Q_OS_WIN
    ::_wunlink(nativePath(path).c_str());
#else
    ::unlink(nativePath(path).constData());
#endif
}

// Puts the finished file in place of the target; a link there is replaced, never followed.
bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    if (::MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
#endif
}

// Makes a rename in the folder durable; failures are of no consequence for the file itself.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

namespace SafeFile {

void write(const QString &path, const QByteArray &data, const QString &failureText)
{
    const QString text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    auto fail = [&](const QString &why) {
        throw AppError(text.arg(QDir::toNativeSeparators(path), why));
    };

    // Only a regular file is replaced; a link is refused, not followed.
    int oldMode = 0;
    int err = 0;
    const Entry entry = entryAt(path, &oldMode, &err);
    switch (entry) {
    case Entry::Link: fail(QStringLiteral("这是一个符号链接，不能写入")); break;
    case Entry::Folder: fail(QStringLiteral("这是一个文件夹")); break;
    case Entry::Other: fail(QStringLiteral("这不是一个普通文件")); break;
    case Entry::Unknown: fail(systemError(err)); break;
    case Entry::Missing:
    case Entry::Regular: break;
    }
    // The new file keeps the old one's permissions; a new file gets the usual ones.
    const int mode = entry == Entry::Regular ? oldMode : 0644;

    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QString tmpPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpPath = folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                  + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36);
        fd = createExclusive(tmpPath);
        if (fd < 0 && errno != EEXIST)
            fail(systemError(errno));
    }
    if (fd < 0)
        fail(systemError(EEXIST));

    auto abandon = [&](int code) {
        closeFile(fd);
        removeFile(tmpPath);
        fail(systemError(code));
    };

    qint64 room = data.size();
    if (g_diskSpace)
        room = qBound<qint64>(0, g_diskSpace(path, data.size()), data.size());
    if (!writeAllBytes(fd, data.constData(), room))
        abandon(errno);
    if (room < data.size())
        abandon(ENOSPC);
    // Every byte must have reached the disk.
    if (!syncFile(fd))
        abandon(errno);
#ifndef Q_OS_WIN
    if (::fchmod(fd, mode_t(mode)) != 0)
        abandon(errno);
#endif
    if (!closeFile(fd)) {
        const int code = errno;
        removeFile(tmpPath);
        fail(systemError(code));
    }
#ifdef Q_OS_WIN
    if (!(mode & 0222))
        ::_wchmod(nativePath(tmpPath).c_str(), _S_IREAD);
#endif

    if (!renameOver(tmpPath, path)) {
        const int code = errno;
        removeFile(tmpPath);
        fail(systemError(code));
    }
    syncFolder(folder);
}

void setDiskSpaceHandler(DiskSpaceHandler handler) { g_diskSpace = std::move(handler); }

} // namespace SafeFile
