/*
 * Lays out a list of rows and captioned columns as printed table pages, draws them on a printer or
 * into preview images, and runs a scrollable, zoomable preview dialog. TableReport::layout turns
 * the printer's page area, the fonts and the column widths into a Layout that gives row height,
 * rows per page and column bands, and drawPage paints one page index from it. A page index runs
 * through every band of one block of rows before the next block. TablePreviewView renders only the
 * pages in sight, at the printer's resolution scaled to its zoom, and keeps a few whole pages in a
 * small cache. TablePreviewDialog owns the printer, sets it up through the report, and connects
 * toolbar actions to the view and to printing.
 */
#include "report/tablereport.h"

#include "ui/datagrid.h"
#include "ui/modal.h"
#include "ui/printtofile.h"
#include "ui/waitcursor.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Screen pixels per inch; column widths and the preview's zoom 1 are measured against it.
constexpr double ScreenDpi = 96.0;
constexpr double BodyPoints = 9.0;
constexpr double TitlePoints = 14.0;

QFont bodyFont()
{
    QFont f = QApplication::font();
    f.setPointSizeF(BodyPoints);
    f.setBold(false);
    return f;
}

QFont titleFont()
{
    QFont f = QApplication::font();
    f.setPointSizeF(TitlePoints);
    f.setBold(true);
    return f;
}
} // namespace

// Everything drawPage needs, computed once for a printer: sizes are in the printer's device
// pixels.
struct TableReport::Layout
{
    QRectF page;          // the printable area in device pixels
    double rowHeight = 0; // one row and the header row
    double titleHeight = 0;
    double footerHeight = 0;
    double padding = 0;   // between cell border and text
    QList<double> widths; // per column, device pixels
    QList<QList<int>> bands; // the columns of each page width, left to right (repeated key columns first)
    int rowsPerPage = 1;
    int rowPages = 1;
    // Each block of rows is printed once per band, so 3 row pages with 2 bands make 6 pages.
    int pages() const { return rowPages * int(bands.size()); }
};

void TableReport::setRows(int count, CellText text)
{
    // A negative count is taken as no rows.
    m_rowCount = std::max(0, count);
    m_text = std::move(text);
}

TableReport TableReport::fromGrid(const DataGrid &grid, const QString &title)
{
    TableReport r;
    r.setTitle(title);
    const QList<int> cols = grid.visibleColumns();
    QAbstractItemModel *model = grid.model();
    QList<TableReportColumn> columns;
    for (int c : cols) {
        TableReportColumn col;
        col.caption = grid.columnCaption(c);
        col.width = grid.columnWidth(c);
        // Alignment is read from the first row only and applied to the whole column; with no rows
        // the column is left-aligned.
        const QVariant a = model->rowCount() > 0 ? model->data(model->index(0, c), Qt::TextAlignmentRole) : QVariant();
        col.alignment = a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
        columns << col;
    }
    r.setColumns(columns);
    // The report's column index maps back to the model column through cols, and the captured model
    // pointer is used each time a cell is drawn, so the model must outlive any printing or preview
    // of this report.
    r.setRows(model->rowCount(), [model, cols](int row, int column) {
        return model->data(model->index(row, cols.value(column)), Qt::DisplayRole).toString();
    });
    return r;
}

void TableReport::setupPrinter(QPrinter *printer) const
{
    printer->setFullPage(false);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                       QPageLayout::Millimeter));
}

