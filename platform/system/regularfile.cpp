#include "system/regularfile.h"

#include "system/apperror.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
} // namespace

namespace RegularFile {

Kind kindAt(const QString &path, int *mode, int *error)
{
    if (error)
        *error = 0;
#ifdef Q_OS_WIN
    const DWORD attrs = ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        if (error && e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)
            *error = EACCES;
        return Kind::Missing;
    }
    // Symbolic links and junctions are reparse points.
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    if (attrs & FILE_ATTRIBUTE_DEVICE)
        return Kind::Other;
    if (mode)
        *mode = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return Kind::Regular;
#else
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (error && errno != ENOENT)
            *error = errno;
        return Kind::Missing;
    }
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    if (!S_ISREG(st.st_mode))
        return Kind::Other;
    if (mode)
        *mode = int(st.st_mode & 07777);
    return Kind::Regular;
#endif
}

QByteArray read(const QString &fileName, bool followLinks, int *mode)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    auto fail = [&](const QString &why) { throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(shown, why)); };
    const QString notRegular = QStringLiteral("这不是一个普通文件");
    const QString isLink = QStringLiteral("这是一个符号链接");
#ifdef Q_OS_WIN
    const std::wstring native = shown.toStdWString();
    const DWORD attrs = ::GetFileAttributesW(native.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        fail(QStringLiteral("文件不存在或无法访问"));
    if (!followLinks && (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        fail(isLink);
    if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        fail(notRegular);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        fail(f.errorString());
    if (mode)
        *mode = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        fail(f.errorString());
    return bytes;
#else
    const QByteArray native = QFile::encodeName(fileName);
    struct stat st;
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        fail(systemError(errno));
    if (S_ISLNK(st.st_mode))
        fail(isLink);
    if (!S_ISREG(st.st_mode))
        fail(notRegular);
    // Not blocking: should a pipe have taken the file's place since, it is refused below.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        fail(errno == ELOOP ? isLink : systemError(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        fail(systemError(errno));
    if (!S_ISREG(st.st_mode))
        fail(notRegular);
    if (mode)
        *mode = int(st.st_mode & 07777);
    // What the file held when it was looked at; a file growing meanwhile is cut there.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(systemError(errno));
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
#endif
}

} // namespace RegularFile
