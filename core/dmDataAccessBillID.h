#pragma once
// The bill-number counter behind TfrmDataAccess::NewBillID. It knows nothing of
// the data-access module: the module hands it the two things it needs.
#include <QString>
#include <functional>
#include <memory>

#include "dataset/clientdataset.h"
#include "db/dbconnection.h"

struct BillIDAccess
{
    // Reads a query into a new dataset, raising the module's reading error.
    std::function<std::unique_ptr<ClientDataSet>(const QString &sql)> openQuery;
    // The connection the counter's transaction runs on, opened and without a transaction.
    std::function<DbConnection &()> connection;
};

// Draws the next number of the bill kind and commits it at once: the kind is read
// first (outside the counter's transaction), then the counter is raised on the
// connection. Raises "Error in NewBillID " CR LF message CR LF counter statement.
QString DrawNewBillID(const BillIDAccess &access, const QString &billClassSID);