TableReport::Layout TableReport::layout(QPrinter *printer, QPainter *painter) const
{
    Layout l;
    const int dpi = printer->resolution();
    // The page rect starts at 0,0 because painters on a printer without full-page mode already
    // draw from the margin's corner.
    l.page = QRectF(QPointF(0, 0), printer->pageLayout().paintRectPixels(dpi).size());
    // Converts screen widths to device pixels: at 600 dpi a factor of 6.25, so an 80-pixel column
    // becomes 500.
    const double toDevice = dpi / ScreenDpi;
    // Metrics come from the painter's device when there is one, otherwise from the printer, so
    // sizes match the device the text lands on.
    const QFontMetricsF body(bodyFont(), painter ? painter->device() : printer);
    const QFontMetricsF head(titleFont(), painter ? painter->device() : printer);
    l.rowHeight = std::ceil(body.height() * 1.5);
    l.titleHeight = std::ceil(head.height() * 1.8);
    l.footerHeight = std::ceil(body.height() * 1.8);
    l.padding = std::ceil(body.averageCharWidth() * 0.5);

    // A column as wide as on screen, and never narrower than its caption.
    for (const TableReportColumn &c : m_columns) {
        // The narrowest width that still shows the whole caption: text plus padding on both sides
        // plus the two border pixels.
        const double caption = std::ceil(body.horizontalAdvance(c.caption)) + 2 * l.padding + 2;
        // Screen widths below 24 count as 24, and no column may exceed the page width, so every
        // column fits on some band.
        l.widths << std::min(std::max(std::max(c.width, 24) * toDevice, caption), l.page.width());
    }
    // Columns fill a page's width from the left; those that do not fit start the
    // next band, which begins with the key columns printed before.
    const int n = int(l.widths.size());
    int next = 0;
    while (next < n) {
        QList<int> band;
        double used = 0;
        // Only bands after the first repeat key columns, and only those already printed (k <
        // next), as long as together they take at most half the page width.
        if (!l.bands.isEmpty())
            for (int k : m_keyColumns)
                if (k >= 0 && k < next && used + l.widths.at(k) <= l.page.width() / 2) {
                    band << k;
                    used += l.widths.at(k);
                }
        const qsizetype repeated = band.size();
        // The first new column is always taken even if it overflows, so each pass advances next
        // and the loop ends.
        while (next < n && (band.size() == repeated || used + l.widths.at(next) <= l.page.width())) {
            band << next;
            used += l.widths.at(next);
            ++next;
        }
        l.bands << band;
    }
    // With no columns at all, one empty band keeps pages() at least 1 and the modulo in drawPage
    // defined.
    if (l.bands.isEmpty())
        l.bands << QList<int>();

    // The header row repeats on every page, so it is taken from the height left for data rows.
    const double rowsArea = l.page.height() - l.titleHeight - l.footerHeight - l.rowHeight;
    // Example: height 4000, title 100, footer 100, rows 60 leaves 3740, i.e. 62 rows; at least one
    // row is kept even on a tiny page.
    l.rowsPerPage = std::max(1, int(std::floor(rowsArea / l.rowHeight)));
    // Ceiling division: 130 rows at 62 per page give 3 row pages; zero rows still give one page
    // showing only the header.
    l.rowPages = std::max(1, (m_rowCount + l.rowsPerPage - 1) / l.rowsPerPage);
    return l;
}

int TableReport::pageCount(QPrinter *printer) const { return layout(printer, nullptr).pages(); }

void TableReport::drawPage(QPainter &p, const Layout &l, int page) const
{
    // Example with 2 bands: page 3 is row page 1 printed with band 1.
    const int rowPage = page / int(l.bands.size());
    const QList<int> band = l.bands.at(page % int(l.bands.size()));
    // Line width grows with the row height so borders keep their weight at high resolutions.
    const double pen = std::max(1.0, l.rowHeight / 40.0);

    p.setFont(titleFont());
    p.setPen(QPen(Qt::black, pen));
    p.drawText(QRectF(0, 0, l.page.width(), l.titleHeight), Qt::AlignHCenter | Qt::AlignVCenter, m_title);

    p.setFont(bodyFont());
    double y = l.titleHeight;
    auto cellRect = [&](double x, int column) { return QRectF(x, y, l.widths.at(column), l.rowHeight); };
    auto textRect = [&](const QRectF &r) { return r.adjusted(l.padding, 0, -l.padding, 0); };

    // The header: the captions on grey.
    double x = 0;
    for (int c : band) {
        const QRectF r = cellRect(x, c);
        p.fillRect(r, QColor(0xE4, 0xE4, 0xE4));
        p.drawRect(r);
        p.drawText(textRect(r), Qt::AlignCenter,
                   p.fontMetrics().elidedText(m_columns.at(c).caption, Qt::ElideRight, int(textRect(r).width())));
        x += l.widths.at(c);
    }
    y += l.rowHeight;

    // lastRow is capped by the row count, so the final page may hold fewer rows.
    const int firstRow = rowPage * l.rowsPerPage;
    const int lastRow = std::min(m_rowCount, firstRow + l.rowsPerPage);
    for (int row = firstRow; row < lastRow; ++row) {
        x = 0;
        for (int c : band) {
            const QRectF r = cellRect(x, c);
            p.drawRect(r);
            // Without a cell-text function the cells stay empty but the grid is still drawn.
            const QString text = m_text ? m_text(row, c) : QString();
            p.drawText(textRect(r), int(m_columns.at(c).alignment) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, int(textRect(r).width())));
            x += l.widths.at(c);
        }
        y += l.rowHeight;
    }

    // The footer shows the 1-based page number and the total page count.
    p.drawText(QRectF(0, l.page.height() - l.footerHeight, l.page.width(), l.footerHeight), Qt::AlignCenter,
               QStringLiteral("第 %1 页  共 %2 页").arg(page + 1).arg(l.pages()));
}

