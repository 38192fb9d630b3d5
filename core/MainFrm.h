#pragma once
// The main window: the frame of the program with its menus, bars, status panels
// and the child windows it opens. Its commands and their rights are the table of
// MainCommands.h and the routines they run MainRoutines.h; its tray icon
// (MainTray.h), background (MainBackground.h), status bar (MainStatusBar.h) and
// window list (MainWindowList.h) are parts of their own. The program block
// (main()) is QXPD.cpp.
#include "core/MainCommands.h"
#include "core/MainRoutines.h"
#include "core/dmConnectionBackup.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class MainBackground;
class MainStatusBar;
class MainWindowList;
class MainTray;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TfrmBase;

// The main window. From its construction until its destruction it is the one
// reached through frmMain() (below).
class TfrmMain : public QMainWindow, public MainRoutineHost
{
    Q_OBJECT
public:
    // Builds the window and runs its creation step (background, status panels,
    // menu rights, caption, registry and ini writes, one-time schema fixes).
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Opens the child window of a class by its registered name: adds MenuButton
    // to the navigation bar, brings an open window with the same key (without
    // regard to case) to the front, or constructs the class through the window
    // factory and runs its keyed creation. Returns the new window, or nullptr when
    // an open one was brought to the front, the class is not part of the program
    // (said in a message), or its construction failed.
    TfrmBase *OpenChild(const QString &FormClass, const QString &FormKey, QAction *MenuButton);

    // Navigation bar: the menu items of the open windows. A button is added
    // once; given a window, it stands for that window from then on.
    void AddToNavBar(QAction *Button, TfrmBase *Window = nullptr);
    // Removes the buttons that stand for Window, and only those: another window
    // of the same caption (a bill the query opened) keeps its own.
    void RemoveFromNavBar(const TfrmBase *Window);
    QList<QAction *> NavBarButtons() const;

    // The window list of the menu 窗口(&W): one entry (caption, window) per tool window.
    void AddToWindowList(const QString &Caption, QWidget *Window);
    void RemoveFromWindowList(QWidget *Window);
    QStringList WindowListCaptions() const;
    // Shows and activates the window of an entry.
    void SelectFromWindowList(int Index);

    // Fitting child windows to the client area.
    static void FitToClientArea(TfrmMain *MainWindow, TfrmBase *Child);
    void FitChildren();

    // Open child windows (not those already closing), in the area's creation order.
    QList<TfrmBase *> ChildForms() const;
    QMdiArea *mdiArea() const { return m_area; }

    void ShowStatusPanels();
    void LoadBackground();
    void MinimizeToTray();
    void RestoreFromTray();
    // The idle pass: bars, background and menus after the number of open
    // children; UpdateControls of the active child.
    void AppIdle();
    // Menu rights of the logged-in operator.
    void ApplyMenuRights();
    // Operator switch: closes the children, logs in anew.
    void SwitchOperator() override;
    // The close query over all child windows; true when the main window may close.
    bool CloseQuery() override;

    // A bar item of the window by its component name (nullptr when none).
    QAction *BarItem(const QString &Name) const override;
    // Every bar item in component order (the order of mainCommands()).
    const QList<QAction *> &BarItems() const { return m_barItems; }
    // True when the operator's rights allow the item's command.
    bool MayRun(QAction *Item) const;
    // The notice panel of the status bar (the database backup shows its progress there).
    QLabel *NoticePanel() const;

    // The notice panel PanelNotice of the status bar. The database backup shows
    // its progress there, hiding the notice label lbNotice inside the panel, and
    // puts the text back afterwards.
    QString noticeText() const;
    void setNoticeText(const QString &text);
    void setNoticeLabelVisible(bool visible);
    // How the database backup shows its progress here: its first text keeps the
    // panel's own text and hides lbNotice; its end (done or failed) puts both back.
    BackupProgress backupProgress() override;
    // The tag of Timer1: 0 until the timer ran after the last show or operator
    // switch, then 1.
    int timer1Tag() const { return Timer1Tag; }

    // The window's own controls are private; tests and other units reach them by
    // their objectName (PanelOperator, PanelRQ, PanelNotice, lbNotice,
    // PanelBackGroud, MainImage, ToolBar, NavBar, popTask, PopupMenuMain, Timer1,
    // Timer3, TrayIcon) or through the accessors above.

    // Ending the program at once, without asking any window (tray 退出, the
    // login's Cancel at a switch, the updater hand-over). Tests replace it.
    static void TerminateApplication();
    static void SetTerminateHandler(std::function<void()> handler);

    // The login dialog of the operator switch: returns true when an operator
    // logged in. The default shows TfrmLogin2; tests replace it.
    using LoginHandler = std::function<bool()>;
    static void SetLoginHandler(LoginHandler handler);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    MainStatusBar *m_statusBar = nullptr;    // the status panels

    MainBackground *PanelBackGroud = nullptr; // with MainImage and PopupMenuMain
    QToolBar *ToolBar = nullptr;     // "工具栏[2]"
    QToolBar *NavBar = nullptr;      // "导航工具栏"
    QTimer *Timer1 = nullptr;        // 100 ms after each show
    QTimer *Timer3 = nullptr;        // 30 minutes
    int Timer1Tag = 0;
    MainTray *m_tray = nullptr;      // TrayIcon and its menu popTask

    void buildLayout();
    void buildCommands();
    QAction *item(const QString &name, const QString &caption, const QKeySequence &shortcut = {});
    QMenu *subMenu(QMenu *parent, const QString &name, const QString &caption);
    void openCommand(QAction *sender, const QString &formClass, QAction *menuItem);
    void runGuarded(QAction *sender, const std::function<void()> &fn);
    void FormCreate();
    void Timer1Timer();
    void NoticeCheck();

    // What the command routines ask of the window (MainRoutineHost).
    QWidget *routineWindow() override { return this; }
    void closeProgram() override { close(); }
    void terminateProgram() override { TerminateApplication(); }
    void showToolBar(bool shown) override;
    void showNavBar(bool shown) override;
    bool routineMissing(bool present, const QString &caption);

    QMdiArea *m_area = nullptr;
    QToolButton *m_closeChildButton = nullptr;
    QList<QAction *> m_barItems;
    MenuRights m_rights; // of the logged-in operator
    bool m_rightsApplied = false;

    MainWindowList *m_windowList = nullptr; // the window list of 窗口(&W)
    QHash<QAction *, QPointer<TfrmBase>> m_navWindows; // a navigation button and the window it stands for

    bool m_inIdle = false;
};

// The main window, reached by the tool windows (window list, navigation bar):
// the TfrmMain that exists, nullptr before it is made and once its destruction
// has begun.
TfrmMain *frmMain();
