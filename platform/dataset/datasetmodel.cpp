/*
 * Presents a ClientDataSet as a flat Qt table whose columns are field indexes (m_columns) and
 * whose rows are the dataset's bookmarks (m_ids), so rows can be followed by identity when the
 * dataset rebuilds them. Dataset signals drive the row list: a single insert or removal is
 * mirrored directly, and anything else goes through syncRows, which emits removals, moves and
 * insertions, or one layout change. A cursor view ties the dataset's current record to the view's
 * current index in both directions, with m_syncing and m_inTransition stopping each side from
 * reacting to the other's moves. Captions, alignments and decimals are keyed by lower-cased field
 * name, so they survive column rebuilds.
 */
#include "dataset/datasetmodel.h"

#include <QHeaderView>
#include <algorithm>
#include <QScopeGuard>
#include <QSet>
#include <QScopedValueRollback>
#include <QTableView>

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent) : DataSetModel(parent)
{
    setDataSet(dataSet);
}

// Wraps rebuildColumns in a reset so views drop every index; used whenever the column set or the
// dataset's fields change.
void DataSetModel::resetColumns()
{
    beginResetModel();
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setDataSet(ClientDataSet *ds)
{
    // The reset brackets the switch of m_ds, so views query nothing while the model points at
    // neither dataset.
    beginResetModel();
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_captions.clear();
    m_alignments.clear();
    // A key remembered from the previous dataset means nothing in the new one.
    m_currentKey.clear();
    if (ds) {
        connect(ds, &ClientDataSet::dataReset, this, [this] { syncRows(); });
        // A view moves its current index while rows come and go; the cursor is
        // already where it belongs and is announced right after.
        connect(ds, &ClientDataSet::rowInserted, this, [this](int row) {
            // While the view's current index shifts with the inserted row, showCursorRow and
            // moveCursorToView stay quiet; the rollback restores the flag on every return.
            const QScopedValueRollback<bool> guard(m_syncing, true);
            // The signal is mirrored only when the dataset holds exactly one row more than the
            // model: with 5 model rows and 6 records the row goes in, while 8 records (or a sync
            // already under way) means a full sync.
            if (m_inTransition || row < 0 || row > m_ids.size() || m_ids.size() + 1 != m_ds->recordCount()) {
                syncRows();
                return;
            }
            beginInsertRows({}, row, row);
            m_ids.insert(row, m_ds->bookmarkAt(row));
            endInsertRows();
        });
        connect(ds, &ClientDataSet::rowRemoved, this, [this](int row) {
            const QScopedValueRollback<bool> guard(m_syncing, true);
            // The same check as for an insert: the dataset must hold exactly one row fewer than
            // the model.
            if (m_inTransition || row < 0 || row >= m_ids.size() || m_ids.size() - 1 != m_ds->recordCount()) {
                syncRows();
                return;
            }
            beginRemoveRows({}, row, row);
            m_ids.remove(row);
            endRemoveRows();
        });
        connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
            // Repaints every column of the row; when it is the cursor's row, its key fields may
            // have changed, so the key is taken again.
            if (row >= 0 && row < m_ids.size() && !m_columns.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
            if (row == m_ds->recNo())
                rememberCurrentKey();
        });
        connect(ds, &ClientDataSet::stateChanged, this, [this](DataSetState s) {
            if (s == DataSetState::Inactive)
                resetColumns();
        });
        connect(ds, &ClientDataSet::currentRowChanged, this, [this] {
            rememberCurrentKey();
            showCursorRow();
        });
        connect(ds, &QObject::destroyed, this, [this] {
            // The model's rows and columns are emptied in a reset so views see an empty table.
            beginResetModel();
            m_columns.clear();
            m_ids.clear();
            m_fieldNames.clear();
            endResetModel();
        });
    }
    // The reset opened at the top is closed only after the columns and rows of the new dataset are
    // read.
    rebuildColumns();
    endResetModel();
    rememberCurrentKey();
}

ClientDataSet *DataSetModel::dataSet() const { return m_ds; }

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    // An empty list means the default columns chosen from the fields' visibility.
    m_requested = fieldNames;
    resetColumns();
}

void DataSetModel::setHiddenFieldsIncluded(bool included)
{
    // An unchanged setting causes no reset.
    if (included == m_allFields)
        return;
    m_allFields = included;
    resetColumns();
}

bool DataSetModel::hiddenFieldsIncluded() const { return m_allFields; }

