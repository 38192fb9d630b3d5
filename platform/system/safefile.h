#pragma once
// Every file the program writes (settings, templates, dataset files, exports,
// template copies) is written through here:
//
//     SafeFile::write(path, bytes);
//
// The bytes go to a temporary file that this routine creates itself, new and
// exclusive, beside the target (never a file someone placed there); the write
// is checked itself (the count written and the sync to the disk), and only
// then is the temporary file renamed over the target. A target that is a
// symbolic link (or junction), a folder or anything but a regular file is
// refused: a link is never followed. A failure removes the temporary file,
// leaves the old file as it was and raises AppError whose reason is the
// system's (e.g. "磁盘空间不足 (No space left on device)"). (QSaveFile alone is
// not enough: on a full disk its commit() can answer true after a failed write
// and replace the file with an empty one.)
#include <QByteArray>
#include <QString>
#include <functional>

namespace SafeFile {

// Replaces path with data. On failure raises AppError with failureText, whose %1
// is the file (native separators) and %2 the reason; the default text is
// "无法写入文件 %1：%2".
void write(const QString &path, const QByteArray &data, const QString &failureText = QString());

// Test seam: a full disk. The handler is asked with the target's path and the
// size to be written and answers how many bytes the disk still takes; fewer
// than the size make the write fail as a full disk does (those bytes reach the
// temporary file, then the write stops with "no space left"). An empty
// handler restores the real disk.
using DiskSpaceHandler = std::function<qint64(const QString &path, qint64 size)>;
void setDiskSpaceHandler(DiskSpaceHandler handler);

} // namespace SafeFile
