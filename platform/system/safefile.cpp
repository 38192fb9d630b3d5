#include "system/safefile.h"

#include "system/apperror.h"
#include "system/safedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cerrno>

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

QString systemError(int code) { return SafeDir::systemError(code); }

// Creates a new file of our own in the folder, never opening one that is there.
// With exact, the file gets exactly mode, whatever the umask took away;
// otherwise mode is what the file may have at most and the umask has its say,
// as for any new file.
int createExclusive(const SafeDir &folder, const QString &name, int mode, bool exact)
{
#ifdef Q_OS_WIN
    Q_UNUSED(exact);
    Q_UNUSED(mode);
    return ::_wopen(QDir::toNativeSeparators(folder.filePath(name)).toStdWString().c_str(),
                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::openat(folder.handle(), QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 0777));
    if (fd >= 0 && exact && ::fchmod(fd, mode_t(mode & 0777)) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlinkat(folder.handle(), QFile::encodeName(name).constData(), 0);
        errno = err;
        return -1;
    }
    return fd;
#endif
}

// The permission bits of an open file; -1 when unknown.
int modeOf(int fd)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    return -1;
#else
    struct stat st;
    return ::fstat(fd, &st) == 0 ? int(st.st_mode & 0777) : -1;
#endif
}

// Whether a file of this owner is one of our own (the account the program runs as).
bool ownAccount(uint owner)
{
#ifdef Q_OS_WIN
    Q_UNUSED(owner);
    return true;
#else
    return owner == uint(::geteuid());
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

} // namespace

namespace SafeFile {

void write(const QString &path, const QByteArray &data, const QString &failureText, int mode)
{
    Writer out(path, failureText, mode);
    out.write(data);
    out.commit();
}

void write(const SafeDir &folder, const QString &name, const QByteArray &data, const QString &failureText, int mode)
{
    Writer out(folder, name, failureText, mode);
    out.write(data);
    out.commit();
}

void setDiskSpaceHandler(DiskSpaceHandler handler) { g_diskSpace = std::move(handler); }

} // namespace SafeFile

// ---------------------------------------------------------------------------
// Streaming

namespace SafeFile {

struct Writer::Private
{
    SafeDir folder;
    QString name;
    QString target; // for messages and the disk-space handler
    QString text;
    QString tmpName;
    int fd = -1;
    int mode = 0644;
    uint oldOwner = 0; // the owner of the file replaced, when there is one
    qint64 size = 0;
    bool done = false; // committed or discarded

    // Removes the temporary file; the target stays as it was.
    void abandon()
    {
        if (fd >= 0) {
            closeFile(fd);
            fd = -1;
        }
        if (!tmpName.isEmpty() && !done) {
            try {
                folder.remove(tmpName);
            } catch (const AppError &) {
                // the folder keeps a stray temporary file; the target is untouched
            }
        }
        done = true;
    }
    [[noreturn]] void fail(const QString &why)
    {
        abandon();
        throw AppError(text.arg(QDir::toNativeSeparators(target), why));
    }
    // Only a regular file (or none) is replaced; a link is refused, not followed.
    // The old file's mode, or -1 for none.
    int checkTarget()
    {
        SafeDir::Entry e;
        try {
            e = folder.entry(name);
        } catch (const AppError &) {
            fail(QStringLiteral("文件名无效或无法访问"));
        }
        switch (e.kind) {
        case SafeDir::Kind::Link: fail(QStringLiteral("这是一个符号链接，不能写入"));
        case SafeDir::Kind::Folder: fail(QStringLiteral("这是一个文件夹"));
        case SafeDir::Kind::Other: fail(QStringLiteral("这不是一个普通文件"));
        case SafeDir::Kind::Missing: return -1;
        case SafeDir::Kind::Regular: break;
        }
        oldOwner = e.owner;
        return e.mode & 0777;
    }
    void open(int wanted)
    {
        const int old = checkTarget();
        // A mode asked for is given exactly. Otherwise a file of our own keeps
        // its mode; a new file, and the new file of ours that replaces another
        // account's, take the mode the umask gives, never the other's mode.
        const bool keep = wanted == KeepMode && old >= 0 && ownAccount(oldOwner);
        const bool exact = wanted != KeepMode || keep;
        mode = wanted != KeepMode ? (wanted & 0777) : keep ? old : 0666;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            tmpName = QStringLiteral(".") + name + QLatin1Char('.')
                      + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36);
            fd = createExclusive(folder, tmpName, mode, exact);
            if (fd < 0 && errno != EEXIST) {
                const int code = errno;
                tmpName.clear();
                fail(systemError(code));
            }
        }
        if (fd < 0) {
            tmpName.clear();
            fail(systemError(EEXIST));
        }
        if (!exact) {
            const int made = modeOf(fd);
            if (made >= 0)
                mode = made;
        }
    }
};

