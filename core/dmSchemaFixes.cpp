#include "core/dmSchemaFixes.h"

#include "core/QXPubFuncSettings.h"
#include "core/dmDataAccess.h"

#include <functional>

void AlterTables(TfrmDataAccess &dataAccess, const QString &connStr)
{
    auto run = [&](const QString &sql) { dataAccess.ExecSQL(connStr, sql); };
    // Runs a fix unless the ini records it as done, and records it once it went through;
    // a failing fix is tried again at the next start.
    auto once = [](const QString &key, const std::function<void()> &fix) {
        const QString done = ReadIniString(QStringLiteral("AlterTable"), key);
        if (!done.isEmpty() && done != QLatin1String("0"))
            return;
        try {
            fix();
            WriteIniString(QStringLiteral("AlterTable"), key, QStringLiteral("1"));
        } catch (...) {
        }
    };
    once(QStringLiteral("PubMaxIDPrimaryKey"), [&] {
        try {
            run(QStringLiteral("Alter Table PubMaxID Drop Constraint PrimaryKey "));
        } catch (...) {
        }
        run(QStringLiteral("Delete From PubMaxID Where TableName IS NULL or TableName = '' "));
        run(QStringLiteral("Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "));
    });
    once(QStringLiteral("BillClassNullField"),
         [&] { run(QStringLiteral("Update BillClass Set TableName = 'PiaoJu', FieldName ='BillID' ")); });
    // Each row the blank-bill register adds is checked for a BillID another row has,
    // and its rows are located by BillID: without this index both read the whole
    // table. "If Not Exists" makes the fix harmless on a database that has the index.
    once(QStringLiteral("NewPiaoJuBillIDIndex"),
         [&] { run(QStringLiteral("Create Index If Not Exists NewPiaoJu_BillID_Index On NewPiaoJu (BillID) ")); });
}
