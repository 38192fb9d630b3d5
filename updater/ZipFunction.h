#pragma once
// Package files of the updater. A package holds one file: a 32-bit little-endian
// length N of the unpacked data, then one zlib stream whose inflated data begins
// with the N bytes of the file. Its name is the file's name with ".cab" added.
#include <QtGlobal>
#include <QString>

// The largest unpacked file a package may announce (512 MB).
inline constexpr qint64 MaxPackageLength = qint64(512) * 1024 * 1024;

// Reads the package source and writes the first N inflated bytes to dest. dest is
// written under a temporary name and renamed into place only when the whole
// payload was read, so a bad package leaves an existing dest as it was. Throws
// AppError when the package cannot be read, its length field is negative or
// larger than MaxPackageLength, its data is no zlib stream, or the stream yields
// fewer than N bytes.
void UnpackFile(const QString &dest, const QString &source);
