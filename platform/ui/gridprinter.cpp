/*
 * Prints a DataGrid's visible columns as a paged, ruled table. layoutFor measures every cell text
 * at the designed size and shrinks the fonts when the table is too wide. It then stretches the
 * columns to the page width and splits the rows into pages. pageCount and paint each rebuild the
 * layout for the printer they get, so the preview and the print follow that printer's current page
 * layout. GridPrinter's own QPrinter carries the page setup, and print copies its layout into a
 * fresh printer. GridPrintPreview shows a QPrintPreviewWidget on that printer, and the widget
 * repaints through paint().
 */
#include "ui/gridprinter.h"

#include "system/apperror.h"
#include "ui/application.h"
#include "ui/checkboxdelegate.h"
#include "ui/datagrid.h"
#include "ui/modal.h"
#include "ui/waitcursor.h"
#include "ui/printtofile.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include <algorithm>
#include <cmath>

namespace {

constexpr double BodyPoints = 9.0;   // the table's text as designed
constexpr double MinBodyPoints = 6.0; // smallest text a wide table shrinks to

// Starts from the application font, so the printout keeps the program's font family and changes
// only its size and weight.
QFont makeFont(double points, bool bold)
{
    QFont f = QApplication::font();
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

// Where everything goes on a page, in the printer's device pixels with the
// origin at the top left corner of the printable area.
struct GridPrinter::Layout
{
    QFont titleFont, headFont, bodyFont, footFont;
    QList<int> columns;                  // the grid's columns, left to right
    QStringList captions;
    QList<double> widths;
    QList<const CheckBoxDelegate *> checks; // the check-box columns; nullptr for text
    QSizeF area;
    // pad is the inner margin on each side of a cell and pen is the line width. The heights are in
    // device pixels.
    double pad = 0, pen = 0, titleH = 0, headH = 0, rowH = 0, footH = 0;
    int rows = 0;
    // Page p covers rows pageFirst[p] up to pageFirst[p+1] - 1, and the last page runs to rows.
    // There is at least one entry even with no rows.
    QList<int> pageFirst; // the first row of every page
};

GridPrinter::GridPrinter(QObject *parent)
    : QObject(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                         QPageLayout::Millimeter));
}

GridPrinter::~GridPrinter() = default;

void GridPrinter::setGrid(DataGrid *grid) { m_grid = grid; }
DataGrid *GridPrinter::grid() const { return m_grid; }
void GridPrinter::setTitle(const QString &title) { m_title = title; }
QString GridPrinter::title() const { return m_title; }
QPrinter *GridPrinter::printer() const { return m_printer.get(); }

