#pragma once
// The journal of an installation. Before the first installed file is replaced,
// the installation writes down every file it is about to replace or create,
// with the backup of the old one, that file's time and the backup's sha256;
// the journal is removed only when the installation has ended, done or put
// back whole. A journal found at the next start is an installation that was cut
// short (the updater was killed, the machine went down): before anything else
// every file it names is put back as it was, so that no file is left half new,
// nor with a new time over old contents (which would hide the update from the
// next run). The journal is the file "UpdateQXPD.journal" of the program folder,
// read and written through the folder's handle.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class SafeDir;

namespace UpdateJournal {

// One file of an installation.
struct Planned
{
    QString folder;     // "" (the program folder), "Report", "Data", "DLL"
    QString name;       // the file's name there
    QString backup;     // its backup in Backup/, when there was an old file
    bool existed = false;
    QDateTime modified;       // the old file's time
    QByteArray backupDigest;  // sha256 of the backup as it was written
};

QString FileName();

// The journal's bytes, and back. Decode refuses anything else with *why.
QByteArray Encode(const QList<Planned> &files);
bool Decode(const QByteArray &bytes, QList<Planned> *files, QString *why);

// True when the program folder holds a journal.
bool Exists(const SafeDir &programFolder);
// Writes the journal through the program folder's handle, durable before it returns.
void Write(const SafeDir &programFolder, const QList<Planned> &files);
// Removes it, durable before it returns.
void Remove(const SafeDir &programFolder);
// Reads it; raises AppError when it cannot be read or is no journal.
QList<Planned> Read(const SafeDir &programFolder);

// Puts the files back as they were: the backup copied over the file (only when
// it is the backup that was written, by its sha256) and the old time given
// back, or a file that did not exist removed. With onlyChanged, a file that is
// the old one still (its time and contents) is left alone. Each file put back
// is reported to log; the returned list names the files that could not be put
// back, each with its reason.
QStringList RollBack(const SafeDir &programFolder, const SafeDir &backupFolder, const QList<Planned> &files,
                     bool onlyChanged, const std::function<void(const QString &)> &log,
                     const std::function<void(const QString &)> &step = {});

} // namespace UpdateJournal
