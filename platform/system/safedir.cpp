/*
 * Implements SafeDir on top of folder handles. A folder is opened once into a shared Private whose
 * descriptor closes when the last copy goes, and later looks, reads, creates, renames, mode
 * changes and removals are made relative to that descriptor with the *at calls, never following a
 * link at the final name. folder() walks a relative path one plain name at a time, opening each
 * step with O_NOFOLLOW, and reads go through openRegular, which checks kind and size by name,
 * opens without waiting, then checks again through the descriptor. Failures raise AppError with
 * the path in native separators and a reason from systemError. On Windows no folder handles are
 * kept, and the same checks are made by path with Qt and Win32 calls.
 */
#include "system/safedir.h"

#include "system/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Held through shared_ptr<const Private>, so copies of a SafeDir share one descriptor and it is
// closed exactly once, when the last copy releases it.
struct SafeDir::Private
{
    // Owned descriptor of the opened folder; on Windows it stays -1, which is what handle() then
    // reports.
    int fd = -1;
    QString path;
    ~Private()
    {
#ifndef Q_OS_WIN
        if (fd >= 0)
            ::close(fd);
#endif
    }
};

namespace {

// Paths are kept with "/" internally and only converted for messages, so on Windows the user sees
// backslashes.
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void failOpenFolder(const QString &path, const QString &why)
{
    throw AppError(QStringLiteral("无法打开文件夹 %1：%2").arg(shown(path), why));
}

[[noreturn]] void failRead(const QString &path, const QString &why)
{
    throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(shown(path), why));
}

// Reasons shared by several failures, so the same situation reads the same in every message.
const QString IsLink = QStringLiteral("这是一个符号链接");
const QString NotAFolder = QStringLiteral("这不是一个文件夹");
const QString NotRegular = QStringLiteral("这不是一个普通文件");

// One name inside a folder: no separator, not "." or "..".
bool isPlainName(const QString &name)
{
    // A NUL would cut the name short once it is encoded to a C string, so the call would act on a
    // different name than the one checked.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/')
        || name.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    // A backslash is a separator there, and a colon could name a drive or a stream, so either
    // would reach outside this folder.
    if (name.contains(u'\\') || name.contains(u':'))
        return false;
#endif
    return true;
}

QString joined(const QString &folder, const QString &name)
{
    // Avoids a doubled separator for a root: "/" with "a" gives "/a", "/x" with "a" gives "/x/a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// A path without the separators at its end ("/" stays "/").
QString withoutTrailingSeparator(QString path)
{
    // Example: "/a/b//" becomes "/a/b"; "/" stays; on Windows "C:\" keeps its backslash because
    // without it the path would mean the drive's current folder.
    while (path.size() > 1 && (path.endsWith(u'/')
#ifdef Q_OS_WIN
                               || (path.endsWith(u'\\') && !(path.size() == 3 && path.at(1) == u':'))
#endif
                                   ))
        path.chop(1);
    return path;
}

#ifndef Q_OS_WIN
// Names are converted with Qt's file-name encoding so they match what QFile::decodeName gives back
// in entryNames().
QByteArray encoded(const QString &name) { return QFile::encodeName(name); }

SafeDir::Entry entryOf(const struct stat &st)
{
    SafeDir::Entry e;
    if (S_ISLNK(st.st_mode))
        e.kind = SafeDir::Kind::Link;
    else if (S_ISDIR(st.st_mode))
        e.kind = SafeDir::Kind::Folder;
    else if (S_ISREG(st.st_mode))
        e.kind = SafeDir::Kind::Regular;
    else
        e.kind = SafeDir::Kind::Other;
    // Masking with 07777 drops the file-type bits and keeps permissions plus the setuid, setgid
    // and sticky bits.
    e.mode = int(st.st_mode & 07777);
    e.owner = uint(st.st_uid);
    e.size = qint64(st.st_size);
    // Nanosecond part is cut to milliseconds: 12 s and 345678901 ns give 12345 ms.
    e.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return e;
}

// Why a folder could not be opened without following a link: what stands there.
QString whyNotOpened(int dirfd, const QByteArray &name, int err)
{
    // O_NOFOLLOW on a link yields ELOOP, and O_DIRECTORY on a non-folder yields ENOTDIR; a
    // no-follow look tells the user which one stands there.
    if (err == ELOOP || err == ENOTDIR) {
        struct stat st;
        if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return IsLink;
            if (!S_ISDIR(st.st_mode))
                return NotAFolder;
        }
    }
    // When the look fails, or what stands there is a folder by now, the original errno is reported
    // instead.
    return SafeDir::systemError(err);
}
#endif

} // namespace

