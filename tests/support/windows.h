#pragma once
// The program's windows as the tests open them and answer its pickers.
#include <QObject>
#include <QProxyStyle>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QDialog;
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

// The child of type T named 'name'; a missing one ends the test program with
// its name (a test of a window that lost a control says which).
template <class T>
T *child(const QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("%s has no %s", qPrintable(parent->objectName()), name);
    return c;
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
