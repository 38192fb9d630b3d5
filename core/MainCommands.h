#pragma once
// The commands of the main window and the menu rights over them, as plain data.
//
// Every bar item of the main window is one MainCommand: its component name (the
// QAction's objectName, and the MenuName of the rights table MainMenuRight), its
// caption, shortcut, place in the menu bar "菜单栏" and in the tool bar "工具栏[2]",
// and what it runs. The main window builds its menus and bars from this table;
// the group editor builds its menu-rights tree from the same table. Reading it
// needs no main window.
//
// Walking the menu bar (what the group editor's rights tree shows): take the
// commands with onMenuBar, in the order of mainCommands(); a command's parent is
// its menu, or the menu bar itself when menu is empty (the tree's ParentID "0").
// The window menu bbtnWindows and the window list it holds are left out of the
// tree; the tool bar's own buttons (onMenuBar false) have no row either.
#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct MainCommand
{
    enum Kind {
        SubMenu,    // a sub-menu of the menu bar; runs nothing itself
        OpenWindow, // opens the child window of formClass (window key: the class name)
        Routine,    // runs its routine of MainRoutines.h
        Toggle,     // a check item (the two bar toggles), run by its routine of MainRoutines.h
        WindowList, // the list of open windows in 窗口(&W), filled while that menu shows
    };

    QString name;          // component name: objectName of the QAction, MainMenuRight.MenuName
    QString caption;       // as the menu shows it, accelerator marker included ("系统(&S)")
    QKeySequence shortcut; // empty when none
    Kind kind = Routine;
    // The sub-menu (its name) that holds the command in the menu bar; empty for the
    // menu bar's own sub-menus and for the tool bar's own buttons.
    QString menu;
    bool onMenuBar = true; // false: a button of the tool bar only
    QString formClass;     // OpenWindow: the window class it opens ("TfrmZhiPiao")
    // A tool-bar button of its own stands for a menu item (its name): it opens what
    // that item opens and passes that item on, so the navigation bar shows menu items.
    QString twin;
};

// Every bar item in component order: the menu bar depth-first (each sub-menu right
// before its entries, entries in menu order), then the tool bar's own buttons.
const QList<MainCommand> &mainCommands();
// The command of a name, compared without regard to letter case; nullptr when none.
const MainCommand *findMainCommand(const QString &name);
// The tool bar "工具栏[2]" from left to right: its own buttons, then the menu items it links.
const QStringList &mainToolBar();

// The menu rights of an operator: the MainMenuRight levels summed over his groups.
struct MenuRights
{
    bool admin = false;    // ISAdmin "1", or a member of group "G001": every item is shown
    QSet<QString> granted; // lower-case names whose levels add up to more than 0
    // True when the item of this name is shown to the operator.
    bool allows(const QString &name) const { return admin || granted.contains(name.toLower()); }
};
// Reads the rights of an operator through the data-access routines; raises when a
// query fails.
MenuRights readMenuRights(const QString &operatorID);
