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
// It looks first, reading only: a fix the database does not need (its counter table
// keyed so and without rows lacking a table name, every kind counting "PiaoJu" under
// "BillID", the index there) is recorded as done without a write, so a start on a
// sound database writes nothing to it. Before the first fix that is needed, PRAGMA
// quick_check runs: a damaged file is not touched, it is marked as damaged (nothing
// more is written to it) and DbUnavailable (Damaged) is raised, naming it; so is a
// file the look or a fix finds damaged. Any other failing fix or look stops silently
// and stays unrecorded, so it is tried again at the next start.
void AlterTables(TfrmDataAccess &dataAccess, const QString &connStr);
