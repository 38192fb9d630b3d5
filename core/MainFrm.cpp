#include "core/MainFrm.h"

#include "core/Accessories.h"
#include "core/BaseFrm.h"
#include "core/DelphiHtmlHelp.h"
#include "core/Login2Frm.h"
#include "core/PubConstant.h"
#include "core/QXPubDataCenterTemplates.h"
#include "core/QXPubFuncSettings.h"
#include "system/apperror.h"
#include "system/appdirs.h"
#include "ui/application.h"
#include "system/clock.h"
#include "core/dmConnection.h"
#include "core/dmConnectionBackup.h"
#include "core/dmDataAccess.h"
#include "core/nongli.h"
#include "core/dmSchemaFixes.h"
#include "settings/formatsettings.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"
#include "system/shell.h"
#include "core/uPubVar.h"
#include "system/windowfactory.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPointer>
#include <memory>
#include <optional>

namespace {

std::function<void()> g_terminate;
TfrmMain::LoginHandler g_login;
// The window frmMain() answers.
TfrmMain *g_mainWindow = nullptr;

// The maker's contact addresses.
const QString ContactMail = QStringLiteral("mailto:support@qixel.example");
const QString WebPage = QStringLiteral("http://www.qixel.example/");
const QString TrayTip = QStringLiteral("QixelBilltrove");

QString updaterFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("UpdateQXPD.exe");
#else
    return QStringLiteral("UpdateQXPD");
#endif
}

// A Boolean of the settings file: an integer, not 0 meaning true; False when missing.
bool readIniBool(const QString &section, const QString &key)
{
    bool ok = false;
    const int v = ReadIniString(section, key).trimmed().toInt(&ok);
    return ok && v != 0;
}

// A glyph for the large buttons: the caption's first character on a coloured tile.
QIcon glyph(const QString &caption, const QColor &color)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, color.lighter(140));
    g.setColorAt(1, color);
    p.setBrush(g);
    p.setPen(color.darker(130));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, caption.left(1));
    return QIcon(pm);
}

// The built-in background picture.
QPixmap builtInBackground()
{
    QPixmap pm(1024, 700);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x2f, 0x5f, 0x9e));
    g.setColorAt(1, QColor(0xd8, 0xe6, 0xf5));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    for (int x = -pm.height(); x < pm.width(); x += 48)
        p.drawLine(x, pm.height(), x + pm.height(), 0);
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(pm.rect().adjusted(0, 0, 0, -120), Qt::AlignCenter, QStringLiteral("银行票据打印"));
    f.setPixelSize(20);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(pm.rect().adjusted(0, 0, 0, -20), Qt::AlignCenter, QStringLiteral("QixelBilltrove ") + VersionText);
    return pm;
}

// The glyph of a tool-bar button: a tile with the caption's first character,
// green for the customers and blue for the bills; the menu items the bar links
// have tiles of their own.
QIcon toolBarGlyph(const MainCommand &c)
{
    static const QHash<QString, std::pair<QString, QColor>> linked = {
        {QStringLiteral("btnBackup"), {QStringLiteral("备"), QColor(0x8a, 0x6d, 0x3b)}},
        {QStringLiteral("bbtnHelpContent"), {QStringLiteral("?"), QColor(0x6b, 0x6b, 0x6b)}},
        {QStringLiteral("bbtnAbout"), {QStringLiteral("i"), QColor(0x6b, 0x6b, 0x6b)}},
        {QStringLiteral("bbtnExit"), {QStringLiteral("退"), QColor(0xa9, 0x3a, 0x3a)}},
    };
    if (const auto it = linked.constFind(c.name); it != linked.cend())
        return glyph(it->first, it->second);
    const QColor colour = c.formClass == QLatin1String("TfrmCustomer") ? QColor(0x3c, 0x8d, 0x5a) : QColor(0x2f, 0x5f, 0x9e);
    return glyph(c.caption, colour);
}

} // namespace

TfrmMain *frmMain() { return g_mainWindow; }

