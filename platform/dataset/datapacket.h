#pragma once
// A data packet: field descriptions and rows of a query result, handed around as one
// value. The same type carries a dataset's whole content with its pending changes and
// a delta (the changed rows only, in change-log order).
#include "dataset/fielddef.h"
#include "dataset/rowvalues.h"

#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QVariant>

// Change state of a row.
enum class RowStatus {
    Unmodified, // as read
    Inserted,   // appended or inserted since the last merge
    Modified,   // edited; original values kept
    Deleted,    // deleted; original values kept
};

// One row of a packet. In a delta, a modified row's values hold the new value of every
// changed field and "not assigned" for the others; an inserted row holds all values;
// a deleted row has no values. original holds the values as read (modified, deleted).
struct PacketRow
{
    RowValues values;
    RowValues original;
    RowStatus status = RowStatus::Unmodified;
    qint64 changeOrder = 0; // position in the change log (0 = unchanged)
};

class DataPacketData;

// Implicitly shared value; cheap to copy.
class DataPacket
{
public:
    DataPacket();
    DataPacket(const DataPacket &);
    DataPacket &operator=(const DataPacket &);
    ~DataPacket();

    bool isNull() const;                      // true for a default-constructed packet (no fields)
    QList<FieldDef> fields() const;           // field descriptions in column order
    void setFields(const QList<FieldDef> &f); // replaces the field descriptions
    QList<FieldDef> &fieldsRef();             // field descriptions, editable in place
    int fieldIndex(const QString &name) const; // index of a field, name without regard to case; -1 if none
    const QList<PacketRow> &rows() const;     // rows in order
    QList<PacketRow> &rowsRef();              // rows, editable in place
    int rowCount() const;                     // number of rows
    QVariant value(int row, int field) const; // convenience: one value

    // Wraps / unwraps the packet as a QVariant (a delta travels as one).
    QVariant toVariant() const;
    static bool isPacket(const QVariant &v);  // true when v holds a DataPacket
    static DataPacket fromVariant(const QVariant &v); // the packet in v; a null packet otherwise

private:
    QSharedDataPointer<DataPacketData> d;
};

Q_DECLARE_METATYPE(DataPacket)

// Receives a query's result as it is read (DbConnection::query), so that a caller who
// wants only a dataset gets its rows without a packet in between.
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void begin(const QList<FieldDef> &fields) = 0; // once, before the first row
    virtual void addRow(RowValues &&values) = 0;           // each row in order
};
