#pragma once
// Every file the program writes (settings, templates, dataset files, exports,
// template copies) is written through here:
//
//     SafeFile::write(path, bytes);
//
// The bytes go to a temporary file beside the target; the write is checked
// itself (the count written, the flush, the file's error state and the sync to
// the disk), and only then is the temporary file renamed over the target. A
// failure removes the temporary file, leaves the old file as it was and raises
// AppError. (QSaveFile alone is not enough: on a full disk its commit() can
// answer true after a failed write and replace the file with an empty one.)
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
