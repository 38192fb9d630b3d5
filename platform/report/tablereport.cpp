#include "report/tablereport.h"

#include "ui/datagrid.h"
#include "ui/modal.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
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
    int pages() const { return rowPages * int(bands.size()); }
};

void TableReport::setRows(int count, CellText text)
{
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
        const QVariant a = model->rowCount() > 0 ? model->data(model->index(0, c), Qt::TextAlignmentRole) : QVariant();
        col.alignment = a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
        columns << col;
    }
    r.setColumns(columns);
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
    l.page = QRectF(QPointF(0, 0), printer->pageLayout().paintRectPixels(dpi).size());
    const double toDevice = dpi / ScreenDpi;
    const QFontMetricsF body(bodyFont(), painter ? painter->device() : printer);
    const QFontMetricsF head(titleFont(), painter ? painter->device() : printer);
    l.rowHeight = std::ceil(body.height() * 1.5);
    l.titleHeight = std::ceil(head.height() * 1.8);
    l.footerHeight = std::ceil(body.height() * 1.8);
    l.padding = std::ceil(body.averageCharWidth() * 0.5);

    // A column as wide as on screen, and never narrower than its caption.
    for (const TableReportColumn &c : m_columns) {
        const double caption = std::ceil(body.horizontalAdvance(c.caption)) + 2 * l.padding + 2;
        l.widths << std::min(std::max(std::max(c.width, 24) * toDevice, caption), l.page.width());
    }
    // Columns fill a page's width from the left; those that do not fit start the
    // next band, which begins with the key columns printed before.
    const int n = int(l.widths.size());
    int next = 0;
    while (next < n) {
        QList<int> band;
        double used = 0;
        if (!l.bands.isEmpty())
            for (int k : m_keyColumns)
                if (k >= 0 && k < next && used + l.widths.at(k) <= l.page.width() / 2) {
                    band << k;
                    used += l.widths.at(k);
                }
        const qsizetype repeated = band.size();
        while (next < n && (band.size() == repeated || used + l.widths.at(next) <= l.page.width())) {
            band << next;
            used += l.widths.at(next);
            ++next;
        }
        l.bands << band;
    }
    if (l.bands.isEmpty())
        l.bands << QList<int>();

    const double rowsArea = l.page.height() - l.titleHeight - l.footerHeight - l.rowHeight;
    l.rowsPerPage = std::max(1, int(std::floor(rowsArea / l.rowHeight)));
    l.rowPages = std::max(1, (m_rowCount + l.rowsPerPage - 1) / l.rowsPerPage);
    return l;
}

int TableReport::pageCount(QPrinter *printer) const { return layout(printer, nullptr).pages(); }

void TableReport::drawPage(QPainter &p, const Layout &l, int page) const
{
    const int rowPage = page / int(l.bands.size());
    const QList<int> band = l.bands.at(page % int(l.bands.size()));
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

    const int firstRow = rowPage * l.rowsPerPage;
    const int lastRow = std::min(m_rowCount, firstRow + l.rowsPerPage);
    for (int row = firstRow; row < lastRow; ++row) {
        x = 0;
        for (int c : band) {
            const QRectF r = cellRect(x, c);
            p.drawRect(r);
            const QString text = m_text ? m_text(row, c) : QString();
            p.drawText(textRect(r), int(m_columns.at(c).alignment) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, int(textRect(r).width())));
            x += l.widths.at(c);
        }
        y += l.rowHeight;
    }

    p.drawText(QRectF(0, l.page.height() - l.footerHeight, l.page.width(), l.footerHeight), Qt::AlignCenter,
               QStringLiteral("第 %1 页  共 %2 页").arg(page + 1).arg(l.pages()));
}

void TableReport::printPages(QPrinter *printer) const
{
    QPainter p(printer);
    const Layout l = layout(printer, &p);
    for (int page = 0; page < l.pages(); ++page) {
        if (page > 0)
            printer->newPage();
        drawPage(p, l, page);
    }
}

// ---------------------------------------------------------------------------

TablePreviewDialog::TablePreviewDialog(const TableReport *report, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_report(report)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TablePreviewDialog"));
    setWindowTitle(QStringLiteral("打印预览 - ") + report->title());
    m_report->setupPrinter(m_printer.get());

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("PreviewView"));
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { m_report->printPages(printer); });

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
    m_view->fitToWidth();
}

TablePreviewDialog::~TablePreviewDialog() = default;

bool TablePreviewDialog::print()
{
    if (!Modal::printDialog(m_printer.get(), this))
        return false;
    m_report->printPages(m_printer.get());
    m_printed = true;
    return true;
}

#include "moc_tablereport.cpp"
