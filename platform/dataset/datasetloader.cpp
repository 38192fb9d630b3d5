#include "dataset/datasetloader.h"

#include "dataset/clientdataset_p.h"

DataSetLoader::DataSetLoader(ClientDataSet &dataSet, bool replacing)
    : m_ds(dataSet), m_store(std::make_shared<DataSetStore>()), m_replacing(replacing)
{
}

DataSetLoader::~DataSetLoader() = default;

void DataSetLoader::begin(const QList<FieldDef> &fields)
{
    m_store->fields = fields;
    m_values.reserve(1024);
    if (m_replacing) {
        // The old rows go before the new ones are read.
        auto empty = std::make_shared<DataSetStore>();
        empty->fields = fields;
        m_ds.openStore(std::move(empty));
    }
}

void DataSetLoader::addRow(RowValues &&values) { m_values.push_back(std::move(values)); }

void DataSetLoader::finish()
{
    // The rows' records are made one after the other once every row is read, so
    // that they lie together in memory: a walk over all the rows (a filter pass,
    // the grid's row list) reads them in the order they lie.
    auto &rows = m_store->rows;
    rows.reserve(m_values.size());
    for (RowValues &values : m_values) {
        auto row = std::make_unique<StoreRow>();
        row->id = newRowId();
        row->values = std::move(values);
        rows.push_back(std::move(row));
    }
    std::vector<RowValues>().swap(m_values);
    m_ds.openStore(std::move(m_store));
    m_store = std::make_shared<DataSetStore>();
}
