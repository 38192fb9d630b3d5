#pragma once
// Fills a ClientDataSet with a query's rows as they are read, without a data packet in
// between: for callers that want only the dataset (DbConnection::query with a sink).
#include "dataset/clientdataset.h"
#include "dataset/datapacket.h"

#include <memory>
#include <vector>

class DataSetLoader : public RowSink
{
public:
    // With replacing, the dataset lets go of its rows when the first of the new
    // ones comes (the statement was prepared and ran): a refused statement leaves
    // the dataset as it was, and the old and the new rows are never held together.
    // A read that fails after that leaves the dataset open on the new fields
    // without rows.
    explicit DataSetLoader(ClientDataSet &dataSet, bool replacing = false);
    ~DataSetLoader() override;
    void begin(const QList<FieldDef> &fields) override;
    void addRow(RowValues &&values) override;
    // Opens the dataset on the rows read, as setData() does; until then the dataset
    // is untouched (a failed read leaves it as it was).
    void finish();

private:
    ClientDataSet &m_ds;
    std::shared_ptr<DataSetStore> m_store;
    std::vector<RowValues> m_values; // the rows read, until finish()
    bool m_replacing = false;
};
