#pragma once
// The data-access module: every query and update of the program goes through it.
// Each operation takes the connection string and connects anew. Failures raise
// AppError with the texts the windows show ("Error in ExecSQL:", "Error in GetDataSet",
// "Error in GetDataForUpdate ", "字段值不能为空！,不能保存!" ...).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "dataset/clientdataset.h"
#include "dataset/datapacket.h"
#include "db/dbconnection.h"
#include "db/resolver.h"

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
    // User tables and views that can be queried, as comma text; never raises (empty on failure).
    QString GetTableList(const QString &connStr);
    // Draws the next bill number (DrawNewBillID of dmDataAccessBillID).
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

    // Provider hook: a table whose name contains "PIAOJU" locates rows by BillID alone.
    static void AProviderUpdateData(const QString &commandText, DataPacket &delta);
    // Provider hook: skips rows whose error carries "缺少 SET 关键字" or "missing SET keyword".
    static void AProviderUpdateError(const QString &message, UpdateErrorResponse &response);
    // A database write error as a user message ("字段值不能为空！", "字段值不能重复！" or the trimmed text).
    static QString TranslateDBError(const QString &msg);
    // The column a database write error says has no value ("字段 PiaoJu.BillID
    // 的值不能为 NULL" -> "BillID"); empty for any other error.
    static QString NullField(const QString &msg);

    DbConnection &adocnConnection();  // the module's shared connection (used per operation)
    ClientDataSet *cdsRestore();      // the restore dataset (backup and restore)

private:
    DbConnection m_connection;
    ClientDataSet *m_cdsRestore;
};

// The program's data-access module: the one service every query and update goes
// through. The program block makes it before the login (a test's program folder
// makes one of its own); it is reached here from its construction until its
// destruction, and nullptr when none exists. The routines of dmConnection use it;
// a routine of the data layer that needs the module takes it as a parameter.
TfrmDataAccess *frmDataAccess();
