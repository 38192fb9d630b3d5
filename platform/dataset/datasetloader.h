#pragma once
// Fills a ClientDataSet with a query's rows as they are read, without a data packet in
// between: for callers that want only the dataset (DbConnection::query with a sink).
#include "dataset/clientdataset.h"
#include "dataset/datapacket.h"

#include <memory>

class DataSetLoader : public RowSink
{
public:
    explicit DataSetLoader(ClientDataSet &dataSet);
    ~DataSetLoader() override;
    void begin(const QList<FieldDef> &fields) override;
    void addRow(RowValues &&values) override;
    // Opens the dataset on the rows read, as setData() does; until then the dataset
    // is untouched (a failed read leaves it as it was).
    void finish();

private:
    ClientDataSet &m_ds;
    std::shared_ptr<DataSetStore> m_store;
};
