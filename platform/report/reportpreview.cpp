/*
 * Hosts a QPrintPreviewWidget over a printer this widget owns and fills it by calling the engine's
 * printPages whenever the view asks for pages, so preview and print share one drawing path.
 * setReport links the engine's prepared signal to refresh, which applies the template's page setup
 * before the view redraws. Zoom is left to the view, except whole-page mode, which this widget
 * works out again on each resize.
 */
#include "report/reportpreview.h"

#include "ui/modal.h"
#include "report/reportengine.h"

#include <QGraphicsView>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

ReportPreview::ReportPreview(QWidget *parent)
    : QWidget(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("previewView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // While there is no report, or it is not prepared, nothing is drawn on the pages the view asks
    // for.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_report && m_report->isPrepared())
            m_report->printPages(printer);
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(ReportEngine *report)
{
    // Drops every connection from the previous engine, so its later prepare() no longer refreshes
    // this view.
    if (m_report)
        disconnect(m_report, nullptr, this, nullptr);
    m_report = report;
    if (m_report) {
        connect(m_report, &ReportEngine::prepared, this, &ReportPreview::refresh);
        // Clears the pointer when the engine is deleted, so refresh and print stop using it.
        connect(m_report, &QObject::destroyed, this, [this] { m_report = nullptr; });
    }
    refresh();
}

void ReportPreview::refresh()
{
    // Page size and orientation must be on the printer before updatePreview asks for pages.
    if (m_report)
        m_report->setupPrinter(m_printer.get());
    m_view->updatePreview();
}

void ReportPreview::zoom100()
{
    // Leaving whole-page mode stops resizeEvent from refitting over this zoom.
    m_wholePage = false;
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(1.0);
}

void ReportPreview::zoomWholePage()
{
    // Qt's own fit leaves a page that is already wholly in view at its size
    // (a wide form at 100 %): the fit is worked out here, and again whenever
    // the view changes size.
    m_wholePage = true;
    fitWholePage();
}

void ReportPreview::fitWholePage()
{
    QWidget *viewport = m_view->findChild<QGraphicsView *>() ? m_view->findChild<QGraphicsView *>()->viewport() : m_view;
    const QSizeF mm = m_printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
    if (mm.isEmpty() || viewport->width() <= 0 || viewport->height() <= 0)
        return;
    // The page as the preview lays it out: a border of a 25th of its longer side
    // round it, and a few pixels of room.
    const double border = 2 * qMax(mm.width(), mm.height()) / 25;
    const double wPx = (mm.width() + border) * logicalDpiX() / 25.4;
    const double hPx = (mm.height() + border) * logicalDpiY() / 25.4;
    const double room = 4;
    const double factor = qMin((viewport->width() - room) / wPx, (viewport->height() - room) / hPx);
    if (factor <= 0)
        return;
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(factor);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_wholePage)
        fitWholePage();
}

void ReportPreview::zoomPageWidth()
{
    m_wholePage = false;
    m_view->fitToWidth();
}

double ReportPreview::zoomFactor() const { return m_view->zoomFactor(); }

bool ReportPreview::isZoom100() const
{
    return m_view->zoomMode() == QPrintPreviewWidget::CustomZoom && qFuzzyCompare(m_view->zoomFactor(), 1.0);
}

void ReportPreview::firstPage() { m_view->setCurrentPage(1); }

void ReportPreview::previousPage() { m_view->setCurrentPage(qMax(1, m_view->currentPage() - 1)); }

void ReportPreview::nextPage() { m_view->setCurrentPage(qMin(m_view->pageCount(), m_view->currentPage() + 1)); }

void ReportPreview::lastPage() { m_view->setCurrentPage(m_view->pageCount()); }

int ReportPreview::currentPage() const { return m_view->pageCount() > 0 ? m_view->currentPage() : 0; }

int ReportPreview::pageCount() const { return m_view->pageCount(); }

bool ReportPreview::print()
{
    if (!m_report)
        return false;
    return m_report->print(this);
}
