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
    m_store->rows.reserve(1024);
    if (m_replacing) {
        // The old rows go before the new ones are read.
        auto empty = std::make_shared<DataSetStore>();
        empty->fields = fields;
        m_ds.openStore(std::move(empty));
    }
}

void DataSetLoader::addRow(RowValues &&values)
{
    auto row = std::make_unique<StoreRow>();
    row->id = newRowId();
    row->values = std::move(values);
    m_store->rows.push_back(std::move(row));
}

void DataSetLoader::finish()
{
    m_ds.openStore(std::move(m_store));
    m_store = std::make_shared<DataSetStore>();
}
