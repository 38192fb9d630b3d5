#pragma once
// The data-access routines every window calls. They work on the program's data-access
// module (frmDataAccess(), dmDataAccess.h) with the connection-string global
// DBConnectionString, catch nothing, and raise AppError on failure (also when no
// module exists). Datasets returned have no parent: the caller deletes them.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "dataset/clientdataset.h"
#include "dataset/datapacket.h"
#include "core/dmDataAccess.h"

// The query's packet.
void QueryData(const QString &sql, DataPacket &data);
DataPacket QueryData(const QString &sql);
// The query's packet; the named fields are never written back (unknown name: error).
void QueryDataForUpdate(const QString &sql, const QStringList &noUpdateFields, DataPacket &data);
// A new dataset without parent holding the query's result; the caller deletes it.
ClientDataSet *OpenQuery(const QString &sql);
// The query's result in place of the dataset's rows: the statement is run before
// the old rows are let go (a refused statement leaves them), and the two are never
// held together.
void ReloadQuery(ClientDataSet *dataSet, const QString &sql);
// The first field of the first row; Null (dsNull()) when there is no row.
void QueryValue(const QString &sql, QVariant &value);
QVariant QueryValue(const QString &sql);
// Applies the dataset's changes to the table (own connection, one transaction).
void ApplyDataSet(ClientDataSet *dataSet, const QString &tableName);
// ApplyDataSet with a step run first in the same transaction, on the save's
// connection (TfrmDataAccess::ApplyDeltas with a step).
void ApplyDataSetWith(ClientDataSet *dataSet, const QString &tableName,
                      const std::function<void(DbConnection &)> &before);
// Applies the dataset's changes on the shared connection; nothing when there are none.
void ApplyDataSetKeyed(ClientDataSet *dataSet, const QString &tableName, const QString &keyField);
// Executes one statement in a transaction of its own.
void RunSQL(const QString &sql);
// Executes the statements (with bound values) in order in one transaction: all or none.
void RunSQLs(const QList<SqlStatement> &statements);
// Applies the datasets' changes to the tables of the same index in one transaction,
// under the hourglass cursor. Neither routine merges the change logs: a caller that
// saved successfully merges them itself.
void ApplyDataSets(const QList<ClientDataSet *> &dataSets, const QStringList &tableNames);
// Applies the datasets' changes to the tables of the same index in one transaction
// that takes the write lock at once (TfrmDataAccess::ApplyDeltasLocked), under the
// hourglass cursor. before runs first, with the lock held, and may still change the
// datasets (give added rows their keys from the stored ones): their changes are
// taken after it. after runs once every change is applied, before the commit. The
// change logs are not merged.
void ApplyDataSetsLocked(const QList<ClientDataSet *> &dataSets, const QStringList &tableNames,
                         const std::function<void(DbConnection &)> &before,
                         const std::function<void(DbConnection &)> &after = {});
// Applies one delta to a table as ApplyDataSetsLocked does: delta runs with the
// write lock held and gives the changes to apply (a DataPacket in the QVariant, or
// Null for none), so it may read the stored rows before it decides.
void ApplyDeltaLocked(const std::function<QVariant(DbConnection &)> &delta, const QString &tableName);
// delta := Null; ends a pending edit or insert (posted when a field was changed,
// cancelled otherwise); when the change count is not 0, delta := the dataset's delta
// (a DataPacket in the QVariant).
void GetDelta(ClientDataSet *dataSet, QVariant &delta);
// Draws the next bill number of a kind.
void GetNewBillID(const QString &billClassSID, QString &billID);
QString GetNewBillID(const QString &billClassSID);