// ---------------------------------------------------------------------------
// Construction and layout

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    g_mainWindow = this; // the tool windows reach the frame through frmMain() from their creation on
    setWindowTitle(QStringLiteral("管理系统"));
    buildLayout();
    buildCommands();
    // The creation step: a failing step is shown and the steps after it are skipped.
    ErrorBox::guard([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    // The child windows are freed after this body: they no longer find the frame.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void TfrmMain::buildLayout()
{
    resize(1024, 700);
    setWindowIcon(glyph(QStringLiteral("票"), QColor(0x2f, 0x5f, 0x9e)));

    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("ClientHost"));
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_area = new QMdiArea(host);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setActivationOrder(QMdiArea::StackingOrder);
    m_area->viewport()->installEventFilter(this);
    grid->addWidget(m_area, 0, 0);

    PanelBackGroud = new QWidget(host);
    PanelBackGroud->setObjectName(QStringLiteral("PanelBackGroud"));
    auto *bgLayout = new QVBoxLayout(PanelBackGroud);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    MainImage = new QLabel(PanelBackGroud);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    MainImage->setAlignment(Qt::AlignCenter);
    MainImage->setScaledContents(true);
    MainImage->setMinimumSize(1, 1);
    m_background = builtInBackground();
    MainImage->setPixmap(m_background);
    bgLayout->addWidget(MainImage);
    PanelBackGroud->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PanelBackGroud, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (PopupMenuMain && PanelBackGroud->isVisible())
            PopupMenuMain->popup(PanelBackGroud->mapToGlobal(pos));
    });
    grid->addWidget(PanelBackGroud, 0, 0);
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
    addToolBarBreak(Qt::TopToolBarArea);

    NavBar = new QToolBar(QStringLiteral("导航工具栏"), this);
    NavBar->setObjectName(QStringLiteral("NavBar"));
    NavBar->setMovable(false);
    NavBar->setFloatable(false);
    NavBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::BottomToolBarArea, NavBar);

    // The close button of the active child window, at the right of the menu bar.
    m_closeChildButton = new QToolButton(menuBar());
    m_closeChildButton->setObjectName(QStringLiteral("btnCloseChild"));
    m_closeChildButton->setText(QStringLiteral("×"));
    m_closeChildButton->setToolTip(QStringLiteral("关闭"));
    m_closeChildButton->setAutoRaise(true);
    connect(m_closeChildButton, &QToolButton::clicked, this, [this] {
        if (QMdiSubWindow *sub = m_area->currentSubWindow())
            if (auto *f = qobject_cast<TfrmBase *>(sub->widget()))
                f->close();
    });
    menuBar()->setCornerWidget(m_closeChildButton, Qt::TopRightCorner);
    m_closeChildButton->hide();

    PanelOperator = new QLabel(this);
    PanelOperator->setObjectName(QStringLiteral("PanelOperator"));
    PanelRQ = new QLabel(this);
    PanelRQ->setObjectName(QStringLiteral("PanelRQ"));
    PanelNotice = new QLabel(this);
    PanelNotice->setObjectName(QStringLiteral("PanelNotice"));
    lbNotice = new QLabel(PanelNotice);
    lbNotice->setObjectName(QStringLiteral("lbNotice"));
    lbNotice->hide();
    for (QLabel *l : {PanelOperator, PanelRQ})
        l->setContentsMargins(4, 0, 12, 0);
    PanelNotice->setContentsMargins(4, 0, 4, 0);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(PanelOperator);
    statusBar()->addWidget(PanelRQ);
    statusBar()->addWidget(PanelNotice, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { Timer1Timer(); }); });
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(30 * 60 * 1000);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::NoticeCheck);
    Timer3->start();

    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setIcon(windowIcon());
    TrayIcon->setToolTip(TrayTip);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });
}

QAction *TfrmMain::item(const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(QString(caption).remove(QStringLiteral("(&")).remove(QLatin1Char('&')));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the shortcut works wherever the focus is in the main window
    }
    m_barItems << a;
    return a;
}

QMenu *TfrmMain::subMenu(QMenu *parent, const QString &name, const QString &caption)
{
    auto *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name + QStringLiteral("Menu"));
    m->menuAction()->setObjectName(name);
    m_barItems << m->menuAction();
    return m;
}

void TfrmMain::openCommand(QAction *sender, const QString &formClass, QAction *menuItem)
{
    connect(sender, &QAction::triggered, this, [this, sender, formClass, menuItem] {
        runGuarded(sender, [&] { OpenChild(formClass, formClass, menuItem); });
    });
}