GridPrinter::Layout GridPrinter::layoutFor(QPrinter *printer) const
{
    Layout l;
    const double dpi = printer->resolution();
    // The printable area inside the margins. Only its size is kept, because painting starts at
    // that area's top left corner.
    l.area = printer->pageLayout().paintRectPixels(int(dpi)).size();
    // At 600 dpi: 600 * 1.2 / 25.4 ≈ 28.3 pixels.
    l.pad = dpi * 1.2 / 25.4; // 1.2 mm inside every cell
    // At least one device pixel; at 1200 dpi the pen is 6 pixels.
    l.pen = std::max(1.0, dpi / 200.0);

    QAbstractItemModel *model = m_grid ? m_grid->model() : nullptr;
    if (m_grid) {
        l.columns = m_grid->visibleColumns();
        for (int c : l.columns) {
            l.captions << m_grid->columnCaption(c);
            // qobject_cast gives null for any other delegate, and that column prints as text.
            l.checks << qobject_cast<const CheckBoxDelegate *>(m_grid->view()->itemDelegateForColumn(c));
        }
    }
    l.rows = model ? model->rowCount() : 0;

    const QFont head = makeFont(BodyPoints, true);
    const QFont body = makeFont(BodyPoints, false);
    const QFontMetricsF hm(head, printer);
    const QFontMetricsF bm(body, printer);
    // The same 0.8-of-a-line box that paint draws, so a check column is never narrower than its
    // box.
    const double box = bm.height() * 0.8;
    // Text widths at the designed size; every cell adds its padding and a
    // little room so that a text measured to fit is never cut short.
    QList<double> natural;
    double texts = 0;
    for (int i = 0; i < l.columns.size(); ++i) {
        double w = hm.horizontalAdvance(l.captions.at(i));
        if (l.checks.at(i)) {
            w = std::max(w, box);
        } else {
            // Every row of the model is measured, and this happens again on each pageCount and
            // each paint.
            for (int r = 0; r < l.rows; ++r)
                w = std::max(w, bm.horizontalAdvance(model->index(r, l.columns.at(i)).data(Qt::DisplayRole).toString()));
        }
        natural << w;
        texts += w;
    }
    // Padding on both sides plus 0.8 mm of slack per cell.
    const double cellExtra = 2 * l.pad + dpi * 0.8 / 25.4;
    const double fixed = cellExtra * l.columns.size();

    // A table wider than the page prints smaller, down to a readable size; what
    // is still too wide is cut short in its cell. A narrower one spreads over
    // the width of the page.
    double points = BodyPoints;
    // Example: page width 4000, fixed 400, texts 4800 gives 9 * 3600 / 4800 = 6.75 points; texts
    // 8000 would give 4.05, which is clamped to 6. Requiring texts > 0 keeps the division defined.
    if (texts + fixed > l.area.width() && texts > 0)
        points = std::clamp(BodyPoints * (l.area.width() - fixed) / texts, MinBodyPoints, BodyPoints);
    const double scale = points / BodyPoints;
    double used = 0;
    for (double w : natural)
        used += w * scale + cellExtra;
    // Scales the widths so that they add up to the page width. Example: used 3600 on a width of
    // 4000 gives spread 1.11. When the font stopped at its minimum, spread is below 1 and the
    // texts are elided.
    const double spread = used > 0 ? l.area.width() / used : 1.0;
    for (double w : natural)
        l.widths << (w * scale + cellExtra) * spread;

    l.titleFont = makeFont(14, true);
    l.headFont = makeFont(points, true);
    l.bodyFont = makeFont(points, false);
    l.footFont = makeFont(8, false);
    // No title leaves its height zero, so the first page gets the full room.
    l.titleH = m_title.isEmpty() ? 0 : QFontMetricsF(l.titleFont, printer).height() * 2.0;
    l.headH = QFontMetricsF(l.headFont, printer).height() * 1.7;
    l.rowH = QFontMetricsF(l.bodyFont, printer).height() * 1.6;
    l.footH = QFontMetricsF(l.footFont, printer).height() * 2.0;

    // Pages: the first below the title, every page below the header row and
    // above the page number.
    int row = 0;
    bool firstPage = true;
    // do-while gives one page even for an empty table. fits is at least 1, so the loop always
    // advances. Example: room 3000 and rowH 90 give 33 rows a page.
    do {
        l.pageFirst << row;
        const double room = l.area.height() - (firstPage ? l.titleH : 0) - l.headH - l.footH;
        const int fits = std::max(1, int(std::floor(room / l.rowH)));
        row += fits;
        firstPage = false;
    } while (row < l.rows);
    return l;
}

int GridPrinter::pageCount(QPrinter *printer) const { return int(layoutFor(printer).pageFirst.size()); }

