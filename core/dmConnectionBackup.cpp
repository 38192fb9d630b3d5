#include "core/dmConnectionBackup.h"
#include "core/dmSchemaShape.h"

#include "core/QXPubFuncSettings.h"
#include "core/SelectDirectoryFrm.h"
#include "core/dmConnectionBackupRows.h"
#include "core/dmConnectionBackupValues.h"
#include "core/uPubVar.h"
#include "dataset/datasetfile.h"
#include "db/dberror.h"
#include "db/dbconnection.h"
#include "db/transaction.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString SectionBackupPath = QStringLiteral("BackupPath");
const QString KeyBackupPathDirectory = QStringLiteral("BackupPathDirectory");

// Backups hold operators' and payment passwords: the day folder and its files
// are the owner's alone.
constexpr int OwnerFolder = 0700;
constexpr int OwnerFile = 0600;

// The engine's wording of a database another program holds (db/dberror.cpp).
const QString BusyText = QStringLiteral("数据库正被其他程序使用");

bool isBusy(const QString &message) { return message.startsWith(BusyText); }

// Lets the window repaint what was just shown; input waits until the work is done.
void processPaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The day folder is used only when it is a folder of the operator's own that
// no one else can write to; otherwise another user could swap or remove the
// files, or place links among them. Looked at through its handle, so it is the
// folder the files go to. Raises naming the folder.
void requireOwnFolder(const SafeDir &day)
{
    const SafeDir::Entry e = day.info();
    if (e.owner != SafeDir::currentUser())
        throw AppError(QStringLiteral("备份目录 %1 不属于当前用户，不能在其中备份").arg(native(day.path())));
#ifndef Q_OS_WIN
    if (e.mode & (S_IWGRP | S_IWOTH))
        throw AppError(QStringLiteral("备份目录 %1 其他用户可以写入，不能在其中备份").arg(native(day.path())));
#endif
}

// The day folder, opened once: made for the owner alone, or an existing one of
// the owner's own closed again to others. The chosen folder may be shared with
// other users: from here on the day folder is used through its handle only, so
// a folder swapped for a link meanwhile never receives a file.
SafeDir openDayFolder(const QString &dayFolder)
{
    const QString name = QFileInfo(dayFolder).fileName();
    const QString chosen = dayFolder.left(dayFolder.size() - name.size());
    QString why;
    const SafeDir parent = SafeDir::tryOpen(chosen, SafeDir::Links::Follow, &why);
    if (!parent.isValid())
        throw AppError(QStringLiteral("Cannot create ") + native(dayFolder));
    const QString isLink = QStringLiteral("备份目录 %1 是一个符号链接，不能在其中备份").arg(native(dayFolder));
    SafeDir day;
    try {
        if (parent.entry(name).kind == SafeDir::Kind::Link)
            throw AppError(isLink);
        parent.makeFolder(name, OwnerFolder);
        day = parent.folder(name);
    } catch (const AppError &e) {
        if (e.message() == isLink || parent.entry(name).kind == SafeDir::Kind::Link)
            throw AppError(isLink);
        throw AppError(QStringLiteral("Cannot create ") + native(dayFolder));
    }
    requireOwnFolder(day);
    // A file system without modes keeps its own.
    try {
        day.setOwnMode(OwnerFolder);
    } catch (const AppError &) {
    }
    return day;
}

// The tables and views to back up, as the data layer lists them: user tables and
// views in the database's order, each name once, those that cannot be queried
// left out. The first read takes the snapshot's lock: a database another program
// holds raises here with that reason.
QStringList backupTables(DbConnection &conn)
{
    QStringList usable;
    QSet<QString> seen;
    for (const QString &name : conn.tableNames()) {
        if (seen.contains(name.toUpper()))
            continue;
        seen.insert(name.toUpper());
        try {
            conn.query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(name) + QStringLiteral(" WHERE 1 = 2"));
            usable << name;
        } catch (const DbUnavailable &e) {
            if (e.reason() != DbUnavailable::Reason::Damaged)
                throw;
            usable << name; // a damaged table is tried, and named when it cannot be read
        } catch (const AppError &e) {
            if (isBusy(e.message()))
                throw;
            // a view that cannot be opened is left out
        }
    }
    return usable;
}

