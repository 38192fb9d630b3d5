/*
 * Lists the open tool windows in the 窗口 menu. Entries are added and removed by the window's owner;
 * each holds a QPointer, so a destroyed window drops out without being removed. The menu is
 * rebuilt on every aboutToShow, and select and fillMenu number only live entries in the same
 * order, so a menu action's captured index finds its window.
 */
#include "core/MainWindowList.h"

#include "core/BaseFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

MainWindowList::MainWindowList(QMenu *menu, QAction *listItem, QMdiArea *area, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_listItem(listItem)
    , m_area(area)
{
    m_group = new QActionGroup(this);
    // An exclusive group keeps at most one entry checked.
    m_group->setExclusive(true);
    connect(m_menu, &QMenu::aboutToShow, this, &MainWindowList::fillMenu);
}

void MainWindowList::add(const QString &caption, QWidget *window) { m_entries.append({caption, window}); }

// Only the first entry of window is removed; a window not listed changes nothing.
void MainWindowList::remove(QWidget *window)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].window == window) {
            m_entries.removeAt(i);
            return;
        }
    }
}

QStringList MainWindowList::captions() const
{
    QStringList list;
    for (const Entry &e : m_entries)
        if (e.window)
            list << e.caption;
    return list;
}

void MainWindowList::select(int index)
{
    QList<Entry> live;
    // Destroyed windows are left out, e.g. entries A, B (destroyed), C make index 1 mean C, as in
    // the menu.
    for (const Entry &e : std::as_const(m_entries))
        if (e.window)
            live << e;
    if (index < 0 || index >= live.size())
        return;
    QWidget *w = live[index].window;
    // A TfrmBase with an MDI subwindow is activated through the area; any other window is shown
    // and activated as a top-level window.
    if (auto *f = qobject_cast<TfrmBase *>(w); f && f->subWindow()) {
        f->subWindow()->show();
        f->subWindow()->raise();
        m_area->setActiveSubWindow(f->subWindow());
    } else {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void MainWindowList::fillMenu()
{
    m_menu->clear();
    // The actions of the previous fill are dropped before the list is built again.
    const auto old = m_group->actions();
    for (QAction *a : old)
        delete a;
    // A missing or hidden 窗口列表 item leaves the menu empty.
    if (!m_listItem || !m_listItem->isVisible())
        return;
    QWidget *active = nullptr;
    if (QMdiSubWindow *sub = m_area->currentSubWindow())
        active = sub->widget();
    int index = 0;
    for (const Entry &e : std::as_const(m_entries)) {
        if (!e.window)
            continue;
        QAction *a = m_menu->addAction(e.caption);
        a->setCheckable(true);
        a->setChecked(e.window == active);
        m_group->addAction(a);
        // i counts only listed entries, matching select's numbering.
        const int i = index++;
        connect(a, &QAction::triggered, this, [this, i] { select(i); });
    }
}

#include "moc_MainWindowList.cpp"
