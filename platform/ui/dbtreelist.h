#pragma once
// A tree list over a client dataset: like the tree view (dbtreeview.h) each row
// is a node under the row whose key equals its parent value, but every node shows
// several columns, each bound to a field, with a header; a column may show its
// field as a check box that the user ticks. A tick is written into the row at once
// (edit, set, post); every other column is read-only.
//
// The parenting rule: a row whose key is the root value, or whose parent is its
// own key, is a top node; so is a row whose parent is missing or whose chain of
// parents comes back to itself. With a root value that no row carries (say "-1")
// the rows whose parent names no row form the top level.
//
// The tree follows the dataset's current row and moves it to the node made current.
// A changed row is redrawn in place; rows added, removed or reloaded rebuild the
// nodes (the current node and the scroll position are kept).
#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QVariant>

class ClientDataSet;

class DBTreeList : public QTreeWidget
{
    Q_OBJECT
public:
    struct Column
    {
        QString fieldName;
        QString caption;
        // A check box: checked exactly when the field holds checkedValue (compared
        // as text); a tick writes checkedValue, clearing it uncheckedValue. An
        // empty value shows unchecked.
        bool checkBox = false;
        QVariant checkedValue = 1;
        QVariant uncheckedValue = 0;
    };

    explicit DBTreeList(QWidget *parent = nullptr);

    void setDataSet(ClientDataSet *dataSet);
    ClientDataSet *dataSet() const { return m_ds; }
    void setKeyField(const QString &name) { m_keyField = name; }
    QString keyField() const { return m_keyField; }
    void setParentField(const QString &name) { m_parentField = name; }
    QString parentField() const { return m_parentField; }
    void setRootValue(const QString &v) { m_rootValue = v; }
    QString rootValue() const { return m_rootValue; }
    // The columns, in order; rebuilds the nodes.
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return m_columns; }

    // Builds the nodes anew from every row.
    void rebuild();

    QString nodeKey(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *findNode(const QString &key) const;
    // Every node, depth first in display order.
    QList<QTreeWidgetItem *> allNodes() const;
    // Ticks or clears a check-box column of a node as a click on it does.
    void setChecked(QTreeWidgetItem *node, int column, bool checked);
    bool isChecked(const QTreeWidgetItem *node, int column) const;

private:
    void fillNode(QTreeWidgetItem *node, int row);
    void rowChangedAt(int row);
    void itemWasChanged(QTreeWidgetItem *node, int column);
    void followDataSet();
    void nodeBecameCurrent(QTreeWidgetItem *current);
    int rowOfKey(const QString &key) const;

    QPointer<ClientDataSet> m_ds;
    QString m_keyField, m_parentField = QStringLiteral("ParentID"), m_rootValue = QStringLiteral("0");
    QList<Column> m_columns;
    bool m_filling = false;
    bool m_syncing = false;
};
