/*
 * Builds the program's main MDI frame and routes every menu and tool-bar command through the
 * operator's rights before it runs. The constructor registers the frame for frmMain(), then builds
 * the widgets, then the commands from mainCommands(), then runs the creation step; later steps
 * look up bar items by name, so this order matters. Every bar action is kept in m_barItems.
 * ApplyMenuRights fills m_rights and m_rightsApplied, which MayRun reads. OpenChild creates keyed
 * child windows through WindowFactory and ties navigation-bar buttons to them. Each event-loop
 * idle pass (AppIdle) shows or hides the bars, background and close button by whether any child is
 * open, and closing and operator switches ask every child first.
 */
#include "core/MainFrm.h"

#include "core/BaseFrm.h"
#include "core/Login2Frm.h"
#include "core/MainBackground.h"
#include "core/MainPictures.h"
#include "core/MainStatusBar.h"
#include "core/MainTray.h"
#include "core/MainWindowList.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "system/apperror.h"
#include "system/appdirs.h"
#include "ui/application.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaFixes.h"
#include "db/dberror.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "core/uPubVar.h"
#include "system/windowfactory.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Replacement for TerminateApplication's default; while empty, the event loop is simply left with
// exit code 0.
std::function<void()> g_terminate;
// Replacement for the switch login; while empty, SwitchOperator shows a TfrmLogin2 dialog.
TfrmMain::LoginHandler g_login;
// The window frmMain() answers.
TfrmMain *g_mainWindow = nullptr;

} // namespace

// nullptr before the first TfrmMain is constructed and again once its destructor body has run.
TfrmMain *frmMain() { return g_mainWindow; }

// ---------------------------------------------------------------------------
// Construction and layout

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    g_mainWindow = this; // the tool windows reach the frame through frmMain() from their creation on
    // Only a placeholder: step 6 of FormCreate replaces it with AppCaptionText.
    setWindowTitle(QStringLiteral("管理系统"));
    // The layout must exist first: buildCommands adds actions to the menu bar and ToolBar, and
    // gives the window list m_area.
    buildLayout();
    buildCommands();
    // The creation step: a failing step is shown and the steps after it are skipped.
    ErrorBox::guard([this] { FormCreate(); });
}

