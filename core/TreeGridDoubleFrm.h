#pragma once
// Base of the flat list windows (customers, own accounts, subjects): every
// record of a table in an editable grid, narrowed 500 ms after typing to the
// records that hold the typed text in some column.
#include "core/BaseToolFrm.h"
#include "core/ListGridColumns.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct MasterDataKind;
class ClientDataSet;
class KeywordFilter;
class TKeywordListStore;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPoint;
class QTabWidget;
class QTimer;
class QWidget;

// A descendant is constructed with its window class: its row of
// MasterDataKinds.h gives the grid columns (Columns) at construction, and the
// caption, GridTable, GridKeyField and the linked bar buttons in the creation
// step. It overrides LoadData (calling this one first, then loading its table,
// usually with LoadGridTable) and may add pages to pcMain.
//
// Adds, deletes and cell edits collect in cdsGrid's change log until "保存",
// which applies them to GridTable in one transaction.
class TfrmTreeGridDouble : public TfrmBaseTool
{
    Q_OBJECT
public:
    // The window of a class of the master-data table; raises when the table has none.
    TfrmTreeGridDouble(QWidget *owner, const char *windowClass);
    ~TfrmTreeGridDouble() override;

    // Strings of the window's row, set in the creation step.
    QString GridTable;
    QString GridKeyField;
    QString KeyField = QStringLiteral("KHTypeID"); // a new record's category: empty text
    QString TreeTable;                             // no left pane in any window
    TListColumns Columns;

    // Layout.
    QFrame *PanelFilter = nullptr;
    QLabel *lbFilter = nullptr;
    QLineEdit *edtFilter = nullptr;
    QTimer *timChange = nullptr;
    QTabWidget *pcMain = nullptr;
    QWidget *tbsOne = nullptr;          // "浏览方式": the grid
    DataGrid *dbgDataParent = nullptr;  // its table view is named "dbgData"
    ClientDataSet *cdsGrid = nullptr;

    // Virtual operations, in this order.
    // The base prepares the grid and installs the record filter; a descendant
    // calls it first, then loads its table.
    virtual void LoadData();
    // The record filter: with a keyword, a record passes when the text of one of
    // its fields holds it (letter case counts); the secrets are never searched.
    virtual bool FilterRecord(ClientDataSet &DataSet);

    // Overrides.
    // 删除 enabled on a shown record; Modified and 保存 follow the unsaved changes.
    void UpdateControls() override;
    // Applies the grid's changes to GridTable keyed by GridKeyField; true when
    // saved. A failure raises with the data layer's text and leaves the change
    // log and the window as they were.
    bool SaveData() override;

    // The bar buttons' handlers.
    // Appends a record with an empty KeyField and posts it. A keyword in the
    // box is emptied first (every record shows again), so the new record is in
    // sight and what the operator types goes into it.
    virtual void bbtnAddClick();
    // Deletes the grid's current record (no question; the table changes on save).
    virtual void bbtnDeleteClick();
    // SaveData only; the grid is not reloaded.
    virtual void bbtnSaveClick();
    // Reloads (unsaved changes are dropped) and fits the columns.
    virtual void bbtnRefreshClick();

    virtual bool HasUnsavedChanges() const;

    // The key of a new record: the larger of the largest stored key and the
    // largest key among the window's rows, plus 1, padded to the key's width.
    QString NextFreeKey() const;

protected:
    void FormCreate() override;
    // The table's rules and statements.
    const TKeywordListStore &Store() const { return *m_store; }
    // The keyword box losing the focus with its delay still running filters at
    // once: the operator then clicks and types in the list as it will stay. A
    // click in the list that took the focus from the box, on a place where the
    // filter put another row than the one the clerk saw, is dropped (with the
    // double-click it begins): it selects and edits nothing.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Loads "Select A.* From <GridTable> A " into cdsGrid and orders it by
    // GridKeyField (also when the query failed).
    void LoadGridTable();
    // Posts an open cell editor and a pending edit (before the cursor moves).
    void PostEdits();
    // Empties the keyword box and shows every record at once, without waiting
    // for the box's delay (whose later filtering would post what is being typed).
    void ShowEveryRecord();
    // Before a record is added: every record shown, pending edits posted.
    // False when there is no table to add to.
    bool PrepareAdd();
    // Makes the cell of field on the row of bookmark the grid's current cell
    // (every record shown first when the keyword hides that row) and gives the
    // grid the focus; the row's number as the grid shows it (from 1), 0 when
    // the row is not there.
    int ShowRecordCell(qint64 bookmark, const QString &field);
    void timChangeTimer();

private:
    // A row the grid's viewport shows: its place from the viewport's top.
    struct ShownRow
    {
        int top;
        int bottom;
        qint64 bookmark;
    };
    QList<ShownRow> ShownRows() const;
    // True when the row at pos is another than before the keyword's filter.
    bool RowUnderPointerChanged(const QPoint &pos) const;

    const MasterDataKind *m_kind;
    std::unique_ptr<TKeywordListStore> m_store;
    QStringList m_secrets; // the fields the keyword never searches
    QList<ShownRow> m_rowsBeforeFilter;
    bool m_clickToCheck = false;
    bool m_droppedPress = false;
    ulong m_droppedAt = 0;
    bool m_dropRelease = false;
    KeywordFilter *m_keyword = nullptr;
    bool m_gridColumnsApplied = false;
};