QStringList DataSetModel::columns() const
{
    QStringList out;
    // A column whose field is gone adds no name, so the list can be shorter than columnCount().
    for (int c = 0; c < m_columns.size(); ++c)
        if (Field *f = fieldForColumn(c))
            out << f->fieldName();
    return out;
}

void DataSetModel::readRowIds(QVector<qint64> &ids) const
{
    // Position i gets the bookmark of dataset record i; an inactive dataset gives an empty list.
    ids.clear();
    if (!m_ds || !m_ds->isActive())
        return;
    const int n = m_ds->recordCount();
    ids.reserve(n);
    for (int i = 0; i < n; ++i)
        ids.append(m_ds->bookmarkAt(i));
}

// Must run inside a reset. Without requested names every field is shown in field order (only
// visible ones unless m_allFields); with names, only those found, in the requested order, unknown
// names skipped. It also saves the field names that syncRows compares to detect a change of
// fields.
void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    m_ids.clear();
    m_fieldNames.clear();
    if (!m_ds || !m_ds->isActive())
        return;
    m_fieldNames = m_ds->fieldNames();
    if (m_requested.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            if (m_allFields || m_ds->field(i)->isVisible())
                m_columns << i;
    } else {
        for (const QString &n : m_requested)
            if (Field *f = m_ds->findField(n))
                m_columns << f->index();
    }
    readRowIds(m_ids);
}

// Brings the rows in line with the dataset after it rebuilt them: rows that went
// are removed, the others are moved to their new places (persistent indexes,
// the views' current cells and editors follow them), rows that came are
// inserted. Other fields, or no row in common (a load), reset the model.
void DataSetModel::syncRows()
{
    // The flag is cleared by hand before the calls that move the view's cursor, since those do
    // nothing while it is set.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    const bool active = m_ds && m_ds->isActive();
    if (!active || m_ds->fieldNames() != m_fieldNames) {
        resetColumns();
        m_syncing = false;
        restoreCurrentKey();
        return;
    }
    QVector<qint64> next;
    readRowIds(next);
    // Same rows in the same order: only values can differ, so all cells are announced as changed.
    if (next == m_ids) {
        if (!m_ids.isEmpty() && !m_columns.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_ids.size()) - 1, int(m_columns.size()) - 1));
        return;
    }
    // Maps each bookmark to its new position; dataSetRow also reads it while the model passes
    // through its intermediate orders.
    m_dataSetRows.assign(next);
    const RowsById &nextRow = m_dataSetRows;
    int common = 0;
    for (qint64 id : std::as_const(m_ids))
        if (nextRow.contains(id))
            ++common;
    // No row kept (a fresh load brings new bookmarks) is told as a reset rather than row by row.
    if (common == 0) {
        m_dataSetRows.clear();
        beginResetModel();
        m_ids = next;
        endResetModel();
        m_syncing = false;
        restoreCurrentKey();
        return;
    }

    // Which places of the new order the model already has; the runs between
    // them are the rows that came.
    std::vector<bool> had(size_t(next.size()), false);
    // Counts removed runs plus inserted runs. With m_ids [10,11,12,13] and next [11,20,13,21]: 10
    // and 12 each start a removed run (2), had becomes [T,F,T,F], and places 1 and 3 each start an
    // inserted run, so runs is 4.
    int runs = 0;
    for (int r = 0; r < m_ids.size(); ++r) {
        const int at = nextRow.value(m_ids.at(r));
        if (at >= 0)
            had[size_t(at)] = true;
        else if (r == 0 || nextRow.contains(m_ids.at(r - 1)))
            ++runs;
    }
    for (size_t i = 0; i < had.size(); ++i)
        if (!had[i] && (i == 0 || had[i - 1]))
            ++runs;
    // A view pays a pass over all its rows for every run it is told of, so a
    // scattered change (a filter that keeps every other row) is told as one
    // change of layout: the rows that stay keep their persistent indexes, the
    // others lose them.
    m_inTransition = true;
    // Above the threshold the whole change becomes a single relayout, where rows not in next lose
    // their persistent indexes.
    if (runs > ScatteredRuns) {
        relayout(next, nextRow);
    } else {
        // 1. Rows that went, from the bottom up, a run at a time.
        for (int r = int(m_ids.size()) - 1; r >= 0; --r) {
            if (nextRow.contains(m_ids.at(r)))
                continue;
            int first = r;
            while (first > 0 && !nextRow.contains(m_ids.at(first - 1)))
                --first;
            beginRemoveRows({}, first, r);
            m_ids.remove(first, r - first + 1);
            endRemoveRows();
            r = first;
        }
        // 2. The rows that stay take their new order.
        std::vector<std::pair<int, qint64>> stay;
        // Sorting the staying rows by new position gives their new order; in the example [11,13]
        // is already in order and no relayout happens.
        stay.reserve(size_t(m_ids.size()));
        for (qint64 id : std::as_const(m_ids))
            stay.emplace_back(nextRow.value(id), id);
        std::sort(stay.begin(), stay.end());
        QVector<qint64> staying;
        staying.reserve(qsizetype(stay.size()));
        for (const auto &s : stay)
            staying.append(s.second);
        // The map given here holds positions among the staying rows only, since the rows that came
        // are not in the model yet.
        if (staying != m_ids)
            relayout(staying, RowsById(staying));
        // 3. Rows that came, from the top down, a run at a time.
        for (int i = 0; i < next.size(); ++i) {
            if (had[size_t(i)])
                continue;
            int last = i;
            while (last + 1 < next.size() && !had[size_t(last + 1)])
                ++last;
            beginInsertRows({}, i, last);
            // Placeholders are inserted and then overwritten with the run's bookmarks.
            m_ids.insert(i, last - i + 1, 0);
            std::copy(next.cbegin() + i, next.cbegin() + last + 1, m_ids.begin() + i);
            endInsertRows();
            i = last;
        }
    }
    // m_ids now equals the dataset's order, so dataSetRow maps rows one to one again and the map
    // can go.
    m_inTransition = false;
    m_dataSetRows.clear();
    // Rows that stayed may carry new values too, so every cell is announced.
    if (!m_ids.isEmpty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_ids.size()) - 1, int(m_columns.size()) - 1));
    m_syncing = false;
    showCursorRow();
}

