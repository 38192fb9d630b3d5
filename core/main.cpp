/*
 * Builds and runs the main window of the program: a menu bar, a tool bar and a navigation bar of
 * commands, a multi-document area for the child windows, a background picture, a status bar and a
 * tray icon. Each command is a QAction registered in m_barItems; ApplyMenuRights reads the
 * operator's rights from the database, shows only the granted items and records them, and
 * runGuarded checks MayRun before any command runs. Child windows are made through WindowFactory
 * and tracked by form key, and an idle pass run when the event loop blocks shows the bars and the
 * background to match whether any child is open. Bar visibility, auto-minimising and the
 * background picture come from the ini file, and closing or switching operators first asks every
 * child window.
 */
#include "core/main.h"

#include "core/BaseFrm.h"
#include "core/Login2Frm.h"
#include "core/PubConstant.h"
#include "core/QXPubDataCenterTemplates.h"
#include "core/QXPubFunc.h"
#include "system/apperror.h"
#include "system/appdirs.h"
#include "ui/application.h"
#include "system/clock.h"
#include "core/dmConnection.h"
#include "core/dmConnectionBackup.h"
#include "core/dmDataAccess.h"
#include "settings/formatsettings.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "system/shell.h"
#include "db/sqldialect.h"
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
#include <memory>

namespace {

// When set, TerminateApplication calls this instead of leaving the event loop; SetTerminateHandler
// fills it.
std::function<void()> g_terminate;
// When set, SwitchOperator calls this for the new login instead of showing a TfrmLogin2 dialog;
// SetLoginHandler fills it.
TfrmMain::LoginHandler g_login;

// The maker's contact addresses.
const QString ContactMail = QStringLiteral("mailto:support@qixel.example");
const QString WebPage = QStringLiteral("http://www.qixel.example/");
// Joined to the program folder by ShowHelp and handed to the ShowHtmlHelp routine.
const QString HelpFileName = QStringLiteral("Billtrove帮助系统.chm");
const QString TrayTip = QStringLiteral("QixelBilltrove");

// UpdateOnline looks for this file in the program folder and refuses the update when it is not
// there.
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
    // ok stays false for a missing or non-numeric value, so "yes" or an empty entry reads as
    // false, and " 2 " trims to 2 and reads as true.
    bool ok = false;
    const int v = ReadIniString(section, key).trimmed().toInt(&ok);
    return ok && v != 0;
}

// A glyph for the large buttons: the caption's first character on a coloured tile.
QIcon glyph(const QString &caption, const QColor &color)
{
    // 32 by 32 pixels, the tool bar's icon size; the tile shades from a lighter colour at the top
    // down to the given one, and an empty caption leaves the tile blank.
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
    // The same size as the window's starting size; it is shown when the ini names no picture, and
    // a failed change of picture puts back whatever m_background holds.
    QPixmap pm(1024, 700);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x2f, 0x5f, 0x9e));
    g.setColorAt(1, QColor(0xd8, 0xe6, 0xf5));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Starting x at minus the height lets the diagonals that begin left of the picture still cross
    // its lower-left part, so the stripes, 48 pixels apart, cover the whole picture.
    for (int x = -pm.height(); x < pm.width(); x += 48)
        p.drawLine(x, pm.height(), x + pm.height(), 0);
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    // The rectangle is shortened by 120 pixels at the bottom, so the centred title sits above the
    // middle; the version line uses a 20-pixel cut and lands just below it.
    p.drawText(pm.rect().adjusted(0, 0, 0, -120), Qt::AlignCenter, QStringLiteral("银行票据打印"));
    f.setPixelSize(20);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(pm.rect().adjusted(0, 0, 0, -20), Qt::AlignCenter, QStringLiteral("QixelBilltrove ") + VersionText);
    return pm;
}

// The desktop programs standing in for the Windows accessories, nearest first.
struct Accessory
{
    // name becomes the object name of the background-menu action and is the key StartAccessory
    // matches; caption is the menu text.
    QString name, caption;
    QStringList windowsCommand;
    // Tried in order on non-Windows systems: the first program that Shell::findProgram locates is
    // started with the rest of its list as arguments.
    QList<QStringList> candidates; // program followed by its arguments
};

