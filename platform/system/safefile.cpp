#include "system/safefile.h"

#include "system/apperror.h"
#include "system/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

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

// What is at a path, without following a link; Unknown when it could not be looked at.
enum class Entry { Missing, Regular, Link, Folder, Other, Unknown };

Entry entryAt(const QString &path, int *mode, int *err)
{
    switch (RegularFile::kindAt(path, mode, err)) {
    case RegularFile::Kind::Missing: return *err ? Entry::Unknown : Entry::Missing;
    case RegularFile::Kind::Regular: return Entry::Regular;
    case RegularFile::Kind::Link: return Entry::Link;
    case RegularFile::Kind::Folder: return Entry::Folder;
    case RegularFile::Kind::Other: return Entry::Other;
    }
    return Entry::Other;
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
    Writer out(path, failureText);
    out.write(data);
    out.commit();
}

void setDiskSpaceHandler(DiskSpaceHandler handler) { g_diskSpace = std::move(handler); }

} // namespace SafeFile

// ---------------------------------------------------------------------------
// Streaming

#include <QStorageInfo>

namespace {

[[noreturn]] void unreadable(const QString &source, const QString &why)
{
    throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(source), why));
}

} // namespace

namespace SafeFile {

struct Writer::Private
{
    QString target;
    QString text;
    QString tmpPath;
    int fd = -1;
    int mode = 0644;
    qint64 size = 0;
    bool done = false; // committed or discarded
    QFileDevice::Permissions extra;

    // Removes the temporary file; the target stays as it was.
    void abandon()
    {
        if (fd >= 0) {
            closeFile(fd);
            fd = -1;
        }
        if (!tmpPath.isEmpty() && !done)
            removeFile(tmpPath);
        done = true;
    }
    [[noreturn]] void fail(const QString &why)
    {
        abandon();
        throw AppError(text.arg(QDir::toNativeSeparators(target), why));
    }
    // Only a regular file (or none) is replaced; a link is refused, not followed.
    int checkTarget()
    {
        int oldMode = 0;
        int err = 0;
        switch (entryAt(target, &oldMode, &err)) {
        case Entry::Link: fail(QStringLiteral("这是一个符号链接，不能写入"));
        case Entry::Folder: fail(QStringLiteral("这是一个文件夹"));
        case Entry::Other: fail(QStringLiteral("这不是一个普通文件"));
        case Entry::Unknown: fail(systemError(err));
        case Entry::Missing: return 0644;
        case Entry::Regular: break;
        }
        return oldMode;
    }
};

Writer::Writer(const QString &target, const QString &failureText) : d(new Private)
{
    d->target = target;
    d->text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    d->mode = d->checkTarget();
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100 && d->fd < 0; ++attempt) {
        d->tmpPath = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
                     + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36);
        d->fd = createExclusive(d->tmpPath);
        if (d->fd < 0 && errno != EEXIST) {
            const int code = errno;
            d->tmpPath.clear();
            d->fail(systemError(code));
        }
    }
    if (d->fd < 0) {
        d->tmpPath.clear();
        d->fail(systemError(EEXIST));
    }
}

Writer::~Writer()
{
    d->abandon();
    delete d;
}

const QString &Writer::target() const { return d->target; }

qint64 Writer::size() const { return d->size; }

void Writer::addPermissions(QFileDevice::Permissions extra) { d->extra |= extra; }

void Writer::write(const char *data, qint64 size)
{
    if (d->done)
        throw AppError(d->text.arg(QDir::toNativeSeparators(d->target), QStringLiteral("写入已经结束")));
    if (size <= 0)
        return;
    qint64 room = size;
    if (g_diskSpace)
        room = qBound<qint64>(0, g_diskSpace(d->target, d->size + size) - d->size, size);
    if (!writeAllBytes(d->fd, data, room))
        d->fail(systemError(errno));
    d->size += room;
    if (room < size)
        d->fail(systemError(ENOSPC));
}

void Writer::commit()
{
    if (d->done)
        throw AppError(d->text.arg(QDir::toNativeSeparators(d->target), QStringLiteral("写入已经结束")));
    // Every byte must have reached the disk.
    if (!syncFile(d->fd))
        d->fail(systemError(errno));
    // The new file keeps the old one's permissions (a new file the usual ones), plus the extra ones.
    int mode = d->mode;
    const QFileDevice::Permissions x = d->extra;
    if (x & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        mode |= 0100;
    if (x & QFileDevice::ExeGroup)
        mode |= 0010;
    if (x & QFileDevice::ExeOther)
        mode |= 0001;
#ifndef Q_OS_WIN
    if (::fchmod(d->fd, mode_t(mode)) != 0)
        d->fail(systemError(errno));
#endif
    const int fd = d->fd;
    d->fd = -1;
    if (!closeFile(fd))
        d->fail(systemError(errno));
#ifdef Q_OS_WIN
    if (!(mode & 0222))
        ::_wchmod(nativePath(d->tmpPath).c_str(), _S_IREAD);
#endif
    // The target may have become a link or a folder since the writer was opened.
    d->checkTarget();
    if (!renameOver(d->tmpPath, d->target))
        d->fail(systemError(errno));
    d->done = true;
    syncFolder(QFileInfo(d->target).absolutePath());
}

void Writer::discard() { d->abandon(); }

void copy(const QString &source, const QString &target, const QString &failureText, QFileDevice::Permissions extra)
{
    int mode = 0;
    int err = 0;
    switch (entryAt(source, &mode, &err)) {
    case Entry::Regular: break;
    case Entry::Link: unreadable(source, QStringLiteral("这是一个符号链接，不能读取"));
    case Entry::Missing: unreadable(source, QStringLiteral("文件不存在"));
    case Entry::Unknown: unreadable(source, systemError(err));
    case Entry::Folder:
    case Entry::Other: unreadable(source, QStringLiteral("这不是一个普通文件"));
    }
    QFile in;
#ifdef Q_OS_WIN
    in.setFileName(source);
    if (!in.open(QIODevice::ReadOnly))
        unreadable(source, in.errorString());
#else
    // Opened without following a link that took the file's place since the check.
    const int fd = ::open(nativePath(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        unreadable(source, systemError(errno));
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        unreadable(source, in.errorString());
    }
#endif
    Writer out(target, failureText);
    out.addPermissions(extra);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            unreadable(source, in.errorString());
        if (n == 0)
            break;
        out.write(chunk.constData(), n);
    }
    out.commit();
}

qint64 freeSpace(const QString &path, qint64 wanted)
{
    if (g_diskSpace)
        return g_diskSpace(path, wanted);
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

bool isTemporaryName(const QString &fileName)
{
    // The suffix is a 48-bit random number in base 36: at most ten characters.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-z]{1,10}$"));
    return pattern.match(fileName).hasMatch();
}

} // namespace SafeFile
