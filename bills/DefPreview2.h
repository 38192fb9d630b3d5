#pragma once
// The report preview window of the bills, and the entry points through which a
// bill window previews, prints and designs its template.

#include "report/reportengine.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QToolButton;
class ReportPreview;
class TBillPrintJob;

namespace Ui {
class TfrmDefPreview2;
}

class TfrmDefPreview2 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDefPreview2(QWidget *parent = nullptr);
    ~TfrmDefPreview2() override;

    // Makes the caller's report the one this window shows and prints (not owned).
    void setReport(ReportEngine *report);
    // A bill's preview prints through the bill's print job (not owned), which
    // prints nothing when the stored bill was voided, changed or deleted while
    // the preview was open: the window then says so and closes.
    void setPrintJob(TBillPrintJob *job) { m_job = job; }
    // Whether a print was refused because the stored bill had changed.
    bool storedBillChanged() const { return m_storedBillChanged; }

    ReportPreview *RMPreview1 = nullptr; // the preview control
    ReportEngine *RMReport1 = nullptr;   // the caller's report

    void FormActivate();
    void ckIsPrintPicClick();
    // Whether the operator printed from this window.
    bool printed() const { return m_printed; }

protected:
    void changeEvent(QEvent *e) override;

private:
    void printClick();

    Ui::TfrmDefPreview2 *ui;
    TBillPrintJob *m_job = nullptr;
    bool m_printed = false;
    bool m_storedBillChanged = false;
};

// How a bill's template is put out.
enum class ReportOutput {
    Preview, // the preview window, modal; the operator may hide "Picture1" and print
    Print    // direct print through the print dialog, never with "Picture1"
};

// Loads the template at 'templatePath', prepares it with the bill's one-row
// dataset and previews or prints it. Template faults raise AppError naming the
// file. Returns whether anything was printed (a preview returns false unless the
// operator printed from it).
bool RunBillReport(const QString &templatePath, const ReportRowLookup &row, ReportOutput output,
                   QWidget *parent = nullptr);

// Opens the template designer modally on a template; 'columns' are the bill's
// column names offered for new items. Returns whether the template was saved.
bool DesignBillTemplate(const QString &templatePath, const QStringList &columns, QWidget *parent = nullptr);