// Built once; the background menu and StartAccessory both walk this same list.
const QList<Accessory> &accessories()
{
    static const QList<Accessory> list = {
        {QStringLiteral("N8"), QStringLiteral("计算器"), {QStringLiteral("Calc.exe")},
         {{QStringLiteral("gnome-calculator")}, {QStringLiteral("kcalc")}, {QStringLiteral("mate-calc")},
          {QStringLiteral("galculator")}, {QStringLiteral("qalculate-gtk")}, {QStringLiteral("xcalc")}}},
        {QStringLiteral("N9"), QStringLiteral("日期/时间"), {QStringLiteral("control.exe"), QStringLiteral("timedate.cpl")},
         {{QStringLiteral("gnome-control-center"), QStringLiteral("datetime")},
          {QStringLiteral("systemsettings"), QStringLiteral("kcm_clock")},
          {QStringLiteral("time-admin")}}},
        {QStringLiteral("N10"), QStringLiteral("记事本"), {QStringLiteral("Notepad.exe")},
         {{QStringLiteral("gnome-text-editor")}, {QStringLiteral("gedit")}, {QStringLiteral("kwrite")},
          {QStringLiteral("kate")}, {QStringLiteral("mousepad")}, {QStringLiteral("pluma")}, {QStringLiteral("xed")},
          {QStringLiteral("leafpad")}}},
        {QStringLiteral("N11"), QStringLiteral("画图"), {QStringLiteral("MSPaint.exe")},
         {{QStringLiteral("kolourpaint")}, {QStringLiteral("pinta")}, {QStringLiteral("mtpaint")},
          {QStringLiteral("drawing")}, {QStringLiteral("gimp")}}},
        {QStringLiteral("N12"), QStringLiteral("写字板"), {QStringLiteral("Write.exe")},
         {{QStringLiteral("abiword")}, {QStringLiteral("lowriter")}, {QStringLiteral("libreoffice"), QStringLiteral("--writer")},
          {QStringLiteral("gnome-text-editor")}, {QStringLiteral("gedit")}, {QStringLiteral("kwrite")}}},
        {QStringLiteral("N13"), QStringLiteral("资源管理器"), {QStringLiteral("Explorer.exe"), QStringLiteral("/n,/e,C:\\")},
         {{QStringLiteral("nautilus"), QStringLiteral("/")}, {QStringLiteral("dolphin"), QStringLiteral("/")},
          {QStringLiteral("thunar"), QStringLiteral("/")}, {QStringLiteral("nemo"), QStringLiteral("/")},
          {QStringLiteral("caja"), QStringLiteral("/")}, {QStringLiteral("pcmanfm"), QStringLiteral("/")},
          {QStringLiteral("xdg-open"), QStringLiteral("/")}}},
    };
    return list;
}

} // namespace

// One object for the whole run; its optional routines (LunarDateText, ShowHtmlHelp) are checked
// for being set before each use.
TMainRoutines &MainRoutines()
{
    static TMainRoutines routines;
    return routines;
}

// ---------------------------------------------------------------------------
// Construction and layout

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    frmMain = this; // the tool windows reach the frame through it from their creation on
    setWindowTitle(QStringLiteral("管理系统"));
    // Must come before buildCommands, which fills ToolBar and relies on the widgets made here.
    buildLayout();
    // Must come before FormCreate: ApplyMenuRights hides and shows the actions that item()
    // registers here, and the idle pass looks them up by name.
    buildCommands();
    // The creation step: a failing step is shown and the steps after it are skipped.
    ErrorBox::guard([this] { FormCreate(); });
}

// Clears the global only while it still points at this window, so a newer main window is not cut
// off.
TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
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

    // Scroll bars are off because each child is fitted to the viewport instead; stacking order
    // makes the window below take over when the active one closes.
    m_area = new QMdiArea(host);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setActivationOrder(QMdiArea::StackingOrder);
    // eventFilter watches the viewport's resizes and refits every child window to the new size.
    m_area->viewport()->installEventFilter(this);
    grid->addWidget(m_area, 0, 0);

    // Shares grid cell 0,0 with the area and is raised above it; the idle pass hides it whenever a
    // child window is open, which uncovers the area.
    PanelBackGroud = new QWidget(host);
    PanelBackGroud->setObjectName(QStringLiteral("PanelBackGroud"));
    auto *bgLayout = new QVBoxLayout(PanelBackGroud);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    MainImage = new QLabel(PanelBackGroud);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    MainImage->setAlignment(Qt::AlignCenter);
    // Stretches the picture to the label; the 1 by 1 minimum lets the label, and so the window,
    // shrink below the picture's size.
    MainImage->setScaledContents(true);
    MainImage->setMinimumSize(1, 1);
    m_background = builtInBackground();
    MainImage->setPixmap(m_background);
    bgLayout->addWidget(MainImage);
    PanelBackGroud->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only while the panel is visible and once buildCommands has made
    // PopupMenuMain, so no right click reaches a null menu.
    connect(PanelBackGroud, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (PopupMenuMain && PanelBackGroud->isVisible())
            PopupMenuMain->popup(PanelBackGroud->mapToGlobal(pos));
    });
    grid->addWidget(PanelBackGroud, 0, 0);
    PanelBackGroud->raise();
    setCentralWidget(host);

    menuBar()->setObjectName(QStringLiteral("MainMenuBar"));
    menuBar()->setWindowTitle(QStringLiteral("菜单栏"));

    // Fixed in place; the break after it puts any later top bar on a row of its own.
    ToolBar = new QToolBar(QStringLiteral("工具栏[2]"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    addToolBarBreak(Qt::TopToolBarArea);

    // Text only, at the bottom; AddToNavBar puts the same QAction objects used in the menus here,
    // so their visibility follows the rights.
    NavBar = new QToolBar(QStringLiteral("导航工具栏"), this);
    NavBar->setObjectName(QStringLiteral("NavBar"));
    NavBar->setMovable(false);
    NavBar->setFloatable(false);
    NavBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::BottomToolBarArea, NavBar);

    // The close button of the active child window, at the right of the menu bar.
    m_closeChildButton = new QToolButton(menuBar());
    // Closes the current child through its own close(), so its usual closing questions run; it
    // stays hidden until the idle pass finds a child open.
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
    // Starts hidden, and NoticeCheck only ever hides it.
    lbNotice = new QLabel(PanelNotice);
    lbNotice->setObjectName(QStringLiteral("lbNotice"));
    lbNotice->hide();
    for (QLabel *l : {PanelOperator, PanelRQ})
        l->setContentsMargins(4, 0, 12, 0);
    PanelNotice->setContentsMargins(4, 0, 4, 0);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(PanelOperator);
    statusBar()->addWidget(PanelRQ);
    // Stretch 1 gives the notice panel all the width the other two panels leave.
    statusBar()->addWidget(PanelNotice, 1);

    // Single-shot, started 100 ms after the window shows while Timer1Tag is 0; Timer1Timer then
    // applies the saved bar and minimise settings once the window is up.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { Timer1Timer(); }); });
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    // Every 30 minutes (30 × 60 × 1000 ms) it calls NoticeCheck again.
    Timer3->setInterval(30 * 60 * 1000);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::NoticeCheck);
    Timer3->start();

    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setIcon(windowIcon());
    TrayIcon->setToolTip(TrayTip);
    // A double click brings the window back from the tray; other clicks leave the window as it is,
    // and the context menu comes from popTask.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });
}

