/*
 * Provides a maximized preview dialog over a report the caller owns, plus the helpers that load a
 * bill template and then preview, print or design it. The three zoom buttons form an exclusive
 * group, and every activation of the window snaps the zoom back to 100%. When a bill print job is
 * set, printing goes through it. Otherwise it goes straight through the preview control. A job
 * that reports the stored bill changed closes the dialog as rejected. RunBillReport keeps both the
 * report and the dialog on its stack, so neither outlives the call.
 */
#include "bills/DefPreview2.h"
#include "ui_DefPreview2.h"

#include "bills/BillPrint.h"
#include "core/PubConstant.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "report/reportdesigner.h"
#include "report/reportpreview.h"

#include <QButtonGroup>
#include <QEvent>

namespace {
const QString kBackgroundPicture = QStringLiteral("Picture1");
}

TfrmDefPreview2::TfrmDefPreview2(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmDefPreview2)
{
    ui->setupUi(this);
    RMPreview1 = ui->RMPreview1;
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The group is exclusive, so checking one zoom button unchecks the other two. It starts at
    // 100% to match FormActivate.
    auto *zoomGroup = new QButtonGroup(this);
    zoomGroup->setExclusive(true);
    zoomGroup->addButton(ui->frSpeedButton2);
    zoomGroup->addButton(ui->frSpeedButton1);
    zoomGroup->addButton(ui->frSpeedButton3);
    ui->frSpeedButton2->setChecked(true);

    connect(ui->frSpeedButton2, &QToolButton::clicked, this, [this] { RMPreview1->zoom100(); });
    connect(ui->frSpeedButton1, &QToolButton::clicked, this, [this] { RMPreview1->zoomWholePage(); });
    connect(ui->frSpeedButton3, &QToolButton::clicked, this, [this] { RMPreview1->zoomPageWidth(); });
    connect(ui->frSpeedButton4, &QToolButton::clicked, this, [this] { RMPreview1->firstPage(); });
    connect(ui->frSpeedButton5, &QToolButton::clicked, this, [this] { RMPreview1->previousPage(); });
    connect(ui->frSpeedButton6, &QToolButton::clicked, this, [this] { RMPreview1->nextPage(); });
    connect(ui->frSpeedButton7, &QToolButton::clicked, this, [this] { RMPreview1->lastPage(); });
    connect(ui->frSpeedButton10, &QToolButton::clicked, this, [this] { printClick(); });
    // Closing through this button counts as Accepted, whether or not anything was printed. Callers
    // read printed() for that.
    connect(ui->frSpeedButton11, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ui->ckIsPrintPic, &QCheckBox::clicked, this, [this] { ckIsPrintPicClick(); });
}

TfrmDefPreview2::~TfrmDefPreview2() { delete ui; }

void TfrmDefPreview2::setReport(ReportEngine *report)
{
    RMReport1 = report;
    RMPreview1->setReport(report);
}

void TfrmDefPreview2::printClick()
{
    // Without a print job, the preview control prints directly. In this case the stored bill is
    // never checked.
    if (!m_job) {
        if (RMPreview1->print())
            m_printed = true;
        FormActivate();
        return;
    }
    switch (m_job->print(this)) {
    case TBillPrintJob::Printed::Yes:
        m_printed = true;
        break;
    case TBillPrintJob::Printed::Cancelled:
        break;
    // The job printed nothing because the stored bill changed. The flag lets the caller tell this
    // close apart from a plain cancel.
    case TBillPrintJob::Printed::Changed:
        m_storedBillChanged = true;
        MsgBox::warning(this, MsgTitleHint, TBillPrintJob::MsgChanged());
        done(QDialog::Rejected);
        return;
    }
    // Every path that stays open resets the zoom, since the print dialog may have taken
    // activation.
    FormActivate();
}

void TfrmDefPreview2::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Only gaining activation resets the zoom; losing it does nothing.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmDefPreview2::FormActivate()
{
    ui->frSpeedButton2->setChecked(true);
    RMPreview1->zoom100();
}

void TfrmDefPreview2::ckIsPrintPicClick()
{
    // A report without the background picture is left alone, so templates without a scan ignore
    // the box.
    if (!RMReport1 || !RMReport1->findObject(kBackgroundPicture))
        return;
    RMReport1->setObjectVisible(kBackgroundPicture, !ui->ckIsPrintPic->isChecked());
    // The report is prepared again so the preview shows the new visibility of the picture.
    RMReport1->prepare();
}

namespace {
// Template paths are composed with "\" as the bills know them ("Report\<bank>\<name>.rmf").
QString localPath(QString path) { return path.replace(u'\\', u'/'); }
}

// The report and the preview dialog are both locals. The dialog holds only a pointer to the
// report, which stays valid through Modal::exec.
bool RunBillReport(const QString &templatePath, const ReportRowLookup &row, ReportOutput output, QWidget *parent)
{
    ReportEngine report;
    // Load faults propagate to the caller, and no window has been shown yet at that point.
    report.loadFromFile(localPath(templatePath));
    report.setRow(row);
    TfrmDefPreview2 preview(nullptr);
    preview.setReport(&report);
    if (output == ReportOutput::Print) {
        // A direct print goes onto the bank's pre-printed form: never the scanned form
        // itself (hidden before preparing, so a missing scan does not stop the print).
        report.setObjectVisible(kBackgroundPicture, false);
        report.prepare();
        return report.print(parent);
    }
    report.prepare();
    Modal::exec(&preview);
    // Only a print made from inside the preview counts here.
    return preview.printed();
}

bool DesignBillTemplate(const QString &templatePath, const QStringList &columns, QWidget *parent)
{
    // Gives the designer the path with forward slashes, just as RunBillReport loads it.
    return ReportDesigner::designFile(localPath(templatePath), columns, parent);
}