void TableReport::paintPage(QPainter &painter, QPrinter *printer, int page) const
{
    // The layout is recomputed from the printer on every call, so it matches what printPages would
    // produce for the same setup.
    const Layout l = layout(printer, nullptr);
    if (page >= 0 && page < l.pages())
        drawPage(painter, l, page);
}

void TableReport::printPages(QPrinter *printer) const
{
    QPainter p(printer);
    // The painter is created before the layout so the font metrics come from the open paint
    // device.
    const Layout l = layout(printer, &p);
    for (int page = 0; page < l.pages(); ++page) {
        // A new sheet is started before each page but the first; the painter is already on the
        // first sheet.
        if (page > 0)
            printer->newPage();
        drawPage(p, l, page);
    }
}

// ---------------------------------------------------------------------------

namespace {
constexpr int PageGap = 12;          // around the pages, screen pixels
constexpr int CachedPages = 6;
// A page image uses 4 bytes per pixel (RGB32): A4 landscape at zoom 1 is about 1123 by 794 pixels,
// roughly 3.6 MB, and is cached; at zoom 2 it is about 14 MB and is not.
constexpr qsizetype CachedPageBytes = 8 * 1024 * 1024; // a larger page is drawn in part, uncached
constexpr double MinZoom = 0.1, MaxZoom = 8.0;
} // namespace

TablePreviewView::TablePreviewView(const TableReport *report, QPrinter *printer, QWidget *parent)
    : QAbstractScrollArea(parent), m_report(report), m_printer(printer)
{
    // The page count is fixed here from the printer's setup when the view is built.
    m_pages = m_report->pageCount(m_printer);
    m_current = m_pages > 0 ? 1 : 0;
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    applyFit();
}

QSizeF TablePreviewView::paperPixels() const
{
    const QSizeF mm = m_printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Millimetres to 96-dpi pixels: 297 mm becomes about 1122.5 pixels.
    return mm / 25.4 * ScreenDpi;
}

QSize TablePreviewView::pageSize() const
{
    const QSizeF s = paperPixels() * m_zoom;
    return QSize(std::max(1, int(std::lround(s.width()))), std::max(1, int(std::lround(s.height()))));
}

// Pages are stacked with a gap above each: with a 794-pixel page height, page 2 starts at 12 + 2 ×
// 806 = 1624.
int TablePreviewView::pageTop(int page) const { return PageGap + page * (pageSize().height() + PageGap); }

void TablePreviewView::applyFit()
{
    const QSizeF paper = paperPixels();
    const QSize room = viewport()->size();
    double zoom = m_zoom;
    if (m_fit == Fit::Width)
        zoom = (room.width() - 2.0 * PageGap) / paper.width();
    else if (m_fit == Fit::Page)
        zoom = std::min((room.width() - 2.0 * PageGap) / paper.width(), (room.height() - 2.0 * PageGap) / paper.height());
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    // A changed zoom goes through changeZoom, which also rebuilds the scroll bars and keeps the
    // current page; otherwise only the ranges need refreshing for the new viewport size.
    if (!qFuzzyCompare(zoom, m_zoom)) {
        changeZoom(zoom);
    } else {
        // m_paging stops the scroll changes caused by new ranges from replacing m_current in
        // scrollContentsBy.
        m_paging = true;
        updateScrollBars();
        m_paging = false;
    }
    viewport()->update();
}