void TfrmMain::runGuarded(QAction *sender, const std::function<void()> &fn)
{
    if (sender && !MayRun(sender)) {
        if (sender->isCheckable())
            sender->setChecked(!sender->isChecked());
        MsgBox::warning(this, QString(), QStringLiteral("没有使用“%1”的权限！").arg(sender->text()));
        return;
    }
    ErrorBox::guard(fn);
}

void TfrmMain::buildCommands()
{
    // The commands implemented here, by the name of their bar item.
    using Handler = void (TfrmMain::*)();
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("bbtnExit"), &TfrmMain::bbtnExitClick},
        {QStringLiteral("bbtnChangePass"), &TfrmMain::ChangePassword},
        {QStringLiteral("bbtnSwitchOperator"), &TfrmMain::SwitchOperator},
        {QStringLiteral("dxBarLargeButton51"), &TfrmMain::TemplateBackup},
        {QStringLiteral("dxBarLargeButton52"), &TfrmMain::TemplateRestore},
        {QStringLiteral("btnBackup"), &TfrmMain::DatabaseBackup},
        {QStringLiteral("btnRestore"), &TfrmMain::DatabaseRestore},
        {QStringLiteral("bbtnHelpContent"), &TfrmMain::ShowHelp},
        {QStringLiteral("bbtnToolBar"), &TfrmMain::bbtnToolBarClick},
        {QStringLiteral("bbtnBottomToolBar"), &TfrmMain::bbtnBottomToolBarClick},
        {QStringLiteral("dxBarButton10"), &TfrmMain::ContactByMail},
        {QStringLiteral("dxBarButton9"), &TfrmMain::OpenWebPage},
        {QStringLiteral("bbtnAbout"), &TfrmMain::ShowAbout},
        {QStringLiteral("dxBarLargeButton53"), &TfrmMain::UpdateOnline},
    };
    auto command = [this](QAction *a, Handler fn) {
        connect(a, &QAction::triggered, this, [this, a, fn] {
            runGuarded(a, [&] {
                // A command of the table that this window does not implement says so.
                if (!routineMissing(fn != nullptr, QString(a->text()).remove(QLatin1Char('&'))))
                    (this->*fn)();
            });
        });
    };

    // The menu bar and the tool bar's own buttons, from the table of commands.
    QHash<QString, QMenu *> menus;
    for (const MainCommand &c : mainCommands()) {
        if (c.kind == MainCommand::SubMenu) {
            menus.insert(c.name, subMenu(menus.value(c.menu), c.name, c.caption));
            continue;
        }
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
            a->setCheckable(true);
            command(a, handlers.value(c.name));
            break;
        case MainCommand::Routine:
            command(a, handlers.value(c.name));
            break;
        case MainCommand::SubMenu:
        case MainCommand::WindowList:
            break;
        }
    }
    m_windowsMenu = menus.value(QStringLiteral("bbtnWindows"));
    m_windowsGroup = new QActionGroup(this);
    m_windowsGroup->setExclusive(true);
    connect(m_windowsMenu, &QMenu::aboutToShow, this, &TfrmMain::updateWindowsMenu);

    // 工具栏[2]: glyphs only; the menu items it links show theirs on the tool bar only.
    for (const QString &name : mainToolBar()) {
        QAction *a = BarItem(name);
        a->setIcon(toolBarGlyph(*findMainCommand(name)));
        if (findMainCommand(name)->onMenuBar)
            a->setIconVisibleInMenu(false);
        ToolBar->addAction(a);
    }

    // The tray icon's menu.
    popTask = new QMenu(this);
    popTask->setObjectName(QStringLiteral("popTask"));
    auto *trayHelp = popTask->addAction(QStringLiteral("  帮助 [&H]   "));
    trayHelp->setObjectName(QStringLiteral("ptHelp"));
    auto *trayAbout = popTask->addAction(QStringLiteral("  关于 [&A] ..."));
    trayAbout->setObjectName(QStringLiteral("ptAbout"));
    popTask->addSeparator();
    auto *trayOpen = popTask->addAction(QStringLiteral("  打开 [&O]"));
    trayOpen->setObjectName(QStringLiteral("ptOpen"));
    popTask->addSeparator();
    auto *trayExit = popTask->addAction(QStringLiteral("  退出 [&X]"));
    trayExit->setObjectName(QStringLiteral("ptExit"));
    connect(trayHelp, &QAction::triggered, this, [this] { ErrorBox::guard([this] { ShowHelp(); }); });
    connect(trayAbout, &QAction::triggered, this, [this] { ErrorBox::guard([this] { ShowAbout(); }); });
    connect(trayOpen, &QAction::triggered, this, &TfrmMain::RestoreFromTray);
    connect(trayExit, &QAction::triggered, this, [] { TerminateApplication(); });
    TrayIcon->setContextMenu(popTask);

    // The background's menu.
    PopupMenuMain = new QMenu(this);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    auto popup = [this](const QString &name, const QString &caption, std::function<void()> fn) {
        QAction *a = PopupMenuMain->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [fn] { ErrorBox::guard(fn); });
        return a;
    };
    popup(QStringLiteral("pmHelp"), QStringLiteral("帮助(&H)"), [this] { ShowHelp(); });
    popup(QStringLiteral("pmMinimize"), QStringLiteral("最小化"), [this] { MinimizeToTaskBar(); });
    PopupMenuMain->addSeparator();
    popup(QStringLiteral("pmBackground"), QStringLiteral("更改背景图案..."), [this] { ChangeBackground(); });
    PopupMenuMain->addSeparator();
    for (const Accessory &acc : accessories()) {
        const QString name = acc.name;
        popup(name, acc.caption, [name] { startAccessory(name); });
    }
    PopupMenuMain->addSeparator();
    popup(QStringLiteral("pmContact"), QStringLiteral("联系Qixel公司..."), [this] { ContactByMail(); });
    popup(QStringLiteral("pmWeb"), QStringLiteral("访问Qixel公司网站..."), [this] { OpenWebPage(); });
    popup(QStringLiteral("pmAbout"), QStringLiteral("关于(&A)..."), [this] { ShowAbout(); });
}

