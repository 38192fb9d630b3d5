/*
 * Shows dataset rows as a one-column tree and holds the TreeNodes helpers shared with the tree
 * list. build makes one item per row, place hangs each under the first row carrying its parent
 * value, and all and find walk the nodes depth first. Any change to the rows rebuilds the whole
 * tree; currency is mirrored both ways under m_syncing, while m_rebuilding mutes the currency
 * signals that clearing raises. Each node keeps two indices into m_images, and the current node
 * shows its selected one.
 */
#include "ui/dbtreeview.h"

#include "dataset/clientdataset.h"

#include <QHash>
#include <QHeaderView>

namespace {
using TreeNodes::KeyRole;
// Indices into m_images kept on column 0; applyImage turns them into the node's icon.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int SelectedImageRole = Qt::UserRole + 2;
} // namespace

DBTreeView::DBTreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                // Runs after the current item has changed, so the previous node gets its plain
                // image and the new one its selected image.
                if (previous)
                    applyImage(previous);
                if (current)
                    applyImage(current);
                nodeBecameCurrent(current);
            });
}

namespace TreeNodes {

void place(QTreeWidget *tree, const QList<QTreeWidgetItem *> &items, const QStringList &keys,
           const QStringList &parents, const QString &rootValue)
{
    const int n = int(items.size());
    QHash<QString, int> byKey;
    // Only the first row with a key is recorded, so later rows with the same key never receive
    // children.
    for (int r = 0; r < n; ++r)
        if (!byKey.contains(keys.at(r)))
            byKey.insert(keys.at(r), r);
    // Parent row of each row, -1 for a top node. A row whose parent is not in
    // the table hangs under the root row when there is one, so that it can be
    // reached from there.
    const int rootRow = byKey.value(rootValue, -1);
    QList<int> parentRow(n, -1);
    for (int r = 0; r < n; ++r) {
        if (keys.at(r) == rootValue || parents.at(r) == keys.at(r))
            continue;
        // Example: with root value "0" and no row keyed "7", a row whose parent is "7" hangs under
        // the row keyed "0", or becomes a top node if there is none.
        parentRow[r] = byKey.value(parents.at(r), rootRow);
    }
    // A row whose chain of parents comes back to itself becomes a top node.
    for (int r = 0; r < n; ++r) {
        int p = parentRow.at(r);
        // At most n+1 steps, so a walk caught in a loop that skips r still ends. Example: A's
        // parent is B and B's is A: A's walk returns to A, so A becomes top; B's walk then stops
        // at A, so B stays under A.
        for (int steps = 0; p >= 0 && steps <= n; ++steps) {
            if (p == r) {
                parentRow[r] = -1;
                break;
            }
            p = parentRow.at(p);
        }
    }
    // Every item already exists, so a child can be added before its parent is placed; siblings
    // keep row order.
    for (int r = 0; r < n; ++r) {
        if (parentRow.at(r) < 0)
            tree->addTopLevelItem(items.at(r));
        else
            items.at(parentRow.at(r))->addChild(items.at(r));
    }
}

QString key(const QTreeWidgetItem *node) { return node ? node->data(0, KeyRole).toString() : QString(); }

QList<QTreeWidgetItem *> all(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    QList<QTreeWidgetItem *> stack;
    // Pushed in reverse and popped from the end, so nodes come out in display order, each before
    // its children, collapsed ones included.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack << tree->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeLast();
        out << it;
        for (int i = it->childCount() - 1; i >= 0; --i)
            stack << it->child(i);
    }
    return out;
}

QTreeWidgetItem *find(const QTreeWidget *tree, const QString &code)
{
    // A linear walk on every call; with duplicate keys the first in display order wins.
    for (QTreeWidgetItem *it : all(tree))
        if (key(it) == code)
            return it;
    return nullptr;
}

// A null value and an empty one give the same text, so they count as the same key.
QString text(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

void watch(QObject *tree, ClientDataSet *old, ClientDataSet *ds, const std::function<void()> &rebuild,
           const std::function<void(int row)> &rowChanged, const std::function<void()> &follow)
{
    if (old)
        QObject::disconnect(old, nullptr, tree, nullptr);
    if (!ds)
        return;
    QObject::connect(ds, &ClientDataSet::dataReset, tree, rebuild);
    QObject::connect(ds, &ClientDataSet::rowInserted, tree, rebuild);
    QObject::connect(ds, &ClientDataSet::rowRemoved, tree, rebuild);
    QObject::connect(ds, &ClientDataSet::rowChanged, tree, rowChanged);
    QObject::connect(ds, &ClientDataSet::currentRowChanged, tree, follow);
}

void build(QTreeWidget *tree, const ClientDataSet *ds, int keyIndex, int parentIndex, const QString &rootValue,
           const std::function<QTreeWidgetItem *(int row, const QString &key)> &make)
{
    const int n = ds->recordCount();
    QStringList keys, parents;
    QList<QTreeWidgetItem *> items;
    for (int r = 0; r < n; ++r) {
        const QString k = text(ds->valueAt(r, keyIndex));
        keys << k;
        // Without a parent field every parent is empty, so rows hang under a row keyed "" if one
        // exists, else under the root row or at the top.
        parents << (parentIndex >= 0 ? text(ds->valueAt(r, parentIndex)) : QString());
        items << make(r, k);
    }
    place(tree, items, keys, parents, rootValue);
    tree->expandAll();
}

QTreeWidgetItem *nodeAfterBuild(const QTreeWidget *tree, const ClientDataSet *ds, int keyIndex,
                                const QString &previousKey)
{
    QTreeWidgetItem *node = nullptr;
    if (ds && ds->isActive() && keyIndex >= 0 && ds->recNo() >= 0)
        node = find(tree, text(ds->valueAt(ds->recNo(), keyIndex)));
    if (!node && !previousKey.isEmpty())
        node = find(tree, previousKey);
    return node;
}

} // namespace TreeNodes

