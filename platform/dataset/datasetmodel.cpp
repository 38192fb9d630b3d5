#include "dataset/datasetmodel.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTableView>

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent) : DataSetModel(parent)
{
    setDataSet(dataSet);
}

void DataSetModel::resetColumns()
{
    beginResetModel();
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setDataSet(ClientDataSet *ds)
{
    beginResetModel();
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_captions.clear();
    m_alignments.clear();
    if (ds) {
        connect(ds, &ClientDataSet::dataReset, this, [this] { resetColumns(); });
        // A view moves its current index while rows come and go; the cursor is
        // already where it belongs and is announced right after.
        connect(ds, &ClientDataSet::rowInserted, this, [this](int row) {
            const QScopedValueRollback<bool> guard(m_syncing, true);
            if (row < 0 || row > m_rowCount) {
                resetColumns();
                return;
            }
            beginInsertRows({}, row, row);
            ++m_rowCount;
            endInsertRows();
        });
        connect(ds, &ClientDataSet::rowRemoved, this, [this](int row) {
            const QScopedValueRollback<bool> guard(m_syncing, true);
            if (row < 0 || row >= m_rowCount) {
                resetColumns();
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
            if (s == DataSetState::Inactive)
                resetColumns();
        });
        connect(ds, &ClientDataSet::currentRowChanged, this, [this] { showCursorRow(); });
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
    m_requested = fieldNames;
    resetColumns();
}

void DataSetModel::setHiddenFieldsIncluded(bool included)
{
    if (included == m_allFields)
        return;
    m_allFields = included;
    resetColumns();
}

bool DataSetModel::hiddenFieldsIncluded() const { return m_allFields; }

QStringList DataSetModel::columns() const
{
    QStringList out;
    for (int c = 0; c < m_columns.size(); ++c)
        if (Field *f = fieldForColumn(c))
            out << f->fieldName();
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
            if (m_allFields || m_ds->field(i)->isVisible())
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
    // The fields may have changed while the dataset kept its signals back: a
    // column whose field is gone has none until the next reset.
    if (!m_ds || !m_ds->isActive() || column < 0 || column >= m_columns.size())
        return nullptr;
    const int f = m_columns.at(column);
    return f < m_ds->fieldCount() ? m_ds->field(f) : nullptr;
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
    Field *field = index.isValid() ? fieldForColumn(index.column()) : nullptr;
    if (!field || index.row() >= m_ds->recordCount())
        return {};
    const int f = field->index();
    switch (role) {
    case Qt::DisplayRole:
        return m_ds->displayTextAt(index.row(), f);
    case Qt::EditRole: {
        const QVariant v = m_ds->valueAt(index.row(), f);
        return v.isNull() ? QVariant() : v;
    }
    case Qt::TextAlignmentRole: {
        const FieldType t = field->dataType();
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
    if (value.isNull()
        || (value.typeId() == QMetaType::QString && value.toString().isEmpty() && f->dataType() != FieldType::String))
        f->clear();
    else
        f->setValue(value);
    return true;
}

QString DataSetModel::headerKey(int column) const
{
    Field *f = fieldForColumn(column);
    return f ? f->fieldName().toLower() : QString();
}

void DataSetModel::setHeaderCaption(int column, const QString &caption)
{
    const QString key = headerKey(column);
    if (key.isEmpty())
        return;
    m_captions.insert(key, caption);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString DataSetModel::headerCaption(int column) const
{
    Field *f = fieldForColumn(column);
    if (!f)
        return {};
    const auto it = m_captions.constFind(f->fieldName().toLower());
    return it != m_captions.cend() ? *it : f->displayLabel();
}

void DataSetModel::setHeaderAlignment(int column, Qt::Alignment alignment)
{
    const QString key = headerKey(column);
    if (key.isEmpty())
        return;
    m_alignments.insert(key, alignment);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

Qt::Alignment DataSetModel::headerAlignment(int column) const
{
    const QString key = headerKey(column);
    return key.isEmpty() ? Qt::Alignment() : m_alignments.value(key);
}

void DataSetModel::clearHeaderSettings()
{
    m_captions.clear();
    m_alignments.clear();
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role == Qt::DisplayRole)
        return fieldForColumn(section) ? QVariant(headerCaption(section)) : QVariant();
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment a = headerAlignment(section);
        return a ? QVariant::fromValue(a) : QVariant();
    }
    return {};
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

void DataSetModel::setCursorView(QTableView *view)
{
    if (m_view && m_view->selectionModel())
        disconnect(m_view->selectionModel(), nullptr, this, nullptr);
    disconnect(m_resetConnection);
    m_view = view;
    if (view && view->selectionModel()) {
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { moveCursorToView(); });
        // After a reset the view starts without a current index: connected after
        // the view's own handlers, this puts it back on the cursor's row.
        m_resetConnection = connect(this, &QAbstractItemModel::modelReset, this, [this] { showCursorRow(); });
    }
    showCursorRow();
}

void DataSetModel::showCursorRow()
{
    if (m_syncing || !m_view || !m_ds || !m_ds->isActive())
        return;
    const int row = m_ds->recNo();
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex cur = m_view->currentIndex();
    if (cur.isValid() && cur.row() == row)
        return;
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const QHeaderView *h = m_view->horizontalHeader();
    int col = cur.isValid() ? cur.column() : -1;
    if (col < 0 || h->isSectionHidden(col)) {
        col = 0;
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) {
                col = h->logicalIndex(v);
                break;
            }
    }
    m_view->setCurrentIndex(index(row, col));
}

void DataSetModel::moveCursorToView()
{
    if (m_syncing || !m_view || !m_ds || !m_ds->isActive())
        return;
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid() || cur.row() == m_ds->recNo())
        return;
    const QScopedValueRollback<bool> guard(m_syncing, true);
    m_ds->setRecNo(cur.row());
}