// The rows become 'ids' in one change of layout; persistent indexes follow
// their rows to where 'rowOf' puts them, and are lost with the rows not there.
void DataSetModel::relayout(const QVector<qint64> &ids, const RowsById &rowOf)
{
    // Persistent indexes are mapped through the old m_ids before it is replaced; an id that rowOf
    // does not know gives an invalid index.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &ix : from) {
        const int row = rowOf.value(m_ids.value(ix.row(), -1));
        to.append(row < 0 ? QModelIndex() : createIndex(row, ix.column()));
    }
    m_ids = ids;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A dense table is used when the ids span at most four times their count plus 64: 100 ids from
// 1000 to 1300 span 301 ≤ 464, so the table has 301 entries from base 1000 and id 1050 reads slot
// 50. Wider spreads go to a hash. A repeated id keeps its last position.
void DataSetModel::RowsById::assign(const QVector<qint64> &ids)
{
    clear();
    if (ids.isEmpty())
        return;
    const auto [lo, hi] = std::minmax_element(ids.cbegin(), ids.cend());
    const qint64 span = *hi - *lo + 1;
    if (span <= 4 * qint64(ids.size()) + 64) {
        m_base = *lo;
        m_table.assign(size_t(span), -1);
        for (int i = 0; i < ids.size(); ++i)
            m_table[size_t(ids.at(i) - m_base)] = i;
        return;
    }
    m_hash.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i)
        m_hash.insert(ids.at(i), i);
}

int DataSetModel::RowsById::value(qint64 id) const
{
    // Ids below the base or past the table's end give -1, as unknown ids do in the hash.
    if (!m_table.empty()) {
        const qint64 at = id - m_base;
        return at >= 0 && at < qint64(m_table.size()) ? m_table[size_t(at)] : -1;
    }
    return m_hash.value(id, -1);
}

void DataSetModel::RowsById::clear()
{
    m_base = 0;
    // Swapping with an empty vector frees the table's memory, which clear() would keep.
    std::vector<int>().swap(m_table);
    m_hash.clear();
}

int DataSetModel::dataSetRow(int modelRow) const
{
    if (modelRow < 0 || modelRow >= m_ids.size())
        return -1;
    // Mid-sync the model's intermediate order differs from the dataset's, so the row is found by
    // bookmark in the new order; a row about to go gives -1.
    if (m_inTransition)
        return m_dataSetRows.value(m_ids.at(modelRow));
    return modelRow;
}

Field *DataSetModel::fieldForColumn(int column) const
{
    // The fields may have changed while the dataset kept its signals back: a
    // column whose field is gone has none until the next reset.
    if (!m_ds || !m_ds->isActive() || column < 0 || column >= m_columns.size())
        return nullptr;
    const int f = m_columns.at(column);
    // A field index past the current field count has no field.
    return f < m_ds->fieldCount() ? m_ds->field(f) : nullptr;
}

