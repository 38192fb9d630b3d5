#pragma once
// The preview control: shows the prepared pages of a report, zooms, pages and
// prints. It draws through the report's own printer path, so the preview is
// exactly what prints.

#include <QWidget>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class ReportEngine;

class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    // The report shown; the preview follows every prepare() of it. Not owned.
    void setReport(ReportEngine *report);
    ReportEngine *report() const { return m_report; }

    // Draws the report's prepared pages again.
    void refresh();

    void zoom100();        // actual size
    void zoomWholePage();  // the whole page in view, whatever its shape; kept so on a resize
    void zoomPageWidth();  // the page width fills the view
    double zoomFactor() const;
    bool isZoom100() const;

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    int currentPage() const; // 1-based; 0 without pages
    int pageCount() const;

    // The print dialog (through the modal seam), then the prepared pages printed.
    // Returns whether it printed.
    bool print();

    QPrintPreviewWidget *view() const { return m_view; }
    QPrinter *printer() const { return m_printer.get(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitWholePage();

    bool m_wholePage = false; // 整页 is in force
    ReportEngine *m_report = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_view = nullptr;
};