// The global is cleared only while it still points here, so destroying an older frame cannot
// unregister a newer one.
TfrmMain::~TfrmMain()
{
    // The child windows are freed after this body: they no longer find the frame.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void TfrmMain::buildLayout()
{
    // The same size as the built-in background picture, 1024 by 700.
    resize(1024, 700);
    setWindowIcon(MainGlyph(QStringLiteral("票"), QColor(0x2f, 0x5f, 0x9e)));

    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("ClientHost"));
    // A zero-margin, zero-spacing grid lets the MDI area and the background share cell 0,0 and
    // both fill the client area.
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_area = new QMdiArea(host);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // ChildForms reads the area in stacking order, so activation follows that order too.
    m_area->setActivationOrder(QMdiArea::StackingOrder);
    // Resizes of the viewport reach eventFilter, which refits every child window.
    m_area->viewport()->installEventFilter(this);
    grid->addWidget(m_area, 0, 0);

    // The callback reads m_tray only when it fires, so it must not run before m_tray is created at
    // the end of this method.
    PanelBackGroud = new MainBackground(host, [this] { m_tray->minimizeToTaskBar(); });
    grid->addWidget(PanelBackGroud, 0, 0);
    // Raised so that it covers the empty MDI area; AppIdle hides it as soon as a child window is
    // open.
    PanelBackGroud->raise();
    setCentralWidget(host);

    menuBar()->setObjectName(QStringLiteral("MainMenuBar"));
    menuBar()->setWindowTitle(QStringLiteral("菜单栏"));

    ToolBar = new QToolBar(QStringLiteral("工具栏[2]"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    // The break makes any later top bar start a new row below ToolBar.
    addToolBarBreak(Qt::TopToolBarArea);

    NavBar = new QToolBar(QStringLiteral("导航工具栏"), this);
    NavBar->setObjectName(QStringLiteral("NavBar"));
    NavBar->setMovable(false);
    NavBar->setFloatable(false);
    // Its buttons are the menu actions of opened windows, added by AddToNavBar, so only their text
    // shows.
    NavBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::BottomToolBarArea, NavBar);

    // The close button of the active child window, at the right of the menu bar.
    m_closeChildButton = new QToolButton(menuBar());
    m_closeChildButton->setObjectName(QStringLiteral("btnCloseChild"));
    m_closeChildButton->setText(QStringLiteral("×"));
    m_closeChildButton->setToolTip(QStringLiteral("关闭"));
    m_closeChildButton->setAutoRaise(true);
    // Only a TfrmBase child is closed, through its own close handling, so its save question still
    // applies.
    connect(m_closeChildButton, &QToolButton::clicked, this, [this] {
        if (QMdiSubWindow *sub = m_area->currentSubWindow())
            if (auto *f = qobject_cast<TfrmBase *>(sub->widget()))
                f->close();
    });
    menuBar()->setCornerWidget(m_closeChildButton, Qt::TopRightCorner);
    // Hidden until AppIdle finds an open child window.
    m_closeChildButton->hide();

    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    // Started by showEvent only while Timer1Tag is 0, and Timer1Timer sets it to 1. The ini bar
    // and minimise settings therefore apply once after construction and once after each operator
    // switch, not on every show.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { Timer1Timer(); }); });
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    // 30 * 60 * 1000 = 1,800,000 ms, so the notice panel refreshes every 30 minutes; unlike
    // Timer1, this call is not wrapped in ErrorBox::guard.
    Timer3->setInterval(30 * 60 * 1000);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::NoticeCheck);
    Timer3->start();

    // The tray's quit goes straight to TerminateApplication, so no child window is asked to save.
    m_tray = new MainTray(this, {.help = [] { ShowHelp(); },
                                 .about = [this] { ShowAbout(this); },
                                 .quit = [] { TerminateApplication(); }});
}

QAction *TfrmMain::item(const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    // The action is owned by the frame, so it lives as long as the window.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    // The tooltip is the caption without accelerator marks: "(&" and then every '&' are removed,
    // so "E&xit" gives "Exit".
    a->setToolTip(QString(caption).remove(QStringLiteral("(&")).remove(QLatin1Char('&')));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        // Actions not placed on any visible menu or bar need to be added to the window itself for
        // their shortcut to be seen.
        addAction(a); // the shortcut works wherever the focus is in the main window
    }
    // Kept in creation order; BarItem, ApplyMenuRights and BarItems() all walk this list.
    m_barItems << a;
    return a;
}

QMenu *TfrmMain::subMenu(QMenu *parent, const QString &name, const QString &caption)
{
    // A null parent puts the menu on the menu bar itself; that is also what happens when the
    // parent name is not yet known.
    auto *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name + QStringLiteral("Menu"));
    // The menu action carries the plain name and the menu gets the name plus "Menu"; for example
    // "bbtnWindows" gives "bbtnWindowsMenu". Rights and BarItem then find the action under the
    // command's own name.
    m->menuAction()->setObjectName(name);
    m_barItems << m->menuAction();
    return m;
}

void TfrmMain::openCommand(QAction *sender, const QString &formClass, QAction *menuItem)
{
    // The form key equals the class name, so triggering the command again brings the open window
    // forward instead of opening a second one.
    connect(sender, &QAction::triggered, this, [this, sender, formClass, menuItem] {
        // The by-reference capture refers to the outer lambda's copies, which outlive this
        // synchronous call.
        runGuarded(sender, [&] { OpenChild(formClass, formClass, menuItem); });
    });
}

void TfrmMain::runGuarded(QAction *sender, const std::function<void()> &fn)
{
    // A null sender skips the rights check.
    if (sender && !MayRun(sender)) {
        // Qt has already flipped a checkable action before triggered fires; flipping it back
        // undoes the refused toggle.
        if (sender->isCheckable())
            sender->setChecked(!sender->isChecked());
        MsgBox::warning(this, QString(), QStringLiteral("没有使用“%1”的权限！").arg(sender->text()));
        return;
    }
    ErrorBox::guard(fn);
}

