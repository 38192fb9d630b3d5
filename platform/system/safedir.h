#pragma once
// A folder opened once and used through its handle.
//
//     const SafeDir bank = SafeDir::openBelow(AppDirs::programDir(), "Report/中国银行");
//     const QByteArray bytes = bank.readFile("现金支票.rmf", 16 * 1024 * 1024);
//     SafeFile::write(bank, "现金支票.rmf", bytes);
//
// A folder that is checked by its path and then used by its path again can be
// swapped in between: another user who may write to the folder above renames
// it away and puts a link to a folder of his own in its place. A folder opened
// here cannot be swapped: every look, create, rename, mode change and removal
// is done relative to its handle (openat, fstatat, mkdirat, renameat,
// unlinkat, fchmod), so it lands in the folder that was opened and checked,
// whatever has become of its name since.
//
// Nothing is reached through a symbolic link below a folder opened here: the
// folders of a relative path are opened one by one, each without following a
// link, and a file is opened without following one either. A name given to a
// member function is one name inside the folder; an empty name, ".", ".." and
// a name holding "/" are refused. Files are opened for reading only when they
// are regular files, without waiting (a named pipe or a device is refused, never
// waited on), and only up to a size the caller states.
//
// Every failure raises AppError naming the path and the system's reason.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class QFile;

class SafeDir
{
public:
    // What stands at a name; a link is reported as a link, never followed.
    enum class Kind { Missing, Regular, Link, Folder, Other };
    struct Entry
    {
        Kind kind = Kind::Missing;
        int mode = 0;         // permission bits (07777)
        uint owner = 0;       // the owning user's id
        qint64 size = 0;      // bytes, for a regular file
        QDateTime modified;   // last change of the contents
    };
    // Whether open() follows a link that stands at the path itself (the
    // folders above it are the system's business in either case).
    enum class Links { Refuse, Follow };

    // No folder: isValid() is false and every use raises.
    SafeDir();
    ~SafeDir();
    // Copies share the one handle.
    SafeDir(const SafeDir &);
    SafeDir &operator=(const SafeDir &);

    // Opens the folder at path. Raises "无法打开文件夹 <path>：<reason>" when it
    // is missing, no folder, or (with Links::Refuse) a link.
    static SafeDir open(const QString &path, Links links = Links::Refuse);
    // As open(), without raising: an invalid SafeDir, and *why the reason
    // ("这是一个符号链接", "文件夹不存在 (No such file or directory)").
    static SafeDir tryOpen(const QString &path, Links links, QString *why);
    // Opens root (following a link there: it is where the program or the
    // operator put things), then each folder of relative below it, one by one,
    // never following a link. With create, missing folders are made with mode
    // (as far as the umask lets it). relative may be empty (root itself).
    static SafeDir openBelow(const QString &root, const QString &relative, bool create = false, int mode = 0755);
    // A folder below this one, its path relative to it, opened as openBelow does.
    SafeDir folder(const QString &relative, bool create = false, int mode = 0755) const;
    // The folder that holds relativeFile ("a/b/c.png": the folder a/b below this
    // one, opened as folder() does); *name receives the file's own name.
    SafeDir parentOf(const QString &relativeFile, QString *name, bool create = false, int mode = 0755) const;

    bool isValid() const;
    // The path the folder was opened by (no trailing "/"), for messages.
    QString path() const;
    // path() + "/" + name, for messages.
    QString filePath(const QString &name) const;
    // The handle, for calls of one's own (-1 where the system has none).
    int handle() const;

    // The folder itself as its handle sees it.
    Entry info() const;
    // What stands at name; Missing when nothing does. Raises only when it cannot
    // be looked at (no right to the folder and the like).
    Entry entry(const QString &name) const;
    // The names in the folder, sorted, without "." and "..".
    QStringList entryNames() const;

    // The whole of the regular file name. Raises "无法读取文件 <path>：<reason>"
    // for a link, a pipe, a device, a folder, a file above maxSize ("文件过大
    // （超过 4 MB）") and any failure to read. found receives the file's entry
    // as the open file gives it.
    QByteArray readFile(const QString &name, qint64 maxSize, Entry *found = nullptr) const;
    // The regular file name opened for reading, for a reader that streams; the
    // same checks as readFile.
    std::unique_ptr<QFile> openFile(const QString &name, qint64 maxSize, Entry *found = nullptr) const;

    // Makes the folder name with mode; true when it was made, false when a folder
    // stood there already. A link or anything else there raises.
    bool makeFolder(const QString &name, int mode = 0755) const;
    // Renames within the folder, replacing a file (or a link: the link, never what
    // it points to) that stands at to.
    void rename(const QString &from, const QString &to) const;
    // Renames from one folder into another (both on one file system).
    static void rename(const SafeDir &fromFolder, const QString &from, const SafeDir &toFolder, const QString &to);
    // Removes a file or a link (never what it points to); false when nothing was
    // there. A folder there raises.
    bool remove(const QString &name) const;
    // Removes the empty folder name; false when nothing was there.
    bool removeFolder(const QString &name) const;
    // Sets the mode of the regular file or folder name, opened without following
    // a link and changed through that handle.
    void setMode(const QString &name, int mode) const;
    // Sets the mode of this folder, through its handle.
    void setOwnMode(int mode) const;
    // Makes the folder's entries (a rename, a new file) durable.
    void sync() const;

    // The effective user of this process, as owners are given.
    static uint currentUser();
    // A user's login name, or the number when the system knows no name.
    static QString userName(uint owner);
    // The reason of a failed call as the operator reads it: our wording for the
    // usual causes, the system's own text beside it
    // ("磁盘空间不足 (No space left on device)").
    static QString systemError(int code);
    // A size for a message: "4 MB", "512 KB", "100 字节".
    static QString sizeText(qint64 bytes);

private:
    struct Private;
    std::shared_ptr<const Private> d;
    explicit SafeDir(std::shared_ptr<const Private> p);
    const Private &checked() const;
};