// Every command goes through here, so each is owned by the window and listed in m_barItems, which
// is what the rights show and hide and what BarItem searches. The tool tip is the caption with
// each "(&" and "&" removed. A shortcut is also added to the window itself so it fires wherever
// the focus is inside the main window.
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

// A null parent adds a top-level menu to the menu bar. The menu's own action carries the given
// name and is listed in m_barItems, so the rights can hide a whole menu; the menu object takes the
// name plus "Menu".
QMenu *TfrmMain::subMenu(QMenu *parent, const QString &name, const QString &caption)
{
    auto *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name + QStringLiteral("Menu"));
    m->menuAction()->setObjectName(name);
    m_barItems << m->menuAction();
    return m;
}

// The class name is also used as the form key, so each class has at most one window. menuItem, not
// sender, is what OpenChild puts on the navigation bar.
void TfrmMain::openCommand(QAction *sender, const QString &formClass, QAction *menuItem)
{
    connect(sender, &QAction::triggered, this, [this, sender, formClass, menuItem] {
        runGuarded(sender, [&] { OpenChild(formClass, formClass, menuItem); });
    });
}

// Triggering a checkable action has already flipped its check, so a refused run flips it back
// before the warning; an allowed run is wrapped by ErrorBox::guard, which shows any exception.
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
    // Binds an action to a member function through runGuarded, so the rights check and error
    // display apply the same way to every command.
    auto command = [this](QAction *a, void (TfrmMain::*fn)()) {
        connect(a, &QAction::triggered, this, [this, a, fn] { runGuarded(a, [&] { (this->*fn)(); }); });
    };

    // 基本信息(&A)
    QMenu *base = subMenu(nullptr, QStringLiteral("bbtnBaseData"), QStringLiteral("基本信息(&A)"));
    // The object names double as the rights keys: ApplyMenuRights compares them, lower-cased, with
    // MainMenuRight.MenuName, so an item whose name has no matching row stays hidden from
    // operators who are not administrators.
    const struct
    {
        const char *name, *caption, *formClass;
    } baseItems[] = {
        {"bbtnItemList", "地区分类", "TfrmDiQuType"},   {"bbtnDq", "票据类型", "TfrmPJType"},
        {"dxBarLargeButton7", "用途信息", "TfrmZhaiYao"}, {"dxBarLargeButton24", "币种类型", "TfrmBiZhong"},
        {"dxBarLargeButton48", "会计科目", "TfrmKM"},     {"dxBarLargeButton47", "银行信息", "TfrmBanks"},
        {"bbtnPaymentPeriod", "本单位信息", "TfrmCPDanWei"}, {"bbtnBanks", "客户信息", "TfrmCustomer"},
        {"bbtnMyAccounts", "新票据登记", "TfrmNewPiaoJu"},
    };
    for (const auto &b : baseItems) {
        QAction *a = item(QString::fromUtf8(b.name), QString::fromUtf8(b.caption));
        base->addAction(a);
        openCommand(a, QString::fromUtf8(b.formClass), a);
    }
    // close() goes through closeEvent, so the children are asked before the program ends.
    QAction *bbtnExit = item(QStringLiteral("bbtnExit"), QStringLiteral("退出(&X)"), QKeySequence(Qt::ALT | Qt::Key_F4));
    base->addAction(bbtnExit);
    connect(bbtnExit, &QAction::triggered, this, [this, bbtnExit] { runGuarded(bbtnExit, [this] { close(); }); });

    // 开票(&B)
    QMenu *bills = subMenu(nullptr, QStringLiteral("bbtnKuCun"), QStringLiteral("开票(&B)"));
    const struct
    {
        const char *name, *caption, *formClass;
        // 0 means the item gets no shortcut.
        int key;
    } billItems[] = {
        {"dxBarLargeButton2", "支票", "TfrmZhiPiao", Qt::Key_F2},
        {"dxBarLargeButton3", "进帐单", "TfrmJinZhangS", Qt::Key_F3},
        {"bbtnBaoSun", "电汇凭证", "TfrmDianHuiPZ", Qt::Key_F4},
        {"dxBarLargeButton4", "信汇凭证", "TfrmXinHuiPZ", Qt::Key_F5},
        {"dxBarLargeButton18", "汇票申请书", "TfrmHuiPiaoSQS", Qt::Key_F7},
        {"dxBarLargeButton54", "汇票委托书", "TfrmHuiPiaoWT", 0},
        {"dxBarLargeButton21", "承兑汇票", "TfrmHuiPiaoCD", Qt::Key_F8},
        {"dxBarLargeButton45", "现金交纳单", "TfrmXJJiaoNaDan", Qt::Key_F9},
        {"dxBarLargeButton49", "贷记凭证", "TfrmDaiJiPZ", Qt::Key_F10},
    };
    for (const auto &b : billItems) {
        QAction *a = item(QString::fromUtf8(b.name), QString::fromUtf8(b.caption),
                          b.key ? QKeySequence(b.key) : QKeySequence());
        bills->addAction(a);
        openCommand(a, QString::fromUtf8(b.formClass), a);
    }
    // The submenu's own action, dxBarSubItem5, is a rights item like the rest.
    QMenu *others = subMenu(bills, QStringLiteral("dxBarSubItem5"), QStringLiteral("其他票据"));
    QAction *weiTuo = item(QStringLiteral("dxBarLargeButton19"), QStringLiteral("委托收款凭证"));
    QAction *neiBu = item(QStringLiteral("dxBarLargeButton25"), QStringLiteral("内部转账结算单"));
    others->addAction(weiTuo);
    others->addAction(neiBu);
    openCommand(weiTuo, QStringLiteral("TfrmWeiTuoShouKuanPZ"), weiTuo);
    openCommand(neiBu, QStringLiteral("TfrmNeiBuZhuanZD"), neiBu);

    // 票据管理(&E)
    QMenu *report = subMenu(nullptr, QStringLiteral("bbtnReport"), QStringLiteral("票据管理(&E)"));
    QAction *query = item(QStringLiteral("bbtnDaiyReport"), QStringLiteral("票据查询"));
    report->addAction(query);
    openCommand(query, QStringLiteral("TfrmPJQuery"), query);

    // 系统(&S)
    QMenu *system = subMenu(nullptr, QStringLiteral("bbtnSystem"), QStringLiteral("系统(&S)"));
    QAction *changePass = item(QStringLiteral("bbtnChangePass"), QStringLiteral("更改密码"));
    QAction *switchOp = item(QStringLiteral("bbtnSwitchOperator"), QStringLiteral("切换操作员"),
                             QKeySequence(Qt::CTRL | Qt::Key_F8));
    QAction *operators = item(QStringLiteral("bbtnOperator"), QStringLiteral("用户和组"));
    QAction *tplBackup = item(QStringLiteral("dxBarLargeButton51"), QStringLiteral("模版备份"));
    QAction *tplRestore = item(QStringLiteral("dxBarLargeButton52"), QStringLiteral("模版恢复"));
    QAction *btnBackup = item(QStringLiteral("btnBackup"), QStringLiteral("备份数据库"), QKeySequence(Qt::CTRL | Qt::Key_F11));
    QAction *btnRestore = item(QStringLiteral("btnRestore"), QStringLiteral("还原数据库"));
    system->addActions({changePass, switchOp, operators, tplBackup, tplRestore, btnBackup, btnRestore});
    command(changePass, &TfrmMain::ChangePassword);
    command(switchOp, &TfrmMain::SwitchOperator);
    openCommand(operators, QStringLiteral("TfrmUserAndGroup"), operators);
    command(tplBackup, &TfrmMain::TemplateBackup);
    command(tplRestore, &TfrmMain::TemplateRestore);
    command(btnBackup, &TfrmMain::DatabaseBackup);
    command(btnRestore, &TfrmMain::DatabaseRestore);

    // 帮助(&H)
    QMenu *help = subMenu(nullptr, QStringLiteral("bbtnHelp"), QStringLiteral("帮助(&H)"));
    QAction *helpContent = item(QStringLiteral("bbtnHelpContent"), QStringLiteral("帮助目录"), QKeySequence(Qt::Key_F1));
    QAction *bbtnToolBar = item(QStringLiteral("bbtnToolBar"), QStringLiteral("工具栏"), QKeySequence(Qt::Key_F12));
    QAction *bbtnBottomToolBar = item(QStringLiteral("bbtnBottomToolBar"), QStringLiteral("导航工具栏"),
                                      QKeySequence(Qt::Key_F11));
    bbtnToolBar->setCheckable(true);
    bbtnBottomToolBar->setCheckable(true);
    QAction *mail = item(QStringLiteral("dxBarButton10"), QStringLiteral("联系Qixel公司"));
    QAction *web = item(QStringLiteral("dxBarButton9"), QStringLiteral("访问Qixel公司网站"));
    QAction *about = item(QStringLiteral("bbtnAbout"), QStringLiteral("关于版本..."));
    QAction *update = item(QStringLiteral("dxBarLargeButton53"), QStringLiteral("在线升级..."));
    help->addActions({helpContent, bbtnToolBar, bbtnBottomToolBar, mail, web, about, update});
    command(helpContent, &TfrmMain::ShowHelp);
    command(bbtnToolBar, &TfrmMain::bbtnToolBarClick);
    command(bbtnBottomToolBar, &TfrmMain::bbtnBottomToolBarClick);
    command(mail, &TfrmMain::ContactByMail);
    command(web, &TfrmMain::OpenWebPage);
    command(about, &TfrmMain::ShowAbout);
    command(update, &TfrmMain::UpdateOnline);

    // 窗口(&W)
    m_windowsMenu = subMenu(nullptr, QStringLiteral("bbtnWindows"), QStringLiteral("窗口(&W)"));
    // Put in no menu: it exists only so that its visibility, set by the rights, decides whether
    // updateWindowsMenu lists any windows.
    item(QStringLiteral("bbtnWindowsList"), QStringLiteral("窗口列表"));
    // Exclusive, so only one window entry is ever shown checked.
    m_windowsGroup = new QActionGroup(this);
    m_windowsGroup->setExclusive(true);
    // The list is rebuilt each time the menu opens rather than kept in step with the windows.
    connect(m_windowsMenu, &QMenu::aboutToShow, this, &TfrmMain::updateWindowsMenu);

    // 工具栏[2]: own buttons open what their menu twin opens and pass the twin on.
    const struct
    {
        const char *name, *caption, *twin, *formClass;
        QColor color;
    } toolItems[] = {
        {"dxBarLargeButton43", "客户信息", "bbtnBanks", "TfrmCustomer", QColor(0x3c, 0x8d, 0x5a)},
        {"dxBarLargeButton29", "支票", "dxBarLargeButton2", "TfrmZhiPiao", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton30", "进帐单", "dxBarLargeButton3", "TfrmJinZhangS", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton38", "电汇凭证", "bbtnBaoSun", "TfrmDianHuiPZ", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton39", "信汇凭证", "dxBarLargeButton4", "TfrmXinHuiPZ", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton40", "内部转账结算单", "dxBarLargeButton25", "TfrmNeiBuZhuanZD", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton41", "汇票申请书", "dxBarLargeButton18", "TfrmHuiPiaoSQS", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton42", "委托收款凭证", "dxBarLargeButton19", "TfrmWeiTuoShouKuanPZ", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton36", "承兑汇票", "dxBarLargeButton21", "TfrmHuiPiaoCD", QColor(0x2f, 0x5f, 0x9e)},
        {"dxBarLargeButton50", "贷记凭证", "dxBarLargeButton49", "TfrmDaiJiPZ", QColor(0x2f, 0x5f, 0x9e)},
    };
    // A tool button is an action of its own with its own name and rights, but OpenChild receives
    // the menu twin found by BarItem, so the navigation bar shows the menu item; a twin name with
    // no match passes null and adds nothing to the bar.
    for (const auto &t : toolItems) {
        QAction *a = item(QString::fromUtf8(t.name), QString::fromUtf8(t.caption));
        a->setIcon(glyph(a->text(), t.color));
        ToolBar->addAction(a);
        openCommand(a, QString::fromUtf8(t.formClass), BarItem(QString::fromUtf8(t.twin)));
    }
    btnBackup->setIcon(glyph(QStringLiteral("备"), QColor(0x8a, 0x6d, 0x3b)));
    helpContent->setIcon(glyph(QStringLiteral("?"), QColor(0x6b, 0x6b, 0x6b)));
    about->setIcon(glyph(QStringLiteral("i"), QColor(0x6b, 0x6b, 0x6b)));
    bbtnExit->setIcon(glyph(QStringLiteral("退"), QColor(0xa9, 0x3a, 0x3a)));
    // The backup, help, about and exit actions are the menus' own, so the tool bar shows them only
    // where the rights allow.
    ToolBar->addActions({btnBackup, helpContent, about, bbtnExit});
    // Glyphs show on the tool bar only.
    for (QAction *a : {btnBackup, helpContent, about, bbtnExit})
        a->setIconVisibleInMenu(false);

    // The tray icon's menu.
    popTask = new QMenu(this);
    // Its actions are not in m_barItems, so the rights never hide them.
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
    // Ends the program without asking the child windows, unlike closing the main window.
    connect(trayExit, &QAction::triggered, this, [] { TerminateApplication(); });
    TrayIcon->setContextMenu(popTask);

    // The background's menu.
    PopupMenuMain = new QMenu(this);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    // Each background-menu action runs under ErrorBox::guard but without a rights check, and is
    // not listed in m_barItems.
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
    // Each accessory gets its list name as the action name, which StartAccessory looks up when the
    // action fires.
    for (const Accessory &acc : accessories()) {
        const QString name = acc.name;
        popup(name, acc.caption, [this, name] { StartAccessory(name); });
    }
    PopupMenuMain->addSeparator();
    popup(QStringLiteral("pmContact"), QStringLiteral("联系Qixel公司..."), [this] { ContactByMail(); });
    popup(QStringLiteral("pmWeb"), QStringLiteral("访问Qixel公司网站..."), [this] { OpenWebPage(); });
    popup(QStringLiteral("pmAbout"), QStringLiteral("关于(&A)..."), [this] { ShowAbout(); });
}