void TablePreviewView::updateScrollBars()
{
    const QSize page = pageSize();
    // Computed in 64 bits so many pages at a high zoom cannot overflow int; the range is then
    // clamped to INT_MAX.
    const qint64 height = PageGap + qint64(m_pages) * (page.height() + PageGap);
    const int width = page.width() + 2 * PageGap;
    const QSize room = viewport()->size();
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - room.height(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setRange(0, std::max(0, width - room.width()));
}

int TablePreviewView::pageInSight() const
{
    if (m_pages <= 0)
        return 0;
    const int top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    const int height = pageSize().height(), step = height + PageGap;
    // best starts as the page at the viewport's top, used when the loop sees no page; the strict
    // comparison below keeps the first of pages showing the same height.
    int best = std::clamp(top / step + 1, 1, m_pages), seen = -1;
    for (int i = std::max(0, top / step); i < m_pages && pageTop(i) < bottom; ++i) {
        const int shown = std::min(bottom, pageTop(i) + height) - std::max(top, pageTop(i));
        if (shown > seen) {
            seen = shown;
            best = i + 1;
        }
    }
    return best;
}

void TablePreviewView::setCurrentPage(int page)
{
    if (m_pages <= 0)
        return;
    m_current = std::clamp(page, 1, m_pages);
    m_paging = true;
    // pageTop minus the gap equals (page − 1) × step, which puts the gap above the page at the
    // viewport's top.
    verticalScrollBar()->setValue(pageTop(m_current - 1) - PageGap);
    m_paging = false;
    viewport()->update();
}

void TablePreviewView::setZoomFactor(double zoom)
{
    // An explicit zoom ends fit mode, so later resizes no longer change it.
    m_fit = Fit::None;
    const double z = std::clamp(zoom, MinZoom, MaxZoom);
    if (!qFuzzyCompare(z, m_zoom))
        changeZoom(z);
}

void TablePreviewView::changeZoom(double zoom)
{
    // The same page stays in sight; pages drawn at the old zoom are dropped.
    const int page = currentPage();
    m_zoom = zoom;
    m_cache.clear();
    m_cacheOrder.clear();
    // Shrinking ranges can clamp the scroll value; the guard keeps the page saved above so
    // setCurrentPage returns to it.
    m_paging = true;
    updateScrollBars();
    m_paging = false;
    setCurrentPage(page);
}

void TablePreviewView::zoomIn() { setZoomFactor(m_zoom * 1.25); }
void TablePreviewView::zoomOut() { setZoomFactor(m_zoom / 1.25); }

void TablePreviewView::fitToWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void TablePreviewView::fitInView()
{
    m_fit = Fit::Page;
    applyFit();
}

void TablePreviewView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    applyFit();
}

void TablePreviewView::scrollContentsBy(int, int)
{
    // Scrolling by the user updates the current page; scrolls made by the view's own paging keep
    // the page that was set.
    if (!m_paging)
        m_current = pageInSight();
    viewport()->update();
}

