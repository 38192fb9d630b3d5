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
    // The window the box stands above (set by show(), see there).
    QWidget *parent = nullptr;
    // No title at all, not even the application title (the title stays empty).
    bool untitled = false;
};

// An error box with an empty title bar.
Request untitledError(const QString &text);

// The title a box shows: the request's, the application title when it has
// none, nothing for an untitled box.
QString titleOf(const Request &req);
// Width a box needs so that its title bar shows the whole title.
int widthForTitle(const QString &title, const QFont &font);

// Shows the box modally and returns the button pressed. While a modal window
// is up, the box belongs to it (whatever parent the caller named, unless that
// lies inside it); without a modal window, a box with no parent belongs to a
// window that stays on top, if one is shown. A box over a window that stays on
// top stays on top as well, so it never opens underneath.
QMessageBox::StandardButton show(QWidget *parent, const Request &req);

// The window a box asked for with this parent belongs to (see show()).
QWidget *ownerFor(QWidget *parent);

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