// A linear search in creation order, ignoring letter case; returns the first match, or null when
// no action has that name.
QAction *TfrmMain::BarItem(const QString &name) const
{
    for (QAction *a : m_barItems)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

// Returning null stops QMainWindow from offering its list of bars on a right click.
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
    // Runs after the status panels; until it finishes, every command stays hidden and MayRun
    // refuses everything.
    ApplyMenuRights();
    // 5.
    NoticeCheck();
    // 6.
    setWindowTitle(AppCaptionText);
    // Sets the same caption for the application as for the window.
    Application::setTitle(AppCaptionText);
    // 7. Program folder and executable name for other programs of the maker.
    WriteRegString(RegValuePath, AppDirs::programDir());
    // Trimmed so stray spaces in the executable name are not stored.
    WriteRegString(RegValueAppName, AppDirs::exeName().trimmed());
    // 8.
    WriteIniString(QStringLiteral("AppCaption"), QStringLiteral("Ver"), VersionText);
    // 9.
    AlterTables();
}

// An empty setting keeps the built-in picture. A file that will not load shows the message and
// keeps the current picture, and the setting is left as it was, so the message comes again at the
// next start.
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
    // Built from the current operator globals; SwitchOperator calls this again after a new login.
    PanelOperator->setText(QStringLiteral("当前操作员:[") + CurrentOperatorID + QStringLiteral(":") + CurrentOperatorName +
                           QStringLiteral("]"));
    const QDate today = Clock::today();
    QString rq = QStringLiteral("今天的日期:[") + FormatSettings::formatDate(today) + QStringLiteral("]");
    // The lunar date is added only when a LunarDateText routine has been set.
    if (MainRoutines().LunarDateText)
        rq += QStringLiteral(" 农历:") + MainRoutines().LunarDateText(today);
    PanelRQ->setText(rq);
    PanelNotice->setText(QStringLiteral("当前最新版本: ") + VersionText);
}

