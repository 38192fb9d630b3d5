#pragma once
// The routines behind the main window's commands of kind Routine and Toggle
// (MainCommands.h): template and database backup and restore, the online
// update, help, about, password, the maker's mail and web page, the two bar
// toggles, the operator switch and 退出.
//
// A routine works on what MainRoutineHost gives it; the main window is that host
// and looks a command's routine up by its bar item's name:
//
//     if (MainRoutine run = findMainRoutine(command.name))
//         run(host);
//
// The routines that need no main window (help, about, password, mail, web page)
// are plain functions below as well; the background and tray menus call them.
#include "core/dmConnectionBackup.h"

#include <QString>

class QAction;
class QWidget;

// What the routines ask of the main window.
class MainRoutineHost
{
public:
    virtual ~MainRoutineHost() = default;

    // The window the routines' dialogs and message boxes belong to.
    virtual QWidget *routineWindow() = 0;
    // A bar item by its component name (nullptr when none).
    virtual QAction *BarItem(const QString &name) const = 0;
    // The close query over the child windows; true when they may all close.
    virtual bool CloseQuery() = 0;
    // Closes the main window (with the close query); 退出.
    virtual void closeProgram() = 0;
    // Ends the program at once, asking no window.
    virtual void terminateProgram() = 0;
    // The operator switch: the children close, the login runs anew.
    virtual void SwitchOperator() = 0;
    // The tool bar "工具栏[2]" and the navigation bar shown or hidden; the
    // navigation bar shows only while a child window is open.
    virtual void showToolBar(bool shown) = 0;
    virtual void showNavBar(bool shown) = 0;
    // Where the database backup shows its progress.
    virtual BackupProgress backupProgress() = 0;
};

using MainRoutine = void (*)(MainRoutineHost &host);

// The routine of a command by its bar item's name (without regard to letter
// case); nullptr when this program has none for it.
MainRoutine findMainRoutine(const QString &name);

// The help file beside the program.
void ShowHelp();
// The version dialog TfrmVersion, modal over parent.
void ShowAbout(QWidget *parent);
// The password dialog TfrmChangePass (a window of its own; parent carries the
// message when this program has no such dialog).
void ChangePassword(QWidget *parent);
// The maker's mail address and web page, through the shell.
// Each says so on screen when the desktop has no program for the link.
void ContactByMail();
void OpenWebPage();
QString MsgNoMailHandler(); // "本机没有设置处理邮件的程序……"
QString MsgNoWebHandler();  // "本机没有设置浏览网页的程序……"
