#pragma once
// The printing of a grid: the grid's visible columns in screen order under their
// captions and every row the grid shows, as a ruled table over as many pages as
// it takes. The header row repeats on every page, the title heads the first page
// and every page carries its number. A column the grid shows as a check box
// (CheckBoxDelegate) prints as a box, ticked or not.
//
//     dxComponentPrinterMain->setGrid(ui->dbgData);
//     dxComponentPrinterMain->setTitle(windowTitle());
//     dxComponentPrinterMain->preview(this); // modal preview: print, page setup
//
// The page layout (paper, orientation, margins) chosen in the page setup stays
// with the printer object for later previews and prints; what the preview shows
// is what prints. The print and page-setup dialogs and the preview window go
// through the modal seam.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class DataGrid;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

class GridPrinter : public QObject
{
    Q_OBJECT
public:
    explicit GridPrinter(QObject *parent = nullptr);
    ~GridPrinter() override;

    // The grid printed (not owned).
    void setGrid(DataGrid *grid);
    DataGrid *grid() const;
    // The line heading the first page.
    void setTitle(const QString &title);
    QString title() const;

    // The printer whose page layout previews and prints use: A4 portrait with
    // 12 mm margins until the page setup changes it.
    QPrinter *printer() const;

    // Draws the whole table onto a printer, page after page. Raises AppError when
    // the printer cannot be drawn on.
    void paint(QPrinter *printer) const;
    // The number of pages the table takes on a printer's page layout.
    int pageCount(QPrinter *printer) const;

    // The modal preview window.
    void preview(QWidget *parent);
    // The page setup dialog for printer(); true when the operator accepted it.
    bool pageSetup(QWidget *parent);
    // The print dialog, then the table printed on the chosen printer with the
    // page layout of printer(); true when it printed.
    bool print(QWidget *parent);

private:
    struct Layout;
    Layout layoutFor(QPrinter *printer) const;

    QPointer<DataGrid> m_grid;
    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
};

// The preview window of a grid print: the pages as they print, zoom, paging,
// print and page setup.
class GridPrintPreview : public QDialog
{
    Q_OBJECT
public:
    explicit GridPrintPreview(GridPrinter *gridPrinter, QWidget *parent = nullptr);

    QPrintPreviewWidget *view() const { return m_view; }
    int pageCount() const;
    int currentPage() const; // 1-based; 0 without pages
    // Draws the pages again (after the grid or the page layout changed).
    void refresh();

    // Commands of the bar (also reachable as the actions named after them).
    void actPrintExecute();
    void actPageSetupExecute();

private:
    void updatePageLabel();

    GridPrinter *m_gridPrinter;
    QPrintPreviewWidget *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
};
