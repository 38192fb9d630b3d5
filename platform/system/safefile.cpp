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

// ---------------------------------------------------------------------------
// Streaming

#include <QStorageInfo>

#include <memory>

namespace SafeFile {

struct Writer::Private
{
    QString target; // as given
    QString text;
    std::unique_ptr<QTemporaryFile> tmp;
    qint64 size = 0;
    bool existed = false;
    bool failed = false;
    bool done = false;
    QFileDevice::Permissions extra;

    [[noreturn]] void fail(const QString &why)
    {
        failed = true;
        if (tmp) {
            tmp->close();
            tmp->remove();
            tmp.reset();
        }
        throw AppError(text.arg(QDir::toNativeSeparators(target), why));
    }
};

Writer::Writer(const QString &target, const QString &failureText) : d(new Private)
{
    d->target = target;
    d->text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    const QFileInfo info(target);
    if (info.isSymLink())
        d->fail(QStringLiteral("目标是一个符号链接，不经链接写入"));
    if (info.isDir())
        d->fail(QStringLiteral("这是一个文件夹"));
    d->existed = info.exists();
    // QTemporaryFile creates its file exclusively (never opens an existing one).
    d->tmp = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                              + QStringLiteral(".XXXXXX"));
    if (!d->tmp->open()) {
        const QString why = d->tmp->errorString();
        d->tmp.reset();
        d->fail(why);
    }
}

Writer::~Writer()
{
    if (d->tmp && !d->done) {
        d->tmp->close();
        d->tmp->remove();
    }
    delete d;
}

const QString &Writer::target() const { return d->target; }

qint64 Writer::size() const { return d->size; }

void Writer::addPermissions(QFileDevice::Permissions extra) { d->extra |= extra; }

void Writer::write(const char *data, qint64 size)
{
    if (d->failed || d->done || !d->tmp)
        throw AppError(d->text.arg(QDir::toNativeSeparators(d->target), QStringLiteral("写入已经结束")));
    if (size <= 0)
        return;
    qint64 room = size;
    if (g_diskSpace)
        room = qBound<qint64>(0, g_diskSpace(d->target, d->size + size) - d->size, size);
    const qint64 written = room > 0 ? d->tmp->write(data, room) : 0;
    if (written != room)
        d->fail(d->tmp->errorString());
    d->size += written;
    if (room < size)
        d->fail(systemError(ENOSPC));
}

void Writer::commit()
{
    if (d->failed || d->done || !d->tmp)
        throw AppError(d->text.arg(QDir::toNativeSeparators(d->target), QStringLiteral("写入已经结束")));
    QTemporaryFile &tmp = *d->tmp;
    if (!tmp.flush() || tmp.error() != QFileDevice::NoError)
        d->fail(tmp.errorString());
    if (!syncFile(tmp.handle()))
        d->fail(systemError(errno));
    const QFileDevice::Permissions usual = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                           | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    tmp.setPermissions((d->existed ? QFile::permissions(d->target) : usual) | d->extra);
    tmp.close();
    if (tmp.error() != QFileDevice::NoError)
        d->fail(tmp.errorString());
    // The target may have become a link since the writer was opened.
    if (QFileInfo(d->target).isSymLink())
        d->fail(QStringLiteral("目标是一个符号链接，不经链接写入"));
    std::error_code ec;
    std::filesystem::rename(fsPath(tmp.fileName()), fsPath(d->target), ec);
    if (ec)
        d->fail(QString::fromLocal8Bit(ec.message().c_str()));
    tmp.setAutoRemove(false);
    d->done = true;
    d->tmp.reset();
    syncFolder(QFileInfo(d->target).absolutePath());
}

void Writer::discard()
{
    if (d->tmp && !d->done) {
        d->tmp->close();
        d->tmp->remove();
    }
    d->tmp.reset();
    d->failed = true;
}

void copy(const QString &source, const QString &target, const QString &failureText)
{
    const QString text = failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText;
    if (QFileInfo(source).isSymLink())
        throw AppError(QStringLiteral("无法读取文件 %1：%2")
                           .arg(QDir::toNativeSeparators(source), QStringLiteral("这是一个符号链接，不经链接读取")));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(source), in.errorString()));
    Writer out(target, text);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            throw AppError(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(source), in.errorString()));
        if (n == 0)
            break;
        out.write(chunk.constData(), n);
    }
    out.commit();
}

qint64 writeFrom(QIODevice &device, const QString &target, qint64 maxBytes, const QString &failureText)
{
    Writer out(target, failureText);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(chunk.data(), chunk.size());
        if (n < 0)
            throw AppError((failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText)
                               .arg(QDir::toNativeSeparators(target), device.errorString()));
        if (n == 0 && (device.atEnd() || !device.waitForReadyRead(0)))
            break;
        if (maxBytes >= 0 && out.size() + n > maxBytes)
            throw AppError((failureText.isEmpty() ? QStringLiteral("无法写入文件 %1：%2") : failureText)
                               .arg(QDir::toNativeSeparators(target),
                                    QStringLiteral("超过 %1 字节的上限").arg(maxBytes)));
        out.write(chunk.constData(), n);
    }
    out.commit();
    return out.size();
}

qint64 freeSpace(const QString &path, qint64 wanted)
{
    if (g_diskSpace)
        return g_diskSpace(path, wanted);
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace SafeFile
