#include "msgbox.h"

#include <QApplication>

namespace {
MsgBox::Handler g_handler;
}

namespace MsgBox {

QMessageBox::StandardButton show(QWidget *parent, const Request &req)
{
    if (g_handler)
        return g_handler(req);
    QMessageBox box(req.icon, req.title.isEmpty() ? QApplication::applicationDisplayName() : req.title, req.text,
                    req.buttons, parent);
    if (req.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(req.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    return show(parent, {QMessageBox::Question, title, text, buttons, def});
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void error(QWidget *parent, const QString &title, const QString &text)
{
    show(parent, {QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

void plain(QWidget *parent, const QString &text)
{
    show(parent, {QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QMessageBox::Ok});
}

void setHandler(Handler h) { g_handler = std::move(h); }

} // namespace MsgBox
