/*
 * Keeps a multi-column tree of dataset rows, built and searched with the TreeNodes helpers it
 * shares with the tree view. setDataSet wires the dataset to it: resets, inserts and removals
 * rebuild every node, a changed row is refilled in place by rowChangedAt, and a new current row is
 * followed by followDataSet. Two flags break the loops between tree and dataset: m_filling mutes
 * check and currency changes while nodes are filled, and m_syncing marks a currency change one
 * side made for the other, so it is not sent back.
 */
#include "ui/dbtreelist.h"

#include "dataset/clientdataset.h"
#include "ui/application.h"
#include "ui/dbtreeview.h"

#include <QHash>
#include <QHeaderView>
#include <QScrollBar>

namespace {
using TreeNodes::KeyRole;
// Holds the parent value's text a node was built with; rowChangedAt compares it with the row's
// parent now to tell whether the node must move.
constexpr int ParentRole = Qt::UserRole + 1;

QString textOf(const QVariant &v) { return TreeNodes::text(v); }
} // namespace

DBTreeList::DBTreeList(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    // Every check-state change arrives here, from a click or from setChecked alike.
    connect(this, &QTreeWidget::itemChanged, this, &DBTreeList::itemWasChanged);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { nodeBecameCurrent(current); });
}

void DBTreeList::setDataSet(ClientDataSet *dataSet)
{
    // Called before m_ds is replaced, so the old dataset's connections to this tree are the ones
    // dropped.
    TreeNodes::watch(this, m_ds, dataSet, [this] { rebuild(); }, [this](int row) { rowChangedAt(row); },
                     [this] { followDataSet(); });
    m_ds = dataSet;
    rebuild();
}

void DBTreeList::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    setColumnCount(qMax(1, int(m_columns.size())));
    QStringList captions;
    for (const Column &c : m_columns)
        captions << c.caption;
    setHeaderLabels(captions);
    rebuild();
}

// Scans from row 0, so with duplicate keys the first row carrying the key wins.
int DBTreeList::rowOfKey(const QString &key) const
{
    Field *kf = m_ds && m_ds->isActive() ? m_ds->findField(m_keyField) : nullptr;
    if (!kf)
        return -1;
    const int n = m_ds->recordCount();
    for (int r = 0; r < n; ++r)
        if (textOf(m_ds->valueAt(r, kf->index())) == key)
            return r;
    return -1;
}

void DBTreeList::fillNode(QTreeWidgetItem *node, int row)
{
    // The previous value is restored, not cleared, so a fill inside rebuild leaves m_filling set;
    // while set, the itemChanged signals raised by setCheckState are not written back to the
    // dataset.
    const bool wasFilling = m_filling;
    m_filling = true;
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &col = m_columns.at(c);
        Field *f = m_ds->findField(col.fieldName);
        const QVariant v = f ? m_ds->valueAt(row, f->index()) : QVariant();
        if (col.checkBox) {
            const bool checked = !v.isNull() && textOf(v) == col.checkedValue.toString();
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            node->setCheckState(c, checked ? Qt::Checked : Qt::Unchecked);
        } else {
            node->setText(c, textOf(v));
            node->setToolTip(c, textOf(v));
        }
    }
    m_filling = wasFilling;
}

void DBTreeList::rebuild()
{
    // Set until the end, so the signals raised by clear, the new items and setCurrentItem neither
    // move the dataset nor write to it.
    m_filling = true;
    const int scroll = verticalScrollBar()->value();
    const QString currentKey = currentItem() ? nodeKey(currentItem()) : QString();
    clear();
    Field *kf = m_ds && m_ds->isActive() ? m_ds->findField(m_keyField) : nullptr;
    Field *pf = m_ds && m_ds->isActive() ? m_ds->findField(m_parentField) : nullptr;
    if (kf)
        TreeNodes::build(this, m_ds, kf->index(), pf ? pf->index() : -1, m_rootValue,
                         [this, pf](int row, const QString &key) {
                             auto *item = new QTreeWidgetItem;
                             item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                             item->setData(0, KeyRole, key);
                             item->setData(0, ParentRole, pf ? textOf(m_ds->valueAt(row, pf->index())) : QString());
                             fillNode(item, row);
                             return item;
                         });
    // The dataset's current row comes first; the node current before the rebuild is the fallback.
    if (QTreeWidgetItem *node = TreeNodes::nodeAfterBuild(this, m_ds, kf ? kf->index() : -1, currentKey)) {
        m_syncing = true;
        setCurrentItem(node);
        m_syncing = false;
    }
    // Restored after the current node is set, so any scroll that making it current caused is
    // undone.
    verticalScrollBar()->setValue(scroll);
    m_filling = false;
}

