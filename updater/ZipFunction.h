#pragma once
// Package files of the updater. A package holds one file: a 32-bit little-endian
// length N of the unpacked data, then one zlib stream whose inflated data begins
// with the N bytes of the file. Its name is the file's name with ".cab" added.
#include <QFileDevice>
#include <QString>
#include <QtGlobal>

class SafeDir;

// The largest unpacked file a package may announce (512 MB).
inline constexpr qint64 MaxPackageLength = qint64(512) * 1024 * 1024;

// Reads the package source and writes the first N inflated bytes to dest through
// the checked file writer, so a bad package leaves an existing dest as it was.
// Before anything is written, N is checked against *budget (when given: the bytes
// the update run may still unpack, reduced by N on success) and against the free
// space of dest's disk; when the unpacked file is to be copied on to copyTo, the
// room for that copy is checked too (2 N when both are on one disk). dest gets
// the extra permissions (a program's execute bits). Throws AppError when the
// package cannot be read, its length field is negative or larger than
// MaxPackageLength or the budget, the disk lacks the room, its data is no zlib
// stream, or the stream yields fewer than N bytes.
void UnpackFile(const QString &dest, const QString &source, qint64 *budget = nullptr,
                QFileDevice::Permissions extra = {}, const QString &copyTo = QString());
// The same within folders opened once: the package source of sourceFolder is
// unpacked to dest of destFolder (copyTo is a path, for the room check only).
// With sha256, the package is unpacked only when the bytes read through its one
// open handle have that digest; *unpackedSha256 (when given) receives the digest
// of what was written.
void UnpackFile(const SafeDir &destFolder, const QString &dest, const SafeDir &sourceFolder, const QString &source,
                qint64 *budget = nullptr, QFileDevice::Permissions extra = {}, const QString &copyTo = QString(),
                const QByteArray &sha256 = QByteArray(), QByteArray *unpackedSha256 = nullptr);

// True when the package name of folder is whole: its own length field and one
// complete zlib stream (its end and check value reached, at least N bytes
// inflated, at most limit); else false with the reason in *why. Nothing is written.
bool PackageIsWhole(const SafeDir &folder, const QString &name, qint64 limit, QString *why);
