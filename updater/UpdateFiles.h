#pragma once
// The file work of an installation, through folders opened once (system/safedir.h):
// the work folders the updater trusts, copies that check what they copy, file
// times, and the sweep of what a killed updater left behind.
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

class SafeDir;

namespace UpdateFiles {

// The text of a failed write: %1 the file, %2 the reason.
inline const QString WriteFailure = QStringLiteral("无法写入文件[%1]：%2");

// A work folder of the updater (update/, Backup/) is the operator's own and
// closed to others: one of another account is refused, one of ours that others
// may write to is closed again (its group and other write bits taken away
// through its handle). Raises AppError naming the folder otherwise.
void RequireOwnFolder(const SafeDir &folder);
// The work folder name of the program folder, made when missing, never a link,
// and the operator's own as above.
SafeDir OpenOwnWorkFolder(const SafeDir &programFolder, const QString &name);

// Copies the regular file from of fromFolder to to of toFolder through one open
// handle: the bytes written are the bytes read and hashed. When digest (sha256)
// is given, the target is replaced only when what was read has it; otherwise it
// stays as it was and AppError says the file was changed. Returns the sha256 of
// what was copied. *modified (when given) receives the source's time as the open
// file gives it. Unreadable sources are worded by their fault: "文件不存在",
// "这是一个符号链接，不能读取", "没有读取权限", ...
QByteArray CopyChecked(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to,
                       const QByteArray &digest = QByteArray(), QFileDevice::Permissions extra = {},
                       QDateTime *modified = nullptr);
// The sha256 of the regular file name of folder, read through one handle.
QByteArray DigestOf(const SafeDir &folder, const QString &name);

// Gives the file name of folder the modification time given, through the
// folder's handle and without following a link.
void SetModified(const SafeDir &folder, const QString &name, const QDateTime &time);

} // namespace UpdateFiles
