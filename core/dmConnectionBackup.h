#pragma once
// Database backup and restore: every table into a client-dataset file of a day
// folder, and one such file back into its table.
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// Where the backup shows how far it is (the main window's notice panel): a text
// while the backup works, then std::nullopt once it is over, whether it went
// through or failed, so that the panel shows its own notice again.
using BackupProgress = std::function<void(const std::optional<QString> &text)>;

// Asks for a folder (TfrmSelectDirectory, starting on BackupPath/BackupPathDirectory
// or the home folder) and writes one file per table and view that can be queried
// into <folder>/yyyymmdd/yyyymmdd_<table>.cds, readable by the owner only, every
// table from one snapshot of the database and every value as the database holds
// it. The day folder must be the operator's own: an existing one that another
// user owns, that others may write to, or that is a link is refused (naming it);
// a new one is made for the owner alone. It is opened once and every file is
// made in it through that handle, readable by the owner only from the start, so
// a day folder swapped for a link meanwhile never receives one. A file of the day
// that is a link or no regular file is refused before anything is written. The
// files are written under staged names and take their names once every table is
// written; then the day's other backup files go, so the day folder holds the files
// of one backup (a failed backup leaves the day's earlier one as it was). The
// database file is checked first (PRAGMA quick_check): a damaged one is still
// backed up, every row that can be read (a damaged table range by range around
// what cannot be), and in place of the success the operator is told that it is
// damaged, which tables could not be read and the rows saved and lost of each
// table read in part (it is marked as damaged: nothing more is written to it).
// Progress goes to progress.
// False when the dialog was cancelled (nothing written); failures raise ("Cannot
// create <folder>", the refusal of the folder, or "数据导出失败！" followed by
// the reason, e.g. the database being used by another program). With
// ShowResult a success is announced.
bool BackupDatabase(bool ShowResult, const BackupProgress &progress = {});

// How a restore of one file went.
struct RestoreOutcome
{
    bool restored = false;     // the table now holds the file's rows
    bool databaseBusy = false; // another program holds the database: later files would wait as well
    bool databaseDamaged = false; // the database file is damaged: nothing is restored into it
    QString reason;            // why not, for the operator
};

// Replaces every row of the table by the rows of a backup file, all in one
// transaction. The file is checked whole before anything is written: a regular
// file (no link, pipe, device or folder) of the operator's own (or root's) that
// only its owner can write, no larger than 2 GB, of this very table, every row a
// plain row with exactly the file's fields and every value one of its column's
// kind (a whole number, a finite number, a real day yyyy-mm-dd, a text within
// its width) that the column keeps as it is, a refusal naming the table, the row
// and the column; its counts are bounded by its size. It is read a row at a time,
// never held whole, and a value longer than its column takes is refused as soon
// as its length is read. Before anything is written the database file is
// checked whole (PRAGMA quick_check), unless target says that it was just
// checked: a damaged file is refused (databaseDamaged) and is written no more.
// The table as it was on any failure. Never raises.
enum class RestoreTarget { Check, Checked };
RestoreOutcome TryRestoreTable(const QString &TableName, const QString &FileName,
                               RestoreTarget target = RestoreTarget::Check);
// The check of the database that a restore makes before it writes, made once for
// the files of one command: restored true when the database may be restored into,
// otherwise the reason (databaseDamaged or databaseBusy set as for a file).
RestoreOutcome CheckRestoreTarget();
// As TryRestoreTable: true when the table now holds the file's rows.
bool RestoreTable(const QString &TableName, const QString &FileName);

// The day folder of a backup into Chosen on Day: Chosen followed by the day as
// yyyymmdd, without a doubled separator (a drive root such as "D:\" gives "D:\yyyymmdd").
QString BackupDayFolder(const QString &Chosen, const QDate &Day);
// The folder the dialog starts on when none is saved or the saved one is gone.
QString DefaultBackupFolder();