void TfrmMain::buildCommands()
{
    // A command of kind Routine or Toggle runs its routine of MainRoutines.h; one
    // that this program lacks says so.
    auto command = [this](QAction *a, MainRoutine routine) {
        connect(a, &QAction::triggered, this, [this, a, routine] {
            runGuarded(a, [&] {
                if (!routineMissing(routine != nullptr, QString(a->text()).remove(QLatin1Char('&'))))
                    routine(*this);
            });
        });
    };

    // The menu bar and the tool bar's own buttons, from the table of commands.
    QHash<QString, QMenu *> menus;
    // Table order matters: a SubMenu entry must come before the entries that name it as their
    // menu, because menus only knows submenus already built.
    for (const MainCommand &c : mainCommands()) {
        if (c.kind == MainCommand::SubMenu) {
            menus.insert(c.name, subMenu(menus.value(c.menu), c.name, c.caption));
            continue;
        }
        // Every entry other than a submenu becomes an action, including tool-bar-only ones, so
        // rights and BarItem cover them all.
        QAction *a = item(c.name, c.caption, c.shortcut);
        // The window list's entries are the open windows, filled while 窗口(&W) shows.
        if (c.onMenuBar && c.kind != MainCommand::WindowList)
            menus.value(c.menu)->addAction(a);
        switch (c.kind) {
        case MainCommand::OpenWindow:
            // A tool-bar button passes its menu twin on.
            openCommand(a, c.formClass, c.twin.isEmpty() ? a : BarItem(c.twin));
            break;
        case MainCommand::Toggle:
            // Toggle routines read isChecked after Qt has flipped it, so they see the new state.
            a->setCheckable(true);
            command(a, findMainRoutine(c.name));
            break;
        case MainCommand::Routine:
            command(a, findMainRoutine(c.name));
            break;
        case MainCommand::SubMenu:
        case MainCommand::WindowList:
            break;
        }
    }
    // Built after the loop because the bbtnWindows menu and the bbtnWindowsList item must both
    // exist by then.
    m_windowList = new MainWindowList(menus.value(QStringLiteral("bbtnWindows")), BarItem(QStringLiteral("bbtnWindowsList")),
                                      m_area, this);

    // 工具栏[2]: glyphs only; the menu items it links show theirs on the tool bar only.
    for (const QString &name : mainToolBar()) {
        QAction *a = BarItem(name);
        a->setIcon(ToolBarGlyph(*findMainCommand(name)));
        // The glyph is kept off the menu entry, so the same action shows an icon only on the tool
        // bar.
        if (findMainCommand(name)->onMenuBar)
            a->setIconVisibleInMenu(false);
        ToolBar->addAction(a);
    }
}

