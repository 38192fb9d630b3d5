#pragma once
// The window 用户和组: a fixed tree (用户和组 with 用户 and 组 below it) beside an
// icon list of the operators or the groups of the selected node. New and Edit
// open the operator or the group editor; Delete removes an operator with its
// memberships, or a group with its memberships and its menu rights, in one
// transaction. Nothing is edited in the window itself.
#include "core/BaseToolFrm.h"

#include <QString>

class ClientDataSet;
class DBTreeView;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QTreeWidgetItem;

class TfrmUserAndGroup : public TfrmBaseTool
{
    Q_OBJECT
public:
    explicit TfrmUserAndGroup(QWidget *owner = nullptr);
    ~TfrmUserAndGroup() override;

    // 新增, 编辑 and 删除 are shown on the operators and groups nodes; 编辑 and 删除
    // are enabled while the list has a selected item of a non-empty table.
    void UpdateControls() override;
    // Node images: a node with children 0 (selected 0), a leaf 1 (selected 2).
    virtual void SetTreeImages();

    // The ID of the tree's current node: "0" root, "1" operators, "2" groups.
    QString CurrentNodeID() const;
    // Lists the current node.
    void dbtvTreeChange();
    void bbtnAddClick();
    void ListViewDataDblClick();
    void bbtnDeleteClick();

    ClientDataSet *cdsLeft = nullptr;
    ClientDataSet *cdsGrid = nullptr;
    DBTreeView *dbtvTree = nullptr;
    QListWidget *ListViewData = nullptr;
    QSplitter *Splitter1 = nullptr;
    QMenu *PopupMenuMain = nullptr;
    QAction *pmNew = nullptr;
    QAction *pmEdit = nullptr;
    QAction *pmDelete = nullptr;
    QAction *N1 = nullptr; // 大图标
    QAction *N2 = nullptr; // 小图标
    QAction *N5 = nullptr; // 列表
    QAction *pmAutoPL = nullptr;

    // The key of a list item: its hidden sub-item, without blanks and line breaks.
    static QString ItemKey(const QListWidgetItem *Item);

protected:
    void FormCreate() override;

private:
    void BuildTree();
    void LoadGrid(const QString &NodeID);
    void PopupMenuMainPopup();
    void pmAutoPLClick();
    // Opens an editor (TfrmUserEdit or TfrmGroupEdit) for a key (empty: a new record).
    template <class Editor>
    void runEditor(const QString &RecordID);
    bool hasSelectedItem() const;
};