SafeDir::SafeDir() = default;
SafeDir::~SafeDir() = default;
SafeDir::SafeDir(const SafeDir &) = default;
SafeDir &SafeDir::operator=(const SafeDir &) = default;
// Only reached from tryOpen() and folder(), which hand over a freshly filled Private.
SafeDir::SafeDir(std::shared_ptr<const Private> p) : d(std::move(p)) {}

bool SafeDir::isValid() const { return d != nullptr; }

const SafeDir::Private &SafeDir::checked() const
{
    // A default-constructed SafeDir has no Private, so every member that needs the descriptor goes
    // through here and raises rather than using -1.
    if (!d)
        throw AppError(QStringLiteral("文件夹没有打开"));
    return *d;
}

SafeDir SafeDir::open(const QString &path, Links links)
{
    QString why;
    SafeDir dir = tryOpen(path, links, &why);
    if (!dir.isValid())
        failOpenFolder(withoutTrailingSeparator(path), why);
    return dir;
}

QString SafeDir::path() const { return d ? d->path : QString(); }

QString SafeDir::filePath(const QString &name) const { return joined(path(), name); }

int SafeDir::handle() const { return d ? d->fd : -1; }

QString SafeDir::systemError(int code)
{
    // strerror's text is kept beside our wording, so even codes we have no wording for still give
    // a reason.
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
    // A code outside the switch, such as EBADF, gives only the system's text; a known one gives
    // "ours (system)".
    return ours.isEmpty() ? system : QStringLiteral("%1 (%2)").arg(ours, system);
}

QString SafeDir::sizeText(qint64 bytes)
{
    // Four significant digits with 'g': 64 MiB gives "64 MB", 1536 bytes "1.5 KB", 1023 bytes
    // "1023 字节".
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024 * 1024), 'g', 4) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return QString::number(double(bytes) / 1024, 'g', 4) + QStringLiteral(" KB");
    return QStringLiteral("%1 字节").arg(bytes);
}

#ifndef Q_OS_WIN

SafeDir SafeDir::tryOpen(const QString &path, Links links, QString *why)
{
    const QString p = withoutTrailingSeparator(path);
    const QByteArray native = encoded(p);
    // O_NOFOLLOW only concerns the last component, so Links::Refuse rejects a link at the path
    // itself while links in the folders above are still followed; O_CLOEXEC keeps the descriptor
    // out of child processes.
    const int fd = ::open(native.constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        *why = whyNotOpened(AT_FDCWD, native, errno);
        return {};
    }
    auto priv = std::make_shared<Private>();
    priv->fd = fd;
    priv->path = p;
    return SafeDir(std::move(priv));
}

SafeDir SafeDir::openBelow(const QString &root, const QString &relative, bool create, int mode)
{
    return open(root, Links::Follow).folder(relative, create, mode);
}