// The check of the snapshot (PRAGMA quick_check): the engine's words when the file
// is damaged (it is then remembered as such: nothing more is written to it), empty
// when it is sound.
QString damageOf(DbConnection &conn)
{
    try {
        conn.requireIntact();
        return {};
    } catch (const DbUnavailable &e) {
        if (e.reason() != DbUnavailable::Reason::Damaged)
            throw;
        return e.engineMessage();
    }
}

// What the operator is told after a backup of a damaged file: the tables not
// backed up, and those backed up in part with the rows saved and lost.
QString damagedBackupText(const QString &file, const QString &damage, const QString &dayFolder,
                          const QStringList &unread, const QStringList &partial)
{
    QString text = QStringLiteral("备份前检查发现数据库文件 %1 已经损坏 (%2)。\n")
                       .arg(QDir::toNativeSeparators(file), damage);
    text += QStringLiteral("备份仍已写入 %1，其中是还能读出的数据").arg(native(dayFolder));
    text += unread.isEmpty() ? QStringLiteral("。\n")
                             : QStringLiteral("；以下表未能读出，没有备份：%1。\n").arg(unread.join(QStringLiteral("、")));
    if (!partial.isEmpty())
        text += QStringLiteral("以下表只备份了能读出的行：\n") + partial.join(QStringLiteral("；\n")) + QStringLiteral("。\n");
    text += QStringLiteral("为免损坏扩大，程序重新启动之前不再写入这个文件。请管理员用损坏之前的备份还原数据库。");
    return text;
}

// A backup's files are written under a name of their own first and take their
// names only once every table is written, so that the day folder holds the files
// of one backup, never some of an earlier one beside them.
QString stagedName(const QString &file) { return QLatin1Char('.') + file + QStringLiteral(".new"); }

// The day folder's files of other backups: every file of the day ("yyyymmdd_*.cds")
// that this one did not write, and what an earlier backup left staged.
QStringList otherBackupFiles(const SafeDir &folder, const QString &filePrefix, const QSet<QString> &written)
{
    QStringList other;
    for (const QString &name : folder.entryNames()) {
        const bool ofTheDay = name.startsWith(filePrefix) && name.endsWith(QStringLiteral(".cds"), Qt::CaseInsensitive);
        const bool staged = name.startsWith(QLatin1Char('.') + filePrefix) && name.endsWith(QStringLiteral(".cds.new"));
        if ((ofTheDay && !written.contains(name)) || staged) {
            const SafeDir::Kind kind = folder.entry(name).kind;
            if (kind == SafeDir::Kind::Regular || kind == SafeDir::Kind::Link)
                other << name;
        }
    }
    return other;
}

// ---- restore ------------------------------------------------------------

// The table's name as the database spells it when it is a table (not a view),
// and its columns; an empty name when there is no such table.
QString tableColumns(DbConnection &conn, const QString &wanted, QList<ColumnRule> &columns)
{
    QString table;
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' AND name = ? COLLATE NOCASE"));
    q.addBindValue(wanted.trimmed());
    if (!q.exec())
        throw AppError(q.lastError().text());
    if (q.next())
        table = q.value(0).toString();
    q.finish();
    if (table.isEmpty())
        return {};
    q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    q.addBindValue(table);
    if (!q.exec())
        throw AppError(q.lastError().text());
    while (q.next())
        columns.append(ColumnRule::of(q.value(0).toString(), q.value(1).toString()));
    return table;
}

// A restore file above this size is refused before it is read. A backup
// file holds one table; the bill register of a long-running office (a million
// bills) takes well under a gigabyte.
constexpr qint64 MaxRestoreFile = qint64(2) * 1024 * 1024 * 1024;