// Called at creation, on each show and every 30 minutes by Timer3; each call hides the notice
// label.
void TfrmMain::NoticeCheck() { lbNotice->hide(); }

// Does nothing without a data-access module. The PubMaxID fix records "1" only after both the
// delete and the new key went through: a failing drop is ignored, while a failing delete or add
// leaves the key unrecorded, so it is tried again at the next start. The BillClass update is
// recorded the same way.
void TfrmMain::AlterTables()
{
    if (!frmDataAccess)
        return;
    auto run = [](const QString &sql) { frmDataAccess->ExecSQL(DBConnectionString, sql); };
    const QString pk = ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("PubMaxIDPrimaryKey"));
    if (pk.isEmpty() || pk == QLatin1String("0")) {
        try {
            run(QStringLiteral("Alter Table PubMaxID Drop Constraint PrimaryKey "));
        } catch (...) {
        }
        try {
            run(QStringLiteral("Delete From PubMaxID Where TableName IS NULL or TableName = '' "));
            run(QStringLiteral("Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "));
            WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("PubMaxIDPrimaryKey"), QStringLiteral("1"));
        } catch (...) {
            // Tried again at the next start.
        }
    }
    const QString nullField = ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("BillClassNullField"));
    if (nullField.isEmpty() || nullField == QLatin1String("0")) {
        try {
            run(QStringLiteral("Update BillClass Set TableName = 'PiaoJu', FieldName ='BillID' "));
            WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("BillClassNullField"), QStringLiteral("1"));
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------------------
// Menu rights

void TfrmMain::ApplyMenuRights()
{
    // Until the rights are known nothing may run: a failure below leaves every
    // item hidden rather than the items of the previous operator.
    m_isAdmin = false;
    m_granted.clear();
    m_rightsApplied = false;
    for (QAction *a : std::as_const(m_barItems))
        a->setVisible(false);

    // The operator ID is quoted by the SQL dialect before it is put into each query below.
    const QString id = SqlDialect::quote(CurrentOperatorID);
    // NVL turns a null or missing value into an empty string, so an operator without a row is not
    // an administrator; only the text "1" is.
    const QVariant isAdmin =
        NVL(QueryValue(QStringLiteral("Select ISAdmin From PUBOPERATOR Where OperatorID = ") + id), QString());
    bool admin = isAdmin.toString() == QLatin1String("1");
    // Membership of group G001 also counts as administrator; a null count reads as 0.
    if (!admin) {
        const QVariant inAdminGroup = NVL(QueryValue(QStringLiteral("Select Count(*) From PubOperVsGroup Where OperatorID = ") +
                                                     id + QStringLiteral(" and GroupID = ") +
                                                     SqlDialect::quote(QStringLiteral("G001"))),
                                          0);
        admin = inAdminGroup.toLongLong() != 0;
    }

    if (admin) {
        m_isAdmin = true;
        for (QAction *a : std::as_const(m_barItems))
            a->setVisible(true);
    } else {
        // One row per menu name with its RightLevel summed over all the operator's groups: levels
        // 0 and 1 from two groups give 1, which shows the item. The left join yields a null
        // MenuName for a group without rights rows; such rows are skipped below.
        std::unique_ptr<ClientDataSet> rights(OpenQuery(
            QStringLiteral("SELECT MainMenuRight.MenuName,SUM(MainMenuRight.RightLevel) AS RightLevel FROM PUBOperVsGroup "
                           "Left Join MainMenuRight ON MainMenuRight.GroupID = PUBOperVsGroup.GroupID WHERE "
                           "PUBOperVsGroup.OperatorID = ") +
            id + QStringLiteral(" ") + QStringLiteral("GROUP BY ") + QStringLiteral("MainMenuRight.MenuName")));
        // Names in row order; the first row of a name decides.
        QHash<QString, bool> levels;
        Field *nameField = rights->fieldByName(QStringLiteral("MenuName"));
        Field *levelField = rights->fieldByName(QStringLiteral("RightLevel"));
        for (rights->first(); !rights->eof(); rights->next()) {
            if (nameField->isNull())
                continue;
            // Lower-cased, so names that differ only in case fold together and the first row among
            // them decides.
            const QString name = nameField->asString().toLower();
            if (!levels.contains(name))
                levels.insert(name, !levelField->isNull() && levelField->value().toDouble() > 0);
        }
        // Every action, menus included, is shown only with a positive summed level, and m_granted
        // keeps the lower-cased names that MayRun checks.
        for (QAction *a : std::as_const(m_barItems)) {
            const bool shown = levels.value(a->objectName().toLower(), false);
            a->setVisible(shown);
            if (shown)
                m_granted.insert(a->objectName().toLower());
        }
    }
    // Set only once everything above has succeeded; an exception earlier leaves it false, so
    // MayRun refuses every command.
    m_rightsApplied = true;
    menuBar()->update();
}

// Refuses a null item and everything until the rights are applied; an administrator may run any
// item, and any other operator only the granted ones.
bool TfrmMain::MayRun(QAction *Item) const
{
    if (!Item || !m_rightsApplied)
        return false;
    // The idle pass shows these two whenever a child window is open, whatever
    // the rights say.
    const QString name = Item->objectName();
    if (name == QLatin1String("bbtnBottomToolBar") || name == QLatin1String("bbtnWindows"))
        return true;
    return m_isAdmin || m_granted.contains(Item->objectName().toLower());
}

// ---------------------------------------------------------------------------
// Child windows

QList<TfrmBase *> TfrmMain::ChildForms() const
{
    // Topmost first, as the frame lists its children.
    QList<TfrmBase *> list;
    // The area lists the bottom window first, so walking backwards gives topmost first; windows
    // already closing are left out.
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
    // An unregistered class shows a warning and returns null, before anything is added to the
    // navigation bar.
    if (!WindowFactory::isRegistered(FormClass)) {
        MsgBox::warning(this, QString(), WindowFactory::notAvailableText(shownName));
        return nullptr;
    }
    // Added before the search, so the button goes onto the bar even when an existing window is
    // only brought forward or construction later fails.
    AddToNavBar(MenuButton);
    const QList<TfrmBase *> children = ChildForms();
    // Walks from the bottommost child; the first with the same key, ignoring case, is shown,
    // raised and activated, and the call returns null without making a new window.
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
        // Constructed with this window as parent; a result that is not a TfrmBase is treated like
        // an unavailable window.
        w = WindowFactory::construct(FormClass, this);
        auto *form = qobject_cast<TfrmBase *>(w);
        if (!form)
            throw AppError(WindowFactory::notAvailableText(shownName));
        // Create runs before SetFormKey, so during Create the window does not yet report this key.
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

// A null button or one already on the bar is ignored, so each action appears once.
void TfrmMain::AddToNavBar(QAction *Button)
{
    if (!Button || NavBar->actions().contains(Button))
        return;
    NavBar->addAction(Button);
}

// Matches the exact caption text, '&' included, and removes only the first match.
void TfrmMain::RemoveFromNavBar(const QString &Caption)
{
    for (QAction *a : NavBar->actions()) {
        if (a->text() == Caption) {
            NavBar->removeAction(a);
            return;
        }
    }
}

// The returned list is the bar's current contents in their display order.
QList<QAction *> TfrmMain::NavBarButtons() const { return NavBar->actions(); }

// Entries are appended in call order; entries whose window later reads as null are skipped by
// every reader below.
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

// Counts only live entries, so its positions match the indexes SelectFromWindowList and
// updateWindowsMenu use.
QStringList TfrmMain::WindowListCaptions() const
{
    QStringList list;
    for (const WindowEntry &e : m_windowList)
        if (e.window)
            list << e.caption;
    return list;
}

// Index counts live entries only: with entries A, a null one and C, index 1 selects C. An index
// out of range does nothing.
void TfrmMain::SelectFromWindowList(int Index)
{
    QList<WindowEntry> live;
    for (const WindowEntry &e : std::as_const(m_windowList))
        if (e.window)
            live << e;
    if (Index < 0 || Index >= live.size())
        return;
    QWidget *w = live[Index].window;
    // A child in the area is activated through its sub-window; any other window is brought forward
    // on its own.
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

// Rebuilt on each opening; nothing is listed while bbtnWindowsList is hidden or missing. The
// checked entry is the active sub-window's widget, and each entry keeps its live index for
// SelectFromWindowList.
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

// Only a child that belongs to this window's area is fitted.
void TfrmMain::FitToClientArea(TfrmMain *MainWindow, TfrmBase *Child)
{
    if (MainWindow && Child && Child->mdiArea() == MainWindow->m_area)
        Child->FitToClientArea();
}

void TfrmMain::FitChildren()
{
    // Called on each viewport resize through eventFilter.
    const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs)
        if (auto *f = qobject_cast<TfrmBase *>(sub->widget()))
            FitToClientArea(this, f);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        FitChildren();
    // The event is always passed on, so the resize itself still happens.
    return QMainWindow::eventFilter(watched, event);
}

// Runs each time the event loop is about to block; m_inIdle stops a second pass from starting
// while one is under way.
void TfrmMain::AppIdle()
{
    if (m_inIdle)
        return;
    m_inIdle = true;
    const bool any = !ChildForms().isEmpty();
    QAction *bottom = BarItem(QStringLiteral("bbtnBottomToolBar"));
    QAction *windows = BarItem(QStringLiteral("bbtnWindows"));
    // The navigation bar needs both an open child and its checked item, while the background panel
    // shows only when no child is open.
    bottom->setVisible(any);
    NavBar->setVisible(any && bottom->isChecked());
    PanelBackGroud->setVisible(!any);
    windows->setVisible(any);
    m_closeChildButton->setVisible(any);
    // The current child's UpdateControls is skipped while a modal dialog is up, and any exception
    // it raises is shown by the guard.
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
    // Timer1 starts only while Timer1Tag is 0, so the saved settings apply after the first show
    // and after a switch of operator, not on every show.
    QMainWindow::showEvent(event);
    if (Timer1Tag == 0)
        Timer1->start();
    NoticeCheck();
}

// A missing setting reads as false, so both bars start hidden; the check marks then follow the
// bars' real state.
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

// With a tray the window hides and the icon appears; without one the window is minimised and
// m_toTaskBar stops changeEvent from sending it to the tray.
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

// Clears only the minimised bit, keeping a maximised state, then hides the tray icon again.
void TfrmMain::RestoreFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    TrayIcon->hide();
}

// The flag makes the next minimise stay on the task bar; changeEvent clears it.
void TfrmMain::MinimizeToTaskBar()
{
    m_toTaskBar = true;
    showMinimized();
}

// A minimise that did not come with m_toTaskBar, such as the title-bar button, goes to the tray on
// the next pass of the loop, if the window is still minimised then; the flag covers only one state
// change.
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

// Every child is asked first, so nothing closes unless all agree; an exception in QuerySave counts
// as a refusal. The closing then runs from the bottommost child up, and any child that refuses
// stops it.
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

// Only after every child has agreed and closed does the program end, with the tray icon hidden
// first.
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

// Each child's close() asks its own question, and the first refusal leaves the current operator
// logged in.
void TfrmMain::SwitchOperator()
{
    // 1. Every child window closes with its question; one that refuses stops the switch.
    const QList<TfrmBase *> children = ChildForms();
    for (int i = children.size() - 1; i >= 0; --i)
        if (!children[i]->close())
            return;

    // 2.-4.
    hide();
    // An exception during the login counts as a failed login, and a failed or cancelled login ends
    // the program.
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
    // Resetting the tag makes the bar and minimise settings apply again after the new login.
    Timer1Tag = 0;
    show();
    // The rights are reloaded for the new operator, so commands granted to the previous one are
    // hidden until they are known.
    ErrorBox::guard([this] {
        ShowStatusPanels();
        ApplyMenuRights();
    });
    // 5. The show handler once more: the bar and minimise settings apply anew.
    if (Timer1Tag == 0)
        Timer1->start();
    NoticeCheck();
}

// With no handler set, the event loop ends with code 0.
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

// The triggered action has already toggled its check, so the new state is saved as "1" or "0" for
// readIniBool at the next start.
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
    // The saved choice holds even with no child open, but the bar shows only while a child is.
    NavBar->setVisible(a->isChecked() && !ChildForms().isEmpty());
}

