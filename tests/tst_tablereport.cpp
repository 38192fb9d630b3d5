// The list print's preview: pages are drawn when they come into sight, so a list
// of any length shows at once and holds only the pages in sight; paging and zoom;
// what the preview shows of a page is what the printer gets.
#include "report/tablereport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QtTest>

#include <set>

namespace {

// A list of rows x 3 columns whose cells say which row and column they are; every
// row asked for is noted.
TableReport listOf(int rows, std::set<int> *asked)
{
    TableReport r;
    r.setTitle(QStringLiteral("票据查询"));
    r.setColumns({{QStringLiteral("流水号"), 120, Qt::AlignLeft},
                  {QStringLiteral("收票人全称"), 200, Qt::AlignLeft},
                  {QStringLiteral("小写金额"), 100, Qt::AlignRight}});
    r.setRows(rows, [asked](int row, int column) {
        asked->insert(row);
        return QStringLiteral("R%1C%2").arg(row).arg(column);
    });
    return r;
}

// Share of pixels of an image that are not white.
double inked(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    qint64 dark = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qGray(line[x]) < 200)
                ++dark;
    }
    return double(dark) / (qint64(img.width()) * img.height());
}

} // namespace

class TestTableReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longListShowsAtOnceDrawingOnlyPagesInSight()
    {
        std::set<int> asked;
        const TableReport report = listOf(1000000, &asked);
        TablePreviewDialog preview(&report);
        QPrinter printer(QPrinter::HighResolution);
        report.setupPrinter(&printer);
        const int pages = report.pageCount(&printer);
        QVERIFY(pages > 10000);
        QCOMPARE(preview.view()->pageCount(), pages);
        QVERIFY(asked.empty()); // nothing drawn before it is shown

        QElapsedTimer t;
        t.start();
        preview.show();
        const QImage first = preview.grab().toImage();
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(preview.view()->currentPage(), 1);
        QVERIFY(!asked.empty());
        QCOMPARE(*asked.begin(), 0);
        // Only rows of the first pages were asked for.
        QVERIFY2(*asked.rbegin() < 200, qPrintable(QString::number(*asked.rbegin())));
        QVERIFY(inked(preview.view()->viewport()->grab().toImage()) > 0.01);

        asked.clear();
        preview.findChild<QAction *>(QStringLiteral("actLast"))->trigger();
        QCOMPARE(preview.view()->currentPage(), pages);
        preview.view()->viewport()->grab();
        QVERIFY(asked.count(999999));
        QVERIFY2(*asked.begin() > 999000, qPrintable(QString::number(*asked.begin())));

        preview.findChild<QAction *>(QStringLiteral("actFirst"))->trigger();
        QCOMPARE(preview.view()->currentPage(), 1);
        preview.findChild<QAction *>(QStringLiteral("actNext"))->trigger();
        QCOMPARE(preview.view()->currentPage(), 2);
        preview.findChild<QAction *>(QStringLiteral("actPrior"))->trigger();
        QCOMPARE(preview.view()->currentPage(), 1);
    }

    void zoomKeepsThePageInSight()
    {
        std::set<int> asked;
        const TableReport report = listOf(2000, &asked);
        TablePreviewDialog preview(&report);
        preview.resize(1200, 600); // wider than the page: the whole page is smaller than its width
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        TablePreviewView *view = preview.view();
        const double fitted = view->zoomFactor();
        // Fitted to the width: the paper as wide as the view, less its margins.
        QVERIFY(fitted > 0.5 && fitted < 1.5);
        view->setCurrentPage(5);
        preview.findChild<QAction *>(QStringLiteral("actZoomIn"))->trigger();
        QVERIFY(view->zoomFactor() > fitted);
        QCOMPARE(view->currentPage(), 5);
        preview.findChild<QAction *>(QStringLiteral("actFitPage"))->trigger();
        QVERIFY(view->zoomFactor() < fitted);
        QCOMPARE(view->currentPage(), 5);
        preview.findChild<QAction *>(QStringLiteral("actFitWidth"))->trigger();
        QCOMPARE(view->zoomFactor(), fitted);
        // Zoomed far in, a page is drawn in part and the view still paints.
        for (int i = 0; i < 12; ++i)
            view->zoomIn();
        QVERIFY(view->zoomFactor() > 4);
        QVERIFY(inked(view->viewport()->grab().toImage()) > 0.001);
    }

    void aPageDrawsItsOwnRows()
    {
        std::set<int> asked;
        const TableReport report = listOf(100, &asked);
        QPrinter printer(QPrinter::HighResolution);
        report.setupPrinter(&printer);
        const int pages = report.pageCount(&printer);
        QVERIFY(pages >= 2);
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        QImage img(area.size() / 10, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setDotsPerMeterX(int(printer.resolution() / 0.0254));
        img.setDotsPerMeterY(int(printer.resolution() / 0.0254));
        QPainter p(&img);
        p.scale(0.1, 0.1);
        report.paintPage(p, &printer, 0);
        const int perPage = int(asked.size());
        QVERIFY(perPage > 5);
        QCOMPARE(*asked.begin(), 0);
        QCOMPARE(*asked.rbegin(), perPage - 1);
        asked.clear();
        report.paintPage(p, &printer, 1);
        QCOMPARE(*asked.begin(), perPage);
        p.end();
        QVERIFY(inked(img) > 0.01);
    }
};

QTEST_MAIN(TestTableReport)
#include "tst_tablereport.moc"
