#include "system/safefile.h"

#include "system/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

SafeFile::DiskSpaceHandler g_diskSpace;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Brings the data of an open file to the disk.
bool syncFile(int handle)
{
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

// Makes a rename in the folder durable; failures are of no consequence for the file itself.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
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

void write(const QString &pathIn, const QByteArray &data, const QString &failureText)
{
    const QString text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    auto fail = [&](const QString &why) {
        throw AppError(text.arg(QDir::toNativeSeparators(pathIn), why));
    };

    // A link is followed: the file it names is replaced, the link stays.
    QString path = pathIn;
    if (const QFileInfo link(pathIn); link.isSymLink() && !link.symLinkTarget().isEmpty())
        path = link.symLinkTarget();
    const QFileInfo target(path);
    if (target.isDir())
        fail(QStringLiteral("这是一个文件夹"));
    const bool existed = target.exists();

    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        fail(tmp.errorString());

    qint64 room = data.size();
    if (g_diskSpace)
        room = qBound<qint64>(0, g_diskSpace(path, data.size()), data.size());
    const qint64 written = room > 0 ? tmp.write(data.constData(), room) : 0;
    if (written != room)
        fail(tmp.errorString());
    if (room < data.size())
        fail(systemError(ENOSPC));
    // Every byte must have left the buffer and reached the disk.
    if (!tmp.flush() || tmp.error() != QFileDevice::NoError)
        fail(tmp.errorString());
    if (!syncFile(tmp.handle()))
        fail(systemError(errno));
    // The new file keeps the old one's permissions; a new file gets the usual ones.
    tmp.setPermissions(existed ? QFile::permissions(path)
                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                     | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    tmp.close();
    if (tmp.error() != QFileDevice::NoError)
        fail(tmp.errorString());

    std::error_code ec;
    std::filesystem::rename(fsPath(tmp.fileName()), fsPath(path), ec);
    if (ec)
        fail(QString::fromLocal8Bit(ec.message().c_str()));
    tmp.setAutoRemove(false);
    syncFolder(target.absolutePath());
}

void setDiskSpaceHandler(DiskSpaceHandler handler) { g_diskSpace = std::move(handler); }

} // namespace SafeFile
