#pragma once
// Base of every tool window: list windows, operators and groups, bill windows,
// bill query, blank-bill register.
#include "core/BaseFrm.h"

#include <QList>
#include <QString>
#include <functional>

class DataGrid;
class Field;
class QAction;
class QFrame;
class QLabel;
class QToolBar;
class QVBoxLayout;

// A tool window: banner, a bar of large buttons, an entry in the main window's
// window list, the save hook of the close question, and grid export and layout.
//
// The form defines all fourteen bar items; a descendant links the items it
// offers with LinkButtons() in its constructor (or creation step). Only a linked
// item is shown on the bar and answers its shortcut key, and only while the
// focus is inside this window, so two open windows never share a shortcut.
// A descendant places its own controls in ClientArea().
class TfrmBaseTool : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseTool(QWidget *owner = nullptr);
    ~TfrmBaseTool() override;

    // Name of the table the window edits; empty unless a descendant sets it.
    QString TableName;

    // Virtual operations, in this order.
    // Writes pending changes; true when the window may close. The base writes
    // nothing and returns true.
    virtual bool SaveData();
    // Get-text handler for record fields: the base shows the "State" field's
    // code as words ("未开", "已开", "作废", empty otherwise) and never raises.
    virtual void FieldGetText(Field &Sender, QString &Text, bool DisplayText);
    // Change handler for record fields; the base does nothing.
    virtual void FieldChange(Field &Sender);

    // Handler of OnExitSave: bCanClose := SaveData().
    void ExitSave(QObject *Sender, bool &bCanClose);

    // Asks for a file, writes the grid's visible columns and rows to it as an
    // Excel workbook and opens it through the shell. Cancel does nothing; a
    // failure raises AppError and nothing is opened.
    void ExportToExcel(DataGrid *Grid);
    // Lets the operator edit the grid's column layout; when confirmed, stores it
    // under the window key.
    void CustomizeGridLayout(DataGrid *View);
    // Restores the layout stored under StorageName; nothing when none is stored.
    void RestoreGridLayout(DataGrid *View, const QString &StorageName);

    // The column-layout editor CustomizeGridLayout shows (true: confirmed and
    // applied to the grid): the layout dialog ShowLayoutEditor unless another
    // editor is set (an empty one restores the dialog).
    using LayoutEditor = std::function<bool(DataGrid *View)>;
    static void SetLayoutEditor(LayoutEditor editor);

    // Where the stored layouts live and the text stored for a grid.
    static QString StoredLayout(const QString &StorageName);
    // A store that cannot be written is said once a run (the layouts of the run
    // are not kept); ForgetLayoutNotice() makes the next refusal say it again, as
    // at a new run (tests).
    static void StoreLayout(const QString &StorageName, const QString &layout);
    static void ForgetLayoutNotice();
    // The file the export writes for the name chosen in the save dialog: the
    // extension "xls" (in any case) becomes ".xls", any other name gets ".xls".
    static QString ExcelFileName(const QString &chosen);

    // Links bar items: they are added to the bar in this order and their
    // shortcuts become active. An item linked twice stays where it was.
    void LinkButtons(const QList<QAction *> &items);
    bool IsLinked(QAction *item) const;
    // The container of the descendant's controls, below the bar; it has no
    // layout of its own, so a descendant gives it one (or a form's setupUi).
    QWidget *ClientArea() const { return m_client; }

    // Form layout.
    QFrame *plMain = nullptr;          // banner panel, 48 pixels high
    QLabel *Imagemain = nullptr;       // banner picture
    QLabel *lbMainCaption = nullptr;   // banner text: the window's caption
    QToolBar *BarManager = nullptr;    // the bar "工具栏"
    QAction *bbtnAdd = nullptr;
    QAction *bbtnQuery = nullptr;
    QAction *bbtnRefresh = nullptr;
    QAction *bbtnDelete = nullptr;
    QAction *bbtnEdit = nullptr;
    QAction *bbtnSave = nullptr;
    QAction *bbtnExit = nullptr;
    QAction *bbtnPreview = nullptr;
    QAction *bbtnPrint = nullptr;
    QAction *bbtnDelDetail = nullptr;
    QAction *bbtnCopy = nullptr;
    QAction *bbtnBlankOut = nullptr;
    QAction *bbtnExcel = nullptr;
    QAction *dxBarLargeButton1 = nullptr;
    // Every item above, in the order of the table of items.
    QList<QAction *> BarItems() const;

protected:
    // Creation step: the inherited step, Modified cleared, OnExitSave bound to
    // ExitSave, the banner set to the caption and the window-list entry added.
    // Descendants set their strings first, then call it.
    void FormCreate() override;
    // After the close was agreed: the navigation-bar button bearing the
    // window's current caption is removed.
    void FormClose() override;
    // Closes the window (with the close question).
    virtual void bbtnExitClick();

private:
    QAction *makeItem(const char *name, const QString &caption, const QKeySequence &shortcut, bool visible);
    // The main window's window list and navigation bar.
    void AddToWindowList();
    void RemoveFromWindowList();
    void RemoveFromNavBar();

    QWidget *m_client = nullptr;
    bool m_listed = false;
};
