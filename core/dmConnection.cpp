/*
 * Implements the data-access routines as thin wrappers: each gets the module through dm(), which
 * raises when frmDataAccess() is null, and passes DBConnectionString. Saving routines turn each
 * dataset into a delta with GetDelta, which first ends a pending edit. The locked variants do this
 * inside the module's callback, after before has run, so changes made there are included. Most
 * loads and multi-dataset saves hold WaitCursor for the call.
 */
#include "core/dmConnection.h"

#include "core/dmDataAccess.h"
#include "system/apperror.h"
#include "core/uPubVar.h"
#include "ui/waitcursor.h"

#include <memory>

namespace {
TfrmDataAccess &dm()
{
    TfrmDataAccess *module = frmDataAccess();
    if (!module)
        throw AppError(QStringLiteral("数据访问模块未创建"));
    return *module;
}
} // namespace

void GetDelta(ClientDataSet *dataSet, QVariant &delta)
{
    // Null is set first, so an absent, inactive or unchanged dataset always yields Null.
    delta = dsNull();
    if (!dataSet || !dataSet->isActive())
        return;
    if (dataSet->state() == DataSetState::Edit || dataSet->state() == DataSetState::Insert) {
        // Bound editors hand over what was typed before the pending row is judged.
        dataSet->updateRecord();
        if (dataSet->isModified())
            dataSet->post();
        else
            dataSet->cancel();
    }
    // A row posted and nothing else still counts as one change; a cancelled edit leaves the count
    // as it was.
    if (dataSet->changeCount() != 0)
        delta = dataSet->delta().toVariant();
}

// Every load shows the busy cursor: over many rows it takes seconds.
void QueryData(const QString &sql, DataPacket &data)
{
    WaitCursor wait;
    dm().GetDataSet(DBConnectionString, sql, data);
}

DataPacket QueryData(const QString &sql)
{
    DataPacket data;
    QueryData(sql, data);
    return data;
}

void QueryDataForUpdate(const QString &sql, const QStringList &noUpdateFields, DataPacket &data)
{
    WaitCursor wait;
    dm().GetDataForUpdate(DBConnectionString, sql, data, noUpdateFields);
}

ClientDataSet *OpenQuery(const QString &sql)
{
    // QueryData's rows, read straight into the new dataset.
    WaitCursor wait;
    return dm().OpenClientDataSet(DBConnectionString, sql);
}

void ReloadQuery(ClientDataSet *dataSet, const QString &sql)
{
    WaitCursor wait;
    dm().ReloadClientDataSet(DBConnectionString, sql, *dataSet);
}

void QueryValue(const QString &sql, QVariant &value)
{
    // The unique_ptr deletes the dataset on return and on exceptions alike.
    std::unique_ptr<ClientDataSet> ds(OpenQuery(sql));
    // The field count is checked as well, so a result without columns also gives Null.
    value = ds->isEmpty() || ds->fieldCount() == 0 ? dsNull() : ds->field(0)->value();
}

QVariant QueryValue(const QString &sql)
{
    QVariant v;
    QueryValue(sql, v);
    return v;
}

void ApplyDataSet(ClientDataSet *dataSet, const QString &tableName)
{
    QVariant delta;
    GetDelta(dataSet, delta);
    dm().ApplyDeltas(DBConnectionString, QVariantList{delta}, QStringList{tableName});
}

void ApplyDataSetWith(ClientDataSet *dataSet, const QString &tableName,
                      const std::function<void(DbConnection &)> &before)
{
    QVariant delta;
    GetDelta(dataSet, delta);
    dm().ApplyDeltas(DBConnectionString, QVariantList{delta}, QStringList{tableName}, before);
}

void ApplyDataSetKeyed(ClientDataSet *dataSet, const QString &tableName, const QString &keyField)
{
    QVariant delta;
    GetDelta(dataSet, delta);
    // With no changes this returns before dm() is reached, so it does not raise even when no
    // module exists.
    if (dsIsNullOrEmpty(delta))
        return;
    dm().ApplyDelta(DBConnectionString, delta, keyField, tableName);
}

void RunSQL(const QString &sql) { dm().ExecSQL(DBConnectionString, sql); }

void RunSQLs(const QList<SqlStatement> &statements) { dm().ExecSQLs(DBConnectionString, statements); }

namespace {
// The deltas of the datasets (GetDelta of each), in their order.
QVariantList deltasOf(const QList<ClientDataSet *> &dataSets)
{
    QVariantList deltas;
    for (ClientDataSet *ds : dataSets) {
        QVariant delta;
        GetDelta(ds, delta);
        deltas << delta;
    }
    return deltas;
}
} // namespace

void ApplyDataSets(const QList<ClientDataSet *> &dataSets, const QStringList &tableNames)
{
    WaitCursor wait;
    dm().ApplyDeltas(DBConnectionString, deltasOf(dataSets), tableNames);
}

void ApplyDataSetsLocked(const QList<ClientDataSet *> &dataSets, const QStringList &tableNames,
                         const std::function<void(DbConnection &)> &before,
                         const std::function<void(DbConnection &)> &after)
{
    WaitCursor wait;
    dm().ApplyDeltasLocked(
        DBConnectionString,
        [&](DbConnection &conn) {
            if (before)
                before(conn);
            return QVariant(deltasOf(dataSets));
        },
        tableNames, after);
}

void ApplyDeltaLocked(const std::function<QVariant(DbConnection &)> &delta, const QString &tableName)
{
    WaitCursor wait;
    dm().ApplyDeltasLocked(DBConnectionString, delta, {tableName});
}

void GetNewBillID(const QString &billClassSID, QString &billID) { dm().NewBillID(DBConnectionString, billClassSID, billID); }

QString GetNewBillID(const QString &billClassSID)
{
    QString id;
    GetNewBillID(billClassSID, id);
    return id;
}