QAction *TfrmMain::BarItem(const QString &name) const
{
    for (QAction *a : m_barItems)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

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
    ApplyMenuRights();
    // 5.
    NoticeCheck();
    // 6.
    setWindowTitle(AppCaptionText);
    Application::setTitle(AppCaptionText);
    // 7. Program folder and executable name for other programs of the maker.
    WriteRegString(RegValuePath, AppDirs::programDir());
    WriteRegString(RegValueAppName, AppDirs::exeName().trimmed());
    // 8.
    WriteIniString(QStringLiteral("AppCaption"), QStringLiteral("Ver"), VersionText);
    // 9.
    if (TfrmDataAccess *dataAccess = frmDataAccess())
        AlterTables(*dataAccess, DBConnectionString);
}

void TfrmMain::LoadBackground()
{
    const QString name = ReadIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName"));
    if (name.isEmpty())
        return;
    QPixmap pm;
    if (!pm.load(name)) {
        ErrorBox::showMessage(QStringLiteral("背景图片不存在,无法装载！"));
        return;
    }
    m_background = pm;
    MainImage->setPixmap(m_background);
}

void TfrmMain::ShowStatusPanels()
{
    PanelOperator->setText(QStringLiteral("当前操作员:[") + CurrentOperatorID + QStringLiteral(":") + CurrentOperatorName +
                           QStringLiteral("]"));
    const QDate today = Clock::today();
    QString rq = QStringLiteral("今天的日期:[") + FormatSettings::formatDate(today) + QStringLiteral("]");
    const QString lunar = LunarDateText(today);
    if (!lunar.isEmpty())
        rq += QStringLiteral(" 农历:") + lunar;
    PanelRQ->setText(rq);
    PanelNotice->setText(QStringLiteral("当前最新版本: ") + VersionText);
}

void TfrmMain::NoticeCheck() { lbNotice->hide(); }

QString TfrmMain::noticeText() const { return PanelNotice->text(); }

void TfrmMain::setNoticeText(const QString &text) { PanelNotice->setText(text); }

