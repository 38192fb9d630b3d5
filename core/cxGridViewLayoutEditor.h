#pragma once
// The column-layout dialog of a grid ("列自定义"): a working copy of the grid
// with the same columns and rows, where the operator moves, sizes, hides, shows
// and retitles columns. Only on 确定 does the grid take over the working copy's
// layout; the rows are shown read-only and nothing of them goes anywhere.
//
//   if (ShowLayoutEditor(grid)) store(grid->saveLayout());
#include <QDialog>
#include <QPointer>
#include <memory>

#include "ui/gridcustomizationform.h"

namespace Ui {
class TcxGridViewLayoutEditor;
}
class ClientDataSet;
class DataGrid;
class QMenu;

class TcxGridViewLayoutEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TcxGridViewLayoutEditor(QWidget *parent = nullptr);
    ~TcxGridViewLayoutEditor() override;

    // Builds the working copy of View: its columns with caption, order, width and
    // visibility, the header alignment and footer, and its rows (through a cursor
    // of its own over the same rows, read-only). View is not changed.
    void SetView(DataGrid *View);
    DataGrid *WorkingGrid() const { return m_working; }
    // View takes over the working copy's layout (captions, visibility, widths, order).
    void ApplyToView();

    // Handlers.
    void FormShow();
    // "编制...": the customisation form of the working grid (hidden columns, drag
    // to hide and show, double-click to retitle).
    void btnLayoutCustomizationClick();
    // Double-click in the customisation form's list: retitles the column of the
    // entry double-clicked through TfrmFieldColumnEdit.
    void ItemsListBoxDblClick();

    GridCustomizationForm *CustomizationForm() const { return m_form; }
    // The popup menu of the working grid's header.
    QMenu *pmGrid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void headerMenu(const QPoint &pos);

    std::unique_ptr<Ui::TcxGridViewLayoutEditor> ui;
    QPointer<DataGrid> m_view;
    DataGrid *m_working = nullptr;
    ClientDataSet *m_rows = nullptr;
    QPointer<GridCustomizationForm> m_form;
    int m_menuColumn = -1;
};

// Shows the layout dialog over View; true when the operator confirmed with
// "确定(&Y)" (View then carries the edited layout). Cancel changes nothing.
bool ShowLayoutEditor(DataGrid *View);
