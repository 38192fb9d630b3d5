/*
 * Checks that the updater's work folders belong to the current user and are closed to writing by
 * group and others, copies files through one open handle while hashing the bytes with SHA-256,
 * hashes whole files, and sets modification times relative to a folder handle. CopyChecked reports
 * the source's time, which SetModified can later give the target. Each failure is raised as an
 * AppError that names the path with native separators.
 */
#include "updater/UpdateFiles.h"

#include "system/apperror.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "updater/UpdateFunc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace UpdateFiles {

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void unreadable(const QString &path, const QString &why)
{
    throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(native(path), why));
}

} // namespace

void RequireOwnFolder(const SafeDir &folder)
{
    const SafeDir::Entry e = folder.info();
    if (e.owner != SafeDir::currentUser())
        throw AppError(QStringLiteral("文件夹 %1 属于用户 %2，不属于当前用户，升级程序不能使用它")
                           .arg(native(folder.path()), SafeDir::userName(e.owner)));
#ifndef Q_OS_WIN
    // On a folder that group or others may write to, the two write bits are cleared through its
    // handle; 0775, for example, becomes 0755. The mode is read again afterwards, so a change that
    // reported no error but took no effect is still refused.
    if (e.mode & (S_IWGRP | S_IWOTH)) {
        try {
            folder.setOwnMode(e.mode & ~(S_IWGRP | S_IWOTH));
        } catch (const AppError &) {
            throw AppError(QStringLiteral("文件夹 %1 其他用户可以写入，升级程序不能使用它").arg(native(folder.path())));
        }
        if (folder.info().mode & (S_IWGRP | S_IWOTH))
            throw AppError(QStringLiteral("文件夹 %1 其他用户可以写入，升级程序不能使用它").arg(native(folder.path())));
    }
#endif
}

SafeDir OpenOwnWorkFolder(const SafeDir &programFolder, const QString &name)
{
    const SafeDir folder = UpdateFunc::OpenWorkFolder(programFolder, name);
    RequireOwnFolder(folder);
    return folder;
}

QByteArray CopyChecked(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to,
                       const QByteArray &digest, QFileDevice::Permissions extra, QDateTime *modified)
{
    SafeDir::Entry found;
    const std::unique_ptr<QFile> in = SafeFile::openSource(fromFolder, from, &found);
    if (modified)
        *modified = found.modified;
    SafeFile::Writer out(toFolder, to, WriteFailure);
    out.addPermissions(extra);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each chunk that is read is hashed and written from the same buffer, so the returned digest
    // covers exactly the bytes that went into the target. A negative count is a read error and
    // zero is end of file.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in->read(chunk.data(), chunk.size());
        if (n < 0)
            unreadable(fromFolder.filePath(from), in->errorString());
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        out.write(chunk.constData(), n);
    }
    const QByteArray result = hash.result();
    // An empty digest means no check is made. On a mismatch the writer is discarded before commit,
    // so the existing target is left unchanged.
    if (!digest.isEmpty() && result != digest) {
        out.discard();
        throw AppError(QStringLiteral("文件 %1 已不是检查过的那个文件（内容被改动过），没有使用它")
                           .arg(native(fromFolder.filePath(from))));
    }
    out.commit();
    return result;
}

QByteArray DigestOf(const SafeDir &folder, const QString &name)
{
    const std::unique_ptr<QFile> in = SafeFile::openSource(folder, name);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData on a device returns false when reading fails; the device's error is checked as well.
    if (!hash.addData(in.get()) || in->error() != QFileDevice::NoError)
        unreadable(folder.filePath(name), in->errorString());
    return hash.result();
}

void SetModified(const SafeDir &folder, const QString &name, const QDateTime &time)
{
    // An invalid time, for example one CopyChecked had no source time for, leaves the file as it
    // is.
    if (!time.isValid())
        return;
#ifdef Q_OS_WIN
    QFile f(folder.filePath(name));
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || !f.setFileTime(time, QFileDevice::FileModificationTime))
        throw AppError(QStringLiteral("无法恢复文件[%1]的修改时间：%2").arg(native(folder.filePath(name)), f.errorString()));
#else
    // Milliseconds are split into seconds and nanoseconds with the remainder kept non-negative:
    // -1500 ms gives seconds -1 and rest -500, which becomes seconds -2 and rest 500, still -1.5 s
    // in total.
    const qint64 ms = time.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the time of the last reading stays
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = long(rest * 1000000);
    // AT_SYMLINK_NOFOLLOW sets the time of a link itself and never that of its target.
    if (::utimensat(folder.handle(), QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw AppError(QStringLiteral("无法恢复文件[%1]的修改时间：%2")
                           .arg(native(folder.filePath(name)), SafeDir::systemError(errno)));
#endif
}

} // namespace UpdateFiles