void TfrmMain::setNoticeLabelVisible(bool visible) { lbNotice->setVisible(visible); }

BackupProgress TfrmMain::backupProgress()
{
    auto kept = std::make_shared<std::optional<QString>>();
    QPointer<TfrmMain> self(this);
    return [self, kept](const std::optional<QString> &text) {
        if (!self)
            return;
        if (text) {
            if (!*kept) {
                *kept = self->noticeText();
                self->setNoticeLabelVisible(false);
            }
            self->setNoticeText(*text);
        } else if (*kept) {
            self->setNoticeText(**kept);
            if ((*kept)->isEmpty())
                self->setNoticeLabelVisible(true);
            kept->reset();
        }
    };
}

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

    m_rights = readMenuRights(CurrentOperatorID);
    for (QAction *a : std::as_const(m_barItems))
        a->setVisible(m_rights.allows(a->objectName()));
    m_rightsApplied = true;
    menuBar()->update();
}

bool TfrmMain::MayRun(QAction *Item) const
{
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
    if (!WindowFactory::isRegistered(FormClass)) {
        MsgBox::warning(this, QString(), WindowFactory::notAvailableText(shownName));
        return nullptr;
    }
    AddToNavBar(MenuButton);
    const QList<TfrmBase *> children = ChildForms();
    for (int i = children.size() - 1; i >= 0; --i) {
        TfrmBase *f = children[i];
        if (f->FormKey().compare(FormKey, Qt::CaseInsensitive) == 0) {
            if (QMdiSubWindow *sub = f->subWindow()) {
                sub->show();
                sub->raise();
                m_area->setActiveSubWindow(sub);
            }
            return nullptr;
        }
    }
    QWidget *w = nullptr;
    try {
        w = WindowFactory::construct(FormClass, this);
        auto *form = qobject_cast<TfrmBase *>(w);
        if (!form)
            throw AppError(WindowFactory::notAvailableText(shownName));
        form->Create(FormKey);
        form->SetFormKey(FormKey);
        return form;
    } catch (...) {
        // A failure outside the window's own creation step opens nothing, silently.
        if (auto *form = qobject_cast<TfrmBase *>(w); form && form->subWindow())
            delete form->subWindow();
        else
            delete w;
        return nullptr;
    }
}

void TfrmMain::AddToNavBar(QAction *Button)
{
    if (!Button || NavBar->actions().contains(Button))
        return;
    NavBar->addAction(Button);
}

void TfrmMain::RemoveFromNavBar(const QString &Caption)
{
    for (QAction *a : NavBar->actions()) {
        if (a->text() == Caption) {
            NavBar->removeAction(a);
            return;
        }
    }
}

QList<QAction *> TfrmMain::NavBarButtons() const { return NavBar->actions(); }

void TfrmMain::AddToWindowList(const QString &Caption, QWidget *Window) { m_windowList.append({Caption, Window}); }

void TfrmMain::RemoveFromWindowList(QWidget *Window)
{
    for (int i = 0; i < m_windowList.size(); ++i) {
        if (m_windowList[i].window == Window) {
            m_windowList.removeAt(i);
            return;
        }
    }
}

QStringList TfrmMain::WindowListCaptions() const
{
    QStringList list;
    for (const WindowEntry &e : m_windowList)
        if (e.window)
            list << e.caption;
    return list;
}

