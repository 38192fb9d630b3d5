#pragma once
// Internals of ClientDataSet.
#include "dataset/clientdataset.h"

#include <array>
#include <memory>
#include <vector>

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

// A number no other change of any store has had: a store's generation, renewed at
// every change of its rows or their values, so that what was worked out from the
// rows (the order of an index) is known to be current.
quint64 newGeneration();

struct DataSetStore
{
    QList<FieldDef> fields;
    std::vector<std::unique_ptr<StoreRow>> rows; // natural order
    qint64 nextSeq = 1;
    QList<ClientDataSet *> cursors; // datasets sharing this store
    quint64 generation = newGeneration(); // renewed by every change of the rows or their values
    void changed() { generation = newGeneration(); }
};

// A text looked for in the rows of one filter pass (anyVisibleFieldContains).
struct TextSearch;

// Field values, shared by the units of the dataset.
namespace fieldvalue {

inline bool isNumericType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Converts a value to the in-memory type of a field. Null and Empty become Null.
QVariant convertValue(FieldType type, const QVariant &v, const QString &fieldName);

// Normalises a value read from a packet: a typed null becomes the canonical Null.
inline QVariant normalised(const QVariant &v) { return v.isValid() && v.isNull() ? dsNull() : v; }

// Order of two values for an index: Null first; numbers, dates by value; text case-sensitive.
int compareValues(const QVariant &a, const QVariant &b);

// Both Null, or the same value (numbers of any type by value).
bool sameValue(const QVariant &a, const QVariant &b);

// A value's text as the field shows it (Field::asString).
QString textOf(FieldType type, const QVariant &v);

} // namespace fieldvalue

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
    // Every row of the store in the order of the index, worked out once and kept
    // while the store's generation and the index stay the same: a filter pass
    // walks it without sorting again.
    std::vector<StoreRow *> order;
    QList<int> orderFields;
    const DataSetStore *orderStore = nullptr;
    quint64 orderGeneration = 0;
    // The filter pass under way (0: none) and the text prepared for it.
    quint64 pass = 0;
    std::unique_ptr<TextSearch> search;
    Private();  // both in datasetfilter.cpp, where TextSearch is complete
    ~Private();
};
