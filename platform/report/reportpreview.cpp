#include "report/reportpreview.h"

#include "ui/modal.h"
#include "report/reportengine.h"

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
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_report && m_report->isPrepared())
            m_report->printPages(printer);
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(ReportEngine *report)
{
    if (m_report)
        disconnect(m_report, nullptr, this, nullptr);
    m_report = report;
    if (m_report) {
        connect(m_report, &ReportEngine::prepared, this, &ReportPreview::refresh);
        connect(m_report, &QObject::destroyed, this, [this] { m_report = nullptr; });
    }
    refresh();
}

void ReportPreview::refresh()
{
    if (m_report)
        m_report->setupPrinter(m_printer.get());
    m_view->updatePreview();
}

void ReportPreview::zoom100()
{
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(1.0);
}

void ReportPreview::zoomWholePage() { m_view->fitInView(); }

void ReportPreview::zoomPageWidth() { m_view->fitToWidth(); }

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
