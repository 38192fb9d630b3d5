/*
 * Unpacks and checks updater packages. openPackage opens a package as a regular file of an already
 * opened folder, reads its 4-byte little-endian length field and checks the zlib header;
 * inflateFrom then inflates the stream in 64 KB pieces and hands each piece to a sink. UnpackFile
 * can first check a sha256 of the package, then its byte budget and disk room, and writes the
 * first N inflated bytes through SafeFile::Writer, committing only when all N came out.
 * PackageIsWhole inflates the same way but discards the output, to prove the stream is complete.
 * Every failure becomes an AppError whose message names the package.
 */
#include "updater/ZipFunction.h"

#include "system/apperror.h"
#include "system/safedir.h"
#include "system/safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtEndian>

#include <zlib.h>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <functional>
#include <memory>

namespace {

// Every refusal message begins with "升级包[", which is how openPackage's catch tells its own
// refusals apart from errors thrown by SafeDir.
[[noreturn]] void refuse(const QString &source, const QString &why)
{
    throw AppError(QStringLiteral("升级包[%1]无法解开：%2").arg(QFileInfo(source).fileName(), why));
}

// The two header bytes of a zlib stream (RFC 1950): deflate, a window of at most
// 32 KB, and a check value that makes the pair a multiple of 31.
bool isZlibHeader(const QByteArray &h)
{
    if (h.size() < 2)
        return false;
    const unsigned cmf = static_cast<unsigned char>(h[0]);
    const unsigned flg = static_cast<unsigned char>(h[1]);
    // Example: the bytes 0x78 0x9C give cmf 120, whose low nibble is 8 and high nibble 7, and
    // 120*256+156 = 30876 = 31*996, so the pair is accepted.
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

// A package opened as a regular file of its folder, never through a link, with
// its length field read; what is not a package is refused.
struct Package
{
    std::unique_ptr<QFile> in;
    qint32 length = 0;
};
Package openPackage(const SafeDir &folder, const QString &name)
{
    const QString source = folder.filePath(name);
    Package p;
    try {
        // Each case other than Regular throws through the noreturn refuse, so none of them falls
        // through into the open below.
        switch (folder.entry(name).kind) {
        case SafeDir::Kind::Regular: break;
        case SafeDir::Kind::Link: refuse(source, QStringLiteral("这是一个符号链接"));
        case SafeDir::Kind::Missing: refuse(source, QStringLiteral("文件无法读取（文件不存在）"));
        case SafeDir::Kind::Folder:
        case SafeDir::Kind::Other: refuse(source, QStringLiteral("这不是一个普通文件"));
        }
#ifndef Q_OS_WIN
        // A package that cannot be opened for reading is refused as such.
        if (::faccessat(folder.handle(), QFile::encodeName(name).constData(), R_OK, AT_EACCESS) != 0 && errno == EACCES)
            refuse(source, QStringLiteral("文件无法读取（没有读取权限）"));
#endif
        p.in = folder.openFile(name, -1);
    } catch (const AppError &e) {
        // A refusal from the switch above is passed on unchanged, so it is not wrapped a second
        // time.
        if (e.message().startsWith(QStringLiteral("升级包[")))
            throw;
        // Errors from SafeDir, such as a failed open, get the package prefix here.
        refuse(source, e.message());
    }
    QFile &in = *p.in;
    // The read moves the file past the length field, but peek below does not move it, so inflation
    // starts at the zlib header at offset 4.
    const QByteArray head = in.read(4);
    if (head.size() < 4)
        refuse(source, QStringLiteral("文件长度不足，没有长度字段"));
    p.length = qFromLittleEndian<qint32>(head.constData());
    if (p.length < 0)
        refuse(source, QStringLiteral("长度字段为负数（%1）").arg(p.length));
    if (p.length > MaxPackageLength)
        refuse(source, QStringLiteral("长度字段（%1 字节）超过 %2 字节的上限").arg(p.length).arg(MaxPackageLength));
    if (!isZlibHeader(in.peek(2)))
        refuse(source, QStringLiteral("数据不是 zlib 压缩流"));
    return p;
}

// Calls inflateEnd only when inflateInit succeeded, and on every exit path, including a refuse
// thrown mid-stream.
struct Inflater
{
    z_stream zs{};
    bool ok = false;
    Inflater() { ok = inflateInit(&zs) == Z_OK; }
    ~Inflater()
    {
        if (ok)
            inflateEnd(&zs);
    }
};

// Inflates the rest of in, handing each piece to sink, until want bytes came out
// (want < 0: until the stream ends). Returns the bytes inflated and whether the
// stream ended.
qint64 inflateFrom(QFile &in, const QString &source, qint64 want, qint64 limit, bool *ended,
                   const std::function<void(const char *, qint64)> &sink)
{
    Inflater z;
    if (!z.ok)
        refuse(source, QStringLiteral("解压缩无法开始"));
    z_stream &zs = z.zs;
    qint64 total = 0;
    QByteArray input;
    QByteArray output(64 * 1024, Qt::Uninitialized);
    *ended = false;
    // The loop stops after want bytes even if the stream goes on, so data after the first N bytes
    // is never read. It also stops at stream end or when the file runs out.
    while ((want < 0 || total < want) && !*ended) {
        if (zs.avail_in == 0) {
            input = in.read(64 * 1024);
            if (input.isEmpty())
                break; // the file ends before the stream does
            zs.next_in = reinterpret_cast<Bytef *>(input.data());
            zs.avail_in = static_cast<uInt>(input.size());
        }
        // Room is capped so inflation never goes past want. Example: want 100000 with total 65536
        // gives room 34464.
        const qint64 room = want < 0 ? output.size() : std::min<qint64>(want - total, output.size());
        zs.next_out = reinterpret_cast<Bytef *>(output.data());
        zs.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            *ended = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            refuse(source, QStringLiteral("压缩数据已损坏（%1）").arg(QString::fromLatin1(zs.msg ? zs.msg : "")));
        const qint64 got = room - zs.avail_out;
        // Room is always above zero inside the loop, so a buffer error with input left and nothing
        // produced means the stream cannot go on.
        if (rc == Z_BUF_ERROR && got == 0 && zs.avail_in > 0)
            refuse(source, QStringLiteral("压缩数据已损坏"));
        total += got;
        // The limit is checked before the sink sees the piece, so nothing beyond the limit is
        // handed on.
        if (limit >= 0 && total > limit)
            refuse(source, QStringLiteral("解开的数据超过 %1 字节的上限").arg(limit));
        if (got > 0)
            sink(output.constData(), got);
    }
    // A read error also returns empty data and ends the loop like end of file; this check tells
    // the two apart.
    if (in.error() != QFileDevice::NoError)
        refuse(source, QStringLiteral("文件无法读取（%1）").arg(in.errorString()));
    return total;
}

// True when the folders of two paths are on one disk.
bool onOneDisk(const QString &a, const QString &b)
{
    const QStorageInfo da(QFileInfo(a).absolutePath());
    const QStorageInfo db(QFileInfo(b).absolutePath());
    // When either disk cannot be identified, the answer is false and the copy is counted at N
    // bytes only.
    return da.isValid() && db.isValid() && da.rootPath() == db.rootPath() && da.device() == db.device();
}

} // namespace

void UnpackFile(const SafeDir &destFolder, const QString &dest, const SafeDir &sourceFolder, const QString &source,
                qint64 *budget, QFileDevice::Permissions extra, const QString &copyTo, const QByteArray &sha256,
                QByteArray *unpackedSha256)
{
    const QString sourcePath = sourceFolder.filePath(source);
    const QString destPath = destFolder.filePath(dest);
    const Package package = openPackage(sourceFolder, source);
    // The digest covers the whole package read through the same open handle that is then unpacked.
    // The handle seeks back to offset 4, just past the length field.
    if (!sha256.isEmpty()) {
        // The package that was checked, read through the handle it is unpacked from.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!package.in->seek(0) || !hash.addData(package.in.get()) || hash.result() != sha256)
            throw AppError(QStringLiteral("文件 %1 已不是检查过的那个文件（内容被改动过），没有使用它")
                               .arg(QDir::toNativeSeparators(sourcePath)));
        if (!package.in->seek(4))
            refuse(sourcePath, QStringLiteral("文件无法读取（%1）").arg(package.in->errorString()));
    }
    const qint32 length = package.length;
    // The budget is checked before anything is written, and it is reduced only after the commit.
    if (budget && length > *budget)
        refuse(sourcePath, QStringLiteral("解开后 %1 字节，超过本次升级还允许解开的 %2 字节").arg(length).arg(*budget));
    auto checkRoom = [&sourcePath](const QString &path, qint64 need) {
        const qint64 free = SafeFile::freeSpace(path, need);
        // A negative result from freeSpace means the room is unknown, and then nothing is refused.
        if (free >= 0 && free < need)
            refuse(sourcePath, QStringLiteral("磁盘空间不足：需要 %1 字节，%2 只剩 %3 字节")
                                   .arg(need)
                                   .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()))
                                   .arg(free));
    };
    checkRoom(destPath, length);
    // The copy to the target is written while the unpacked file still stands.
    if (!copyTo.isEmpty())
        checkRoom(copyTo, onOneDisk(destPath, copyTo) ? 2 * qint64(length) : qint64(length));

    SafeFile::Writer out(destFolder, dest, QStringLiteral("无法写入文件[%1]：%2"));
    out.addPermissions(extra);
    bool ended = false;
    QCryptographicHash written(QCryptographicHash::Sha256);
    // Only N bytes are inflated and no limit is passed, so the stream is not required to end.
    const qint64 got = inflateFrom(*package.in, sourcePath, length, -1, &ended, [&out, &written](const char *data, qint64 n) {
        out.write(data, n);
        written.addData(QByteArrayView(data, n));
    });
    // Throwing here leaves out uncommitted, so the writer's commit never replaces dest.
    if (got < length)
        refuse(sourcePath, QStringLiteral("压缩数据只解出 %1 字节，长度字段要求 %2 字节").arg(got).arg(length));
    out.commit();
    if (unpackedSha256)
        *unpackedSha256 = written.result();
    if (budget)
        *budget -= length;
}