// Linear and case-insensitive, and the first match in creation order wins; for example "BBTNEXIT"
// finds "bbtnExit".
QAction *TfrmMain::BarItem(const QString &name) const
{
    for (QAction *a : m_barItems)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

// Returning nullptr suppresses Qt's right-click list of tool bars.
QMenu *TfrmMain::createPopupMenu()
{
    // The bars cannot be customised: no list of bars on a right click.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Creation

void TfrmMain::FormCreate()
{
    // 1. The idle pass.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfrmMain::AppIdle);
    // 2. The background picture.
    LoadBackground();
    // 3., 4.
    ShowStatusPanels();
    // Until this finishes, MayRun refuses every command because m_rightsApplied is still false.
    ApplyMenuRights();
    // 5.
    NoticeCheck();
    // 6.
    setWindowTitle(AppCaptionText);
    Application::setTitle(AppCaptionText);
    // 7. Program folder and executable name for other programs of the maker.
    WriteRegString(RegValuePath, AppDirs::programDir());
    // Trimmed so that surrounding whitespace does not reach the stored value.
    WriteRegString(RegValueAppName, AppDirs::exeName().trimmed());
    // 8. A note for other programs: a full disk (said at the login) does not stop the window.
    NoteIniStrings(QStringLiteral("AppCaption"), {{QStringLiteral("Ver"), VersionText}});
    // 9.
    if (TfrmDataAccess *dataAccess = frmDataAccess())
        AlterTables(*dataAccess, DBConnectionString);
}

void TfrmMain::LoadBackground() { PanelBackGroud->LoadBackground(); }

void TfrmMain::ShowStatusPanels() { m_statusBar->ShowStatusPanels(); }

void TfrmMain::NoticeCheck() { m_statusBar->NoticeCheck(); }

QLabel *TfrmMain::NoticePanel() const { return m_statusBar->noticePanel(); }

QString TfrmMain::noticeText() const { return m_statusBar->noticeText(); }

void TfrmMain::setNoticeText(const QString &text) { m_statusBar->setNoticeText(text); }

void TfrmMain::setNoticeLabelVisible(bool visible) { m_statusBar->setNoticeLabelVisible(visible); }

BackupProgress TfrmMain::backupProgress() { return m_statusBar->backupProgress(); }

// ---------------------------------------------------------------------------
// Menu rights

void TfrmMain::ApplyMenuRights()
{
    // Until the rights are known nothing may run: a failure below leaves every
    // item hidden rather than the items of the previous operator.
    m_rights = MenuRights();
    m_rightsApplied = false;
    for (QAction *a : std::as_const(m_barItems))
        a->setVisible(false);

    // If reading throws, every item stays hidden and m_rightsApplied stays false, so MayRun
    // refuses everything.
    m_rights = readMenuRights(CurrentOperatorID);
    for (QAction *a : std::as_const(m_barItems))
        a->setVisible(m_rights.allows(a->objectName()));
    m_rightsApplied = true;
    menuBar()->update();
}

bool TfrmMain::MayRun(QAction *Item) const
{
    // A null item, or any item before the rights have been applied, is refused.
    if (!Item || !m_rightsApplied)
        return false;
    // The idle pass shows these two whenever a child window is open, whatever
    // the rights say.
    const QString name = Item->objectName();
    if (name == QLatin1String("bbtnBottomToolBar") || name == QLatin1String("bbtnWindows"))
        return true;
    return m_rights.allows(Item->objectName());
}

// ---------------------------------------------------------------------------
// Child windows

QList<TfrmBase *> TfrmMain::ChildForms() const
{
    // Topmost first, as the frame lists its children.
    QList<TfrmBase *> list;
    const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::StackingOrder);
    // subWindowList gives bottom to top; walking it backwards gives topmost first. With A, B and C
    // where C is on top, the result is [C, B, A].
    for (int i = subs.size() - 1; i >= 0; --i)
        if (auto *f = qobject_cast<TfrmBase *>(subs[i]->widget()))
            if (!f->isClosing())
                list << f;
    return list;
}

TfrmBase *TfrmMain::OpenChild(const QString &FormClass, const QString &FormKey, QAction *MenuButton)
{
    // A window this version lacks is named to the operator by its command's caption.
    const QString shownName = MenuButton ? QString(MenuButton->text()).remove(QLatin1Char('&')) : FormClass;
    // Checked before anything else, so an unregistered class leaves the navigation bar untouched.
    if (!WindowFactory::isRegistered(FormClass)) {
        MsgBox::warning(this, QString(), WindowFactory::notAvailableText(shownName));
        return nullptr;
    }
    // The button is added even when an existing window is reused or construction later fails.
    AddToNavBar(MenuButton);
    const QList<TfrmBase *> children = ChildForms();
    // Walking backwards from the end visits the bottom-most window first; the first key match
    // (ignoring case) is the one brought forward.
    for (int i = children.size() - 1; i >= 0; --i) {
        TfrmBase *f = children[i];
        if (f->FormKey().compare(FormKey, Qt::CaseInsensitive) == 0) {
            if (QMdiSubWindow *sub = f->subWindow()) {
                sub->show();
                sub->raise();
                m_area->setActiveSubWindow(sub);
            }
            AddToNavBar(MenuButton, f);
            return nullptr;
        }
    }
    QWidget *w = nullptr;
    // Deleting the MDI sub-window also deletes the form inside it, so no empty frame is left; with
    // w still nullptr the delete does nothing.
    auto discard = [&w] {
        if (auto *form = qobject_cast<TfrmBase *>(w); form && form->subWindow())
            delete form->subWindow();
        else
            delete w;
    };
    try {
        w = WindowFactory::construct(FormClass, this);
        auto *form = qobject_cast<TfrmBase *>(w);
        if (!form)
            throw AppError(WindowFactory::notAvailableText(shownName));
        form->Create(FormKey);
        // The key is set only after Create succeeds, so a window that failed creation is never
        // found by a later key search.
        form->SetFormKey(FormKey);
        AddToNavBar(MenuButton, form);
        return form;
    } catch (const DbUnavailable &e) {
        // A window whose data the database would not give opens nothing and says so.
        discard();
        ErrorBox::show(e);
        return nullptr;
    } catch (...) {
        // A failure outside the window's own creation step opens nothing, silently.
        discard();
        return nullptr;
    }
}

void TfrmMain::AddToNavBar(QAction *Button, TfrmBase *Window)
{
    if (!Button)
        return;
    // The contains check keeps each button on the bar once, even when it is given again for a
    // second window.
    if (!NavBar->actions().contains(Button))
        NavBar->addAction(Button);
    if (Window)
        m_navWindows.insert(Button, Window);
}

void TfrmMain::RemoveFromNavBar(const TfrmBase *Window)
{
    // A button goes with the window it was opened for, never by its caption.
    for (QAction *a : NavBar->actions()) {
        const auto tied = m_navWindows.constFind(a);
        if (tied != m_navWindows.constEnd() && tied->data() == Window) {
            NavBar->removeAction(a);
            m_navWindows.remove(a);
        }
    }
}

QList<QAction *> TfrmMain::NavBarButtons() const { return NavBar->actions(); }

void TfrmMain::AddToWindowList(const QString &Caption, QWidget *Window) { m_windowList->add(Caption, Window); }

void TfrmMain::RemoveFromWindowList(QWidget *Window) { m_windowList->remove(Window); }

QStringList TfrmMain::WindowListCaptions() const { return m_windowList->captions(); }

void TfrmMain::SelectFromWindowList(int Index) { m_windowList->select(Index); }

void TfrmMain::FitToClientArea(TfrmMain *MainWindow, TfrmBase *Child)
{
    // Only children living in this frame's own MDI area are fitted.
    if (MainWindow && Child && Child->mdiArea() == MainWindow->m_area)
        Child->FitToClientArea();
}

void TfrmMain::FitChildren()
{
    const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs)
        if (auto *f = qobject_cast<TfrmBase *>(sub->widget()))
            FitToClientArea(this, f);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The event is always passed on, so the viewport still handles its own resize.
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        FitChildren();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::AppIdle()
{
    // Guards against re-entry, since the child's UpdateControls could let the event loop run and
    // block again.
    if (m_inIdle)
        return;
    m_inIdle = true;
    const bool any = !ChildForms().isEmpty();
    // Both items come from the command table; the pass looks them up on every run.
    QAction *bottom = BarItem(QStringLiteral("bbtnBottomToolBar"));
    QAction *windows = BarItem(QStringLiteral("bbtnWindows"));
    bottom->setVisible(any);
    // The navigation bar needs both an open child and its toggle checked.
    NavBar->setVisible(any && bottom->isChecked());
    PanelBackGroud->setVisible(!any);
    windows->setVisible(any);
    m_closeChildButton->setVisible(any);
    // Controls of the active child are not refreshed while a modal widget is up.
    if (!QApplication::activeModalWidget()) {
        if (QMdiSubWindow *sub = m_area->currentSubWindow())
            if (auto *f = qobject_cast<TfrmBase *>(sub->widget()); f && !f->isClosing())
                ErrorBox::guard([f] { f->UpdateControls(); });
    }
    m_inIdle = false;
}

// ---------------------------------------------------------------------------
// Showing, hiding, closing

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Also started from SwitchOperator after the tag is reset to 0.
    if (Timer1Tag == 0)
        Timer1->start();
    NoticeCheck();
}

