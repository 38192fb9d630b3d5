#pragma once
// A list printed as a table: a title, the column captions as the header of every
// page, the rows under it, and the page number at the foot. Columns keep their
// proportions; when they are wider than the page, the columns that do not fit go
// on the following pages (the rows of one page first, then the next rows).
// Printing and the preview go through Qt's print system; the print dialog goes
// through the modal seam.
//
//   TableReport report = TableReport::fromGrid(*grid, "票据查询");
//   TablePreviewDialog preview(&report, window);
//   Modal::exec(&preview);            // pages, zoom, 打印
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DataGrid;
class QPainter;
class QPrinter;
class QPrintPreviewWidget;

struct TableReportColumn
{
    QString caption;
    int width = 80; // on screen, in pixels; the print keeps the proportions
    Qt::Alignment alignment = Qt::AlignLeft;
};

class TableReport
{
public:
    using CellText = std::function<QString(int row, int column)>;

    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    void setColumns(const QList<TableReportColumn> &columns) { m_columns = columns; }
    const QList<TableReportColumn> &columns() const { return m_columns; }
    // The rows: their number and the text of a cell (asked while drawing).
    void setRows(int count, CellText text);
    int rowCount() const { return m_rowCount; }

    // The visible columns of a grid in screen order with their captions, widths
    // and alignment, and its rows as the grid shows them (display texts).
    static TableReport fromGrid(const DataGrid &grid, const QString &title);

    // Columns (by their position in columns()) that name a row: when the columns
    // run on to further pages side by side, those pages repeat them at the left,
    // so every printed row can be told by them.
    void setKeyColumns(const QList<int> &columns) { m_keyColumns = columns; }
    QList<int> keyColumns() const { return m_keyColumns; }

    // A4 landscape with 10 mm margins.
    void setupPrinter(QPrinter *printer) const;
    // Number of pages on a printer that was set up.
    int pageCount(QPrinter *printer) const;
    // Draws every page on the printer (set up with setupPrinter).
    void printPages(QPrinter *printer) const;

private:
    struct Layout;
    Layout layout(QPrinter *printer, QPainter *painter) const;
    void drawPage(QPainter &p, const Layout &l, int page) const;

    QString m_title;
    QList<TableReportColumn> m_columns;
    QList<int> m_keyColumns;
    int m_rowCount = 0;
    CellText m_text;
};

// The preview of a table report: the pages with zoom and paging, and 打印, which
// asks the print dialog and prints.
class TablePreviewDialog : public QDialog
{
    Q_OBJECT
public:
    TablePreviewDialog(const TableReport *report, QWidget *parent = nullptr);
    ~TablePreviewDialog() override;

    QPrintPreviewWidget *view() const { return m_view; }
    QPrinter *printer() const { return m_printer.get(); }
    // The print dialog, then the pages; true when it printed.
    bool print();
    bool printed() const { return m_printed; }

private:
    const TableReport *m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_view = nullptr;
    bool m_printed = false;
};