int DataSetModel::columnForField(const QString &fieldName) const
{
    if (!m_ds)
        return -1;
    Field *f = m_ds->findField(fieldName);
    // The first column showing the field, or -1 when it is not shown.
    return f ? int(m_columns.indexOf(f->index())) : -1;
}

void DataSetModel::setReadOnly(bool r) { m_readOnly = r; }
bool DataSetModel::isReadOnly() const { return m_readOnly; }

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }
int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    Field *field = index.isValid() ? fieldForColumn(index.column()) : nullptr;
    const int row = index.isValid() ? dataSetRow(index.row()) : -1;
    // The dataset row is checked against the record count too, since model and dataset can differ
    // until the next sync.
    if (!field || row < 0 || row >= m_ds->recordCount())
        return {};
    const int f = field->index();
    switch (role) {
    case Qt::DisplayRole: {
        // Only a number can have its decimals fixed: the other cells are not
        // looked up (every cell of a grid passes here when it is drawn).
        const FieldType t = field->dataType();
        // Only numeric fields with no OnGetText handler take fixed decimals: 3.14159 with 2 places
        // shows as 3.14, while null values fall back to the dataset's display text.
        if ((t == FieldType::Float || t == FieldType::Integer) && !m_decimals.isEmpty() && !field->hasOnGetText()) {
            const auto places = m_decimals.constFind(field->fieldName().toLower());
            if (places != m_decimals.cend()) {
                const QVariant v = m_ds->valueAt(row, f);
                if (!v.isNull())
                    return QString::number(v.toDouble(), 'f', *places);
            }
        }
        return m_ds->displayTextAt(row, f);
    }
    case Qt::EditRole: {
        const QVariant v = m_ds->valueAt(row, f);
        // A null value goes to an editor as an invalid QVariant.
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
    // Editability comes from flags(), which also ensures the column has a field before f is used.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field *f = fieldForColumn(index.column());
    // The value goes into the record shown in the cell, wherever a post on the
    // way moves it.
    const qint64 id = m_ids.value(index.row(), -1);
    if (id < 0)
        return false;
    // A refused move to the record leaves the edit undone and reports failure.
    if (m_ds->bookmark() != id && !m_ds->gotoBookmark(id))
        return false;
    m_ds->edit();
    // An empty string sent to a non-string field clears it, so emptying a numeric cell in an
    // editor makes the field null.
    if (value.isNull()
        || (value.typeId() == QMetaType::QString && value.toString().isEmpty() && f->dataType() != FieldType::String))
        f->clear();
    else
        f->setValue(value);
    // Nothing is posted here; the edit stays pending on the dataset.
    return true;
}

QString DataSetModel::headerKey(int column) const
{
    Field *f = fieldForColumn(column);
    // Lower-casing makes settings match field names case-insensitively and keeps them when columns
    // are rebuilt or reordered.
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
    // Without a caption set, the field's display label is shown.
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

void DataSetModel::setDecimals(int column, int decimals)
{
    const QString key = headerKey(column);
    if (key.isEmpty())
        return;
    // A negative count removes the setting, so the cell shows the dataset's text again.
    if (decimals < 0)
        m_decimals.remove(key);
    else
        m_decimals.insert(key, decimals);
    // The whole column is repainted with the new formatting.
    if (!m_ids.isEmpty())
        emit dataChanged(index(0, column), index(int(m_ids.size()) - 1, column));
}

int DataSetModel::decimals(int column) const
{
    const QString key = headerKey(column);
    return key.isEmpty() ? -1 : m_decimals.value(key, -1);
}

void DataSetModel::clearHeaderSettings()
{
    // Decimals settings are kept.
    m_captions.clear();
    m_alignments.clear();
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Vertical headers number the rows from 1.
    if (o == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role == Qt::DisplayRole)
        return fieldForColumn(section) ? QVariant(headerCaption(section)) : QVariant();
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment a = headerAlignment(section);
        // An unset alignment returns nothing, so the view uses its default.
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
    // A cell is editable only when the model, the field and the dataset all allow it.
    if (!m_readOnly && f && !f->isReadOnly() && m_ds && !m_ds->readOnly())
        fl |= Qt::ItemIsEditable;
    return fl;
}

void DataSetModel::setCursorView(QTableView *view)
{
    // Drops the links to the previous view's selection model and its reset handler.
    if (m_view && m_view->selectionModel())
        disconnect(m_view->selectionModel(), nullptr, this, nullptr);
    disconnect(m_resetConnection);
    m_view = view;
    m_lastColumn = -1;
    if (view && view->selectionModel()) {
        // A row picked in the view moves the dataset's cursor to it.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { moveCursorToView(); });
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) {
                    if (current.isValid())
                        m_lastColumn = current.column();
                });
        // After a reset the view starts without a current index: connected after
        // the view's own handlers, this puts it back on the cursor's row.
        m_resetConnection = connect(this, &QAbstractItemModel::modelReset, this, [this] { showCursorRow(); });
    }
    showCursorRow();
}

