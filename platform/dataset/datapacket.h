#pragma once
// A data packet: field descriptions and rows of a query result, handed around as one
// value. The same type carries a dataset's whole content with its pending changes and
// a delta (the changed rows only, in change-log order).
#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QVariant>
#include <QVector>

// Values: an invalid QVariant() means "not assigned" (Empty); Null is a valid variant
// that holds no value. Rows keep Null as the canonical dsNull().
inline QVariant dsNull() { return QVariant::fromValue(nullptr); }
// True for Null (any valid variant without a value, e.g. a typed null from SQL).
inline bool dsIsNull(const QVariant &v) { return v.isValid() && v.isNull(); }
// True for "not assigned" (the invalid variant).
inline bool dsIsEmpty(const QVariant &v) { return !v.isValid(); }
// True for Null or not assigned.
inline bool dsIsNullOrEmpty(const QVariant &v) { return v.isNull(); }

// The type of a field's values in memory.
enum class FieldType {
    String,   // QString
    Integer,  // qlonglong
    Float,    // double
    Boolean,  // bool
    Date,     // QDate (stored in SQL as 'yyyy-MM-dd')
    DateTime, // QDateTime (stored as 'yyyy-MM-dd hh:mm:ss')
    Blob,     // QByteArray
};

// How a field takes part when a delta is applied.
enum ProviderFlag {
    pfInUpdate = 0x1, // the column is written (INSERT values, UPDATE SET)
    pfInWhere = 0x2,  // the column's original value locates the row (UPDATE/DELETE WHERE)
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// Description of one field.
struct FieldDef
{
    QString name;                                   // field name as the query returned it
    FieldType type = FieldType::String;             // value type
    int size = 0;                                   // declared text width (VARCHAR(n)); 0 = none
    QString displayLabel;                           // column caption; empty = the name
    bool visible = true;                            // shown by grids
    bool readOnly = false;                          // edits through the dataset refused
    bool required = false;                          // declared NOT NULL
    ProviderFlags providerFlags = pfInUpdate | pfInWhere; // apply rules
    QString originTable;                            // table the column comes from, if known
    QString originColumn;                           // column name in that table, if known
};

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
    QVector<QVariant> values;
    QVector<QVariant> original;
    RowStatus status = RowStatus::Unmodified;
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