void TfrmMain::SelectFromWindowList(int Index)
{
    QList<WindowEntry> live;
    for (const WindowEntry &e : std::as_const(m_windowList))
        if (e.window)
            live << e;
    if (Index < 0 || Index >= live.size())
        return;
    QWidget *w = live[Index].window;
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

void TfrmMain::updateWindowsMenu()
{
    m_windowsMenu->clear();
    const auto old = m_windowsGroup->actions();
    for (QAction *a : old)
        delete a;
    QAction *list = BarItem(QStringLiteral("bbtnWindowsList"));
    if (!list || !list->isVisible())
        return;
    QWidget *active = nullptr;
    if (QMdiSubWindow *sub = m_area->currentSubWindow())
        active = sub->widget();
    int index = 0;
    for (const WindowEntry &e : std::as_const(m_windowList)) {
        if (!e.window)
            continue;
        QAction *a = m_windowsMenu->addAction(e.caption);
        a->setCheckable(true);
        a->setChecked(e.window == active);
        m_windowsGroup->addAction(a);
        const int i = index++;
        connect(a, &QAction::triggered, this, [this, i] { SelectFromWindowList(i); });
    }
}

void TfrmMain::FitToClientArea(TfrmMain *MainWindow, TfrmBase *Child)
{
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
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        FitChildren();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::AppIdle()
{
    if (m_inIdle)
        return;
    m_inIdle = true;
    const bool any = !ChildForms().isEmpty();
    QAction *bottom = BarItem(QStringLiteral("bbtnBottomToolBar"));
    QAction *windows = BarItem(QStringLiteral("bbtnWindows"));
    bottom->setVisible(any);
    NavBar->setVisible(any && bottom->isChecked());
    PanelBackGroud->setVisible(!any);
    windows->setVisible(any);
    m_closeChildButton->setVisible(any);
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
    if (Timer1Tag == 0)
        Timer1->start();
    NoticeCheck();
}

void TfrmMain::Timer1Timer()
{
    Timer1->stop();
    Timer1Tag = 1;
    const bool autoMinimized = readIniBool(QStringLiteral("Options"), QStringLiteral("AutoMinimized"));
    const bool toolBar = readIniBool(QStringLiteral("ToolBar"), QStringLiteral("Visible"));
    const bool bottomBar = readIniBool(QStringLiteral("BottomToolBar"), QStringLiteral("Visible"));
    ToolBar->setVisible(toolBar);
    NavBar->setVisible(bottomBar);
    BarItem(QStringLiteral("bbtnToolBar"))->setChecked(!ToolBar->isHidden());
    BarItem(QStringLiteral("bbtnBottomToolBar"))->setChecked(!NavBar->isHidden());
    if (autoMinimized)
        MinimizeToTray();
}

void TfrmMain::MinimizeToTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->show();
        hide();
    } else if (!isMinimized()) {
        // No notification area: the task bar keeps the window reachable.
        m_toTaskBar = true;
        showMinimized();
    }
}

void TfrmMain::RestoreFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    TrayIcon->hide();
}

void TfrmMain::MinimizeToTaskBar()
{
    m_toTaskBar = true;
    showMinimized();
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        if (m_toTaskBar)
            m_toTaskBar = false;
        else
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    MinimizeToTray();
            });
    }
}

bool TfrmMain::CloseQuery()
{
    const QList<TfrmBase *> children = ChildForms();
    for (TfrmBase *f : children) {
        bool mayLeave = false;
        if (!ErrorBox::guard([&] { mayLeave = f->QuerySave(); }) || !mayLeave)
            return false;
    }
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
    TrayIcon->hide();
    TerminateApplication();
}

