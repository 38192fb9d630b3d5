#pragma once
// A tree over a client dataset whose rows form a hierarchy through a parent
// column: each row is a node under the row whose key equals its parent value.
// The root value names the top: a row whose key is the root value (the root
// record, usually its own parent) is a top node and the rows whose parent is
// the root value hang below it; without such a row they are the top nodes.
// Rows whose parent is missing hang below the root row too (top nodes without
// one); rows that would close a cycle are top nodes.
//
// The tree follows the dataset's current row, and selecting a node makes its
// row the dataset's current row; changed() reports every change of the
// current node (block it with blockChanged()).
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <functional>

class ClientDataSet;

// The nodes of a tree over a coded table, shared by every such tree: a node keeps
// its row's code under KeyRole.
namespace TreeNodes {
constexpr int KeyRole = Qt::UserRole;
// Hangs the nodes under their parents: items[r] is the node of row r, keys[r] its
// code and parents[r] its parent's code. A row whose parent is not in the table
// hangs under the row of the root value (a top node when there is none); that
// row, a row that is its own parent and a row whose chain of parents comes back
// to itself become top nodes.
void place(QTreeWidget *tree, const QList<QTreeWidgetItem *> &items, const QStringList &keys,
           const QStringList &parents, const QString &rootValue);
// The code of a node (empty for none).
QString key(const QTreeWidgetItem *node);
// Every node, depth first in the order shown.
QList<QTreeWidgetItem *> all(const QTreeWidget *tree);
// The first node of a code, or nullptr.
QTreeWidgetItem *find(const QTreeWidget *tree, const QString &key);
// A value as a node's text: Null is empty.
QString text(const QVariant &value);

// Follows ds (after leaving old): rebuild runs when its rows are reset, inserted
// or removed, rowChanged when a row's values change, follow when its current row
// moves.
void watch(QObject *tree, ClientDataSet *old, ClientDataSet *ds, const std::function<void()> &rebuild,
           const std::function<void(int row)> &rowChanged, const std::function<void()> &follow);
// Builds the nodes of every row of ds anew: make gives the node of a row (its
// key as text), the key field keyIndex and the parent field parentIndex (-1:
// none) hang them (place), and every node is expanded.
void build(QTreeWidget *tree, const ClientDataSet *ds, int keyIndex, int parentIndex, const QString &rootValue,
           const std::function<QTreeWidgetItem *(int row, const QString &key)> &make);
// After a build: the node of the dataset's current row, else the node of
// previousKey (the key of the node current before), or nullptr.
QTreeWidgetItem *nodeAfterBuild(const QTreeWidget *tree, const ClientDataSet *ds, int keyIndex,
                                const QString &previousKey);
} // namespace TreeNodes

class DBTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DBTreeView(QWidget *parent = nullptr);

    void setDataSet(ClientDataSet *dataSet);
    ClientDataSet *dataSet() const { return m_ds; }
    void setRootValue(const QString &v) { m_rootValue = v; }
    QString rootValue() const { return m_rootValue; }
    void setKeyField(const QString &name) { m_keyField = name; }
    QString keyField() const { return m_keyField; }
    void setListField(const QString &name) { m_listField = name; }
    QString listField() const { return m_listField; }
    void setParentField(const QString &name) { m_parentField = name; }
    QString parentField() const { return m_parentField; }

    // Builds the nodes anew from every row (keeps the current node when its key
    // is still there). Runs on its own when the dataset's rows change.
    void rebuild();

    QString nodeKey(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *findNode(const QString &key) const;
    QTreeWidgetItem *currentNode() const { return currentItem(); }
    // Makes the node of this key current (and its row the dataset's current row).
    bool selectKey(const QString &key);
    QList<QTreeWidgetItem *> allNodes() const;

    // Node images: indexes into the image list for a node and for it selected.
    void setImages(const QList<QIcon> &images);
    void setNodeImages(QTreeWidgetItem *node, int image, int selectedImage);
    int nodeImage(const QTreeWidgetItem *node) const;
    int nodeSelectedImage(const QTreeWidgetItem *node) const;

    // While blocked, changed() is not emitted (the tree still follows the data).
    void blockChanged(bool block) { m_changedBlocked = block; }
    bool changedBlocked() const { return m_changedBlocked; }

Q_SIGNALS:
    void changed(QTreeWidgetItem *node);

private:
    void followDataSet();
    void nodeBecameCurrent(QTreeWidgetItem *current);
    void applyImage(QTreeWidgetItem *node);

    QPointer<ClientDataSet> m_ds;
    QString m_rootValue = QStringLiteral("0");
    QString m_keyField, m_listField, m_parentField = QStringLiteral("ParentID");
    QList<QIcon> m_images;
    bool m_changedBlocked = false;
    bool m_syncing = false;
    bool m_rebuilding = false;
};
