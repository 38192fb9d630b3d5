#include "core/dmConnectionBackup.h"
#include "core/dmSchemaShape.h"

#include "core/QXPubFuncSettings.h"
#include "core/SelectDirectoryFrm.h"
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

// Every row of a table with every value as the database holds it: a date with
// its time, a number in a text column, text in a number column, a blob, NULL
// apart from an empty text. The fields as the data layer describes them.
DataPacket readTable(DbConnection &conn, const QString &table)
{
    const QString from = QStringLiteral("SELECT * FROM ") + quoteIdentifier(table);
    DataPacket pk;
    pk.setFields(conn.query(from + QStringLiteral(" WHERE 1 = 2")).fields());
    const int count = int(pk.fields().size());
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.exec(from))
        conn.raise(q.lastError());
    if (q.record().count() != count)
        throw AppError(QStringLiteral("表 %1 的字段在读取时改变了").arg(table));
    RowValues::Builder b(count);
    while (q.next()) {
        b.reset();
        for (int c = 0; c < count; ++c) {
            const QVariant v = q.value(c);
            if (v.isNull())
                b.addNull();
            else
                b.add(v);
        }
        PacketRow row;
        row.values = b.finish();
        pk.rowsRef().append(std::move(row));
    }
    if (q.lastError().isValid())
        conn.raise(q.lastError());
    return pk;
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

// What the operator is told after a backup of a damaged file.
QString damagedBackupText(const QString &file, const QString &damage, const QString &dayFolder,
                          const QStringList &unread)
{
    QString text = QStringLiteral("备份前检查发现数据库文件 %1 已经损坏 (%2)。\n")
                       .arg(QDir::toNativeSeparators(file), damage);
    text += QStringLiteral("备份仍已写入 %1，其中是还能读出的数据").arg(native(dayFolder));
    text += unread.isEmpty() ? QStringLiteral("。\n")
                             : QStringLiteral("；以下表未能读出，没有备份：%1。\n").arg(unread.join(QStringLiteral("、")));
    text += QStringLiteral("为免损坏扩大，程序重新启动之前不再写入这个文件。请管理员用损坏之前的备份还原数据库。");
    return text;
}

// ---- restore ------------------------------------------------------------

// The storage a column gives its values (the engine's affinity of its declared type).
enum class Affinity { Text, Integer, Real, Numeric, None };

Affinity affinityOf(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (d.isEmpty() || d.contains(QLatin1String("BLOB")))
        return Affinity::None;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// Text the engine would turn into a number in a number column.
bool looksNumeric(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

// What a value of a file is, as far as a column's storage tells values apart:
// a number and a text that reads as a number are stored alike, a REAL that is
// a whole number becomes an INTEGER in an integer column.
enum class ValueClass { Null, Text, NumericText, Bytes, DateOrTime, WholeDouble, Double, Integer, Bool, Unknown };

ValueClass classOf(const QVariant &v)
{
    if (!v.isValid())
        return ValueClass::Unknown;
    if (v.isNull())
        return ValueClass::Null;
    switch (v.typeId()) {
    case QMetaType::QString: return looksNumeric(v.toString()) ? ValueClass::NumericText : ValueClass::Text;
    case QMetaType::QByteArray: return ValueClass::Bytes;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return ValueClass::DateOrTime;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The engine keeps a REAL that an INTEGER holds exactly as that INTEGER.
        const bool whole = std::isfinite(d) && std::floor(d) == d && d >= -9223372036854775808.0
                           && d < 9223372036854775808.0;
        return whole ? ValueClass::WholeDouble : ValueClass::Double;
    }
    case QMetaType::LongLong: return ValueClass::Integer;
    case QMetaType::Bool: return ValueClass::Bool;
    default: return ValueClass::Unknown;
    }
}

// Whether a column keeps a value of the file as it is: a number never goes into
// a text column (it would come back as text), a text that reads as a number
// never into a number column (it would come back as a number), a whole number
// as REAL never into an integer column (it would come back as an integer), a
// blob only into a column that takes any value.
bool columnTakes(Affinity a, ValueClass c)
{
    switch (c) {
    case ValueClass::Null:
    case ValueClass::Text:
    case ValueClass::DateOrTime: return true; // dates are stored as their text
    case ValueClass::NumericText: return a == Affinity::Text || a == Affinity::None;
    case ValueClass::Bytes: return a == Affinity::None;
    case ValueClass::WholeDouble: return a == Affinity::Real || a == Affinity::None;
    case ValueClass::Double:
    case ValueClass::Integer:
    case ValueClass::Bool: return a != Affinity::Text;
    case ValueClass::Unknown: return false;
    }
    return false;
}

struct Column
{
    QString name;
    Affinity affinity = Affinity::None;
};

// The table's name as the database spells it when it is a table (not a view),
// and its columns; an empty name when there is no such table.
QString tableColumns(DbConnection &conn, const QString &wanted, QList<Column> &columns)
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
        columns.append({q.value(0).toString(), affinityOf(q.value(1).toString())});
    return table;
}

QString kindName(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("文本");
    case QMetaType::QByteArray: return QStringLiteral("二进制数据");
    case QMetaType::Double: return QStringLiteral("小数");
    case QMetaType::LongLong: return QStringLiteral("整数");
    case QMetaType::Bool: return QStringLiteral("逻辑值");
    default: return QStringLiteral("值");
    }
}

