#pragma once
// The bill-number counter behind TfrmDataAccess::NewBillID.
#include <QString>

class TfrmDataAccess;

// Draws the next number of the bill kind on the module's connection and commits
// it at once; raises "Error in NewBillID " CR LF message CR LF counter statement.
QString DrawNewBillID(TfrmDataAccess &da, const QString &connStr, const QString &billClassSID);
