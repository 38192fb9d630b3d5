#pragma once
// A picture decoded from bytes the caller has read (through the file rules), with
// the reason in Chinese when it cannot be: Qt's own reasons are English ("Unable
// to read image data") and a picture larger than Qt decodes says nothing of its size.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace PictureData {

// The picture; a null image when it cannot be had, *why the reason (without
// the file's name: the caller names it).
QImage decode(const QByteArray &bytes, QString *why, bool autoTransform = false);

} // namespace PictureData
