#pragma once
// The description of a field of a query result or a dataset: its name, type,
// width, caption and how it takes part when a delta is applied.
#include <QFlags>
#include <QString>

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
