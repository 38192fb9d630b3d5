#pragma once
// The program's windows as the tests open them and answer its pickers.
#include <QObject>
#include <QProxyStyle>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QDialog;
class QWidget;
class TfrmBase;
class TfrmMain;

// The main window at the given size, shown; its menus follow the operator
// globals (CurrentOperatorID ...) as set before.
std::unique_ptr<TfrmMain> makeMain(const QSize &size = QSize(900, 600));

// Answers a picker (a list dialog with an OK action "actOk") as an operator
// does: makes current the first row holding 'rowText' in any column, then
// OK. Returns the dialog's own result, so a picker that refuses its OK (an
// empty list) stays rejected, and a 'rowText' no row holds picks nothing
// (Rejected). Any other dialog is accepted.
int pickRow(QDialog *d, const QString &rowText);
// The same on the row the list opened on.
int acceptPicker(QDialog *d);

// The visible bar items (menu commands) of the main window, lower-case
// names, sorted.
QStringList visibleItems(const TfrmMain &w);

// Opens a window as the operator does, through the main window's first command
// that opens its class; the window, or nullptr when none opens it.
TfrmBase *openWindow(TfrmMain *main, const QString &formClass);
template <class T>
T *openWindow(TfrmMain *main, const QString &formClass)
{
    return dynamic_cast<T *>(openWindow(main, formClass));
}

// Presses a window's bar item as the operator does: the window's controls are
// brought up to date first (as the main window's idle pass does), then the item
// runs. A missing or disabled item fails the test.
void click(QWidget *window, const QString &action);

// The child of type T named 'name'; a missing one ends the test program with
// its name (a test of a window that lost a control says which).
template <class T = QWidget>
T *child(const QObject *parent, const QString &name)
{
    T *c = parent->findChild<T *>(name);
    if (!c)
        qFatal("%s has no %s", qPrintable(parent->objectName()), qPrintable(name));
    return c;
}
template <class T = QWidget>
T *child(const QObject *parent, const char *name)
{
    return child<T>(parent, QString::fromLatin1(name));
}

// A style that counts the cells of an item view laid out to be measured (their
// size asked of the style); set on a view with setStyle(), it draws as the
// application's style does.
class MeasureCounter : public QProxyStyle
{
public:
    mutable int laidOut = 0;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_ItemViewItem)
            ++laidOut;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};