// A restore file above this size is refused before it is read. A backup
// file holds one table; the bill register of a long-running office (a million
// bills) takes well under a gigabyte.
constexpr qint64 MaxRestoreFile = qint64(2) * 1024 * 1024 * 1024;

RestoreOutcome restore(const QString &wanted, const QString &fileName)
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

    // Read whole once before the database is touched, a row at a time: every row
    // plain and complete, and of every value what a column's storage tells apart.
    QList<FieldDef> fields;
    QList<QMap<int, QVariant>> classes; // per field: one value of each class it holds
    try {
        DataSetFileReader in(file.get(), DataSetFileReader::PlainRows);
        fields = in.fields();
        classes.resize(fields.size());
        PacketRow row;
        while (in.next(row))
            for (int c = 0; c < fields.size(); ++c) {
                const QVariant &v = row.values.at(c);
                const int k = int(classOf(v));
                if (!classes[c].contains(k))
                    classes[c].insert(k, v);
            }
    } catch (const AppError &e) {
        return refuse(e.message());
    }

    try {
        // A connection of the restore's own, so nothing done on the shared one while
        // the window repaints can end its transaction; the write lock at once.
        DbConnection conn;
        conn.open(DBConnectionString);
        Transaction tr(conn, TransactionMode::Immediate);

        QList<Column> columns;
        const QString table = tableColumns(conn, wanted, columns);
        if (table.isEmpty())
            return refuse(QStringLiteral("数据库中没有表 %1").arg(wanted.trimmed()));

        // The file must come from this very table (customers and own accounts share
        // their columns, so a swapped file would otherwise fit), every field one of
        // its columns, every value one the column keeps as it is.
        QStringList names;
        QList<Affinity> affinities;
        for (int c = 0; c < fields.size(); ++c) {
            const FieldDef &f = fields.at(c);
            if (f.originTable.compare(table, Qt::CaseInsensitive) != 0)
                return refuse(QStringLiteral("文件不是表 %1 的备份").arg(table));
            const auto col = std::find_if(columns.cbegin(), columns.cend(), [&](const Column &k) {
                return k.name.compare(f.name, Qt::CaseInsensitive) == 0;
            });
            if (col == columns.cend())
                return refuse(QStringLiteral("表 %1 没有字段 %2").arg(table, f.name));
            if (names.contains(col->name, Qt::CaseInsensitive))
                return refuse(QStringLiteral("字段 %1 在文件中出现了两次").arg(f.name));
            names << col->name;
            affinities << col->affinity;
            for (auto it = classes[c].cbegin(); it != classes[c].cend(); ++it)
                if (!columnTakes(col->affinity, ValueClass(it.key())))
                    return refuse(QStringLiteral("字段 %1 不能存放文件中的%2值").arg(f.name, kindName(it.value())));
        }

        // All of the file's rows, or the table as it was. The file is read a second
        // time; should it differ from the first reading, the restore fails whole.
        conn.execNative(QStringLiteral("DELETE FROM ") + quoteIdentifier(table));
        QStringList quoted, marks;
        for (const QString &n : std::as_const(names)) {
            quoted << quoteIdentifier(n);
            marks << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!file->seek(0))
            throw AppError(file->errorString());
        DataSetFileReader in(file.get(), DataSetFileReader::PlainRows);
        if (in.fields().size() != fields.size())
            throw AppError(QStringLiteral("文件在还原时改变了"));
        PacketRow row;
        while (in.next(row)) {
            for (int c = 0; c < fields.size(); ++c)
                if (!columnTakes(affinities.at(c), classOf(row.values.at(c))))
                    throw AppError(QStringLiteral("文件在还原时改变了"));
            conn.execNative(insert, row.values.toList());
        }
        tr.commit();
    } catch (const std::exception &e) {
        out.reason = exceptionMessage(e);
        out.databaseBusy = isBusy(out.reason);
        return out;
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
        // 8. Each file made for the owner alone from the start, in the folder opened above.
        for (const QString &table : tables) {
            notice(QStringLiteral("正在备份: ") + table + QStringLiteral(" 数据..."));
            processPaint();
            DataPacket rows;
            try {
                rows = readTable(conn, table);
            } catch (const DbUnavailable &e) {
                // A table the damage makes unreadable is left out and named; the others are written.
                if (e.reason() != DbUnavailable::Reason::Damaged)
                    throw;
                if (damage.isEmpty())
                    damage = e.engineMessage();
                unread << table;
                continue;
            }
            const QByteArray bytes = DataSetFile::encode(rows);
            requireOwnFolder(folder);
            SafeFile::write(folder, filePrefix + table + QStringLiteral(".cds"), bytes,
                            QStringLiteral("无法写入备份文件 %1：%2"), OwnerFile);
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
                        damagedBackupText(databaseFile, damage, dayFolder, unread));
        return true;
    }
    if (ShowResult)
        MsgBox::plain(QApplication::activeWindow(), QStringLiteral("      数据备份成功！   "));
    return true;
}

RestoreOutcome TryRestoreTable(const QString &TableName, const QString &FileName)
{
    processPaint();
    RestoreOutcome outcome;
    {
        WaitCursor wait;
        outcome = restore(TableName, FileName);
    }
    processPaint();
    return outcome;
}

bool RestoreTable(const QString &TableName, const QString &FileName)
{
    return TryRestoreTable(TableName, FileName).restored;
}
