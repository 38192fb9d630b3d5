#pragma once
// A list printed as a table: a title, the column captions as the header of every
// page, the rows under it, and the page number at the foot. Columns keep their
// proportions; when they are wider than the page, the columns that do not fit go
// on the following pages (the rows of one page first, then the next rows).
// Printing goes through Qt's print system, the print dialog through the modal
// seam. The preview draws a page when it comes into sight, so it shows at once
// however many pages the list makes, and holds only the pages in sight.
//
//   TableReport report = TableReport::fromGrid(*grid, "票据查询");
//   TablePreviewDialog preview(&report, window);
//   Modal::exec(&preview);            // pages, zoom, 打印
#include <QAbstractScrollArea>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DataGrid;
class QPainter;
class QPrinter;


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
    // Draws one page (0-based) as printPages() does, on a painter whose
    // coordinates are the printer's page area in device pixels.
    void paintPage(QPainter &painter, QPrinter *printer, int page) const;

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

// The pages of a table report one under the other, each drawn when it comes into
// sight (at the printer's resolution, scaled to the zoom). Pages count from 1.
class TablePreviewView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    TablePreviewView(const TableReport *report, QPrinter *printer, QWidget *parent = nullptr);

    int pageCount() const { return m_pages; }
    int currentPage() const { return m_current; } // the page gone to, or the one most in sight after scrolling
    void setCurrentPage(int page); // scrolls to the top of a page
    double zoomFactor() const { return m_zoom; } // 1: the paper's size at 96 dpi
    void setZoomFactor(double zoom);
    void zoomIn();
    void zoomOut();
    void fitToWidth();            // the page as wide as the view (also after resizing)
    void fitInView();             // the whole page in the view (also after resizing)

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void changeZoom(double zoom);
    enum class Fit { None, Width, Page };
    QSizeF paperPixels() const;   // the paper at zoom 1
    QSize pageSize() const;       // the paper on screen at the zoom
    int pageTop(int page) const;  // in content coordinates, page 0-based
    void applyFit();
    void updateScrollBars();
    QImage drawPage(int page, const QRect &part) const; // part of the page on screen

    const TableReport *m_report;
    QPrinter *m_printer;
    int pageInSight() const;      // the page most in sight (the first of equals)
    int m_pages = 0;
    int m_current = 0;
    bool m_paging = false;        // scrolling to a page
    double m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    QHash<int, QImage> m_cache; // whole pages at the current zoom, a few
    QList<int> m_cacheOrder;    // oldest first
};

// The preview of a table report: the pages with zoom and paging, and 打印, which
// asks the print dialog and prints.
class TablePreviewDialog : public QDialog
{
    Q_OBJECT
public:
    TablePreviewDialog(const TableReport *report, QWidget *parent = nullptr);
    ~TablePreviewDialog() override;

    TablePreviewView *view() const { return m_view; }
    QPrinter *printer() const { return m_printer.get(); }
    // The print dialog, then the pages; true when it printed.
    bool print();
    bool printed() const { return m_printed; }

private:
    const TableReport *m_report;
    std::unique_ptr<QPrinter> m_printer;
    TablePreviewView *m_view = nullptr;
    bool m_printed = false;
};
