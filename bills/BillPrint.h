#pragma once
// A bill put out through its report template, with no window: a print job.
//
// What prints is the stored bill, read when the job is prepared and checked
// against what the bill read: a bill another program voided, changed or deleted
// since is not printed. As the stored bill is the shown bill as it was read, a
// window with unsaved edits that prints "the stored bill" prints the same row;
// it differs in the template only (the stored bill's own bank and sub-kind, not
// the window's). The job also leaves out the payment password unless it is asked
// for (a kind that prints it only on request), hides the scanned blank form
// ("Picture1") on a direct print before the report is prepared, and gives "¤"
// the sign of the bill's currency. The template reads the row's values, never
// the window's date texts.
//
//   TBillPrintJob job(bill, report);
//   if (job.prepare(TBillPrintJob::Output::Print) == TBillPrintJob::Outcome::Ready)
//       job.print();                 // the print dialog through the modal seam
// or, for a preview, hand the prepared report and the job to the preview window,
// which prints through the job.
#include <QString>

class ReportEngine;
class TBill;
class QWidget;

class TBillPrintJob
{
public:
    enum class Output {
        Preview, // the preview window shows the template's scanned form until the operator hides it
        Print    // direct print through the print dialog, never with the scanned form
    };
    enum class Outcome {
        Ready,           // the report is prepared
        NoTemplate,      // the bill names no template: nothing is done
        NotPrintable,    // the bill is not issued
        Changed,         // the stored bill was voided, changed or deleted since it was read
        TemplateMissing  // no such template below Report/
    };

    // A job for the bill, preparing 'report' (which both outlive the job).
    TBillPrintJob(TBill &bill, ReportEngine &report);

    // The stored bill's own template (its bank's folder and its sub-kind) in
    // place of the bill's TemplateFile: for a window that keeps unsaved edits.
    void setStoredBillsTemplate(bool on) { m_storedBillsTemplate = on; }
    // The operator asked for the payment password ("是否填写密码").
    void setPasswordShown(bool shown) { m_passwordShown = shown; }

    // Reads the stored bill, loads the template and prepares the report for the
    // output; Ready, or why nothing is to be printed. A template fault raises
    // AppError naming the file.
    Outcome prepare(Output output);
    enum class Printed {
        Yes,       // the pages went to the printer
        Cancelled, // the operator cancelled the print dialog
        Changed    // the stored bill was voided, changed or deleted meanwhile: nothing printed
    };
    // After prepare gave Ready: the print dialog (through the modal seam), then
    // the stored bill read again and the pages printed only when it is still the
    // bill prepared. A print dialog or a preview can stay open for as long as the
    // operator likes: another program may void the bill in the meantime.
    Printed print(QWidget *dialogParent = nullptr);

    // "记录已被其他用户修改或删除,不能打印!"
    static QString MsgChanged();
    // "报表模板文件不存在！"
    static QString MsgTemplateMissing();
    // The full path of a template below the program folder's Report folder, or
    // an empty text when the file does not exist, lies outside that folder or
    // is reached through a link anywhere below Report/ (Report/ itself included).
    static QString ResolveTemplatePath(const QString &templateFile);

private:
    TBill &m_bill;
    ReportEngine &m_report;
    bool m_storedBillsTemplate = false;
    bool m_passwordShown = false;
};