void DBTreeList::rowChangedAt(int row)
{
    if (!m_ds || !m_ds->isActive() || row < 0 || row >= m_ds->recordCount())
        return;
    Field *kf = m_ds->findField(m_keyField);
    Field *pf = m_ds->findField(m_parentField);
    if (!kf)
        return;
    const QString key = textOf(m_ds->valueAt(row, kf->index()));
    const QString parent = pf ? textOf(m_ds->valueAt(row, pf->index())) : QString();
    QTreeWidgetItem *node = findNode(key);
    // A row that moved in the hierarchy, or whose key changed, needs new nodes.
    if (!node || node->data(0, ParentRole).toString() != parent || rowOfKey(key) != row) {
        // Example: rows 2 and 5 both carry key "A"; a change at row 5 finds rowOfKey("A") == 2, so
        // the node found cannot be trusted to be row 5's and the tree is rebuilt.
        rebuild();
        return;
    }
    fillNode(node, row);
}

QString DBTreeList::nodeKey(const QTreeWidgetItem *node) const { return TreeNodes::key(node); }

QList<QTreeWidgetItem *> DBTreeList::allNodes() const { return TreeNodes::all(this); }

QTreeWidgetItem *DBTreeList::findNode(const QString &key) const { return TreeNodes::find(this, key); }

void DBTreeList::setChecked(QTreeWidgetItem *node, int column, bool checked)
{
    // setCheckState raises itemChanged, so itemWasChanged writes this tick to the dataset as it
    // does a click.
    if (node)
        node->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
}

bool DBTreeList::isChecked(const QTreeWidgetItem *node, int column) const
{
    return node && node->checkState(column) == Qt::Checked;
}

void DBTreeList::itemWasChanged(QTreeWidgetItem *node, int column)
{
    if (m_filling || !node || column < 0 || column >= m_columns.size() || !m_columns.at(column).checkBox)
        return;
    const Column &col = m_columns.at(column);
    // Key and state are read first, because the signals of locate and post may rebuild the tree
    // and delete this node.
    const QString key = nodeKey(node);
    const bool checked = node->checkState(column) == Qt::Checked;
    try {
        if (!m_ds || !m_ds->isActive())
            return;
        // The ticked node becomes the current one, as a click on it does.
        const bool found = m_ds->locate(m_keyField, key);
        if (!found)
            return;
        m_ds->edit();
        m_ds->fieldByName(col.fieldName)->setValue(checked ? col.checkedValue : col.uncheckedValue);
        m_ds->post();
    } catch (const std::exception &e) {
        // The mark goes back to what the row holds.
        if (m_ds && m_ds->isActive()) {
            // The node is looked up again by key, as the one received may be gone; fillNode sets
            // m_filling, so resetting the box is not written back.
            m_ds->cancel();
            const int row = rowOfKey(key);
            if (QTreeWidgetItem *again = findNode(key); again && row >= 0)
                fillNode(again, row);
        }
        ErrorBox::show(e);
    }
}

void DBTreeList::followDataSet()
{
    // Skips currency changes this tree caused and those during a rebuild, which chooses its
    // current node itself.
    if (m_syncing || m_filling || !m_ds || !m_ds->isActive() || m_ds->recNo() < 0)
        return;
    Field *kf = m_ds->findField(m_keyField);
    if (!kf)
        return;
    QTreeWidgetItem *node = findNode(textOf(m_ds->valueAt(m_ds->recNo(), kf->index())));
    if (!node || node == currentItem())
        return;
    m_syncing = true;
    setCurrentItem(node);
    m_syncing = false;
}

void DBTreeList::nodeBecameCurrent(QTreeWidgetItem *current)
{
    if (m_syncing || m_filling || !current || !m_ds || !m_ds->isActive())
        return;
    // Marked as syncing so the currentRowChanged that locate raises does not move the tree again.
    m_syncing = true;
    m_ds->locate(m_keyField, nodeKey(current));
    m_syncing = false;
}

#include "moc_dbtreelist.cpp"
