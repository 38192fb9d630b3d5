/*
 * Records the files an installation is about to change, then puts them back from that record.
 * Encode and Decode convert the list to and from text: a head line, one tab-separated line per
 * file, and a closing "end" line, so a journal cut short fails Decode. Write, Read, Exists and
 * Remove reach the journal only through the program folder's handle, and Write and Remove sync the
 * folder before they return. RollBack walks a list in reverse, restoring backups or removing
 * created files, and collects each file's failure instead of stopping.
 */
#include "updater/UpdateJournal.h"

#include "system/apperror.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateFunc.h"

#include <QCoreApplication>
#include <QDir>

namespace UpdateJournal {

namespace {

// The first line of every journal; Decode refuses bytes whose first line differs.
const QByteArray Head = "UpdateQXPD installation journal 1";
// Read passes this 4 MiB (4 * 1024 * 1024 bytes) cap to readFile.
constexpr qint64 MaxJournalBytes = qint64(4) * 1024 * 1024;

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Names hold no tab or line break (the list's names are plain file names).
QByteArray field(const QString &s) { return s.toUtf8(); }

} // namespace

QString FileName() { return QCoreApplication::applicationName() + QStringLiteral(".journal"); }

QByteArray Encode(const QList<Planned> &files)
{
    QByteArray out = Head + '\n';
    for (const Planned &p : files) {
        // Six fields: folder, name, backup, existed as 1 or 0, the old time in milliseconds since
        // the epoch (or -1 when invalid), and the digest as hex. A file in the program folder
        // itself has an empty first field.
        out += field(p.folder) + '\t' + field(p.name) + '\t' + field(p.backup) + '\t' + (p.existed ? "1" : "0") + '\t'
               + QByteArray::number(p.modified.isValid() ? p.modified.toMSecsSinceEpoch() : qint64(-1)) + '\t'
               + p.backupDigest.toHex() + '\n';
    }
    // The closing line lets Decode tell a whole journal from one whose writing was cut short.
    out += "end\n";
    return out;
}

bool Decode(const QByteArray &bytes, QList<Planned> *files, QString *why)
{
    files->clear();
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting "…end\n" leaves an empty last element, so a journal with no files splits into
    // exactly three: head, "end", empty. One with two files gives five, and the loop below reads
    // elements 1 and 2.
    if (lines.size() < 3 || lines.first() != Head || lines.at(lines.size() - 2) != "end" || !lines.last().isEmpty()) {
        *why = QStringLiteral("不是完整的升级记录");
        return false;
    }
    // The only folder values accepted; any other refuses the whole journal.
    static const QStringList folders{QString(), QStringLiteral("Report"), QStringLiteral("Data"), QStringLiteral("DLL")};
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        bool ok = f.size() == 6;
        Planned p;
        if (ok) {
            p.folder = QString::fromUtf8(f[0]);
            p.name = QString::fromUtf8(f[1]);
            p.backup = QString::fromUtf8(f[2]);
            p.existed = f[3] == "1";
            // "-1" parses with ok true and leaves modified invalid, as Encode wrote it.
            const qint64 ms = f[4].toLongLong(&ok);
            if (ms >= 0)
                p.modified = QDateTime::fromMSecsSinceEpoch(ms);
            p.backupDigest = QByteArray::fromHex(f[5]);
            // Only an entry whose file existed needs a backup name and a 32-byte digest, the size
            // of a sha256; for a created file those fields are not checked.
            ok = ok && folders.contains(p.folder) && UpdateFunc::IsPlainFileName(p.name)
                 && (!p.existed || (UpdateFunc::IsPlainFileName(p.backup) && p.backupDigest.size() == 32));
        }
        if (!ok) {
            *why = QStringLiteral("第 %1 行无法识别").arg(i + 1);
            return false;
        }
        files->append(p);
    }
    return true;
}

bool Exists(const SafeDir &programFolder) { return programFolder.entry(FileName()).kind != SafeDir::Kind::Missing; }

void Write(const SafeDir &programFolder, const QList<Planned> &files)
{
    SafeFile::write(programFolder, FileName(), Encode(files), UpdateFiles::WriteFailure, 0600);
    programFolder.sync();
}

void Remove(const SafeDir &programFolder)
{
    programFolder.remove(FileName());
    programFolder.sync();
}

QList<Planned> Read(const SafeDir &programFolder)
{
    const QByteArray bytes = programFolder.readFile(FileName(), MaxJournalBytes);
    QList<Planned> files;
    QString why;
    if (!Decode(bytes, &files, &why))
        throw AppError(QStringLiteral("升级记录 %1 无法使用：%2").arg(native(programFolder.filePath(FileName())), why));
    return files;
}

QStringList RollBack(const SafeDir &programFolder, const SafeDir &backupFolder, const QList<Planned> &files,
                     bool onlyChanged, const std::function<void(const QString &)> &log,
                     const std::function<void(const QString &)> &step)
{
    QStringList failed;
    // Newest first, so that the oldest copy wins.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const Planned &p = *it;
        // Built from the recorded names first, so that a failure in opening the folder still names
        // the file in the returned list.
        QString target = native(programFolder.filePath(p.folder.isEmpty() ? p.name : p.folder + QLatin1Char('/') + p.name));
        try {
            const SafeDir folder = UpdateFunc::OpenWorkFolder(programFolder, p.folder);
            target = native(folder.filePath(p.name));
            const SafeDir::Entry now = folder.entry(p.name);
            if (p.existed) {
                // Skipped only when the file is still regular, with the old time and the backup's
                // digest, so it was never replaced.
                if (onlyChanged && now.kind == SafeDir::Kind::Regular && now.modified == p.modified
                    && UpdateFiles::DigestOf(folder, p.name) == p.backupDigest)
                    continue; // never replaced
                if (step)
                    step(QStringLiteral("restore ") + p.name);
                // Given the recorded digest, so the copy goes ahead only with the backup that was
                // written.
                UpdateFiles::CopyChecked(backupFolder, p.backup, folder, p.name, p.backupDigest);
                if (step)
                    step(QStringLiteral("time ") + p.name);
                UpdateFiles::SetModified(folder, p.name, p.modified);
                log(QStringLiteral("已恢复文件：") + target);
            } else if (now.kind != SafeDir::Kind::Missing) {
                if (step)
                    step(QStringLiteral("remove ") + p.name);
                folder.remove(p.name);
                log(QStringLiteral("已删除新文件：") + target);
            }
        } catch (const std::exception &e) {
            // One file's failure is logged and listed with its target, and the loop goes on with
            // the rest.
            log(exceptionMessage(e));
            failed << target + QStringLiteral("（") + exceptionMessage(e) + QStringLiteral("）");
        }
    }
    return failed;
}

} // namespace UpdateJournal