SafeDir SafeDir::folder(const QString &relative, bool create, int mode) const
{
    // Works on a copy, so this SafeDir keeps its own handle; an empty relative path returns that
    // copy unchanged.
    SafeDir current = *this;
    current.checked();
    // Empty parts are skipped, so "a//b/" walks a then b; since "/" splits the parts, only ".",
    // ".." and NUL remain for isPlainName to reject.
    for (const QString &name : relative.split(u'/', Qt::SkipEmptyParts)) {
        const QString at = current.filePath(name);
        if (!isPlainName(name))
            failOpenFolder(at, QStringLiteral("路径中不能有 \".\" 或 \"..\""));
        const QByteArray native = encoded(name);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(current.d->fd, native.constData(), flags);
        // A folder is only made after the no-follow open found nothing; mkdirat's mode is still
        // reduced by the umask.
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.d->fd, native.constData(), mode_t(mode)) != 0 && errno != EEXIST)
                throw AppError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown(at), systemError(errno)));
            // EEXIST is tolerated because someone may have made the name meanwhile; reopening with
            // O_NOFOLLOW still refuses whatever was put there if it is not a folder.
            fd = ::openat(current.d->fd, native.constData(), flags);
        }
        if (fd < 0)
            failOpenFolder(at, whyNotOpened(current.d->fd, native, errno));
        auto priv = std::make_shared<Private>();
        priv->fd = fd;
        priv->path = at;
        // Each step's handle replaces the previous one, which is closed once no copy holds it; the
        // walk never goes back through a name.
        current = SafeDir(std::move(priv));
    }
    return current;
}

SafeDir SafeDir::parentOf(const QString &relativeFile, QString *name, bool create, int mode) const
{
    const int cut = int(relativeFile.lastIndexOf(u'/'));
    *name = relativeFile.mid(cut + 1);
    // Example: "a/b/c.png" cuts at 3, so the name is "c.png" and the folder is a/b; "c.png" has no
    // "/", so the name is all of it and the folder is this one; "a/" leaves an empty name, which
    // later calls refuse.
    return cut < 0 ? *this : folder(relativeFile.left(cut), create, mode);
}

SafeDir::Entry SafeDir::info() const
{
    struct stat st;
    // fstat through the handle describes the folder that was opened, even if its name now points
    // elsewhere.
    if (::fstat(checked().fd, &st) != 0)
        failOpenFolder(d->path, systemError(errno));
    return entryOf(st);
}

