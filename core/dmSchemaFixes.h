#pragma once
// The one-time schema fixes of the data layer, run once the main window is made.
#include <QString>

class TfrmDataAccess;

// Runs each fix not yet recorded as done ("1") in the ini section AlterTable, every
// statement through the module's ExecSQL (a transaction of its own) with connStr:
// - PubMaxIDPrimaryKey: drops the counter table's key (its failure ignored), deletes
//   counter rows without a table name and keys the table on (TableName, ObjectValue);
// - BillClassNullField: every bill kind counts in "PiaoJu" under "BillID";
// - NewPiaoJuBillIDIndex: the blank-bill register's rows indexed by BillID (a
//   database that has the index already is left as it is).
// A fix that fails stops silently and stays unrecorded, so it is tried again at the
// next start; nothing of a failing fix is reported.
void AlterTables(TfrmDataAccess &dataAccess, const QString &connStr);