void TfrmMain::Timer1Timer()
{
    // Stopping here keeps a later start from running this method twice.
    Timer1->stop();
    Timer1Tag = 1;
    const bool autoMinimized = ReadIniBool(QStringLiteral("Options"), QStringLiteral("AutoMinimized"));
    const bool toolBar = ReadIniBool(QStringLiteral("ToolBar"), QStringLiteral("Visible"));
    const bool bottomBar = ReadIniBool(QStringLiteral("BottomToolBar"), QStringLiteral("Visible"));
    ToolBar->setVisible(toolBar);
    NavBar->setVisible(bottomBar);
    // The toggles are synced from the actual bar visibility read from the ini file, so their
    // checked state matches the bars.
    BarItem(QStringLiteral("bbtnToolBar"))->setChecked(!ToolBar->isHidden());
    BarItem(QStringLiteral("bbtnBottomToolBar"))->setChecked(!NavBar->isHidden());
    if (autoMinimized)
        MinimizeToTray();
}

void TfrmMain::MinimizeToTray() { m_tray->minimize(); }

void TfrmMain::RestoreFromTray() { m_tray->restore(); }

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_tray->windowStateChanged();
}

// Two passes: every child is asked QuerySave (topmost first) before any window is closed. A throw,
// which makes guard return false, or a false answer stops the process with nothing closed.
bool TfrmMain::CloseQuery()
{
    const QList<TfrmBase *> children = ChildForms();
    for (TfrmBase *f : children) {
        bool mayLeave = false;
        if (!ErrorBox::guard([&] { mayLeave = f->QuerySave(); }) || !mayLeave)
            return false;
    }
    // Closed bottom-most first; a refusal stops here, and windows already closed stay closed.
    for (int i = children.size() - 1; i >= 0; --i)
        if (!children[i]->close())
            return false;
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // The tray icon is hidden before the program ends.
    m_tray->hideIcon();
    TerminateApplication();
}