void DBTreeView::setDataSet(ClientDataSet *dataSet)
{
    // Unlike the tree list, a changed row rebuilds the whole tree too.
    TreeNodes::watch(this, m_ds, dataSet, [this] { rebuild(); }, [this](int) { rebuild(); },
                     [this] { followDataSet(); });
    m_ds = dataSet;
    rebuild();
}

void DBTreeView::rebuild()
{
    // Set while clearing and building, so currentItemChanged raised by clear neither moves the
    // dataset nor emits changed.
    m_rebuilding = true;
    const QString currentKey = currentItem() ? nodeKey(currentItem()) : QString();
    clear();
    Field *kf = m_ds && m_ds->isActive() ? m_ds->findField(m_keyField) : nullptr;
    Field *lf = m_ds && m_ds->isActive() ? m_ds->findField(m_listField) : nullptr;
    Field *pf = m_ds && m_ds->isActive() ? m_ds->findField(m_parentField) : nullptr;
    if (kf)
        TreeNodes::build(this, m_ds, kf->index(), pf ? pf->index() : -1, m_rootValue,
                         [this, lf](int row, const QString &key) {
                             // New nodes carry no image indices, so images set by setNodeImages
                             // are gone after a rebuild until set again.
                             auto *item = new QTreeWidgetItem(
                                 QStringList(lf ? TreeNodes::text(m_ds->valueAt(row, lf->index())) : QString()));
                             item->setData(0, KeyRole, key);
                             item->setToolTip(0, item->text(0));
                             return item;
                         });
    // Cleared before the current node is set, so its images are applied; m_syncing alone keeps
    // nodeBecameCurrent from locating or emitting changed.
    m_rebuilding = false;
    // Back on the node that was current, or on the dataset's current row.
    if (QTreeWidgetItem *node = TreeNodes::nodeAfterBuild(this, m_ds, kf ? kf->index() : -1, currentKey)) {
        m_syncing = true;
        setCurrentItem(node);
        m_syncing = false;
    }
}

QString DBTreeView::nodeKey(const QTreeWidgetItem *node) const { return TreeNodes::key(node); }

QList<QTreeWidgetItem *> DBTreeView::allNodes() const { return TreeNodes::all(this); }

QTreeWidgetItem *DBTreeView::findNode(const QString &key) const { return TreeNodes::find(this, key); }

bool DBTreeView::selectKey(const QString &key)
{
    QTreeWidgetItem *node = findNode(key);
    if (!node)
        return false;
    // Not marked as syncing, so nodeBecameCurrent moves the dataset to the row and emits changed.
    setCurrentItem(node);
    return true;
}

void DBTreeView::setImages(const QList<QIcon> &images)
{
    m_images = images;
    for (QTreeWidgetItem *it : allNodes())
        applyImage(it);
}

void DBTreeView::setNodeImages(QTreeWidgetItem *node, int image, int selectedImage)
{
    if (!node)
        return;
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, selectedImage);
    applyImage(node);
}

int DBTreeView::nodeImage(const QTreeWidgetItem *node) const
{
    return node && node->data(0, ImageRole).isValid() ? node->data(0, ImageRole).toInt() : -1;
}

int DBTreeView::nodeSelectedImage(const QTreeWidgetItem *node) const
{
    return node && node->data(0, SelectedImageRole).isValid() ? node->data(0, SelectedImageRole).toInt() : -1;
}

void DBTreeView::applyImage(QTreeWidgetItem *node)
{
    const int idx = node == currentItem() ? nodeSelectedImage(node) : nodeImage(node);
    // An index of -1 or past the list shows no icon; with two images, index 2 shows none.
    node->setIcon(0, idx >= 0 && idx < m_images.size() ? m_images.at(idx) : QIcon());
}

void DBTreeView::followDataSet()
{
    if (m_syncing || m_rebuilding || !m_ds || !m_ds->isActive() || m_ds->recNo() < 0)
        return;
    Field *kf = m_ds->findField(m_keyField);
    if (!kf)
        return;
    const QVariant k = m_ds->valueAt(m_ds->recNo(), kf->index());
    QTreeWidgetItem *node = findNode(k.isNull() ? QString() : k.toString());
    if (!node || node == currentItem())
        return;
    m_syncing = true;
    setCurrentItem(node);
    m_syncing = false;
    // changed is emitted both when the dataset moves the tree, here, and when the tree moves
    // itself, in nodeBecameCurrent.
    if (!m_changedBlocked)
        Q_EMIT changed(node);
}

void DBTreeView::nodeBecameCurrent(QTreeWidgetItem *current)
{
    if (m_syncing || m_rebuilding || !current)
        return;
    // Without an active dataset the node still becomes current and changed is still emitted.
    if (m_ds && m_ds->isActive()) {
        m_syncing = true;
        m_ds->locate(m_keyField, nodeKey(current));
        m_syncing = false;
    }
    if (!m_changedBlocked)
        Q_EMIT changed(current);
}

#include "moc_dbtreeview.cpp"
