#pragma once
// What a column of the database keeps, for a restore: every value of a backup
// file is checked against its column before anything is written.
#include <QString>
#include <QVariant>

struct ColumnRule
{
    enum class Kind {
        Text,     // CHAR, VARCHAR, TEXT, CLOB: a text within the width
        Integer,  // INT...: a whole number
        Real,     // REAL, FLOAT, DOUBLE (amounts): a finite number
        Numeric,  // NUMERIC, DECIMAL and other types: a finite number
        Date,     // DATE: yyyy-mm-dd, a time after it allowed
        DateTime, // DATETIME, TIMESTAMP: yyyy-mm-dd with or without a time
        Time,     // TIME: hh:mm, hh:mm:ss or hh:mm:ss.zzz
        Any,      // BLOB or no type: any value
    };
    QString name;
    QString declared; // the type as the schema declares it
    Kind kind = Kind::Any;
    int width = -1;   // the most characters of a text column; -1 none

    // The rule of a column from its declared type ("VARCHAR(40)", "REAL", "DATE").
    static ColumnRule of(const QString &name, const QString &declared);

    // The most bytes a value of the column takes in a backup file (texts two
    // bytes a UTF-16 unit): a longer one is refused as soon as its length is read.
    qint64 maxFileBytes() const;

    // Empty when the column keeps v as it is and v is a value of its kind;
    // otherwise why not, to follow the column's name: "应为整数，文件中是文本“abc”".
    QString refusal(const QVariant &v) const;
};

// The most bytes a value of a column without a width (BLOB or no type) takes in a
// restore file: 16 MB.
inline constexpr qint64 MaxUntypedValueBytes = qint64(16) * 1024 * 1024;