Writer::Writer(const QString &target, const QString &failureText, int mode) : d(new Private)
{
    d->target = target;
    d->text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    const QFileInfo info(target);
    d->name = info.fileName();
    // The folder as it stands now; from here on the file goes there and nowhere else.
    QString why;
    d->folder = SafeDir::tryOpen(info.absolutePath(), SafeDir::Links::Follow, &why);
    if (!d->folder.isValid())
        d->fail(why);
    d->open(mode);
}

Writer::Writer(const SafeDir &folder, const QString &name, const QString &failureText, int mode) : d(new Private)
{
    d->folder = folder;
    d->name = name;
    d->target = folder.filePath(name);
    d->text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    d->open(mode);
}

Writer::~Writer()
{
    d->abandon();
    delete d;
}

const QString &Writer::target() const { return d->target; }

qint64 Writer::size() const { return d->size; }

void Writer::addPermissions(QFileDevice::Permissions extra)
{
    int mode = d->mode;
    if (extra & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        mode |= 0100;
    if (extra & QFileDevice::ExeGroup)
        mode |= 0010;
    if (extra & QFileDevice::ExeOther)
        mode |= 0001;
    if (mode == d->mode || d->done)
        return;
    d->mode = mode;
#ifndef Q_OS_WIN
    if (::fchmod(d->fd, mode_t(mode)) != 0)
        d->fail(systemError(errno));
#endif
}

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
    const int fd = d->fd;
    d->fd = -1;
    if (!closeFile(fd))
        d->fail(systemError(errno));
#ifdef Q_OS_WIN
    if (!(d->mode & 0222))
        ::_wchmod(QDir::toNativeSeparators(d->folder.filePath(d->tmpName)).toStdWString().c_str(), _S_IREAD);
#endif
    // The target may have become a link or a folder since the writer was opened.
    d->checkTarget();
#ifdef Q_OS_WIN
    try {
        d->folder.rename(d->tmpName, d->name);
    } catch (const AppError &) {
        d->fail(systemError(EACCES));
    }
#else
    // A link that took the target's place is replaced, never followed.
    if (::renameat(d->folder.handle(), QFile::encodeName(d->tmpName).constData(), d->folder.handle(),
                   QFile::encodeName(d->name).constData())
        != 0)
        d->fail(systemError(errno));
#endif
    d->done = true;
    d->folder.sync();
}

void Writer::discard() { d->abandon(); }

namespace {

[[noreturn]] void unreadable(const QString &source, const QString &why)
{
    throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(source), why));
}

void copyFrom(QFile &in, const QString &source, Writer &out)
{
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

} // namespace

std::unique_ptr<QFile> openSource(const SafeDir &folder, const QString &name, SafeDir::Entry *found)
{
    const QString source = folder.filePath(name);
    switch (folder.entry(name).kind) {
    case SafeDir::Kind::Regular: break;
    case SafeDir::Kind::Link: unreadable(source, QStringLiteral("这是一个符号链接，不能读取"));
    case SafeDir::Kind::Missing: unreadable(source, QStringLiteral("文件不存在"));
    case SafeDir::Kind::Folder:
    case SafeDir::Kind::Other: unreadable(source, QStringLiteral("这不是一个普通文件"));
    }
#ifndef Q_OS_WIN
    // A file that cannot be opened for reading is refused as such, not as a
    // folder or a write that failed.
    if (::faccessat(folder.handle(), QFile::encodeName(name).constData(), R_OK, AT_EACCESS) != 0 && errno == EACCES)
        unreadable(source, QStringLiteral("没有读取权限"));
#endif
    try {
        return folder.openFile(name, -1, found);
    } catch (const AppError &) {
        if (folder.entry(name).kind == SafeDir::Kind::Missing)
            unreadable(source, QStringLiteral("文件不存在"));
        throw;
    }
}

void copy(const QString &source, const QString &target, const QString &failureText, QFileDevice::Permissions extra)
{
    const QFileInfo info(source);
    QString why;
    const SafeDir folder = SafeDir::tryOpen(info.absolutePath(), SafeDir::Links::Follow, &why);
    if (!folder.isValid())
        unreadable(source, why);
    const std::unique_ptr<QFile> in = openSource(folder, info.fileName());
    Writer out(target, failureText);
    out.addPermissions(extra);
    copyFrom(*in, source, out);
}

void copy(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to,
          const QString &failureText, QFileDevice::Permissions extra)
{
    const std::unique_ptr<QFile> in = openSource(fromFolder, from);
    Writer out(toFolder, to, failureText);
    out.addPermissions(extra);
    copyFrom(*in, fromFolder.filePath(from), out);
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
