#pragma once
// Internals of ClientDataSet shared by its implementation files.
#include "clientdataset.h"

#include <QHash>
#include <array>

// One stored row. Rows live in a store shared by a dataset and its clones.
struct StoreRow
{
    qint64 id = 0;                 // stable id (bookmark)
    QVector<QVariant> values;      // current values
    QVector<QVariant> original;    // values as read (modified, deleted rows)
    RowStatus status = RowStatus::Unmodified;
    qint64 logSeq = 0;             // order in the change log (0 = not logged)
    bool pending = false;          // a new row being inserted, not yet posted
};

struct DataSetStore
{
    QList<FieldDef> fields;
    std::vector<std::unique_ptr<StoreRow>> rows; // in natural order
    qint64 nextId = 1;
    qint64 nextSeq = 1;
    QList<ClientDataSet *> cursors;  // datasets sharing this store
};

struct ClientDataSet::Private
{
    std::shared_ptr<DataSetStore> store;
    std::vector<std::unique_ptr<Field>> fields;
    QList<FieldDef> pendingDefs;      // addFieldDef before createDataSet
    QVector<StoreRow *> view;         // visible rows in cursor order
    int recNo = -1;
    bool eof = true;
    bool bof = true;
    DataSetState state = DataSetState::Inactive;
    QVector<QVariant> buffer;         // edit buffer (Edit/Insert)
    bool modified = false;
    bool readOnly = false;
    int disableCount = 0;
    bool loading = false;             // hooks quiet while a packet loads
    StoreRow *testRow = nullptr;      // row under test by the filter / lookup
    FilterRecordHook filterHook;
    bool filtered = false;
    QString indexFieldNames;
    QList<int> indexFields;
    std::array<DataSetHook, 13> hooks;
};