void UnpackFile(const QString &dest, const QString &source, qint64 *budget, QFileDevice::Permissions extra,
                const QString &copyTo)
{
    const QFileInfo d(dest);
    const QFileInfo s(source);
    // This path-based form opens both folders following links, unlike the folder form's own
    // lookups.
    UnpackFile(SafeDir::open(d.absolutePath(), SafeDir::Links::Follow), d.fileName(),
               SafeDir::open(s.absolutePath(), SafeDir::Links::Follow), s.fileName(), budget, extra, copyTo);
}

bool PackageIsWhole(const SafeDir &folder, const QString &name, qint64 limit, QString *why)
{
    try {
        const QString source = folder.filePath(name);
        const Package package = openPackage(folder, name);
        bool ended = false;
        // With want -1 the whole stream is inflated and the output dropped; only the limit bounds
        // the work.
        const qint64 got = inflateFrom(*package.in, source, -1, limit, &ended, [](const char *, qint64) {});
        // The stream not ending means the file ran out first, for example a download that was cut
        // short.
        if (!ended) {
            *why = QStringLiteral("压缩流不完整");
            return false;
        }
        if (got < package.length) {
            *why = QStringLiteral("压缩数据只解出 %1 字节，长度字段要求 %2 字节").arg(got).arg(package.length);
            return false;
        }
        return true;
    } catch (const AppError &e) {
        *why = e.message();
        return false;
    }
}
