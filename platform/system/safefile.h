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
//
// The folder is opened once and the temporary file is created, checked and
// renamed relative to that handle (system/safedir.h), so a folder swapped for
// a link meanwhile never receives the file. Where the caller holds the folder
// open already (a folder other users can reach, a tree below the program
// folder), it passes the folder and the file's name instead of a path. The
// temporary file is made with the mode the file is to have and its mode is
// only ever set on the open file, never by name.
#include "system/safedir.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>


namespace SafeFile {

// The mode of a written file: the old file's when it is one of our own account;
// for a new file, and for the new file of ours that replaces another account's,
// the mode the umask gives (0666 less the umask). The other account's file is
// never written in place and its mode is never taken over.
constexpr int KeepMode = -1;
// The mode of a file that may carry a secret (a printed bill, an export of the
// bills, the grid layouts): the owner's alone, whatever the umask.
constexpr int PrivateMode = 0600;

// Replaces path with data. On failure raises AppError with failureText, whose %1
// is the file (native separators) and %2 the reason; the default text is
// "无法写入文件 %1：%2". mode as below.
void write(const QString &path, const QByteArray &data, const QString &failureText = QString(),
           int mode = KeepMode);
// The same for the file name in folder; mode is the file's mode (e.g. 0600),
// or KeepMode.
void write(const SafeDir &folder, const QString &name, const QByteArray &data,
           const QString &failureText = QString(), int mode = KeepMode);

// Test seam: a full disk. The handler is asked with the target's path and the
// size to be written and answers how many bytes the disk still takes; fewer
// than the size make the write fail as a full disk does (those bytes reach the
// temporary file, then the write stops with "no space left"). An empty
// handler restores the real disk.
using DiskSpaceHandler = std::function<qint64(const QString &path, qint64 size)>;
void setDiskSpaceHandler(DiskSpaceHandler handler);

} // namespace SafeFile

// ---------------------------------------------------------------------------
// Streaming: a file written piece by piece (a download, an unpacked package, a
// copy of a large file), with the same promise as write(): the target changes
// only at commit(), and only when every byte reached the disk.
//
// The temporary file is created by the writer itself, new and exclusive, beside
// the target; a target (or, for copy(), a source) that is a symbolic link, a
// folder or anything but a regular file is refused, also when it became one
// before the commit. The disk-space handler is asked before every piece with
// the target and the file's size after that piece.
#include <QFileDevice>

namespace SafeFile {

class Writer
{
public:
    // Opens the temporary file; raises AppError when it cannot be created.
    explicit Writer(const QString &target, const QString &failureText = QString(), int mode = KeepMode);
    // The file name in folder; mode as for write().
    Writer(const SafeDir &folder, const QString &name, const QString &failureText = QString(), int mode = KeepMode);
    // A writer that was not committed removes its temporary file.
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Appends bytes; raises AppError (naming the system's reason) when they do not
    // all reach the file. After a failure the writer only discards.
    void write(const char *data, qint64 size);
    void write(const QByteArray &data) { write(data.constData(), data.size()); }
    // Bytes written so far.
    qint64 size() const;
    // Permissions the new file gets beyond the old file's (or the umask's ones for
    // a new file), e.g. the execute bits of a program; set on the open file at once.
    void addPermissions(QFileDevice::Permissions extra);
    // Flushes, syncs and renames the temporary file over the target.
    void commit();
    // Removes the temporary file; the target stays as it was.
    void discard();
    const QString &target() const;

private:
    struct Private;
    Private *d;
};

// The file name of folder opened for reading as a regular file of that folder,
// never through a link; a refusal says why in the words a copy uses ("无法读取文件
// %1：…": a link, missing, no regular file, no permission to read). found, when
// given, receives what was opened.
std::unique_ptr<QFile> openSource(const SafeDir &folder, const QString &name, SafeDir::Entry *found = nullptr);

// Copies source (a regular file, not a link) to target through a Writer; the
// target keeps its permissions, plus extra. Raises AppError when the source
// cannot be read ("无法读取文件 %1：%2") or the target cannot be written
// (failureText); the target is then as it was.
void copy(const QString &source, const QString &target, const QString &failureText = QString(),
          QFileDevice::Permissions extra = {});
// The same from the file from in fromFolder to the file to in toFolder.
void copy(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to,
          const QString &failureText = QString(), QFileDevice::Permissions extra = {});

// The bytes the disk holding path still takes (the disk-space handler's answer
// when one is set, asked with path and wanted); -1 when unknown.
qint64 freeSpace(const QString &path, qint64 wanted);

// True for a name of the kind the writer gives its temporary files: "." + the
// target's name + "." + a random suffix of letters and digits. Such a file that
// no writer holds any more is what a program killed while writing left behind.
bool isTemporaryName(const QString &fileName);

} // namespace SafeFile
