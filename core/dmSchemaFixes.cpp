#include "core/dmSchemaFixes.h"

#include "core/QXPubFuncSettings.h"
#include "core/dmDataAccess.h"
#include "db/dberror.h"

#include <QSet>
#include <functional>

namespace {

const QString Section = QStringLiteral("AlterTable");

struct Fix
{
    QString key;
    // Whether the database needs the fix: a look at what is stored, reading only.
    std::function<bool(DbConnection &)> needed;
    std::function<void()> run;
};

qint64 count(DbConnection &conn, const QString &sql, const QVariantList &params = {})
{
    const DataPacket pk = conn.query(sql, params);
    return pk.rowCount() ? pk.value(0, 0).toLongLong() : 0;
}

// A unique index (a declared key among them) on exactly these columns of the table.
bool hasUniqueKey(DbConnection &conn, const QString &table, const QSet<QString> &columns)
{
    const DataPacket indexes =
        conn.query(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 AND partial = 0"), {table});
    for (int i = 0; i < indexes.rowCount(); ++i) {
        const DataPacket cols = conn.query(QStringLiteral("SELECT name FROM pragma_index_info(?)"), {indexes.value(i, 0)});
        QSet<QString> names;
        for (int c = 0; c < cols.rowCount(); ++c)
            names.insert(cols.value(c, 0).toString().toUpper());
        if (names == columns && cols.rowCount() == columns.size())
            return true;
    }
    return false;
}

// Runs a step of the fixes. A file found damaged is raised; any other failure gives
// false, and what failed is tried again at the next start.
bool attempt(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const DbUnavailable &e) {
        if (e.reason() == DbUnavailable::Reason::Damaged)
            throw;
    } catch (...) {
    }
    return false;
}

} // namespace

void AlterTables(TfrmDataAccess &dataAccess, const QString &connStr)
{
    auto run = [&](const QString &sql) { dataAccess.ExecSQL(connStr, sql); };
    // An index added to a database made before it was part of the schema. "If Not
    // Exists" makes the fix harmless on a database that has the index.
    auto indexFix = [&](const QString &key, const QString &index, const QString &on) {
        return Fix{key,
                   [index](DbConnection &conn) {
                       return count(conn,
                                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                                   "name = ? COLLATE NOCASE"),
                                    {index})
                              == 0;
                   },
                   [run, index, on] { run(QStringLiteral("Create Index If Not Exists %1 On %2 ").arg(index, on)); }};
    };
    const QList<Fix> fixes{
        {QStringLiteral("PubMaxIDPrimaryKey"),
         [](DbConnection &conn) {
             return count(conn, QStringLiteral("SELECT count(*) FROM PubMaxID WHERE TableName IS NULL OR TableName = ''")) > 0
                    || !hasUniqueKey(conn, QStringLiteral("PubMaxID"),
                                     {QStringLiteral("TABLENAME"), QStringLiteral("OBJECTVALUE")});
         },
         [&] {
             try {
                 run(QStringLiteral("Alter Table PubMaxID Drop Constraint PrimaryKey "));
             } catch (const DbUnavailable &) {
                 throw;
             } catch (...) {
             }
             run(QStringLiteral("Delete From PubMaxID Where TableName IS NULL or TableName = '' "));
             run(QStringLiteral("Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "));
         }},
        {QStringLiteral("BillClassNullField"),
         [](DbConnection &conn) {
             return count(conn, QStringLiteral("SELECT count(*) FROM BillClass WHERE (TableName COLLATE BINARY) IS NOT "
                                               "'PiaoJu' OR (FieldName COLLATE BINARY) IS NOT 'BillID'"))
                    > 0;
         },
         [&] { run(QStringLiteral("Update BillClass Set TableName = 'PiaoJu', FieldName ='BillID' ")); }},
        // Each row the blank-bill register adds is checked for a BillID another row has,
        // and its rows are located by BillID: without this index both read the whole
        // table.
        indexFix(QStringLiteral("NewPiaoJuBillIDIndex"), QStringLiteral("NewPiaoJu_BillID_Index"),
                 QStringLiteral("NewPiaoJu (BillID)")),
        // The bill query's dates name no kind: without this index a day's bills are
        // found by reading every bill.
        indexFix(QStringLiteral("PiaoJuDateIndex"), QStringLiteral("PiaoJu_Date"), QStringLiteral("PiaoJu (CPDate)")),
        // The register numbers a range after its largest key of digits, by number:
        // without this index that reads every key, inside the save's write lock.
        indexFix(QStringLiteral("NewPiaoJuSIDNumberIndex"), QStringLiteral("NewPiaoJu_SID_Number"),
                 QStringLiteral("NewPiaoJu (CAST(SID AS INTEGER) COLLATE NOCASE)")),
    };

    // Look first: a fix the database does not need is recorded without a write.
    QList<const Fix *> wanted;
    for (const Fix &fix : fixes) {
        const QString done = ReadIniString(Section, fix.key);
        if (!done.isEmpty() && done != QLatin1String("0"))
            continue;
        bool needed = false;
        if (!attempt([&] { needed = fix.needed(dataAccess.connectionFor(connStr)); }))
            continue;
        if (needed)
            wanted << &fix;
        else
            WriteIniString(Section, fix.key, QStringLiteral("1"));
    }
    // A damaged file is not written: the check before the first fix.
    if (wanted.isEmpty() || !attempt([&] { dataAccess.connectionFor(connStr).requireIntact(); }))
        return;
    // Each fix is recorded once it went through.
    for (const Fix *fix : std::as_const(wanted))
        if (attempt(fix->run))
            WriteIniString(Section, fix->key, QStringLiteral("1"));
}