// A database file found damaged before a restore: what the operator is told.
// Nothing is restored into it; the way out is a sound file in its place.
QString damagedTargetText(const DbUnavailable &e)
{
    return QStringLiteral("数据库文件 %1 已经损坏 (%2)，不能还原到这个文件，没有写入任何数据。"
                          "请管理员先换上一个完好的数据库文件（程序自带的 Data/PJMain.db 的副本），再还原备份。")
        .arg(QDir::toNativeSeparators(e.file()), e.engineMessage());
}

// The outcome of a restore that failed on e.
RestoreOutcome failedOn(const std::exception &e)
{
    RestoreOutcome out;
    if (const auto *db = dynamic_cast<const DbUnavailable *>(&e); db && db->reason() == DbUnavailable::Reason::Damaged) {
        out.databaseDamaged = true;
        out.reason = damagedTargetText(*db);
        return out;
    }
    out.reason = exceptionMessage(e);
    out.databaseBusy = isBusy(out.reason);
    return out;
}

RestoreOutcome restore(const QString &wanted, const QString &fileName, RestoreTarget target)
{
    RestoreOutcome out;
    auto refuse = [&](const QString &why) {
        out.reason = why;
        return out;
    };

    // The file: a regular file of the operator's own (or root's) that no one
    // else can have changed, opened once and read through that handle. The
    // reasons are shown after the file's name, so they do not repeat it.
    const QFileInfo info(fileName);
    QString why;
    const SafeDir folder = SafeDir::tryOpen(info.absolutePath(), SafeDir::Links::Follow, &why);
    if (!folder.isValid())
        return refuse(QStringLiteral("文件不存在"));
    std::unique_ptr<QFile> file;
    SafeDir::Entry entry;
    try {
        entry = folder.entry(info.fileName());
        switch (entry.kind) {
        case SafeDir::Kind::Missing: return refuse(QStringLiteral("文件不存在"));
        case SafeDir::Kind::Link: return refuse(QStringLiteral("这是一个符号链接，不予还原"));
        case SafeDir::Kind::Folder:
        case SafeDir::Kind::Other: return refuse(QStringLiteral("这不是一个普通文件，不予还原"));
        case SafeDir::Kind::Regular: break;
        }
        if (entry.size > MaxRestoreFile)
            return refuse(QStringLiteral("文件大于 %1，不予还原").arg(SafeDir::sizeText(MaxRestoreFile)));
        file = folder.openFile(info.fileName(), MaxRestoreFile, &entry);
    } catch (const AppError &e) {
        return refuse(e.message());
    }
#ifndef Q_OS_WIN
    if (entry.owner != SafeDir::currentUser() && entry.owner != 0)
        return refuse(QStringLiteral("这个文件属于用户 %1，不是当前用户的文件，不予还原").arg(SafeDir::userName(entry.owner)));
    if (entry.mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("其他用户可以修改这个文件，不予还原"));
#endif

    try {
        // A connection of the restore's own, so nothing done on the shared one while
        // the window repaints can end its transaction.
        DbConnection conn;
        conn.open(DBConnectionString);

        QList<ColumnRule> columns;
        const QString table = tableColumns(conn, wanted, columns);
        if (table.isEmpty())
            return refuse(QStringLiteral("数据库中没有表 %1").arg(wanted.trimmed()));

        // The file must come from this very table (customers and own accounts share
        // their columns, so a swapped file would otherwise fit), every field one of
        // its columns.
        QList<ColumnRule> rules; // per field of the file
        QList<qint64> limits;
        {
            QList<FieldDef> fields;
            try {
                DataSetFileReader in(file.get(), DataSetFileReader::PlainRows);
                fields = in.fields();
            } catch (const AppError &e) {
                return refuse(e.message());
            }
            for (const FieldDef &f : std::as_const(fields)) {
                if (f.originTable.compare(table, Qt::CaseInsensitive) != 0)
                    return refuse(QStringLiteral("文件不是表 %1 的备份").arg(table));
                const auto col = std::find_if(columns.cbegin(), columns.cend(), [&](const ColumnRule &k) {
                    return k.name.compare(f.name, Qt::CaseInsensitive) == 0;
                });
                if (col == columns.cend())
                    return refuse(QStringLiteral("表 %1 没有字段 %2").arg(table, f.name));
                if (std::any_of(rules.cbegin(), rules.cend(), [&](const ColumnRule &r) { return r.name == col->name; }))
                    return refuse(QStringLiteral("字段 %1 在文件中出现了两次").arg(f.name));
                rules << *col;
                limits << col->maxFileBytes();
            }
        }

        // Every value of the file checked against its column, a row at a time, before
        // the database is written: a value longer than its column takes is refused as
        // soon as its length is read. The refusal names the row and the column.
        auto refusalOf = [&](const PacketRow &row, int number) -> QString {
            for (int c = 0; c < rules.size(); ++c) {
                const QString why = rules.at(c).refusal(row.values.at(c));
                if (!why.isEmpty())
                    return QStringLiteral("表 %1 第 %2 行的字段 %3 %4").arg(table).arg(number).arg(rules.at(c).name, why);
            }
            return {};
        };
        auto tooLong = [&](const ValueTooLong &e) {
            const ColumnRule &r = rules.at(e.field());
            const QString why = r.kind == ColumnRule::Kind::Text && r.width >= 0
                                    ? QStringLiteral("长于它能存放的 %1 个字符（文件中约有 %2 个字符）").arg(r.width).arg(e.bytes() / 2)
                                    : QStringLiteral("的值过长（文件中有 %1，至多 %2）")
                                          .arg(SafeDir::sizeText(e.bytes()), SafeDir::sizeText(r.maxFileBytes()));
            return QStringLiteral("表 %1 第 %2 行的字段 %3 %4").arg(table).arg(e.row()).arg(r.name, why);
        };
        try {
            if (!file->seek(0))
                throw AppError(file->errorString());
            DataSetFileReader in(file.get(), DataSetFileReader::PlainRows);
            in.setValueLimits(limits);
            PacketRow row;
            for (int number = 1; in.next(row); ++number)
                if (const QString why = refusalOf(row, number); !why.isEmpty())
                    return refuse(why);
        } catch (const ValueTooLong &e) {
            return refuse(tooLong(e));
        } catch (const AppError &e) {
            return refuse(e.message());
        }

        // The write lock, and a damaged file is never written into: the check reads
        // every page, under the write lock, so it is the file the rows go to.
        Transaction tr(conn, TransactionMode::Immediate);
        if (target == RestoreTarget::Check)
            conn.requireIntact();
        QList<ColumnRule> now;
        if (tableColumns(conn, table, now) != table || now.size() != columns.size()
            || !std::equal(now.cbegin(), now.cend(), columns.cbegin(), [](const ColumnRule &x, const ColumnRule &y) {
                   return x.name == y.name && x.declared == y.declared;
               }))
            throw AppError(QStringLiteral("表 %1 在还原时被改变了").arg(table));

        // All of the file's rows, or the table as it was. The file is read a second
        // time and checked again; should it differ from the first reading, the
        // restore fails whole.
        conn.execNative(QStringLiteral("DELETE FROM ") + quoteIdentifier(table));
        QStringList quoted, marks;
        for (const ColumnRule &r : std::as_const(rules)) {
            quoted << quoteIdentifier(r.name);
            marks << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!file->seek(0))
            throw AppError(file->errorString());
        try {
            DataSetFileReader in(file.get(), DataSetFileReader::PlainRows);
            in.setValueLimits(limits);
            if (in.fields().size() != rules.size())
                throw AppError(QString());
            PacketRow row;
            for (int number = 1; in.next(row); ++number) {
                if (!refusalOf(row, number).isEmpty())
                    throw AppError(QString());
                conn.execNative(insert, row.values.toList());
            }
        } catch (const DbUnavailable &) {
            throw;
        } catch (const ValueTooLong &) {
            throw AppError(QStringLiteral("文件在还原时改变了"));
        } catch (const AppError &e) {
            if (!e.message().isEmpty() && !e.message().startsWith(QStringLiteral("文件已损坏")))
                throw; // a row the table refuses
            throw AppError(QStringLiteral("文件在还原时改变了"));
        }
        tr.commit();
    } catch (const std::exception &e) {
        return failedOn(e);
    }
    out.restored = true;
    return out;
}

} // namespace

