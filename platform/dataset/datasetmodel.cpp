#include "datasetmodel.h"

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(ClientDataSet *ds)
{
    beginResetModel();
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        connect(ds, &ClientDataSet::dataReset, this, [this] {
            beginResetModel();
            rebuildColumns();
            endResetModel();
        });
        connect(ds, &ClientDataSet::rowInserted, this, [this](int row) {
            beginInsertRows({}, row, row);
            ++m_rowCount;
            endInsertRows();
        });
        connect(ds, &ClientDataSet::rowRemoved, this, [this](int row) {
            if (row < 0 || row >= m_rowCount) {
                beginResetModel();
                rebuildColumns();
                endResetModel();
                return;
            }
            beginRemoveRows({}, row, row);
            --m_rowCount;
            endRemoveRows();
        });
        connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
            if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        });
        connect(ds, &ClientDataSet::stateChanged, this, [this](DataSetState s) {
            if (s == DataSetState::Inactive) {
                beginResetModel();
                rebuildColumns();
                endResetModel();
            }
        });
        connect(ds, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_columns.clear();
            m_rowCount = 0;
            endResetModel();
        });
    }
    rebuildColumns();
    endResetModel();
}

ClientDataSet *DataSetModel::dataSet() const { return m_ds; }

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    m_requested = fieldNames;
    rebuildColumns();
    endResetModel();
}

QStringList DataSetModel::columns() const
{
    QStringList out;
    if (m_ds)
        for (int f : m_columns)
            out << m_ds->field(f)->fieldName();
    return out;
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    m_rowCount = 0;
    if (!m_ds || !m_ds->isActive())
        return;
    if (m_requested.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            if (m_ds->field(i)->isVisible())
                m_columns << i;
    } else {
        for (const QString &n : m_requested)
            if (Field *f = m_ds->findField(n))
                m_columns << f->index();
    }
    m_rowCount = m_ds->recordCount();
}

Field *DataSetModel::fieldForColumn(int column) const
{
    if (!m_ds || column < 0 || column >= m_columns.size())
        return nullptr;
    return m_ds->field(m_columns.at(column));
}

int DataSetModel::columnForField(const QString &fieldName) const
{
    if (!m_ds)
        return -1;
    Field *f = m_ds->findField(fieldName);
    return f ? int(m_columns.indexOf(f->index())) : -1;
}

void DataSetModel::setReadOnly(bool r) { m_readOnly = r; }
bool DataSetModel::isReadOnly() const { return m_readOnly; }

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount; }
int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid() || index.row() >= m_ds->recordCount() || index.column() >= m_columns.size())
        return {};
    const int f = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_ds->displayTextAt(index.row(), f);
    case Qt::EditRole: {
        const QVariant v = m_ds->valueAt(index.row(), f);
        return v.isNull() ? QVariant() : v;
    }
    case Qt::TextAlignmentRole: {
        const FieldType t = m_ds->field(f)->dataType();
        if (t == FieldType::Float || t == FieldType::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field *f = fieldForColumn(index.column());
    if (m_ds->recNo() != index.row())
        m_ds->setRecNo(index.row());
    m_ds->edit();
    f->setValue(value);
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    Field *f = fieldForColumn(section);
    return f ? f->displayLabel() : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    Field *f = fieldForColumn(index.column());
    if (!m_readOnly && f && !f->isReadOnly() && m_ds && !m_ds->readOnly())
        fl |= Qt::ItemIsEditable;
    return fl;
}
