#pragma once
// The window list of the main window's menu 窗口(&W): one entry (caption, window)
// per open tool window, in the order they were added. The menu is filled each
// time it shows: the windows still open, the active one checked; picking one
// brings it to the front. While the menu's item 窗口列表 is hidden (the
// operator's rights) the menu lists nothing.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QWidget;

class MainWindowList : public QObject
{
    Q_OBJECT
public:
    // menu: 窗口(&W); listItem: its item 窗口列表; area: where the child windows live.
    MainWindowList(QMenu *menu, QAction *listItem, QMdiArea *area, QObject *parent);

    void add(const QString &caption, QWidget *window);
    void remove(QWidget *window);
    // The captions of the windows still open.
    QStringList captions() const;
    // Shows and activates the window of an entry (counted among the open ones).
    void select(int index);

private:
    void fillMenu();

    struct Entry
    {
        QString caption;
        QPointer<QWidget> window;
    };
    QList<Entry> m_entries;
    QMenu *m_menu;
    QAction *m_listItem;
    QMdiArea *m_area;
    QActionGroup *m_group;
};
