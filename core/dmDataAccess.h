#pragma once
// The data-access module: every query and update of the program goes through it.
// Each operation takes the connection string. The module keeps one connection per
// connection string, made at its first use and closed with the module; every
// operation runs on it as on a fresh one: it sees what is committed when it starts,
// and commits or rolls back its own work (a transaction left open is rolled back
// first). Failures raise AppError with the texts the windows show ("Error in
// ExecSQL:", "Error in GetDataSet", "Error in GetDataForUpdate ", "字段值不能为空！,
// 不能保存!" ...).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

#include "dataset/clientdataset.h"
#include "dataset/datapacket.h"
#include "db/dbconnection.h"
#include "db/resolver.h"
#include "system/apperror.h"

// A refusal raised by a step of a save (ApplyDeltasLocked) with a text of its own
// for the operator: the save passes it on unchanged, not as a database error.
class SaveRefusal : public AppError
{
public:
    using AppError::AppError;
};

// One statement with the values bound to its "?" placeholders.
struct SqlStatement
{
    QString sql;
    QVariantList params;
};

class TfrmDataAccess : public QObject
{
    Q_OBJECT
public:
    explicit TfrmDataAccess(QObject *parent = nullptr);
    ~TfrmDataAccess() override;

    // Executes one statement in a transaction of its own.
    void ExecSQL(const QString &connStr, const QString &sql);
    // Executes the statements in order in one transaction: all of them or none.
    // The error names the statement that failed.
    void ExecSQLs(const QString &connStr, const QList<SqlStatement> &statements);
    // Runs a query; data receives its packet (all rows).
    void GetDataSet(const QString &connStr, const QString &sql, DataPacket &data);
    // As GetDataSet; the named fields get empty provider flags (neither written nor
    // used to locate rows). A name that is not a field of the result is an error.
    void GetDataForUpdate(const QString &connStr, const QString &sql, DataPacket &data,
                          const QStringList &noUpdateFields);
    // GetDataSet loaded into a new dataset without parent; the caller deletes it.
    ClientDataSet *OpenClientDataSet(const QString &connStr, const QString &sql);
    // GetDataSet loaded into a dataset in place of its rows: they are let go once
    // the statement ran, so a refused statement leaves them and the old and the new
    // rows are never held together.
    void ReloadClientDataSet(const QString &connStr, const QString &sql, ClientDataSet &dataSet);
    // User tables and views that can be queried, as comma text; never raises (empty on failure).
    QString GetTableList(const QString &connStr);
    // Draws the next bill number (DrawNewBillID of dmDataAccessBillID, on the module's
    // reading and its connection for connStr).
    void NewBillID(const QString &connStr, const QString &billClassSID, QString &billID);
    // Applies one delta (a DataPacket in a QVariant, or Null/Empty) to one table on the
    // module's connection in one transaction. keyField plays no part. False only when
    // delta is Null or Empty; failures raise.
    bool ApplyDelta(const QString &connStr, const QVariant &delta, const QString &keyField,
                    const QString &tableName);
    // Applies deltas (a QVariantList; Null/Empty elements skipped) to the tables of the
    // same index, all in one transaction on a connection made for the call. False only
    // when deltas is Null or Empty; failures raise.
    bool ApplyDeltas(const QString &connStr, const QVariant &deltas, const QStringList &tableNames);
    // As ApplyDeltas, with a step run first inside the same transaction on the
    // same connection (a key the save takes is taken in the save's transaction).
    // The transaction takes the write lock at once, so two programs saving at the
    // same time wait for each other instead of failing. A failing step fails the
    // whole save like a failing delta.
    bool ApplyDeltas(const QString &connStr, const QVariant &deltas, const QStringList &tableNames,
                     const std::function<void(DbConnection &)> &before);
    // A save in one transaction that takes the write lock at once, so that two
    // programs saving at the same time wait for each other: deltas runs first, once
    // the lock is held, and gives the deltas to apply (as ApplyDeltas; a step that
    // gives added rows their keys reads the stored keys there); after runs once
    // every delta is applied, before the commit (a check of the saved state). A
    // step that raises fails the whole save like a refused row; a SaveRefusal
    // reaches the caller as it is. A lock that is not released in time fails as a
    // save ("数据库正被其他程序使用, ...,不能保存!"). False when there was nothing
    // to apply (the transaction still ran its steps).
    bool ApplyDeltasLocked(const QString &connStr, const std::function<QVariant(DbConnection &)> &deltas,
                           const QStringList &tableNames, const std::function<void(DbConnection &)> &after = {});

    // Provider hook: a table whose name contains "PIAOJU" locates rows by BillID alone.
    static void AProviderUpdateData(const QString &commandText, DataPacket &delta);
    // Provider hook: skips rows whose error carries "缺少 SET 关键字" or "missing SET keyword".
    static void AProviderUpdateError(const QString &message, UpdateErrorResponse &response);
    // A database write error as a user message ("字段值不能为空！", "字段值不能重复！" or the trimmed text).
    static QString TranslateDBError(const QString &msg);
    // The column a database write error says has no value ("字段 PiaoJu.BillID
    // 的值不能为 NULL" -> "BillID"); empty for any other error.
    static QString NullField(const QString &msg);

    DbConnection &adocnConnection();  // the connection of the module's latest operation
    // The module's connection for a connection string, ready for an operation: made and
    // opened at its first use, connected anew when its file was replaced, without an
    // open transaction. Raises when the database cannot be opened.
    DbConnection &connectionFor(const QString &connStr);
    ClientDataSet *cdsRestore();      // the restore dataset (backup and restore)

private:
    // GetDataSet read into dataSet (DataSetLoader; replacing lets the old rows go first).
    void loadDataSet(const QString &connStr, const QString &sql, ClientDataSet &dataSet, bool replacing);
    // Applies the deltas of the list to the tables of the same index (Null or
    // Empty elements skipped) on conn, inside its open transaction.
    static void applyAll(DbConnection &conn, const QVariantList &list, const QStringList &tableNames);

    std::map<QString, std::unique_ptr<DbConnection>> m_connections;
    DbConnection m_idle;              // adocnConnection() before the first operation
    DbConnection *m_current = &m_idle;
    ClientDataSet *m_cdsRestore;
};

// The program's data-access module: the one service every query and update goes
// through. The program block makes it before the login (a test's program folder
// makes one of its own); it is reached here from its construction until its
// destruction, and nullptr when none exists. The routines of dmConnection use it;
// a routine of the data layer that needs the module takes it as a parameter.
TfrmDataAccess *frmDataAccess();