// Only a successfully read picture replaces the background and is saved to the ini. A failed read
// puts the previous picture back and raises the reader's error text.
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

// An unknown name does nothing. On Windows the fixed command is started; elsewhere the first
// candidate found on the system is, and with none found nothing starts.
void TfrmMain::StartAccessory(const QString &name)
{
    for (const Accessory &acc : accessories()) {
        if (acc.name != name)
            continue;
#ifdef Q_OS_WIN
        Shell::startProgram(acc.windowsCommand.first(), acc.windowsCommand.mid(1));
#else
        for (const QStringList &c : acc.candidates) {
            const QString program = Shell::findProgram(c.first());
            if (!program.isEmpty()) {
                Shell::startProgram(program, c.mid(1));
                return;
            }
        }
#endif
        return; // a failing start is not reported
    }
}

void TfrmMain::ContactByMail() { Shell::openUrl(ContactMail); }

void TfrmMain::OpenWebPage() { Shell::openUrl(WebPage); }

// The success message shows only when BackupTemplates returns true.
void TfrmMain::TemplateBackup()
{
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的备份模版？")) != QMessageBox::Yes)
        return;
    if (BackupTemplates())
        MsgBox::information(this, MsgTitleHint, QStringLiteral("备份成功！"));
}

// The success message shows only when RestoreTemplates returns true.
void TfrmMain::TemplateRestore()
{
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的恢复模版，现有模版将被覆盖，请谨慎操作！")) !=
        QMessageBox::Yes)
        return;
    if (RestoreTemplates())
        MsgBox::information(this, MsgTitleHint, QStringLiteral("恢复成功！"));
}

