#pragma once
// Reading a file that must be a plain file: never a named pipe, a device or a
// folder, and where asked never a symbolic link. What stands at a path is
// looked at without opening it, so a pipe never makes the reader wait.
#include <QByteArray>
#include <QString>

namespace RegularFile {

// What stands at a path; a link is reported as a link, not followed. mode, when
// given, receives a regular file's permission bits. error, when given, receives
// 0, or the system's error code when the path could not be looked at for a
// reason other than its absence (the answer is then Missing as well).
enum class Kind { Missing, Regular, Link, Folder, Other };
Kind kindAt(const QString &path, int *mode = nullptr, int *error = nullptr);

// The size read() takes unless told otherwise.
constexpr qint64 DefaultMaxSize = 64 * 1024 * 1024;

// The whole of a regular file. A named pipe, device or folder is refused before
// it is opened for reading (and one swapped in meanwhile is never waited on);
// with followLinks false a symbolic link is refused too; a file above maxSize
// is refused ("文件过大（超过 64 MB）") before it is read. mode, when given,
// receives the file's permission bits (as stat gives them). Raises AppError
// "无法读取文件 <file>：<reason>".
QByteArray read(const QString &fileName, bool followLinks = true, int *mode = nullptr,
                qint64 maxSize = DefaultMaxSize);

} // namespace RegularFile