void TfrmMain::SwitchOperator()
{
    // 1. Every child window closes with its question; one that refuses stops the switch.
    const QList<TfrmBase *> children = ChildForms();
    // One child refusing to close cancels the switch, and the frame stays shown.
    for (int i = children.size() - 1; i >= 0; --i)
        if (!children[i]->close())
            return;

    // 2.-4.
    hide();
    bool loggedIn = false;
    // A throwing login leaves loggedIn false, so the program terminates just as it would on
    // Cancel.
    ErrorBox::guard([&] {
        if (g_login) {
            loggedIn = g_login();
        } else {
            TfrmLogin2 dialog;
            loggedIn = Modal::exec(&dialog) == QDialog::Accepted;
        }
    });
    if (!loggedIn) {
        TerminateApplication();
        return;
    }
    // Resetting the tag makes the ini bar and minimise settings apply again for the new operator.
    Timer1Tag = 0;
    show();
    // Panels and rights are refreshed in one guarded step; if the status panels fail, the rights
    // step is skipped and the items stay as they were.
    ErrorBox::guard([this] {
        ShowStatusPanels();
        ApplyMenuRights();
    });
    // 5. The show handler once more: the bar and minimise settings apply anew.
    if (Timer1Tag == 0)
        Timer1->start();
    NoticeCheck();
}

void TfrmMain::TerminateApplication()
{
    if (g_terminate)
        g_terminate();
    else
        QCoreApplication::exit(0); // leaves the loop without asking any window
}

void TfrmMain::SetTerminateHandler(std::function<void()> handler) { g_terminate = std::move(handler); }

void TfrmMain::SetLoginHandler(LoginHandler handler) { g_login = std::move(handler); }

// ---------------------------------------------------------------------------
// What the command routines ask of the window

bool TfrmMain::routineMissing(bool present, const QString &caption)
{
    // Returns true after warning, so the caller skips the missing routine.
    if (present)
        return false;
    MsgBox::warning(this, QString(), QStringLiteral("本程序中没有“%1”功能。").arg(caption));
    return true;
}

void TfrmMain::showToolBar(bool shown) { ToolBar->setVisible(shown); }

// Matches AppIdle, which never shows the navigation bar while no child window is open.
void TfrmMain::showNavBar(bool shown) { NavBar->setVisible(shown && !ChildForms().isEmpty()); }
