#pragma once
// Internals of ClientDataSet.
#include "dataset/clientdataset.h"

#include <array>

// One stored row. Rows live in a store shared by a dataset and its clones.
struct StoreRow
{
    qint64 id = 0;                         // stable id (bookmark), never reused by another row
    RowValues values;                      // current values
    RowValues original;                    // values as read (modified, deleted rows)
    RowStatus status = RowStatus::Unmodified;
    qint64 logSeq = 0;                     // order in the change log (0 = not logged)
    ClientDataSet *pendingOwner = nullptr; // a new row being inserted through that cursor
};

// A row id that no other row of the process has had: a row read again by a
// reload is another row, so a view that follows rows by id never takes one for
// the other.
qint64 newRowId();

struct DataSetStore
{
    QList<FieldDef> fields;
    std::vector<std::unique_ptr<StoreRow>> rows; // natural order
    qint64 nextSeq = 1;
    QList<ClientDataSet *> cursors; // datasets sharing this store
};

struct ClientDataSet::Private
{
    std::shared_ptr<DataSetStore> store;
    QList<FieldDef> defs;                // this cursor's field settings
    std::vector<std::unique_ptr<Field>> fields;
    QList<FieldDef> pendingDefs;         // addFieldDef before createDataSet
    QVector<StoreRow *> view;            // visible rows in cursor order
    int recNo = -1;
    bool eof = true;
    bool bof = true;
    DataSetState state = DataSetState::Inactive;
    QVector<QVariant> buffer;            // edit buffer (Edit/Insert)
    StoreRow *editRow = nullptr;         // row being edited or inserted
    bool modified = false;
    bool readOnly = false;
    int disableCount = 0;
    StoreRow *testRow = nullptr;         // row under test by the filter
    FilterRecordHook filterHook;
    bool filtered = false;
    QString indexFieldNames;
    QList<int> indexFields;
    std::array<DataSetHook, 13> hooks;
};