void GridPrinter::paint(QPrinter *printer) const
{
    // The same layout as pageCount for this printer, so the two always agree on the number of
    // pages.
    const Layout l = layoutFor(printer);
    QAbstractItemModel *model = m_grid ? m_grid->model() : nullptr;
    QPainter p;
    if (!p.begin(printer))
        throw AppError(QStringLiteral("打印机无法开始打印"));
    QPen pen(Qt::black);
    pen.setWidthF(l.pen);
    const double tableW = [&] {
        double w = 0;
        for (double x : l.widths)
            w += x;
        return w;
    }();
    const int pages = int(l.pageFirst.size());
    for (int page = 0; page < pages; ++page) {
        // Beginning the painter opens the first page, so only the later pages need newPage.
        if (page > 0 && !printer->newPage())
            throw AppError(QStringLiteral("打印机无法换页"));
        double y = 0;
        if (page == 0 && l.titleH > 0) {
            p.setFont(l.titleFont);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, l.area.width(), l.titleH), Qt::AlignCenter, m_title);
            y += l.titleH;
        }

        // Header row.
        p.setFont(l.headFont);
        // The fill comes before the cell rectangles, so the borders are drawn over it.
        p.fillRect(QRectF(0, y, tableW, l.headH), QColor(0xE4, 0xE4, 0xE4));
        p.setPen(pen);
        double x = 0;
        for (int i = 0; i < l.columns.size(); ++i) {
            const QRectF cell(x, y, l.widths.at(i), l.headH);
            p.drawRect(cell);
            const QRectF inner = cell.adjusted(l.pad, 0, -l.pad, 0);
            p.drawText(inner, Qt::AlignCenter,
                       QFontMetricsF(l.headFont, printer).elidedText(l.captions.at(i), Qt::ElideRight, inner.width()));
            x += l.widths.at(i);
        }
        y += l.headH;

        // Rows of this page.
        p.setFont(l.bodyFont);
        const QFontMetricsF bm(l.bodyFont, printer);
        const int from = l.pageFirst.at(page);
        // A page ends at the next page's first row, or at rows on the last page.
        const int to = page + 1 < pages ? l.pageFirst.at(page + 1) : l.rows;
        for (int r = from; r < to; ++r) {
            x = 0;
            for (int i = 0; i < l.columns.size(); ++i) {
                const QRectF cell(x, y, l.widths.at(i), l.rowH);
                p.drawRect(cell);
                // With no grid or no model, rows is 0, so this loop never runs and model is never
                // used.
                const QModelIndex index = model->index(r, l.columns.at(i));
                if (const CheckBoxDelegate *check = l.checks.at(i)) {
                    // Uses the possibly shrunk body font. The layout reserved room for a box at
                    // the designed size, which is never smaller.
                    const double s = bm.height() * 0.8;
                    const QRectF box(cell.center().x() - s / 2, cell.center().y() - s / 2, s, s);
                    p.drawRect(box);
                    if (check->isChecked(index)) {
                        QPen tick = pen;
                        tick.setWidthF(l.pen * 2);
                        p.setPen(tick);
                        // The tick points are fractions of the box side. The pen is doubled only
                        // for the tick and then restored, so the borders keep their width.
                        p.drawPolyline(QPolygonF({QPointF(box.left() + s * 0.2, box.top() + s * 0.5),
                                                  QPointF(box.left() + s * 0.42, box.top() + s * 0.75),
                                                  QPointF(box.left() + s * 0.82, box.top() + s * 0.22)}));
                        p.setPen(pen);
                    }
                } else {
                    const QRectF inner = cell.adjusted(l.pad, 0, -l.pad, 0);
                    const QString text = index.data(Qt::DisplayRole).toString();
                    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                               bm.elidedText(text, Qt::ElideRight, inner.width()));
                }
                x += l.widths.at(i);
            }
            y += l.rowH;
        }

        // Page number at the foot of the page.
        p.setFont(l.footFont);
        // Placed at the bottom of the printable area, however many rows the page holds.
        p.drawText(QRectF(0, l.area.height() - l.footH, l.area.width(), l.footH), Qt::AlignCenter,
                   QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(pages));
    }
    if (!p.end())
        throw AppError(QStringLiteral("打印失败"));
}

void GridPrinter::preview(QWidget *parent)
{
    // Building the dialog renders every page. The optional ends the wait cursor before the modal
    // loop starts.
    std::optional<WaitCursor> wait(std::in_place); // the pages laid out first
    GridPrintPreview dlg(this, parent);
    wait.reset();
    Modal::exec(&dlg);
}

bool GridPrinter::pageSetup(QWidget *parent)
{
    QPageSetupDialog dlg(m_printer.get(), parent);
    return Modal::exec(&dlg) == QDialog::Accepted;
}

