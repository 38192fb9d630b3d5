/*
 * Classifies a path without following a final link, and reads a regular file through SafeDir.
 * kindAt uses lstat on POSIX and file attributes on Windows. read opens the file's folder, and
 * when asked to follow links it resolves a link to its canonical target and reads that without
 * following again. It reports the entry's mode through *mode when given.
 */
#include "system/regularfile.h"

#include "system/apperror.h"
#include "system/safedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RegularFile {

Kind kindAt(const QString &path, int *mode, int *error)
{
    if (error)
        *error = 0;
#ifdef Q_OS_WIN
    const DWORD attrs = ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        // Not-found yields Missing with no error; any other failure, such as denied access, yields
        // Missing with EACCES, so callers can tell the two apart.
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
        // ENOENT counts as plainly missing; any other errno is passed back alongside
        // Kind::Missing.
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

QByteArray read(const QString &fileName, bool followLinks, int *mode, qint64 maxSize)
{
    const QFileInfo info(fileName);
    QString why;
    const SafeDir folder = SafeDir::tryOpen(info.absolutePath(), SafeDir::Links::Follow, &why);
    if (!folder.isValid())
        throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(fileName), why));
    if (followLinks && kindAt(fileName) == Kind::Link) {
        // The file the links lead to, as a regular file of its own folder.
        const QString target = info.canonicalFilePath();
        if (target.isEmpty())
            throw AppError(QStringLiteral("无法读取文件 %1：文件不存在").arg(QDir::toNativeSeparators(fileName)));
        // The recursive call passes followLinks as false, so the target is read as a regular file
        // of its own folder and not resolved again.
        return read(target, false, mode, maxSize);
    }
    SafeDir::Entry e;
    const QByteArray bytes = folder.readFile(info.fileName(), maxSize, &e);
    if (mode)
        *mode = e.mode;
    return bytes;
}

} // namespace RegularFile
