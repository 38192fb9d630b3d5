#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// Every message box of the system goes through here, so that tests answer them.
namespace MsgBox {

struct Request
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Shows the box modally and returns the button pressed.
QMessageBox::StandardButton show(QWidget *parent, const Request &req);

// Shorthands. An empty title shows the application title.
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton def = QMessageBox::NoButton);
void information(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void error(QWidget *parent, const QString &title, const QString &text);
// A plain box titled with the application title, no icon.
void plain(QWidget *parent, const QString &text);

// Test hook: when set, boxes are not shown; the handler answers them.
using Handler = std::function<QMessageBox::StandardButton(const Request &)>;
void setHandler(Handler h);
} // namespace MsgBox