// The column is chosen in turn from the view's current cell, the last column the user was on, the
// first section visible in visual order, or 0.
void DataSetModel::showCursorRow()
{
    if (m_syncing || m_inTransition || !m_view || !m_ds || !m_ds->isActive())
        return;
    const int row = m_ds->recNo();
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex cur = m_view->currentIndex();
    const QHeaderView *h = m_view->horizontalHeader();
    auto usable = [&](int c) { return c >= 0 && c < columnCount() && !h->isSectionHidden(c); };
    int col = cur.isValid() ? cur.column() : -1;
    if (!usable(col))
        col = usable(m_lastColumn) ? m_lastColumn : -1;
    if (col < 0) {
        col = 0;
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) {
                col = h->logicalIndex(v);
                break;
            }
    }
    // The selection changes below would otherwise call back into moveCursorToView.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    if (cur.isValid() && cur.row() == row && cur.column() == col) {
        // The highlighted row is the current row, whatever moved rows meanwhile.
        QItemSelectionModel *sel = m_view->selectionModel();
        // Repairs a single-row selection that row moves have left on the wrong row or on several
        // rows.
        if (m_view->selectionBehavior() == QAbstractItemView::SelectRows
            && m_view->selectionMode() == QAbstractItemView::SingleSelection
            && (!sel->isRowSelected(row) || sel->selectedRows().size() != 1))
            sel->select(cur, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // Same row in another column: the current cell moves without changing the selection.
    if (cur.isValid() && cur.row() == row) {
        m_view->selectionModel()->setCurrentIndex(index(row, col), QItemSelectionModel::NoUpdate);
        return;
    }
    m_view->setCurrentIndex(index(row, col));
}

void DataSetModel::moveCursorToView()
{
    if (m_syncing || m_inTransition || !m_view || !m_ds || !m_ds->isActive())
        return;
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid())
        return;
    // The view's row is taken by bookmark, so a post that moves rows still reaches the clicked
    // record.
    const qint64 id = m_ids.value(cur.row(), -1);
    if (id < 0 || id == m_ds->bookmark())
        return;
    // The record clicked is found by its identity after a pending edit was
    // posted (which may move rows); whatever happens, the view ends on the
    // cursor's record, also when the post was refused.
    const auto reconcile = qScopeGuard([this] { showCursorRow(); });
    // Declared after the scope guard, this rollback is undone first, so showCursorRow runs with
    // m_syncing back to its old value.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    m_ds->gotoBookmark(id);
}

void DataSetModel::setKeyFieldNames(const QString &names)
{
    // Names are separated by semicolons and trimmed when the key is read.
    m_keyFieldNames = names;
    rememberCurrentKey();
}

QString DataSetModel::keyFieldNames() const { return m_keyFieldNames; }

void DataSetModel::rememberCurrentKey()
{
    // Nothing is read while controls are disabled; the previous key stays.
    if (m_keyFieldNames.isEmpty() || !m_ds || !m_ds->isActive() || m_ds->controlsDisabled())
        return;
    const int row = m_ds->recNo();
    if (row < 0)
        return;
    QVariantList key;
    for (const QString &n : m_keyFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        Field *f = m_ds->findField(n.trimmed());
        // An unknown field name leaves the previous key unchanged.
        if (!f)
            return;
        key << m_ds->valueAt(row, f->index());
    }
    m_currentKey = key;
}

void DataSetModel::restoreCurrentKey()
{
    if (m_keyFieldNames.isEmpty() || m_currentKey.isEmpty() || !m_ds || !m_ds->isActive() || m_ds->isEmpty())
        return;
    const QVariantList key = m_currentKey;
    try {
        // A single key field is located by its value, several by the list of values.
        m_ds->locate(m_keyFieldNames, key.size() == 1 ? key.first() : QVariant(key));
        showCursorRow();
    } catch (const std::exception &) {
        // A key that cannot be compared leaves the cursor where the load put it.
    }
}
