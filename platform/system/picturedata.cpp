/*
 * Decodes the bytes from an in-memory buffer; on failure, it picks a Chinese reason from the
 * header size, Qt's allocation limit and the reader's error.
 */
#include "system/picturedata.h"

#include <QBuffer>
#include <QImageReader>

namespace PictureData {

QImage decode(const QByteArray &bytes, QString *why, bool autoTransform)
{
    // The bytes are copied into data because QBuffer needs a modifiable array.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    // The size is read from the header before read(), so it is still known when decoding fails.
    const QSize size = reader.size();
    const QImage image = reader.read();
    if (!image.isNull())
        return image;
    // Qt decodes no picture of more than its allocation limit (in MB, 4 bytes a pixel).
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // With a limit of 256 MB (268435456 bytes), a 10000 × 8000 picture needs 320000000 bytes and
    // is reported as too large; a limit of 0 skips this case.
    if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        *why = QStringLiteral("图片太大（%1 × %2 像素），超过了能够解码的大小").arg(size.width()).arg(size.height());
    else if (reader.error() == QImageReader::UnsupportedFormatError)
        *why = QStringLiteral("不是可识别的图片格式");
    else
        *why = QStringLiteral("图片数据已损坏，无法解码");
    return image;
}

} // namespace PictureData
