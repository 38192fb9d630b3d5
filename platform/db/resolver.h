#pragma once
// The resolver: applies a delta to one table as INSERT, UPDATE and DELETE statements
// with bound parameters, in change-log order. Rows are located by the original values
// of the fields flagged pfInWhere (NULL matched with IS NULL); fields flagged
// pfInUpdate are written. Every UPDATE and DELETE must touch exactly one row. It runs
// inside the caller's transaction and never commits.
#include <QString>
#include <functional>

#include "dataset/datapacket.h"

class DbConnection;

// What an update-error hook answers for a failed row.
enum class UpdateErrorResponse { Abort, Skip };

class DataSetProvider
{
public:
    // Runs on the delta before any statement is built (may change provider flags).
    // The argument is the provider's command text, e.g. "SELECT * FROM T WHERE 1=2".
    std::function<void(const QString &commandText, DataPacket &delta)> onUpdateData;
    // Runs for every row that fails; Skip leaves the row out and goes on.
    std::function<void(const QString &message, UpdateErrorResponse &response)> onUpdateError;

    void setCommandText(const QString &sql); // the statement naming the target table
    QString commandText() const;             // that statement
    QString targetTable() const;             // the table named after FROM in the command text

    // Applies delta on conn (inside its open transaction). maxErrors 0: the first
    // error not skipped raises AppError with the row's error message. Returns the
    // number of rows skipped.
    int applyUpdates(DbConnection &conn, const DataPacket &delta, int maxErrors = 0);

private:
    QString m_commandText;
};
