#include "core/dmSchemaFixes.h"

#include "core/QXPubFunc.h"
#include "core/dmDataAccess.h"

void AlterTables(TfrmDataAccess &dataAccess, const QString &connStr)
{
    auto run = [&](const QString &sql) { dataAccess.ExecSQL(connStr, sql); };
    const QString pk = ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("PubMaxIDPrimaryKey"));
    if (pk.isEmpty() || pk == QLatin1String("0")) {
        try {
            run(QStringLiteral("Alter Table PubMaxID Drop Constraint PrimaryKey "));
        } catch (...) {
        }
        try {
            run(QStringLiteral("Delete From PubMaxID Where TableName IS NULL or TableName = '' "));
            run(QStringLiteral("Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "));
            WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("PubMaxIDPrimaryKey"), QStringLiteral("1"));
        } catch (...) {
            // Tried again at the next start.
        }
    }
    const QString nullField = ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("BillClassNullField"));
    if (nullField.isEmpty() || nullField == QLatin1String("0")) {
        try {
            run(QStringLiteral("Update BillClass Set TableName = 'PiaoJu', FieldName ='BillID' "));
            WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("BillClassNullField"), QStringLiteral("1"));
        } catch (...) {
        }
    }
    // Each row the blank-bill register adds is checked for a BillID another row has,
    // and its rows are located by BillID: without this index both read the whole
    // table. "If Not Exists" makes the fix harmless on a database that has the index.
    const QString registerIndex = ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuBillIDIndex"));
    if (registerIndex.isEmpty() || registerIndex == QLatin1String("0")) {
        try {
            run(QStringLiteral("Create Index If Not Exists NewPiaoJu_BillID_Index On NewPiaoJu (BillID) "));
            WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuBillIDIndex"), QStringLiteral("1"));
        } catch (...) {
        }
    }
}
