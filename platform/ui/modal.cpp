#include "ui/modal.h"

#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>

namespace {
Modal::ExecHandler g_exec;
Modal::FileHandler g_file;
Modal::PrintHandler g_print;
}

namespace Modal {

int exec(QDialog *dialog)
{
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

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_file)
        return g_file({FileRequest::Open, caption, dir, filter});
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_file)
        return g_file({FileRequest::Save, caption, dir, filter});
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (g_file)
        return g_file({FileRequest::Directory, caption, dir, QString()});
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_file) {
        const QString answer = g_file({FileRequest::OpenMany, caption, dir, filter});
        return answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

void setFileHandler(FileHandler h) { g_file = std::move(h); }

bool printDialog(QPrinter *printer, QWidget *parent)
{
    if (g_print)
        return g_print(printer);
    QPrintDialog dlg(printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

void setPrintHandler(PrintHandler h) { g_print = std::move(h); }

} // namespace Modal