// The wait cursor is removed on both paths; an exception is passed on to the caller's guard.
void TfrmMain::DatabaseBackup()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        BackupDatabase(true);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Each chosen file restores one table on its own, and the failures are listed together at the end.
void TfrmMain::DatabaseRestore()
{
    if (MsgBox::question(this, QStringLiteral("确认"), QStringLiteral("是否真的还原数据库？，现有数据将被覆盖，请谨慎操作！")) !=
        QMessageBox::Yes)
        return;
    const QStringList files = Modal::getOpenFileNames(this, QStringLiteral("选择备份文件[“全部选择Ctrl+A” ]"), QString(),
                                                      QStringLiteral("备份文件 (*.cds)"));
    if (files.isEmpty())
        return;
    QStringList failed;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).completeBaseName();
        // The table name is the base name from its tenth character on, trimmed:
        // "ABCDEFGHIPiaoJu.cds" gives "PiaoJu".
        const QString table = name.mid(9).trimmed();
        if (!RestoreTable(table, file))
            failed << name;
    }
    if (!failed.isEmpty()) {
        QString text = QStringLiteral("下列备份文件未还原成功：") + QStringLiteral("    ") + QStringLiteral("\n\r");
        for (const QString &name : std::as_const(failed))
            text += QStringLiteral("\n\r") + QStringLiteral("  ") + name + QStringLiteral(".cds");
        MsgBox::error(this, MsgTitleHint, text);
    } else {
        MsgBox::information(this, MsgTitleHint, QStringLiteral("数据库还原成功!"));
    }
}

// A missing updater raises before anything else happens; a child that refuses to close stops the
// update before the updater starts, which runs in the program folder while this program ends.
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

// Warns and stops when no ShowHtmlHelp routine is set.
void TfrmMain::ShowHelp()
{
    if (routineMissing(bool(MainRoutines().ShowHtmlHelp), QStringLiteral("帮助")))
        return;
    MainRoutines().ShowHtmlHelp(AppDirs::programDir() + HelpFileName);
}

// The window is owned by the unique_ptr and deleted once its modal run ends; a result that is not
// a dialog is deleted unshown.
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

// Unlike the about window, this one is made without a parent; it is deleted after its modal run.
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
