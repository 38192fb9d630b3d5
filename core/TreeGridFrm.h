#pragma once
// Base of the windows over a coded hierarchy (regions, purpose texts,
// currencies, bill kinds, banks): the whole table as a tree on the left, the
// direct children of the selected node in an editable grid on the right.
#include "core/BaseToolFrm.h"
#include "core/ListGridColumns.h"
#include "core/SharedEdits.h"

struct MasterDataKind;
class TCodedTreeStore;

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class ClientDataSet;
class DataPacket;
class DBTreeView;
class QSplitter;

// A descendant is constructed with its window class: its row of
// MasterDataKinds.h gives the grid columns (Columns) at construction, and the
// caption, TreeTable, KeyField, ListField, RootCaption, the code levels and the
// linked bar buttons in the creation step.
//
// Codes are segments of three digits; a record's ParentField holds its parent's
// code, "0" at the top. The tree's root record (code "0") lives only in the tree
// data and is never saved. Adds, deletes and cell edits collect in cdsGrid's
// change log until "保存", which applies them to TreeTable in one transaction.
class TfrmTreeGrid : public TfrmBaseTool
{
    Q_OBJECT
public:
    // The window of a class of the master-data table; raises when the table has none.
    TfrmTreeGrid(QWidget *owner, const char *windowClass);
    ~TfrmTreeGrid() override;

    // Strings of the window's row, set in the creation step.
    QString TreeTable;
    QString KeyField;
    QString ListField;
    QString ParentField = QStringLiteral("ParentID");
    QString RootCaption; // "分类" when empty
    TListColumns Columns;

    // The code of the record selected in the tree (the grid shows its children).
    QString CurrentCode;

    // Layout.
    DBTreeView *dbtvTree = nullptr;
    QSplitter *cxSplitter1 = nullptr;
    DataGrid *dbgDataParent = nullptr; // its table view is named "dbgData"
    ClientDataSet *cdsLeft = nullptr;  // the whole table for the tree; never saved
    ClientDataSet *cdsGrid = nullptr;  // a second copy, filtered to the children; edited and saved
    QList<QIcon> ImageListNode;        // a node with children, the same selected, a leaf

    // Virtual operations, in this order.
    virtual void EnsureRootRecord();
    virtual void SetTreeImages();
    // Segment lengths of the code: the row's (five levels of three digits, or one).
    virtual QList<int> GetCodeLevels() const;
    // (Re)loads the table into both datasets.
    virtual void LoadData();

    // Overrides.
    // 删除 enabled on a shown record whose "IsSysDefine" is not "1"; Modified and
    // 保存 follow the grid's unsaved changes.
    void UpdateControls() override;
    // Applies the grid's changes to TreeTable keyed by KeyField; true when saved.
    // A failure raises with the data layer's text and leaves the change log and
    // the window as they were.
    bool SaveData() override;

    // The bar buttons' handlers.
    // Adds a child with the next free code under the node the tree shows (not
    // under the current row's parent); an overflow is refused in a warning box.
    virtual void bbtnAddClick();
    // Deletes the grid's current record unless it has children (saved ones, or
    // unsaved ones in the grid): then raises "还有子项，不能删除！".
    virtual void bbtnDeleteClick();
    virtual void bbtnSaveClick();
    // Reloads, keeping the selected node; unsaved changes are dropped.
    virtual void bbtnRefreshClick();

    // True while the grid holds changes that are not saved (a pending edit too).
    bool HasUnsavedChanges() const;

protected:
    void FormCreate() override;
    // The add of bbtnAddClick: true when a record was added (and posted; it is
    // the grid's current record then).
    bool AddChildRecord();
    // The tree's selection changed: CurrentCode follows and the grid filters anew.
    void dbtvTreeChange();
    // The grid shows the direct children of CurrentCode ("0": the level-one codes).
    bool cdsGridFilterRecord(ClientDataSet &ds) const;

    // The largest code of digits among the children of parent ("0": the
    // level-one codes) in the window's rows, whatever the filter; empty when
    // there is none.
    QString WindowMaxChildCode(const QString &parent) const;
    // The next code under parent after the larger of windowMax and the stored
    // children's largest code (NextChildCode's code and error).
    void NextFreeCode(const QString &parent, const QString &windowMax, QString &code, QString &error) const;
    // The free code for an added row whose code another program stored; empty
    // when there is none or the row has added rows under it.
    QString FreeCodeFor(const TakenKey &taken) const;
    // Applies the grid's changes through the store (TCodedTreeStore::Save); a
    // refused save leaves the table as it was and makes the record it names the
    // current one where the grid shows it.
    void ApplyGridChanges();
    // The captions and marks of the grid's fields, after every load: the parent
    // column is read-only (the parent follows from the code).
    void ApplyGridFields();
    // A record whose parent code is not stored (an older program's or an
    // outside edit's, or a code that fits no level): it shows in the root's grid.
    bool IsStray(const QString &code) const;

private:
    void selectNode(const QString &code);
    const MasterDataKind *m_kind;
    std::unique_ptr<TCodedTreeStore> m_store;
    bool m_gridColumnsApplied = false;
    QSet<QString> m_strays;
};