bool GridPrinter::print(QWidget *parent)
{
    // A separate printer, so what is chosen in the print dialog leaves m_printer, and with it the
    // preview, unchanged.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setPageLayout(m_printer->pageLayout());
    if (!Modal::printDialog(&printer, parent))
        return false;
    // The dialog may put the printer's default paper in place of the one chosen
    // in the page setup; the print keeps the layout the preview showed.
    printer.setPageLayout(m_printer->pageLayout());
    WaitCursor wait;
    PrintToFile file(&printer);
    paint(&printer);
    // Reached only when paint returns; if paint throws, commit is skipped.
    file.commit();
    return true;
}

// ---------------------------------------------------------------------------

GridPrintPreview::GridPrintPreview(GridPrinter *gridPrinter, QWidget *parent)
    : QDialog(parent), m_gridPrinter(gridPrinter)
{
    setObjectName(QStringLiteral("GridPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lay->addWidget(bar);
    m_view = new QPrintPreviewWidget(gridPrinter->printer(), this);
    m_view->setObjectName(QStringLiteral("previewView"));
    lay->addWidget(m_view, 1);

    QStyle *st = style();
    // Each action runs inside ErrorBox::guard and then refreshes the page label, so paging and
    // page setup keep the label current.
    auto add = [&](const char *name, const QString &caption, QStyle::StandardPixmap icon, auto fn) {
        auto *a = bar->addAction(st->standardIcon(icon), caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] {
            ErrorBox::guard(fn);
            updatePageLabel();
        });
        return a;
    };
    add("actPrint", QStringLiteral("打印"), QStyle::SP_DialogSaveButton, [this] { actPrintExecute(); });
    add("actPageSetup", QStringLiteral("页面设置"), QStyle::SP_FileDialogDetailedView,
        [this] { actPageSetupExecute(); });
    bar->addSeparator();
    add("actZoomIn", QStringLiteral("放大"), QStyle::SP_ArrowUp, [this] { m_view->zoomIn(); });
    add("actZoomOut", QStringLiteral("缩小"), QStyle::SP_ArrowDown, [this] { m_view->zoomOut(); });
    add("actFitWidth", QStringLiteral("页宽"), QStyle::SP_ToolBarHorizontalExtensionButton,
        [this] { m_view->fitToWidth(); });
    add("actFitPage", QStringLiteral("整页"), QStyle::SP_TitleBarNormalButton, [this] { m_view->fitInView(); });
    bar->addSeparator();
    add("actFirstPage", QStringLiteral("首页"), QStyle::SP_MediaSkipBackward, [this] { m_view->setCurrentPage(1); });
    add("actPriorPage", QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward,
        [this] { m_view->setCurrentPage(std::max(1, m_view->currentPage() - 1)); });
    add("actNextPage", QStringLiteral("下一页"), QStyle::SP_MediaSeekForward,
        [this] { m_view->setCurrentPage(std::min(m_view->pageCount(), m_view->currentPage() + 1)); });
    add("actLastPage", QStringLiteral("末页"), QStyle::SP_MediaSkipForward,
        [this] { m_view->setCurrentPage(m_view->pageCount()); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    add("actClose", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, [this] { reject(); });

    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { ErrorBox::guard([&] { m_gridPrinter->paint(printer); }); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageLabel(); });

    const QWidget *top = parent ? parent->window() : nullptr;
    // 9/10 of the parent's window, at least 800 × 600; 1000 × 760 without a parent.
    resize(top ? QSize(std::max(800, top->width() * 9 / 10), std::max(600, top->height() * 9 / 10))
               : QSize(1000, 760));
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_view->fitToWidth();
    // Renders now, so updatePageLabel sees the real page count.
    m_view->updatePreview();
    updatePageLabel();
}

int GridPrintPreview::pageCount() const { return m_view->pageCount(); }

// Gives 0 while there are no pages.
int GridPrintPreview::currentPage() const { return m_view->pageCount() > 0 ? m_view->currentPage() : 0; }

void GridPrintPreview::refresh() { m_view->updatePreview(); }

void GridPrintPreview::actPrintExecute() { m_gridPrinter->print(this); }

void GridPrintPreview::actPageSetupExecute()
{
    // Redrawn only when the dialog was accepted.
    if (m_gridPrinter->pageSetup(this))
        refresh();
}

void GridPrintPreview::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(currentPage()).arg(pageCount()));
}

#include "moc_gridprinter.cpp"