QImage TablePreviewView::drawPage(int page, const QRect &part) const
{
    // Drawn at the printer's resolution (fonts take their size from it) and
    // scaled to the screen, so the preview is the print.
    const int dpi = m_printer->resolution();
    QImage image(part.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image gets the printer's resolution so fonts set in points render at the same pixel size
    // that layout measured on the printer.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps device pixels to screen pixels: zoom 1 at 1200 dpi gives 0.08.
    const double scale = m_zoom * ScreenDpi / dpi;
    // The part offset is in screen pixels, so it is applied before scaling; the margin offset
    // after it is in device pixels.
    p.translate(-part.topLeft());
    p.scale(scale, scale);
    const QMarginsF margins = m_printer->pageLayout().marginsPixels(dpi);
    // paintPage draws from the printable area's corner, while the preview image shows the whole
    // paper, so the margins are added here.
    p.translate(margins.left(), margins.top());
    m_report->paintPage(p, m_printer, page);
    return image;
}

void TablePreviewView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (m_pages <= 0)
        return;
    const QSize page = pageSize();
    const int step = page.height() + PageGap;
    const int top = verticalScrollBar()->value();
    // When the view is wider than a page plus gaps, the pages are centred horizontally.
    const int left = PageGap - horizontalScrollBar()->value()
                     + std::max(0, (viewport()->width() - page.width() - 2 * PageGap) / 2);
    // Only pages whose step-sized slot overlaps the viewport are visited; pages not crossing the
    // event rect are skipped below.
    const int first = std::max(0, (top - PageGap) / step);
    const int last = std::min(m_pages - 1, (top + viewport()->height()) / step);
    auto *self = const_cast<TablePreviewView *>(this);
    for (int i = first; i <= last; ++i) {
        const QRect onScreen(QPoint(left, pageTop(i) - top), page);
        const QRect seen = onScreen.intersected(event->rect());
        if (seen.isEmpty())
            continue;
        p.setPen(Qt::black);
        p.drawRect(onScreen.adjusted(-1, -1, 0, 0));
        // Pages over the byte limit are rendered for the visible part only, on every paint, and
        // never enter the cache.
        if (qsizetype(page.width()) * page.height() * 4 > CachedPageBytes) {
            // A page larger than the cache takes: only the part in sight.
            const QRect part = seen.translated(-onScreen.topLeft());
            p.drawImage(seen.topLeft(), drawPage(i, part));
            continue;
        }
        // The cache is filled during painting through a const_cast; eviction drops the oldest
        // inserted page, and a cache hit does not refresh its position.
        auto it = self->m_cache.find(i);
        if (it == self->m_cache.end()) {
            it = self->m_cache.insert(i, drawPage(i, QRect(QPoint(0, 0), page)));
            self->m_cacheOrder.append(i);
            while (self->m_cacheOrder.size() > CachedPages)
                self->m_cache.remove(self->m_cacheOrder.takeFirst());
        }
        p.drawImage(onScreen.topLeft(), *it);
    }
}

TablePreviewDialog::TablePreviewDialog(const TableReport *report, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_report(report)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TablePreviewDialog"));
    setWindowTitle(QStringLiteral("打印预览 - ") + report->title());
    // The report sets A4 landscape with margins before the view is built, because the view reads
    // the page count and paper size from this printer.
    m_report->setupPrinter(m_printer.get());

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    // The view keeps raw pointers to the report and the printer; the dialog owns the printer and
    // the caller owns the report.
    m_view = new TablePreviewView(m_report, m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("PreviewView"));

    auto action = [&](const char *name, const QString &text, auto fn) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    action("actPrint", QStringLiteral("打印"), [this] { print(); });
    bar->addSeparator();
    action("actZoomIn", QStringLiteral("放大"), [this] { m_view->zoomIn(); });
    action("actZoomOut", QStringLiteral("缩小"), [this] { m_view->zoomOut(); });
    action("actFitPage", QStringLiteral("整页"), [this] { m_view->fitInView(); });
    action("actFitWidth", QStringLiteral("页宽"), [this] { m_view->fitToWidth(); });
    bar->addSeparator();
    action("actFirst", QStringLiteral("首页"), [this] { m_view->setCurrentPage(1); });
    action("actPrior", QStringLiteral("上页"), [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    action("actNext", QStringLiteral("下页"), [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    action("actLast", QStringLiteral("末页"), [this] { m_view->setCurrentPage(m_view->pageCount()); });
    bar->addSeparator();
    action("actClose", QStringLiteral("关闭"), [this] { reject(); });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(m_view, 1);
    resize(1000, 700);
    // Fitting again after the initial resize makes the first page fill the view's width.
    m_view->fitToWidth();
}

TablePreviewDialog::~TablePreviewDialog() = default;

bool TablePreviewDialog::print()
{
    // A cancelled print dialog prints nothing and leaves printed() unchanged.
    if (!Modal::printDialog(m_printer.get(), this))
        return false;
    WaitCursor wait;
    PrintToFile file(m_printer.get());
    m_report->printPages(m_printer.get());
    // commit is called only after all pages have been drawn.
    file.commit();
    m_printed = true;
    return true;
}

#include "moc_tablereport.cpp"