SafeDir::Entry SafeDir::entry(const QString &name) const
{
    const Private &p = checked();
    if (!isPlainName(name))
        throw AppError(QStringLiteral("文件名 %1 无效").arg(name));
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link report as Link instead of describing its target.
    if (::fstatat(p.fd, encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Absence is an answer rather than a failure: the default Entry has kind Missing.
        if (errno == ENOENT)
            return {};
        throw AppError(QStringLiteral("无法访问 %1：%2").arg(shown(filePath(name)), systemError(errno)));
    }
    return entryOf(st);
}

QStringList SafeDir::entryNames() const
{
    const Private &p = checked();
    // A description of its own, so that reading does not move this handle.
    const int fd = ::openat(p.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // fdopendir takes over fd, and closedir closes it; only when fdopendir fails is fd still ours
    // to close.
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        // errno is saved first because close() may overwrite it.
        if (fd >= 0)
            ::close(fd);
        failOpenFolder(p.path, systemError(err));
    }
    QStringList names;
    while (const dirent *e = ::readdir(dir)) {
        const QString n = QFile::decodeName(e->d_name);
        if (n != QLatin1String(".") && n != QLatin1String(".."))
            names << n;
    }
    ::closedir(dir);
    // readdir gives no order; sorting compares UTF-16 code units, not the locale's collation.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Opens a regular file of the folder for reading: looked at before it is
// opened (a device is never opened), opened without following a link and
// without waiting, and checked again through the open handle.
int openRegular(const SafeDir &dir, const QString &name, qint64 maxSize, SafeDir::Entry *found)
{
    const QString path = dir.filePath(name);
    // Looked at by name before opening, so a device or pipe is refused without ever being opened.
    const SafeDir::Entry before = dir.entry(name);
    const QString tooBig = QStringLiteral("文件过大（超过 %1）").arg(SafeDir::sizeText(maxSize));
    switch (before.kind) {
    case SafeDir::Kind::Missing: failRead(path, QStringLiteral("文件不存在"));
    case SafeDir::Kind::Link: failRead(path, IsLink);
    case SafeDir::Kind::Folder:
    case SafeDir::Kind::Other: failRead(path, NotRegular);
    case SafeDir::Kind::Regular: break;
    }
    // A negative maxSize means no limit; the size is checked here from the name and again from the
    // open handle.
    if (maxSize >= 0 && before.size > maxSize)
        failRead(path, tooBig);
    // O_NONBLOCK keeps a pipe swapped in after the look from blocking the open; O_NOCTTY keeps a
    // terminal from becoming the controlling one; O_NOFOLLOW refuses a link swapped in.
    const int fd = ::openat(dir.handle(), encoded(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failRead(path, errno == ELOOP ? IsLink : SafeDir::systemError(errno));
    struct stat st = {};
    // The second check describes what was actually opened, which closes the gap between the look
    // by name and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        const bool regular = S_ISREG(st.st_mode);
        ::close(fd);
        failRead(path, regular ? SafeDir::systemError(err) : NotRegular);
    }
    // Checked again because the file may have grown between the look and the open.
    if (maxSize >= 0 && qint64(st.st_size) > maxSize) {
        ::close(fd);
        failRead(path, tooBig);
    }
    // Reads wait for the disk as usual from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (found)
        *found = entryOf(st);
    return fd;
}

} // namespace

QByteArray SafeDir::readFile(const QString &name, qint64 maxSize, Entry *found) const
{
    Entry e;
    const int fd = openRegular(*this, name, maxSize, &e);
    // Closes the descriptor on every way out, including failRead's throw.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // What the file held when it was opened; a file growing meanwhile is cut there.
    QByteArray bytes;
    // The buffer is sized from the size the open handle reported, so at most that many bytes are
    // read.
    bytes.resize(qsizetype(e.size));
    qint64 got = 0;
    while (got < bytes.size()) {
        // read() may return fewer bytes than asked, so it loops; EINTR only retries.
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failRead(filePath(name), systemError(errno));
        }
        // End of file early means the file shrank since fstat: with 100 bytes expected and 60
        // left, got ends at 60.
        if (n == 0)
            break;
        got += n;
    }
    // Drops the unfilled tail after a short read.
    bytes.truncate(qsizetype(got));
    if (found)
        *found = e;
    return bytes;
}

std::unique_ptr<QFile> SafeDir::openFile(const QString &name, qint64 maxSize, Entry *found) const
{
    const int fd = openRegular(*this, name, maxSize, found);
    auto file = std::make_unique<QFile>();
    // AutoCloseHandle hands fd to the QFile; only when open fails does it stay ours to close.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failRead(filePath(name), file->errorString());
    }
    return file;
}

bool SafeDir::makeFolder(const QString &name, int mode) const
{
    const Private &p = checked();
    if (!isPlainName(name))
        throw AppError(QStringLiteral("无法创建文件夹 %1：文件名无效").arg(shown(filePath(name))));
    // Mode is reduced by the umask.
    if (::mkdirat(p.fd, encoded(name).constData(), mode_t(mode)) == 0)
        return true;
    const int err = errno;
    // EEXIST alone does not say what stands there; a no-follow look tells a folder (false, no
    // error) from a link or anything else.
    if (err == EEXIST) {
        switch (entry(name).kind) {
        case Kind::Folder: return false;
        case Kind::Link:
            throw AppError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown(filePath(name)), IsLink));
        default: break;
        }
        throw AppError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown(filePath(name)), NotAFolder));
    }
    throw AppError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown(filePath(name)), systemError(err)));
}

void SafeDir::rename(const QString &from, const QString &to) const { rename(*this, from, *this, to); }

