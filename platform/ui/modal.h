#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// Modal interactions other than message boxes: dialogs shown with exec(), file
// and folder choosers and the print dialog. Tests install handlers that act on
// the dialog (pick a row, press OK) instead of a person.
namespace Modal {

// Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
// With a handler installed, the dialog is shown without a nested loop and the
// handler decides: it may drive the dialog's controls and returns the result;
// a handler that calls accept() or reject() itself should return that result.
int exec(QDialog *dialog);
using ExecHandler = std::function<int(QDialog *)>;
void setExecHandler(ExecHandler h);

// File and folder choosers; an empty result means cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);
// Several existing files at once (in the order chosen); empty when cancelled. A
// handler answers with the file names separated by line feeds.
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
struct FileRequest
{
    enum Kind { Open, Save, Directory, OpenMany } kind;
    QString caption, dir, filter;
};
using FileHandler = std::function<QString(const FileRequest &)>;
void setFileHandler(FileHandler h);

// The system print dialog for a printer; true when the user chose to print.
bool printDialog(QPrinter *printer, QWidget *parent);
using PrintHandler = std::function<bool(QPrinter *)>;
void setPrintHandler(PrintHandler h);

// A small box with the text and the wait cursor, shown over the program's windows
// (which take no input meanwhile but stay painted) until done() gives true. A
// handler installed instead is handed the text and returns once done() is true.
void waitUntil(const QString &text, const std::function<bool()> &done);
using WaitHandler = std::function<void(const QString &text, const std::function<bool()> &done)>;
void setWaitHandler(WaitHandler h);

} // namespace Modal
