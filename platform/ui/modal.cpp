#include "ui/modal.h"
#include "ui/waitcursor.h"

#include "settings/qtsettings.h"
#include "system/regularfile.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTreeView>

namespace {
Modal::ExecHandler g_exec;
Modal::FileHandler g_file;
Modal::PrintHandler g_print;
Modal::WaitHandler g_wait;

#ifdef Q_OS_WIN
using PrintDialog = QPrintDialog;
#else
// Qt's own print dialog tries the output file of "print to file" when Print is
// pressed, by opening it for writing: on a named pipe it waits for good. A name
// that is a link, a pipe or a device is refused here first, the dialog staying
// open; the print itself goes through PrintToFile. Where the dialog is not built
// as expected, it is left as it is.
class PrintDialog : public QPrintDialog
{
public:
    PrintDialog(QPrinter *printer, QWidget *parent) : QPrintDialog(printer, parent)
    {
        auto *box = findChild<QDialogButtonBox *>();
        if (!box || metaObject()->indexOfSlot("_q_checkFields()") < 0)
            return;
        if (disconnect(box, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
            connect(box, &QDialogButtonBox::accepted, this, [this] {
                if (outputNameUsable())
                    QMetaObject::invokeMethod(this, "_q_checkFields");
            });
    }

private:
    bool outputNameUsable()
    {
        // Exactly the text Qt opens and hands the printer, blanks included: a name
        // ending in a blank is another file than the one without it.
        const QLineEdit *file = findChild<QLineEdit *>(QStringLiteral("filename"));
        const QString name = file && file->isEnabled() ? file->text() : QString();
        if (name.isEmpty())
            return true;
        QString why;
        switch (RegularFile::kindAt(name)) {
        case RegularFile::Kind::Link: why = QStringLiteral("这是一个符号链接"); break;
        case RegularFile::Kind::Other: why = QStringLiteral("这不是一个普通文件"); break;
        default: return true; // none yet, a regular file, or a folder (the dialog says so itself)
        }
        // Blanks at either end are invisible in a message: the name is then quoted.
        QString shown = QDir::toNativeSeparators(name);
        if (shown != shown.trimmed())
            shown = QStringLiteral("“") + shown + QStringLiteral("”");
        MsgBox::warning(this, QString(), QStringLiteral("不能打印到文件 %1：%2").arg(shown, why));
        return false;
    }
};
#endif
} // namespace

namespace Modal {

int exec(QDialog *dialog)
{
    DialogCursor arrow;
    if (g_exec) {
        dialog->show();
        const int r = g_exec(dialog);
        dialog->hide();
        dialog->setResult(r);
        return r;
    }
    return dialog->exec();
}

void setExecHandler(ExecHandler h) { g_exec = std::move(h); }

namespace {

// Qt's own file dialog (as its static functions show it), its state file looked
// at first; the date column wide enough for a whole Chinese date and time
// ("2026/12/13 16:36"), which Qt's default width cuts.
QStringList fileDialog(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                       QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options = {})
{
    QtSettings::check();
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setFileMode(mode);
    dlg.setAcceptMode(accept);
    dlg.setOptions(options);
    if (auto *list = dlg.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(list->font());
        const int dateWidth = metrics.horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + 3 * metrics.averageCharWidth();
        if (list->header()->count() > 3 && list->header()->sectionSize(3) < dateWidth)
            list->header()->resizeSection(3, dateWidth);
    }
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_file)
        return g_file({FileRequest::Open, caption, dir, filter});
    return fileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_file)
        return g_file({FileRequest::Save, caption, dir, filter});
    return fileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave,
                      QFileDialog::DontConfirmOverwrite)
        .value(0);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (g_file)
        return g_file({FileRequest::Directory, caption, dir, QString()});
    return fileDialog(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen,
                      QFileDialog::ShowDirsOnly)
        .value(0);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_file) {
        const QString answer = g_file({FileRequest::OpenMany, caption, dir, filter});
        return answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return fileDialog(parent, caption, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

void setFileHandler(FileHandler h) { g_file = std::move(h); }

bool printDialog(QPrinter *printer, QWidget *parent)
{
    if (g_print)
        return g_print(printer);
    // Its "..." opens a file dialog of Qt's own.
    QtSettings::check();
    PrintDialog dlg(printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

void setPrintHandler(PrintHandler h) { g_print = std::move(h); }

void waitUntil(const QString &text, const std::function<bool()> &done)
{
    if (done())
        return;
    if (g_wait) {
        g_wait(text, done);
        return;
    }
    const WaitCursor cursor;
    QDialog box(QApplication::activeWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box.setObjectName(QStringLiteral("WaitBox"));
    box.setWindowTitle(QStringLiteral("请稍候"));
    box.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&box);
    auto *label = new QLabel(text, &box);
    label->setWordWrap(true);
    label->setMinimumWidth(320);
    layout->addWidget(label);
    // A short wait shows the wait cursor only; the box comes after a moment. The
    // widget that had the focus gets it back.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
        else if (!box.isVisible() && waited.elapsed() >= 300)
            box.show();
    });
    poll.start(30);
    if (!done())
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    const bool shown = box.isVisible();
    box.hide();
    if (shown && focus)
        focus->setFocus();
}

void setWaitHandler(WaitHandler h) { g_wait = std::move(h); }

} // namespace Modal