void SafeDir::rename(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to)
{
    const Private &a = fromFolder.checked();
    const Private &b = toFolder.checked();
    // Names are checked before renameat runs; renameat replaces an existing to and, like removal,
    // acts on a link rather than its target.
    if (!isPlainName(from) || !isPlainName(to)
        || ::renameat(a.fd, encoded(from).constData(), b.fd, encoded(to).constData()) != 0) {
        // errno is only taken from renameat when both names were plain, because only then did it
        // run.
        const QString why = isPlainName(from) && isPlainName(to) ? systemError(errno) : QStringLiteral("文件名无效");
        throw AppError(QStringLiteral("无法将 %1 改名为 %2：%3")
                           .arg(shown(fromFolder.filePath(from)), shown(toFolder.filePath(to)), why));
    }
}

bool SafeDir::remove(const QString &name) const
{
    const Private &p = checked();
    if (!isPlainName(name))
        throw AppError(QStringLiteral("无法删除文件 %1：文件名无效").arg(shown(filePath(name))));
    // Flags 0 removes a link itself, never its target.
    if (::unlinkat(p.fd, encoded(name).constData(), 0) == 0)
        return true;
    const int err = errno;
    if (err == ENOENT)
        return false;
    // A folder there usually fails with EISDIR, which gets its own wording.
    throw AppError(QStringLiteral("无法删除文件 %1：%2")
                       .arg(shown(filePath(name)), err == EISDIR ? QStringLiteral("这是一个文件夹") : systemError(err)));
}

