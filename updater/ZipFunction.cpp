#include "updater/ZipFunction.h"

#include "system/apperror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

namespace {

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
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

} // namespace

void UnpackFile(const QString &dest, const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        refuse(source, QStringLiteral("文件无法读取（%1）").arg(in.errorString()));
    const QByteArray head = in.read(4);
    if (head.size() < 4)
        refuse(source, QStringLiteral("文件长度不足，没有长度字段"));
    const qint32 length = qFromLittleEndian<qint32>(head.constData());
    if (length < 0)
        refuse(source, QStringLiteral("长度字段为负数（%1）").arg(length));
    if (length > MaxPackageLength)
        refuse(source, QStringLiteral("长度字段（%1 字节）超过 %2 字节的上限").arg(length).arg(MaxPackageLength));
    if (!isZlibHeader(in.peek(2)))
        refuse(source, QStringLiteral("数据不是 zlib 压缩流"));

    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(dest, out.errorString()));

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        refuse(source, QStringLiteral("解压缩无法开始"));
    struct End
    {
        z_stream *zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    qint64 remaining = length;
    QByteArray input;
    QByteArray output(64 * 1024, Qt::Uninitialized);
    bool streamEnded = false;
    while (remaining > 0 && !streamEnded) {
        if (zs.avail_in == 0) {
            input = in.read(64 * 1024);
            if (input.isEmpty())
                break; // the file ends before the stream does
            zs.next_in = reinterpret_cast<Bytef *>(input.data());
            zs.avail_in = static_cast<uInt>(input.size());
        }
        const qint64 want = std::min<qint64>(remaining, output.size());
        zs.next_out = reinterpret_cast<Bytef *>(output.data());
        zs.avail_out = static_cast<uInt>(want);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            streamEnded = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            refuse(source, QStringLiteral("压缩数据已损坏（%1）").arg(QString::fromLatin1(zs.msg ? zs.msg : "")));
        const qint64 got = want - zs.avail_out;
        if (rc == Z_BUF_ERROR && got == 0 && zs.avail_in > 0)
            refuse(source, QStringLiteral("压缩数据已损坏"));
        if (got > 0 && out.write(output.constData(), got) != got)
            throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(dest, out.errorString()));
        remaining -= got;
    }
    if (remaining > 0)
        refuse(source, QStringLiteral("压缩数据只解出 %1 字节，长度字段要求 %2 字节").arg(length - remaining).arg(length));
    if (!out.commit())
        throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(dest, out.errorString()));
}