void TfrmMain::SwitchOperator()
{
    // 1. Every child window closes with its question; one that refuses stops the switch.
    const QList<TfrmBase *> children = ChildForms();
    for (int i = children.size() - 1; i >= 0; --i)
        if (!children[i]->close())
            return;

    // 2.-4.
    hide();
    bool loggedIn = false;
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
    Timer1Tag = 0;
    show();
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
// Commands implemented here

bool TfrmMain::routineMissing(bool present, const QString &caption)
{
    if (present)
        return false;
    MsgBox::warning(this, QString(), QStringLiteral("本程序中没有“%1”功能。").arg(caption));
    return true;
}

void TfrmMain::bbtnExitClick() { close(); }

void TfrmMain::bbtnToolBarClick()
{
    QAction *a = BarItem(QStringLiteral("bbtnToolBar"));
    WriteIniString(QStringLiteral("ToolBar"), QStringLiteral("Visible"), a->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ToolBar->setVisible(a->isChecked());
}

void TfrmMain::bbtnBottomToolBarClick()
{
    QAction *a = BarItem(QStringLiteral("bbtnBottomToolBar"));
    WriteIniString(QStringLiteral("BottomToolBar"), QStringLiteral("Visible"),
                   a->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    NavBar->setVisible(a->isChecked() && !ChildForms().isEmpty());
}

void TfrmMain::ChangeBackground()
{
    const QString file = Modal::getOpenFileName(this, QStringLiteral("更改背景图案"), QString(),
                                                QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    MainImage->clear();
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        MainImage->setPixmap(m_background);
        throw AppError(reader.errorString());
    }
    m_background = QPixmap::fromImage(image);
    MainImage->setPixmap(m_background);
    WriteIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName"), file);
}

void TfrmMain::ContactByMail() { Shell::openUrl(ContactMail); }

void TfrmMain::OpenWebPage() { Shell::openUrl(WebPage); }

void TfrmMain::TemplateBackup()
{
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的备份模版？")) != QMessageBox::Yes)
        return;
    if (BackupTemplates())
        MsgBox::information(this, MsgTitleHint, QStringLiteral("备份成功！"));
}

void TfrmMain::TemplateRestore()
{
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的恢复模版，现有模版将被覆盖，请谨慎操作！")) !=
        QMessageBox::Yes)
        return;
    if (RestoreTemplates())
        MsgBox::information(this, MsgTitleHint, QStringLiteral("恢复成功！"));
}

void TfrmMain::DatabaseBackup()
{
    WaitCursor wait;
    BackupDatabase(true, backupProgress());
}

void TfrmMain::DatabaseRestore()
{
    if (MsgBox::question(this, QStringLiteral("确认"), QStringLiteral("是否真的还原数据库？，现有数据将被覆盖，请谨慎操作！")) !=
        QMessageBox::Yes)
        return;
    const QStringList files = Modal::getOpenFileNames(this, QStringLiteral("选择备份文件[“全部选择Ctrl+A” ]"), QString(),
                                                      QStringLiteral("备份文件 (*.cds)"));
    if (files.isEmpty())
        return;
    // Each file not restored with its reason. Once another program holds the
    // database the remaining files are not tried: each would wait in vain.
    QStringList failed;
    bool busy = false;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).completeBaseName();
        if (busy) {
            failed << name + QStringLiteral(".cds：") + QStringLiteral("未还原，数据库正被其他程序使用");
            continue;
        }
        const QString table = name.mid(9).trimmed();
        const RestoreOutcome outcome = TryRestoreTable(table, file);
        if (!outcome.restored) {
            failed << name + QStringLiteral(".cds：") + outcome.reason;
            busy = outcome.databaseBusy;
        }
    }
    if (!failed.isEmpty()) {
        QString text = QStringLiteral("下列备份文件未还原成功：") + QStringLiteral("    ") + QStringLiteral("\n\r");
        for (const QString &line : std::as_const(failed))
            text += QStringLiteral("\n\r") + QStringLiteral("  ") + line;
        MsgBox::error(this, MsgTitleHint, text);
    } else {
        MsgBox::information(this, MsgTitleHint, QStringLiteral("数据库还原成功!"));
    }
}

void TfrmMain::UpdateOnline()
{
    const QString updater = AppDirs::programDir() + updaterFileName();
    if (!QFile::exists(updater))
        throw AppError(QStringLiteral("升级文件不存在！"));
    if (!CloseQuery())
        return;
    Shell::startProgram(updater, {}, AppDirs::programDir());
    TerminateApplication();
}

void TfrmMain::ShowHelp()
{
    ShowHtmlHelp(AppDirs::programDir() + HelpFileName);
}

void TfrmMain::ShowAbout()
{
    if (!WindowFactory::isRegistered(QStringLiteral("TfrmVersion"))) {
        MsgBox::warning(this, QString(), WindowFactory::notAvailableText(QStringLiteral("关于版本")));
        return;
    }
    std::unique_ptr<QWidget> w(WindowFactory::construct(QStringLiteral("TfrmVersion"), this));
    if (auto *dlg = qobject_cast<QDialog *>(w.get()))
        Modal::exec(dlg);
}

void TfrmMain::ChangePassword()
{
    if (!WindowFactory::isRegistered(QStringLiteral("TfrmChangePass"))) {
        MsgBox::warning(this, QString(), WindowFactory::notAvailableText(QStringLiteral("更改密码")));
        return;
    }
    std::unique_ptr<QWidget> w(WindowFactory::construct(QStringLiteral("TfrmChangePass"), nullptr));
    if (auto *dlg = qobject_cast<QDialog *>(w.get()))
        Modal::exec(dlg);
}