bool SafeDir::removeFolder(const QString &name) const
{
    const Private &p = checked();
    if (!isPlainName(name))
        throw AppError(QStringLiteral("无法删除文件夹 %1：文件名无效").arg(shown(filePath(name))));
    // AT_REMOVEDIR only removes an empty folder; a non-empty one fails with the system's reason.
    if (::unlinkat(p.fd, encoded(name).constData(), AT_REMOVEDIR) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw AppError(QStringLiteral("无法删除文件夹 %1：%2").arg(shown(filePath(name)), systemError(errno)));
}

void SafeDir::setMode(const QString &name, int mode) const
{
    const Private &p = checked();
    const QString path = filePath(name);
    auto fail = [&](const QString &why) {
        throw AppError(QStringLiteral("无法设置 %1 的权限：%2").arg(shown(path), why));
    };
    // The kind is checked by name first, so a link or a device is refused before any open.
    const Entry e = entry(name);
    if (e.kind == Kind::Missing)
        fail(systemError(ENOENT));
    if (e.kind == Kind::Link)
        fail(IsLink);
    if (e.kind == Kind::Other)
        fail(NotRegular);
    // Opened without following a link and without waiting, so the mode is changed on the object
    // that was checked; a folder opens read-only as well.
    const int fd = ::openat(p.fd, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A file this user may not read: changed by name, still never through a link.
        if (errno == EACCES && ::fchmodat(p.fd, encoded(name).constData(), mode_t(mode), AT_SYMLINK_NOFOLLOW) == 0)
            return;
        fail(errno == ELOOP ? IsLink : systemError(errno));
    }
    struct stat st = {};
    // The && chain stops at the first failing step, so err is the errno of that step.
    const bool ok = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && ::fchmod(fd, mode_t(mode)) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        fail(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? systemError(err) : NotRegular);
}

void SafeDir::setOwnMode(int mode) const
{
    // fchmod on the held descriptor changes the folder that was opened, not whatever its name now
    // points to.
    if (::fchmod(checked().fd, mode_t(mode)) != 0)
        throw AppError(QStringLiteral("无法设置 %1 的权限：%2").arg(shown(d->path), systemError(errno)));
}

// fsync on the folder's descriptor flushes its entries, so a rename or new name survives a crash.
void SafeDir::sync() const
{
    // Of no consequence for the files themselves when it fails.
    if (d)
        ::fsync(d->fd);
}

uint SafeDir::currentUser() { return uint(::geteuid()); }

QString SafeDir::userName(uint owner)
{
    struct passwd pw;
    struct passwd *found = nullptr;
    char buffer[4096];
    // A 4096-byte buffer for the passwd strings; an unknown uid or a failure gives the number,
    // such as "1000".
    if (::getpwuid_r(uid_t(owner), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(owner);
}

#else // Q_OS_WIN: the system gives no folder handles to work through; the same
      // checks are made by path (links and junctions are reparse points).

namespace {

SafeDir::Entry entryAtPath(const QString &path)
{
    SafeDir::Entry e;
    const QFileInfo fi(path);
    // exists() follows a link, so a link whose target is gone still counts as present through
    // isSymLink().
    if (!fi.exists() && !fi.isSymLink())
        return e;
    const DWORD attrs = ::GetFileAttributesW(shown(path).toStdWString().c_str());
    // Any reparse point counts as a link, which covers symbolic links and junctions alike.
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        e.kind = SafeDir::Kind::Link;
    else if (fi.isDir())
        e.kind = SafeDir::Kind::Folder;
    else if (fi.isFile())
        e.kind = SafeDir::Kind::Regular;
    else
        e.kind = SafeDir::Kind::Other;
    // Only the writable bit can be told, so the mode is reduced to 0666 or 0444; owner stays 0.
    e.mode = fi.isWritable() ? 0666 : 0444;
    e.size = fi.size();
    e.modified = fi.lastModified();
    return e;
}

} // namespace

SafeDir SafeDir::tryOpen(const QString &path, Links links, QString *why)
{
    const QString p = withoutTrailingSeparator(QDir::fromNativeSeparators(path));
    const Entry e = entryAtPath(p);
    if (e.kind == Kind::Link && links == Links::Refuse) {
        *why = IsLink;
        return {};
    }
    // isDir() follows a link, so with Links::Follow a link to a folder is accepted.
    if (!QFileInfo(p).isDir()) {
        *why = e.kind == Kind::Missing ? systemError(ENOENT) : NotAFolder;
        return {};
    }
    auto priv = std::make_shared<Private>();
    priv->path = p;
    return SafeDir(std::move(priv));
}

SafeDir SafeDir::openBelow(const QString &root, const QString &relative, bool create, int mode)
{
    return open(root, Links::Follow).folder(relative, create, mode);
}

SafeDir SafeDir::folder(const QString &relative, bool create, int mode) const
{
    QString at = checked().path;
    for (const QString &name : QDir::fromNativeSeparators(relative).split(u'/', Qt::SkipEmptyParts)) {
        if (!isPlainName(name))
            failOpenFolder(joined(at, name), QStringLiteral("路径中不能有 \".\" 或 \"..\""));
        at = joined(at, name);
        // Missing folders are made here, and mode plays no part on this system.
        if (create && entryAtPath(at).kind == Kind::Missing && !QDir().mkdir(at))
            throw AppError(QStringLiteral("无法创建文件夹 %1：%2").arg(shown(at), systemError(EACCES)));
        // The returned SafeDir is dropped; the call serves only to refuse a link or non-folder at
        // each step.
        open(at, Links::Refuse);
    }
    Q_UNUSED(mode);
    auto priv = std::make_shared<Private>();
    priv->path = at;
    return SafeDir(std::move(priv));
}

SafeDir SafeDir::parentOf(const QString &relativeFile, QString *name, bool create, int mode) const
{
    const QString rel = QDir::fromNativeSeparators(relativeFile);
    const int cut = int(rel.lastIndexOf(u'/'));
    *name = rel.mid(cut + 1);
    return cut < 0 ? *this : folder(rel.left(cut), create, mode);
}

SafeDir::Entry SafeDir::info() const { return entryAtPath(checked().path); }

SafeDir::Entry SafeDir::entry(const QString &name) const
{
    if (!isPlainName(name))
        throw AppError(QStringLiteral("文件名 %1 无效").arg(name));
    return entryAtPath(filePath(name));
}

QStringList SafeDir::entryNames() const
{
    return QDir(checked().path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
}

QByteArray SafeDir::readFile(const QString &name, qint64 maxSize, Entry *found) const
{
    std::unique_ptr<QFile> f = openFile(name, maxSize, found);
    // Reads the size known when it was opened; any read error is caught through error().
    const QByteArray bytes = f->read(f->size());
    if (f->error() != QFileDevice::NoError)
        failRead(filePath(name), f->errorString());
    return bytes;
}

std::unique_ptr<QFile> SafeDir::openFile(const QString &name, qint64 maxSize, Entry *found) const
{
    const Entry e = entry(name);
    switch (e.kind) {
    case Kind::Missing: failRead(filePath(name), QStringLiteral("文件不存在"));
    case Kind::Link: failRead(filePath(name), IsLink);
    case Kind::Folder:
    case Kind::Other: failRead(filePath(name), NotRegular);
    case Kind::Regular: break;
    }
    if (maxSize >= 0 && e.size > maxSize)
        failRead(filePath(name), QStringLiteral("文件过大（超过 %1）").arg(sizeText(maxSize)));
    // Opened by path after the checks by path, since there is no handle to open relative to.
    auto f = std::make_unique<QFile>(filePath(name));
    if (!f->open(QIODevice::ReadOnly))
        failRead(filePath(name), f->errorString());
    if (found)
        *found = e;
    return f;
}

bool SafeDir::makeFolder(const QString &name, int mode) const
{
    Q_UNUSED(mode);
    const Entry e = entry(name);
    if (e.kind == Kind::Folder)
        return false;
    // Anything but absence (a link, a file) is refused before mkdir.
    if (e.kind != Kind::Missing || !QDir().mkdir(filePath(name)))
        throw AppError(QStringLiteral("无法创建文件夹 %1：%2")
                           .arg(shown(filePath(name)), e.kind == Kind::Link ? IsLink : NotAFolder));
    return true;
}

void SafeDir::rename(const QString &from, const QString &to) const { rename(*this, from, *this, to); }

void SafeDir::rename(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to)
{
    const QString a = fromFolder.filePath(from);
    const QString b = toFolder.filePath(to);
    // Replaces an existing target, and write-through returns only after the move reaches the disk.
    if (!isPlainName(from) || !isPlainName(to)
        || !::MoveFileExW(shown(a).toStdWString().c_str(), shown(b).toStdWString().c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw AppError(QStringLiteral("无法将 %1 改名为 %2：%3").arg(shown(a), shown(b), systemError(EACCES)));
}

bool SafeDir::remove(const QString &name) const
{
    const Entry e = entry(name);
    if (e.kind == Kind::Missing)
        return false;
    // A folder is refused here; removeFolder() is for those.
    if (e.kind == Kind::Folder || !QFile::remove(filePath(name)))
        throw AppError(QStringLiteral("无法删除文件 %1：%2").arg(shown(filePath(name)), systemError(EACCES)));
    return true;
}

bool SafeDir::removeFolder(const QString &name) const
{
    if (entry(name).kind == Kind::Missing)
        return false;
    if (!QDir(path()).rmdir(name))
        throw AppError(QStringLiteral("无法删除文件夹 %1：%2").arg(shown(filePath(name)), systemError(EACCES)));
    return true;
}

void SafeDir::setMode(const QString &name, int mode) const
{
    const Entry e = entry(name);
    if (e.kind != Kind::Regular && e.kind != Kind::Folder)
        throw AppError(QStringLiteral("无法设置 %1 的权限：%2").arg(shown(filePath(name)), NotRegular));
    // Only the owner's write bit (0200) carries over: 0644 gives read-write, 0444 read-only.
    QFile::setPermissions(filePath(name), (mode & 0200) ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         : QFileDevice::ReadOwner);
}

// Only checks that a folder is open; modes have no meaning here.
void SafeDir::setOwnMode(int mode) const { Q_UNUSED(mode); checked(); }

void SafeDir::sync() const {}

// Matches the owner 0 that entryAtPath gives, so ownership comparisons still agree.
uint SafeDir::currentUser() { return 0; }

QString SafeDir::userName(uint owner) { return QString::number(owner); }

#endif