QString DefaultBackupFolder() { return QDir::homePath(); }

QString BackupDayFolder(const QString &Chosen, const QDate &Day)
{
    QString base = Chosen;
    // A drive root ("D:\") loses its separator so the day folder is "D:\yyyymmdd".
    static const QRegularExpression driveRoot(QStringLiteral(R"(^[A-Za-z]:[\\/]$)"));
    if (driveRoot.match(base.trimmed()).hasMatch())
        base = base.trimmed().left(2);
    const bool endsWithSeparator = base.endsWith(QLatin1Char('/'))
#ifdef Q_OS_WIN
                                   || base.endsWith(QLatin1Char('\\'))
#endif
        ;
    if (!endsWithSeparator)
        base += QLatin1Char('/');
    return base + Day.toString(QStringLiteral("yyyyMMdd"));
}

bool BackupDatabase(bool ShowResult, const BackupProgress &progress)
{
    // 1. The folder of the last backup, or the default.
    QString start = ReadIniString(SectionBackupPath, KeyBackupPathDirectory);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = DefaultBackupFolder();

    // 2., 3.
    QString chosen;
    {
        TfrmSelectDirectory dlg;
        dlg.SetTreePath(start);
        dlg.SelectPath(chosen);
    }
    if (chosen.isEmpty())
        return false;

    // 4.
    WriteIniString(SectionBackupPath, KeyBackupPathDirectory, chosen);

    // 5.
    const QDate today = Clock::today();
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    const QString dayFolder = BackupDayFolder(chosen, today);
    const SafeDir folder = openDayFolder(dayFolder);
    const QString filePrefix = day + QLatin1Char('_');

    // 6. The progress is shown while the backup works; whichever way it ends, the
    // panel's own notice comes back.
    auto notice = [&progress](const QString &text) {
        if (progress)
            progress(text);
    };
    struct EndOfProgress
    {
        const BackupProgress &progress;
        bool ended = false;
        void end()
        {
            if (!ended && progress)
                progress(std::nullopt);
            ended = true;
        }
        ~EndOfProgress() { end(); }
    } endOfProgress{progress};
    notice(QStringLiteral("正在连接数据库......！"));
    processPaint();

    // A damaged file is still backed up, as far as it can be read: it may be all
    // the office has. The operator is told.
    QString damage;
    QString databaseFile;
    QStringList unread;
    QStringList partial;
    try {
        // 7. One snapshot of the whole database: every table as it was at one moment.
        DbConnection conn;
        conn.open(DBConnectionString);
        RequireDatabaseShape(conn); // never another program's database (the file replaced meanwhile)
        Transaction snapshot(conn);
        databaseFile = conn.fileName();
        notice(QStringLiteral("正在检查数据库......！"));
        processPaint();
        damage = damageOf(conn);
        notice(QStringLiteral("准备导出数据......！"));
        const QStringList tables = backupTables(conn);
        if (tables.isEmpty())
            throw AppError(QStringLiteral("未能取得数据库中的表"));
        // Nothing is written when a file of the day is taken by a link or anything
        // but a regular file.
        for (const QString &table : tables) {
            const QString file = filePrefix + table + QStringLiteral(".cds");
            const SafeDir::Kind kind = folder.entry(file).kind;
            if (kind == SafeDir::Kind::Link)
                throw AppError(QStringLiteral("备份文件 %1 是一个符号链接，不能写入").arg(native(folder.filePath(file))));
            if (kind != SafeDir::Kind::Missing && kind != SafeDir::Kind::Regular)
                throw AppError(QStringLiteral("备份文件 %1 不是一个普通文件，不能写入").arg(native(folder.filePath(file))));
        }
        // 8. Each file made for the owner alone from the start, in the folder opened
        // above, under its staged name; a table the damage keeps from being read
        // whole is read around the damage.
        QStringList staged;
        QSet<QString> written;
        try {
            for (const QString &table : tables) {
                notice(QStringLiteral("正在备份: ") + table + QStringLiteral(" 数据..."));
                processPaint();
                TableRead read;
                try {
                    read = readTableAroundDamage(conn, table);
                } catch (const DbUnavailable &e) {
                    // A table of which nothing can be read is left out and named.
                    if (e.reason() != DbUnavailable::Reason::Damaged)
                        throw;
                    if (damage.isEmpty())
                        damage = e.engineMessage();
                    unread << table;
                    continue;
                }
                if (read.damaged) {
                    if (damage.isEmpty())
                        damage = QStringLiteral("database disk image is malformed");
                    partial << tableReadText(table, read);
                }
                const QString file = filePrefix + table + QStringLiteral(".cds");
                const QByteArray bytes = DataSetFile::encode(read.rows);
                requireOwnFolder(folder);
                try {
                    SafeFile::write(folder, stagedName(file), bytes, QStringLiteral("无法写入备份文件 %1：%2"), OwnerFile);
                } catch (const AppError &e) {
                    // The operator knows the backup file, not the name it is written under.
                    QString text = e.message();
                    throw AppError(text.replace(native(folder.filePath(stagedName(file))), native(folder.filePath(file))));
                }
                staged << file;
                written.insert(file);
            }
            // Every table written: the files take their names, and the day's files of
            // an earlier backup go.
            for (const QString &file : std::as_const(staged))
                folder.rename(stagedName(file), file);
            staged.clear();
            for (const QString &other : otherBackupFiles(folder, filePrefix, written))
                folder.remove(other);
            folder.sync();
        } catch (...) {
            // The day's earlier backup stays as it was; what this one wrote goes.
            for (const QString &file : std::as_const(staged)) {
                try {
                    folder.remove(stagedName(file));
                } catch (const AppError &) {
                }
            }
            throw;
        }
        // The snapshot only read: letting it go cannot fail, a damaged file or not.
        snapshot.rollback();
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("数据导出失败！") + exceptionMessage(e));
    }
    // 9. The notice back before the result is announced.
    endOfProgress.end();
    // 10. A damaged file is always said, in place of the success.
    if (!damage.isEmpty()) {
        MsgBox::warning(QApplication::activeWindow(), QString(),
                        damagedBackupText(databaseFile, damage, dayFolder, unread, partial));
        return true;
    }
    if (ShowResult)
        MsgBox::plain(QApplication::activeWindow(), QStringLiteral("      数据备份成功！   "));
    return true;
}

RestoreOutcome TryRestoreTable(const QString &TableName, const QString &FileName, RestoreTarget target)
{
    processPaint();
    RestoreOutcome outcome;
    {
        WaitCursor wait;
        outcome = restore(TableName, FileName, target);
    }
    processPaint();
    return outcome;
}

RestoreOutcome CheckRestoreTarget()
{
    WaitCursor wait;
    try {
        DbConnection conn;
        conn.open(DBConnectionString);
        conn.requireIntact();
    } catch (const std::exception &e) {
        return failedOn(e);
    }
    RestoreOutcome sound;
    sound.restored = true;
    return sound;
}

bool RestoreTable(const QString &TableName, const QString &FileName)
{
    return TryRestoreTable(TableName, FileName).restored;
}
