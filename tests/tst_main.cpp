// The main window: commands and menu rights, child windows, the idle pass, the
// close question over all children, the operator switch and the start-up writes.
#include "core/BaseFrm.h"
#include "core/BaseToolFrm.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "system/appdirs.h"
#include "system/clock.h"
#include "core/dmDataAccess.h"
#include "settings/inifile.h"
#include "core/MainCommands.h"
#include "core/MainFrm.h"
#include "ui/modal.h"
#include "settings/regstore.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "core/uPubVar.h"
#include "system/windowfactory.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace {

// A child window standing in for a bill window.
class TProbeFrm : public TfrmBase
{
public:
    // Builds the window class registered as TfrmZhiPiao in initTestCase, so every cheque command
    // (menu item, tool-bar twin, F2) opens this probe.
    explicit TProbeFrm(QWidget *owner) : TfrmBase(owner) { setWindowTitle(QStringLiteral("支票")); }
    // Counts the idle refreshes this window has had; idlePassFollowsTheChildren needs it above
    // zero to show that AppIdle reaches the open children.
    int updates = 0;
    void UpdateControls() override
    {
        // Keeps Modified as the test set it: a real window recomputes it from its data.
        const bool keep = Modified();
        // The base refresh runs between reading and restoring the flag, so whatever it does to
        // Modified is undone. The close and switch tests set Modified and then let events run, and
        // they still expect the close question to see a changed window.
        TfrmBase::UpdateControls();
        SetModified(keep);
        ++updates;
    }
};

// Plain child window registered for TfrmJinZhangS. commandsOpenTheirWindows also registers its
// factory for every opened class that has no probe of its own.
class TOtherFrm : public TfrmBase
{
public:
    explicit TOtherFrm(QWidget *owner) : TfrmBase(owner) { setWindowTitle(QStringLiteral("其他")); }
};

// A tool window as the list windows are: it joins the window list and takes its
// navigation button with it when it closes.
class TToolProbeFrm : public TfrmBaseTool
{
public:
    // The tool base supplies bbtnExit, and it is passed to LinkButtons here. The tests later find
    // a QAction named bbtnExit inside this window, separate from the frame's own, and close the
    // window through it or through Ctrl+F4.
    explicit TToolProbeFrm(QWidget *owner) : TfrmBaseTool(owner)
    {
        setWindowTitle(QStringLiteral("客户信息"));
        LinkButtons({bbtnExit});
    }
};

// Factories with the signature WindowFactory::registerClass takes: each builds a new window owned
// by the given widget and hands it back as a plain QWidget.
QWidget *makeProbe(QWidget *owner) { return new TProbeFrm(owner); }
QWidget *makeOther(QWidget *owner) { return new TOtherFrm(owner); }

// A control of the frame by its objectName.
template <class T>
T *control(const TfrmMain &w, const char *name)
{
    // findChild searches the whole object tree under the main window, so controls nested in bars
    // or panels are found too. A miss ends the whole run with the control's name instead of
    // crashing later on a null pointer.
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("the main window has no control %s", name);
    return c;
}

// Lists the objectName of every bar item in lower case and sorted, the same form the expected
// lists of menuRights use. An administrator row can then compare the visible items with "all of
// them".
QStringList allItems(const TfrmMain &w)
{
    QStringList names;
    for (QAction *a : w.BarItems())
        names << a->objectName().toLower();
    names.sort();
    return names;
}

} // namespace

// Each private slot is one test. Qt Test calls init before and cleanup after every test and every
// data row, and it calls initTestCase and cleanupTestCase once around the whole run.
class TestMain : public QObject
{
    Q_OBJECT

private:
    // A new program folder is made for each test in init and released in cleanup. Its exec, value
    // and rows calls run SQL on the database the tests prepare before building the main window.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Records message boxes and gives the answer set by answer(). It is recreated for each test,
    // so counts and texts start empty.
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    // Counts the program ends that the frame asks for through the terminate handler. Closing, the
    // tray exit, a cancelled switch and the updater hand-over can then be checked without quitting
    // the test run.
    int m_terminated = 0;
    QList<bool> m_logins;   // answers of the login dialog, in order
    // Number of times the login handler ran. It stays 0 when the operator switch stops before the
    // login, as in switchStopsWhenAChildRefuses.
    int m_loginCalls = 0;
    QString m_nextOperator; // operator the login dialog logs in

    // Inserts an active operator with an empty password and the given admin flag. It also makes
    // each listed group, which INSERT OR IGNORE allows to exist already, and puts the operator
    // into it. For example, id "0102" gets a name ending in 0102.
    void addOperator(const QString &id, const QString &isAdmin, const QStringList &groups)
    {
        m_folder->exec(QStringLiteral("INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State) "
                                      "VALUES ('%1', '操作员%1', '', '%2', '0', '1')")
                           .arg(id, isAdmin));
        for (const QString &g : groups) {
            m_folder->exec(QStringLiteral("INSERT OR IGNORE INTO PUBOperatorGroup (GroupID, GroupName, IsSysDefine) "
                                          "VALUES ('%1', '组%1', '0')")
                               .arg(g));
            m_folder->exec(
                QStringLiteral("INSERT INTO PUBOperVsGroup (GroupID, OperatorID) VALUES ('%1', '%2')").arg(g, id));
        }
    }

    // Writes one MainMenuRight row. The level goes into the SQL unquoted, as a number. In the
    // menuRights data, 1 grants an item and 0 denies it.
    void grant(const QString &group, const QString &menuName, int level)
    {
        m_folder->exec(QStringLiteral("INSERT INTO MainMenuRight (GroupID, MenuName, RightLevel) VALUES ('%1', '%2', %3)")
                           .arg(group, menuName)
                           .arg(level));
    }

private Q_SLOTS:
    // Runs once: the handlers and window factories set here stay in force for every test until
    // cleanupTestCase.
    void initTestCase()
    {
        // Ending the program is replaced by counting, so tests that make the frame end the program
        // carry on and read m_terminated.
        TfrmMain::SetTerminateHandler([this] { ++m_terminated; });
        TfrmMain::SetLoginHandler([this] {
            ++m_loginCalls;
            // Takes the next queued answer and refuses when the queue is empty. A successful login
            // sets the current operator globals the way a real login would. For example,
            // m_nextOperator "0102" gives ID 0102 and a name ending in 0102, which
            // switchLogsTheNextOperatorIn then expects in PanelOperator.
            const bool ok = m_logins.isEmpty() ? false : m_logins.takeFirst();
            if (ok) {
                CurrentOperatorID = m_nextOperator;
                CurrentOperatorName = QStringLiteral("操作员") + m_nextOperator;
            }
            return ok;
        });
        // TfrmZhiPiao maps to TProbeFrm, TfrmJinZhangS to TOtherFrm and TfrmCustomer to
        // TToolProbeFrm. These three classes are the ones commandsOpenTheirWindows leaves
        // registered as they are.
        WindowFactory::registerClass(QStringLiteral("TfrmZhiPiao"), makeProbe);
        WindowFactory::registerClass(QStringLiteral("TfrmJinZhangS"), makeOther);
        WindowFactory::registerClass(QStringLiteral("TfrmCustomer"),
                                     [](QWidget *owner) -> QWidget * { return new TToolProbeFrm(owner); });
        // Windows nobody has built are not part of the program here.
        WindowFactory::unregisterClass(QStringLiteral("TfrmDiQuType"));
    }

    // Runs before every test and data row. It starts with the default administrator 0001 and this
    // caption, and clears the counters and the login queue. m_nextOperator is not reset, and every
    // test that queues a successful login sets it itself.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        // creationWritesAndShowsStatus expects this caption as the window title. It also expects
        // its V1.49 part in the notice text and in the AppCaption/Ver key.
        AppCaptionText = QStringLiteral("管理系统V1.49");
        m_terminated = 0;
        m_logins.clear();
        m_loginCalls = 0;
    }

    void cleanup()
    {
        // settle() runs before the recorder and the folder are released, so anything it lets
        // finish, such as deferred closes of child windows, still finds both in place.
        settle();
        m_boxes.reset();
        m_folder.reset();
    }

    void cleanupTestCase()
    {
        // Empty functions put the frame back on its default terminate and login behaviour once
        // every test has run.
        TfrmMain::SetTerminateHandler({});
        TfrmMain::SetLoginHandler({});
    }

    // ---- rights -------------------------------------------------------

    void menuRights_data()
    {
        // Each row gives the operator's IsAdmin flag, the operator's groups, rights rows as
        // "group:name:level" and the expected visible items in lower case, sorted; "*" means every
        // item.
        QTest::addColumn<QString>("isAdmin");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("rows"); // group:name:level
        QTest::addColumn<QStringList>("expected");

        const QStringList all{QStringLiteral("*")};
        // IsAdmin "1" shows everything, even with a denying row. That row belongs to G002, a group
        // the operator is not in.
        QTest::newRow("administrator by flag") << "1" << QStringList() << QStringList{"G002:bbtnSystem:0"} << all;
        // Membership of G001 makes the operator an administrator even though G001's own row denies
        // bbtnSystem.
        QTest::newRow("administrator by group G001")
            << "0" << QStringList{"G001"} << QStringList{"G001:bbtnSystem:0"} << all;
        QTest::newRow("no groups: nothing") << "0" << QStringList() << QStringList() << QStringList();
        QTest::newRow("group without rows: nothing") << "0" << QStringList{"G002"} << QStringList() << QStringList();
        // Each item is shown if any of the operator's groups grants it: G002 grants both items at
        // level 1, so G003's level 0 rows do not hide them.
        QTest::newRow("one granting, one denying: shown")
            << "0" << QStringList{"G002", "G003"}
            << QStringList{"G002:bbtnSystem:1", "G003:bbtnSystem:0", "G002:bbtnOperator:1", "G003:bbtnOperator:0"}
            << QStringList{"bbtnoperator", "bbtnsystem"};
        // bbtnOperator is denied by both groups and stays hidden. bbtnSystem has one granting row
        // and is shown.
        QTest::newRow("two denying: hidden") << "0" << QStringList{"G002", "G003"}
                                             << QStringList{"G002:bbtnSystem:1", "G002:bbtnOperator:0", "G003:bbtnOperator:0"}
                                             << QStringList{"bbtnsystem"};
        // Menu names stored in other letter case still match their items, so BBTNKUCUN shows
        // bbtnKuCun.
        QTest::newRow("names in other letter case")
            << "0" << QStringList{"G002"} << QStringList{"G002:BBTNKUCUN:1", "G002:dxbarlargebutton2:1"}
            << QStringList{"bbtnkucun", "dxbarlargebutton2"};
        // Only the four granted names appear. The tool-bar twin of the granted cheque item,
        // dxBarLargeButton29, is not among them.
        QTest::newRow("tool-bar twins and window list stay hidden")
            << "0" << QStringList{"G002"}
            << QStringList{"G002:bbtnKuCun:1", "G002:dxBarLargeButton2:1", "G002:bbtnWindows:1", "G002:btnBackup:1"}
            << QStringList{"bbtnkucun", "bbtnwindows", "btnbackup", "dxbarlargebutton2"};
    }

    void menuRights()
    {
        QFETCH(QString, isAdmin);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        // The operator is always 0102, with the row's admin flag and groups.
        addOperator(QStringLiteral("0102"), isAdmin, groups);
        for (const QString &r : rows) {
            // For example, "G003:bbtnSystem:0" splits into group G003, menu name bbtnSystem and
            // level 0. INSERT OR IGNORE keeps a group already made by addOperator.
            const QStringList p = r.split(':');
            m_folder->exec(QStringLiteral("INSERT OR IGNORE INTO PUBOperatorGroup (GroupID, GroupName) VALUES ('%1', '%1')")
                               .arg(p[0]));
            grant(p[0], p[1], p[2].toInt());
        }
        // Set before makeMain because the rights are read while the window is created, as
        // rightsThatCannotBeReadShowNothing shows.
        CurrentOperatorID = QStringLiteral("0102");
        auto w = makeMain();
        // Reading valid rights reports nothing.
        QCOMPARE(m_boxes->texts(), QStringList());
        if (expected == QStringList{QStringLiteral("*")})
            QCOMPARE(visibleItems(*w), allItems(*w));
        else
            QCOMPARE(visibleItems(*w), expected);
        // The command of a hidden item does not run even when asked directly.
        for (QAction *a : w->BarItems())
            if (a->objectName() != QLatin1String("bbtnBottomToolBar") && a->objectName() != QLatin1String("bbtnWindows"))
                QCOMPARE(w->MayRun(a), a->isVisible());
    }

    void rightsThatCannotBeReadShowNothing()
    {
        // Without the rights table the rights query fails during creation.
        m_folder->exec(QStringLiteral("DROP TABLE MainMenuRight"));
        addOperator(QStringLiteral("0102"), QStringLiteral("0"), {QStringLiteral("G002")});
        CurrentOperatorID = QStringLiteral("0102");
        auto w = makeMain();
        // The failure is reported once as a critical box, and the operator then sees no item at
        // all.
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(visibleItems(*w), QStringList());
        // Triggering the cheque command directly still opens no window when rights could not be
        // read.
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        QVERIFY(w->ChildForms().isEmpty());
        // The creation stopped at the rights: the later steps did not run.
        QCOMPARE(ReadIniString(QStringLiteral("AppCaption"), QStringLiteral("Ver")), QString());
    }

    void hiddenCommandRefusesToRun()
    {
        addOperator(QStringLiteral("0102"), QStringLiteral("0"), {QStringLiteral("G002")});
        // Only the bills menu is granted. Its cheque item has no row of its own, so it stays
        // hidden.
        grant(QStringLiteral("G002"), QStringLiteral("bbtnKuCun"), 1);
        CurrentOperatorID = QStringLiteral("0102");
        auto w = makeMain();
        QAction *cheque = w->BarItem(QStringLiteral("dxBarLargeButton2"));
        QVERIFY(!cheque->isVisible());
        // Triggering the hidden item anyway gives one warning box and no window.
        cheque->trigger();
        QVERIFY(w->ChildForms().isEmpty());
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Warning);
    }

    void commandsHaveTheirCaptionsAndShortcuts_data()
    {
        // The shortcut column holds QKeySequence portable text. An empty string means the command
        // has no shortcut.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("exit") << "bbtnExit" << "退出(&X)" << "Alt+F4";
        QTest::newRow("cheque") << "dxBarLargeButton2" << "支票" << "F2";
        QTest::newRow("deposit") << "dxBarLargeButton3" << "进帐单" << "F3";
        QTest::newRow("wire") << "bbtnBaoSun" << "电汇凭证" << "F4";
        QTest::newRow("mail transfer") << "dxBarLargeButton4" << "信汇凭证" << "F5";
        QTest::newRow("draft application") << "dxBarLargeButton18" << "汇票申请书" << "F7";
        // Some commands have no key, such as the draft commission here, and the expected text is
        // then empty.
        QTest::newRow("draft commission") << "dxBarLargeButton54" << "汇票委托书" << "";
        QTest::newRow("acceptance") << "dxBarLargeButton21" << "承兑汇票" << "F8";
        QTest::newRow("cash pay-in") << "dxBarLargeButton45" << "现金交纳单" << "F9";
        QTest::newRow("credit voucher") << "dxBarLargeButton49" << "贷记凭证" << "F10";
        QTest::newRow("other bills") << "dxBarSubItem5" << "其他票据" << "";
        QTest::newRow("collection") << "dxBarLargeButton19" << "委托收款凭证" << "";
        QTest::newRow("internal") << "dxBarLargeButton25" << "内部转账结算单" << "";
        QTest::newRow("query") << "bbtnDaiyReport" << "票据查询" << "";
        QTest::newRow("switch") << "bbtnSwitchOperator" << "切换操作员" << "Ctrl+F8";
        QTest::newRow("backup") << "btnBackup" << "备份数据库" << "Ctrl+F11";
        QTest::newRow("help") << "bbtnHelpContent" << "帮助目录" << "F1";
        QTest::newRow("tool bar") << "bbtnToolBar" << "工具栏" << "F12";
        QTest::newRow("navigation bar") << "bbtnBottomToolBar" << "导航工具栏" << "F11";
        // Both contact commands carry no shortcut.
        QTest::newRow("mail") << "dxBarButton10" << "联系Qixel公司" << "";
        QTest::newRow("web") << "dxBarButton9" << "访问Qixel公司网站" << "";
        QTest::newRow("about") << "bbtnAbout" << "关于版本..." << "";
        QTest::newRow("update") << "dxBarLargeButton53" << "在线升级..." << "";
        QTest::newRow("windows") << "bbtnWindows" << "窗口(&W)" << "";
        QTest::newRow("window list") << "bbtnWindowsList" << "窗口列表" << "";
        QTest::newRow("tool bar customers") << "dxBarLargeButton43" << "客户信息" << "";
        QTest::newRow("base data") << "bbtnBaseData" << "基本信息(&A)" << "";
        QTest::newRow("regions") << "bbtnItemList" << "地区分类" << "";
        QTest::newRow("bill kinds") << "bbtnDq" << "票据类型" << "";
        QTest::newRow("purposes") << "dxBarLargeButton7" << "用途信息" << "";
        QTest::newRow("currencies") << "dxBarLargeButton24" << "币种类型" << "";
        QTest::newRow("subjects") << "dxBarLargeButton48" << "会计科目" << "";
        QTest::newRow("banks") << "dxBarLargeButton47" << "银行信息" << "";
        QTest::newRow("own accounts") << "bbtnPaymentPeriod" << "本单位信息" << "";
        QTest::newRow("customers") << "bbtnBanks" << "客户信息" << "";
        QTest::newRow("blank bills") << "bbtnMyAccounts" << "新票据登记" << "";
        QTest::newRow("bills menu") << "bbtnKuCun" << "开票(&B)" << "";
        QTest::newRow("bill management") << "bbtnReport" << "票据管理(&E)" << "";
        QTest::newRow("system") << "bbtnSystem" << "系统(&S)" << "";
        QTest::newRow("password") << "bbtnChangePass" << "更改密码" << "";
        QTest::newRow("operators") << "bbtnOperator" << "用户和组" << "";
        QTest::newRow("template backup") << "dxBarLargeButton51" << "模版备份" << "";
        QTest::newRow("template restore") << "dxBarLargeButton52" << "模版恢复" << "";
        QTest::newRow("restore") << "btnRestore" << "还原数据库" << "";
        QTest::newRow("help menu") << "bbtnHelp" << "帮助(&H)" << "";
        // The tool-bar twins repeat their menu item's caption but take no function key. The keys
        // belong to the menu items.
        QTest::newRow("tool bar cheque") << "dxBarLargeButton29" << "支票" << "";
        QTest::newRow("tool bar deposit") << "dxBarLargeButton30" << "进帐单" << "";
        QTest::newRow("tool bar wire") << "dxBarLargeButton38" << "电汇凭证" << "";
        QTest::newRow("tool bar mail transfer") << "dxBarLargeButton39" << "信汇凭证" << "";
        QTest::newRow("tool bar internal") << "dxBarLargeButton40" << "内部转账结算单" << "";
        QTest::newRow("tool bar draft application") << "dxBarLargeButton41" << "汇票申请书" << "";
        QTest::newRow("tool bar collection") << "dxBarLargeButton42" << "委托收款凭证" << "";
        QTest::newRow("tool bar acceptance") << "dxBarLargeButton36" << "承兑汇票" << "";
        QTest::newRow("tool bar credit voucher") << "dxBarLargeButton50" << "贷记凭证" << "";
    }

    void commandsHaveTheirCaptionsAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        auto w = makeMain();
        // BarItem finds the action by the command name given in the data.
        QAction *a = w->BarItem(name);
        QVERIFY(a);
        QCOMPARE(a->objectName(), name);
        QCOMPARE(a->text(), caption);
        // PortableText gives the same text on every platform, for example "Ctrl+F8" for the
        // operator switch.
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
    }

    void menuBarAndToolBarOrder()
    {
        auto w = makeMain();
        QStringList top;
        // The menu bar's top level must hold exactly these six menu items in this order, with the
        // window menu last.
        for (QAction *a : w->menuBar()->actions())
            top << a->objectName();
        QCOMPARE(top, (QStringList{"bbtnBaseData", "bbtnKuCun", "bbtnReport", "bbtnSystem", "bbtnHelp", "bbtnWindows"}));
        QStringList tools;
        // Any separator in the tool bar would add an empty name, so this list also shows that the
        // tool bar holds these 14 buttons and nothing else.
        for (QAction *a : control<QToolBar>(*w, "ToolBar")->actions())
            tools << a->objectName();
        QCOMPARE(tools, (QStringList{"dxBarLargeButton43", "dxBarLargeButton29", "dxBarLargeButton30", "dxBarLargeButton38",
                                     "dxBarLargeButton39", "dxBarLargeButton40", "dxBarLargeButton41", "dxBarLargeButton42",
                                     "dxBarLargeButton36", "dxBarLargeButton50", "btnBackup", "bbtnHelpContent",
                                     "bbtnAbout", "bbtnExit"}));
        // The bars' window titles are what the platform shows for each bar, for instance in a
        // bar's context menu.
        QCOMPARE(control<QToolBar>(*w, "ToolBar")->windowTitle(), QStringLiteral("工具栏[2]"));
        QCOMPARE(control<QToolBar>(*w, "NavBar")->windowTitle(), QStringLiteral("导航工具栏"));
    }

    // The group editor's rights tree comes from the table of commands, read without
    // a main window: every entry of the menu bar in order, with its sub-menu ("0" at
    // the top), the window menu left out; the tool bar's own buttons have no row.
    void commandTableGivesTheRightsTree()
    {
        QStringList rows;
        for (const MainCommand &c : mainCommands()) {
            // Skips commands that exist only on the tool bar, the window menu itself and any item
            // under it.
            if (!c.onMenuBar || c.name == QLatin1String("bbtnWindows") || c.menu == QLatin1String("bbtnWindows"))
                continue;
            // A top-level menu has an empty menu field and gets "0", giving "0>bbtnBaseData". Its
            // item bbtnItemList gives "bbtnBaseData>bbtnItemList".
            rows << (c.menu.isEmpty() ? QStringLiteral("0") : c.menu) + QLatin1Char('>') + c.name;
        }
        QCOMPARE(rows,
                 (QStringList{"0>bbtnBaseData", "bbtnBaseData>bbtnItemList", "bbtnBaseData>bbtnDq",
                              "bbtnBaseData>dxBarLargeButton7", "bbtnBaseData>dxBarLargeButton24",
                              "bbtnBaseData>dxBarLargeButton48", "bbtnBaseData>dxBarLargeButton47",
                              "bbtnBaseData>bbtnPaymentPeriod", "bbtnBaseData>bbtnBanks", "bbtnBaseData>bbtnMyAccounts",
                              "bbtnBaseData>bbtnExit", "0>bbtnKuCun", "bbtnKuCun>dxBarLargeButton2",
                              "bbtnKuCun>dxBarLargeButton3", "bbtnKuCun>bbtnBaoSun", "bbtnKuCun>dxBarLargeButton4",
                              "bbtnKuCun>dxBarLargeButton18", "bbtnKuCun>dxBarLargeButton54",
                              "bbtnKuCun>dxBarLargeButton21", "bbtnKuCun>dxBarLargeButton45",
                              "bbtnKuCun>dxBarLargeButton49", "bbtnKuCun>dxBarSubItem5",
                              "dxBarSubItem5>dxBarLargeButton19", "dxBarSubItem5>dxBarLargeButton25", "0>bbtnReport",
                              "bbtnReport>bbtnDaiyReport", "0>bbtnSystem", "bbtnSystem>bbtnChangePass",
                              "bbtnSystem>bbtnSwitchOperator", "bbtnSystem>bbtnOperator",
                              "bbtnSystem>dxBarLargeButton51", "bbtnSystem>dxBarLargeButton52", "bbtnSystem>btnBackup",
                              "bbtnSystem>btnRestore", "0>bbtnHelp", "bbtnHelp>bbtnHelpContent", "bbtnHelp>bbtnToolBar",
                              "bbtnHelp>bbtnBottomToolBar", "bbtnHelp>dxBarButton10", "bbtnHelp>dxBarButton9",
                              "bbtnHelp>bbtnAbout", "bbtnHelp>dxBarLargeButton53"}));
        // The lookup ignores letter case. A tool-bar button's twin names the menu item it repeats.
        QCOMPARE(findMainCommand(QStringLiteral("DXBARLARGEBUTTON29"))->twin, QStringLiteral("dxBarLargeButton2"));
        // An unknown name gives nullptr rather than an empty entry.
        QCOMPARE(findMainCommand(QStringLiteral("nothing")), nullptr);

        // The window made from it carries the same captions.
        auto w = makeMain();
        // Every command in the table has an action with the same caption in the window.
        for (const MainCommand &c : mainCommands())
            QCOMPARE(w->BarItem(c.name)->text(), c.caption);
        // The window has exactly one bar item for each command, with no extra items and none left
        // out.
        QCOMPARE(w->BarItems().size(), mainCommands().size());
    }

    void subMenusHoldTheirItemsInOrder()
    {
        auto w = makeMain();
        // Gives an empty list for a name with no item or an item without a sub-menu, so a wrong
        // name fails the comparison instead of crashing.
        auto names = [&](const QString &subMenu) {
            QStringList list;
            QAction *item = w->BarItem(subMenu);
            if (item && item->menu())
                for (QAction *a : item->menu()->actions())
                    list << a->objectName();
            return list;
        };
        QCOMPARE(names(QStringLiteral("bbtnBaseData")),
                 (QStringList{"bbtnItemList", "bbtnDq", "dxBarLargeButton7", "dxBarLargeButton24", "dxBarLargeButton48",
                              "dxBarLargeButton47", "bbtnPaymentPeriod", "bbtnBanks", "bbtnMyAccounts", "bbtnExit"}));
        QCOMPARE(names(QStringLiteral("bbtnKuCun")),
                 (QStringList{"dxBarLargeButton2", "dxBarLargeButton3", "bbtnBaoSun", "dxBarLargeButton4",
                              "dxBarLargeButton18", "dxBarLargeButton54", "dxBarLargeButton21", "dxBarLargeButton45",
                              "dxBarLargeButton49", "dxBarSubItem5"}));
        // dxBarSubItem5 is a sub-menu inside the bills menu, and it holds the two less common
        // bills.
        QCOMPARE(names(QStringLiteral("dxBarSubItem5")), (QStringList{"dxBarLargeButton19", "dxBarLargeButton25"}));
        QCOMPARE(names(QStringLiteral("bbtnReport")), QStringList{"bbtnDaiyReport"});
        QCOMPARE(names(QStringLiteral("bbtnSystem")),
                 (QStringList{"bbtnChangePass", "bbtnSwitchOperator", "bbtnOperator", "dxBarLargeButton51",
                              "dxBarLargeButton52", "btnBackup", "btnRestore"}));
        QCOMPARE(names(QStringLiteral("bbtnHelp")),
                 (QStringList{"bbtnHelpContent", "bbtnToolBar", "bbtnBottomToolBar", "dxBarButton10", "dxBarButton9",
                              "bbtnAbout", "dxBarLargeButton53"}));
    }

    // Every command that opens a window opens the window of its class under the
    // class name, and puts its menu item (for a tool-bar button: its menu twin)
    // on the navigation bar.
    void commandsOpenTheirWindows_data()
    {
        // Each row gives the command, the window class it must open and the item expected on the
        // navigation bar.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<QString>("navButton");
        // A tool-bar button's nav column names its menu twin. For example, dxBarLargeButton40
        // opens TfrmNeiBuZhuanZD and puts dxBarLargeButton25 on the navigation bar.
        const struct
        {
            const char *name, *formClass, *nav;
        } rows[] = {
            {"bbtnItemList", "TfrmDiQuType", "bbtnItemList"},
            {"bbtnDq", "TfrmPJType", "bbtnDq"},
            {"dxBarLargeButton7", "TfrmZhaiYao", "dxBarLargeButton7"},
            {"dxBarLargeButton24", "TfrmBiZhong", "dxBarLargeButton24"},
            {"dxBarLargeButton48", "TfrmKM", "dxBarLargeButton48"},
            {"dxBarLargeButton47", "TfrmBanks", "dxBarLargeButton47"},
            {"bbtnPaymentPeriod", "TfrmCPDanWei", "bbtnPaymentPeriod"},
            {"bbtnBanks", "TfrmCustomer", "bbtnBanks"},
            {"bbtnMyAccounts", "TfrmNewPiaoJu", "bbtnMyAccounts"},
            {"dxBarLargeButton2", "TfrmZhiPiao", "dxBarLargeButton2"},
            {"dxBarLargeButton3", "TfrmJinZhangS", "dxBarLargeButton3"},
            {"bbtnBaoSun", "TfrmDianHuiPZ", "bbtnBaoSun"},
            {"dxBarLargeButton4", "TfrmXinHuiPZ", "dxBarLargeButton4"},
            {"dxBarLargeButton18", "TfrmHuiPiaoSQS", "dxBarLargeButton18"},
            {"dxBarLargeButton54", "TfrmHuiPiaoWT", "dxBarLargeButton54"},
            {"dxBarLargeButton21", "TfrmHuiPiaoCD", "dxBarLargeButton21"},
            {"dxBarLargeButton45", "TfrmXJJiaoNaDan", "dxBarLargeButton45"},
            {"dxBarLargeButton49", "TfrmDaiJiPZ", "dxBarLargeButton49"},
            {"dxBarLargeButton19", "TfrmWeiTuoShouKuanPZ", "dxBarLargeButton19"},
            {"dxBarLargeButton25", "TfrmNeiBuZhuanZD", "dxBarLargeButton25"},
            {"bbtnDaiyReport", "TfrmPJQuery", "bbtnDaiyReport"},
            {"bbtnOperator", "TfrmUserAndGroup", "bbtnOperator"},
            {"dxBarLargeButton43", "TfrmCustomer", "bbtnBanks"},
            {"dxBarLargeButton29", "TfrmZhiPiao", "dxBarLargeButton2"},
            {"dxBarLargeButton30", "TfrmJinZhangS", "dxBarLargeButton3"},
            {"dxBarLargeButton38", "TfrmDianHuiPZ", "bbtnBaoSun"},
            {"dxBarLargeButton39", "TfrmXinHuiPZ", "dxBarLargeButton4"},
            {"dxBarLargeButton40", "TfrmNeiBuZhuanZD", "dxBarLargeButton25"},
            {"dxBarLargeButton41", "TfrmHuiPiaoSQS", "dxBarLargeButton18"},
            {"dxBarLargeButton42", "TfrmWeiTuoShouKuanPZ", "dxBarLargeButton19"},
            {"dxBarLargeButton36", "TfrmHuiPiaoCD", "dxBarLargeButton21"},
            {"dxBarLargeButton50", "TfrmDaiJiPZ", "dxBarLargeButton49"},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.formClass)
                                  << QString::fromLatin1(r.nav);
    }

    void commandsOpenTheirWindows()
    {
        QFETCH(QString, name);
        QFETCH(QString, formClass);
        QFETCH(QString, navButton);
        // Windows of the frame's own probes stay; any other class opens a probe
        // here, and a class that was not part of the program is taken out again.
        const bool ownProbe =
            !QStringList{"TfrmZhiPiao", "TfrmJinZhangS", "TfrmCustomer"}.contains(formClass);
        // Recorded before registering, so the class is taken out afterwards only if this test
        // added it. TfrmDiQuType, removed in initTestCase, is registered just for its row and then
        // removed again.
        const bool wasRegistered = WindowFactory::isRegistered(formClass);
        if (ownProbe)
            WindowFactory::registerClass(formClass, makeOther);
        {
            auto w = makeMain();
            w->BarItem(name)->trigger();
            QCOMPARE(m_boxes->texts(), QStringList());
            // One trigger opens exactly one window, and its key is the class name from the data.
            QCOMPARE(w->ChildForms().size(), 1);
            QCOMPARE(w->ChildForms().first()->FormKey(), formClass);
            QCOMPARE(w->NavBarButtons(), QList<QAction *>{w->BarItem(navButton)});
            // A second trigger of the same command finds the open window instead of making
            // another.
            w->BarItem(name)->trigger();
            QCOMPARE(w->ChildForms().size(), 1);
        }
        settle();
        if (ownProbe && !wasRegistered)
            WindowFactory::unregisterClass(formClass);
    }

    void popupMenusHaveTheirItems()
    {
        auto w = makeMain();
        // Shows a separator as "-" so that the layout of the menu is checked along with the
        // captions.
        auto texts = [](QMenu *m) {
            QStringList list;
            for (QAction *a : m->actions())
                list << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return list;
        };
        QCOMPARE(texts(control<QMenu>(*w, "PopupMenuMain")),
                 (QStringList{"帮助(&H)", "最小化", "-", "更改背景图案...", "-", "计算器", "日期/时间", "记事本", "画图",
                              "写字板", "资源管理器", "-", "联系Qixel公司...", "访问Qixel公司网站...", "关于(&A)..."}));
        QCOMPARE(texts(control<QMenu>(*w, "popTask")), (QStringList{"  帮助 [&H]   ", "  关于 [&A] ...", "-", "  打开 [&O]", "-", "  退出 [&X]"}));
        // These popup items must exist under their own object names.
        for (const char *name : {"N8", "N9", "N10", "N11", "N12", "N13"})
            QVERIFY(control<QMenu>(*w, "PopupMenuMain")->findChild<QAction *>(QString::fromLatin1(name)));
    }

    // ---- child windows -------------------------------------------------

    void sameWindowOpensOnce()
    {
        auto w = makeMain();
        // The cheque's menu item is kept because it becomes the window's navigation button,
        // checked at the end.
        QAction *menu = w->BarItem(QStringLiteral("dxBarLargeButton2"));
        menu->trigger();
        QCOMPARE(w->ChildForms().size(), 1);
        TfrmBase *cheque = w->ChildForms().first();
        QCOMPARE(cheque->FormKey(), QStringLiteral("TfrmZhiPiao"));
        // Opening something else, then the cheque again from the tool bar and the
        // navigation button: still one cheque window, brought to the front.
        w->BarItem(QStringLiteral("dxBarLargeButton3"))->trigger();
        QCOMPARE(w->ChildForms().size(), 2);
        // The tool-bar twin finds the cheque window already open and only brings it to the front.
        w->BarItem(QStringLiteral("dxBarLargeButton29"))->trigger();
        QCOMPARE(w->mdiArea()->currentSubWindow(), cheque->subWindow());
        // The first navigation button belongs to the cheque, opened first, and it opens nothing
        // new either.
        w->NavBarButtons().first()->trigger();
        QCOMPARE(w->ChildForms().size(), 2);
        // Each open window has one button, its menu item, in the order the windows were opened.
        QCOMPARE(w->NavBarButtons(), (QList<QAction *>{menu, w->BarItem(QStringLiteral("dxBarLargeButton3"))}));
        // Asking OpenChild directly for the open class, with the key in lower case, gives nullptr
        // and no third window.
        QCOMPARE(w->OpenChild(QStringLiteral("TfrmZhiPiao"), QStringLiteral("tfrmzhipiao"), menu), nullptr);
        QCOMPARE(w->ChildForms().size(), 2);
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    void unknownWindowOpensNothingAndSaysSo()
    {
        auto w = makeMain();
        // bbtnItemList opens TfrmDiQuType, which initTestCase took out of the factory.
        w->BarItem(QStringLiteral("bbtnItemList"))->trigger();
        // No window and no navigation button are left behind by a failed open.
        QVERIFY(w->ChildForms().isEmpty());
        QVERIFY(w->NavBarButtons().isEmpty());
        // named by the command's caption, not by the window's class
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("本程序中没有窗口“地区分类”，无法打开。")});
    }

    void idlePassFollowsTheChildren()
    {
        auto w = makeMain();
        QAction *bottom = w->BarItem(QStringLiteral("bbtnBottomToolBar"));
        QAction *windows = w->BarItem(QStringLiteral("bbtnWindows"));
        // The bottom toggle is checked, so the navigation bar's visibility below depends only on
        // open children.
        bottom->setChecked(true);
        // With no child, the background panel shows, the window menu and the bottom toggle hide,
        // and the navigation bar stays hidden even though its toggle is on.
        w->AppIdle();
        QVERIFY(control<QWidget>(*w, "PanelBackGroud")->isVisible());
        QVERIFY(!windows->isVisible());
        QVERIFY(!bottom->isVisible());
        QVERIFY(control<QToolBar>(*w, "NavBar")->isHidden());

        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        auto *probe = dynamic_cast<TProbeFrm *>(w->ChildForms().first());
        QVERIFY(probe);
        // One open child reverses all four, and the pass also refreshes the child itself, which
        // the probe's counter shows.
        w->AppIdle();
        QVERIFY(!control<QWidget>(*w, "PanelBackGroud")->isVisible());
        QVERIFY(windows->isVisible());
        QVERIFY(bottom->isVisible());
        QVERIFY(!control<QToolBar>(*w, "NavBar")->isHidden());
        QVERIFY(probe->updates > 0);

        // Closing the last child brings the background back.
        QVERIFY(probe->close());
        // Lets the close finish before the next idle pass, so the pass sees no children left.
        settle();
        w->AppIdle();
        QVERIFY(w->ChildForms().isEmpty());
        QVERIFY(control<QWidget>(*w, "PanelBackGroud")->isVisible());
        QVERIFY(!windows->isVisible());
        QVERIFY(control<QToolBar>(*w, "NavBar")->isHidden());
    }

    void resizingRefitsEveryChild()
    {
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        w->BarItem(QStringLiteral("dxBarLargeButton3"))->trigger();
        QCOMPARE(w->ChildForms().size(), 2);
        for (TfrmBase *f : w->ChildForms())
            QCOMPARE(f->subWindow()->geometry(), w->mdiArea()->viewport()->rect());
        w->resize(1100, 760);
        settle();
        // The width check shows that the resize really enlarged the area, so the comparison below
        // is not the old size again.
        const QRect client = w->mdiArea()->viewport()->rect();
        QCOMPARE(client.width() > 900, true);
        for (TfrmBase *f : w->ChildForms())
            QCOMPARE(f->subWindow()->geometry(), client);
    }

    void windowList()
    {
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        w->BarItem(QStringLiteral("dxBarLargeButton3"))->trigger();
        // With the cheque opened first, children[1] is the cheque and children[0] is the other
        // window.
        const QList<TfrmBase *> children = w->ChildForms(); // topmost first
        // Entries are added in the reverse order of the children list, so the caption order shows
        // the list keeps the order of adding.
        w->AddToWindowList(QStringLiteral("支票"), children[1]);
        w->AddToWindowList(QStringLiteral("其他"), children[0]);
        QCOMPARE(w->WindowListCaptions(), (QStringList{"支票", "其他"}));
        // Picking entry 0 activates the cheque's sub-window.
        w->SelectFromWindowList(0);
        QCOMPARE(w->mdiArea()->currentSubWindow(), children[1]->subWindow());
        // Removing a window's entry leaves the other entries as they were.
        w->RemoveFromWindowList(children[1]);
        QCOMPARE(w->WindowListCaptions(), QStringList{"其他"});
        // The navigation button goes with its own window only.
        const QList<QAction *> buttons = w->NavBarButtons();
        QCOMPARE(buttons.size(), 2);
        // A null window removes nothing.
        w->RemoveFromNavBar(nullptr);
        QCOMPARE(w->NavBarButtons(), buttons);
        // Removing by the other window drops only its button, dxBarLargeButton3, leaving the
        // cheque's.
        w->RemoveFromNavBar(children[0]);
        QCOMPARE(w->NavBarButtons(), QList<QAction *>{w->BarItem(QStringLiteral("dxBarLargeButton2"))});
    }

    void toolWindowJoinsAndLeavesTheLists()
    {
        auto w = makeMain();
        // Opened from the tool bar: the navigation bar shows the menu twin.
        w->BarItem(QStringLiteral("dxBarLargeButton43"))->trigger();
        QCOMPARE(w->ChildForms().size(), 1);
        // QPointer becomes null once the window is deleted, which lets the test see the close
        // finish.
        QPointer<TfrmBase> tool = w->ChildForms().first();
        QCOMPARE(tool->FormKey(), QStringLiteral("TfrmCustomer"));
        QCOMPARE(w->NavBarButtons(), QList<QAction *>{w->BarItem(QStringLiteral("bbtnBanks"))});
        QCOMPARE(w->WindowListCaptions(), QStringList{QStringLiteral("客户信息")});
        auto *exit = tool->findChild<QAction *>(QStringLiteral("bbtnExit"));
        QVERIFY(exit);
        // The tool window has its own exit action, a different object from the frame's exit
        // command.
        QVERIFY(exit != w->BarItem(QStringLiteral("bbtnExit")));
        exit->trigger();
        // Lets the deferred close and deletion run before the lists are checked.
        settle();
        QVERIFY(tool.isNull());
        QVERIFY(w->NavBarButtons().isEmpty());
        QVERIFY(w->WindowListCaptions().isEmpty());
        QVERIFY(w->isVisible()); // the frame's own 退出 did not run
        QCOMPARE(m_terminated, 0);
    }

    // The keys of a tool window and of the frame inside the real frame: Ctrl+F4
    // runs the window's own 退出, F2 the frame's cheque command.
    void keysOfToolWindowAndFrame()
    {
        auto w = makeMain();
        w->activateWindow();
        // Key clicks go to the active window, so the frame must really be active before any key is
        // sent.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->BarItem(QStringLiteral("bbtnBanks"))->trigger();
        QPointer<TfrmBase> tool = w->ChildForms().first();
        tool->setFocus();
        settle();
        // F2 pressed inside the tool window reaches the frame's cheque shortcut, giving a second
        // child.
        QTest::keyClick(tool, Qt::Key_F2);
        QCOMPARE(w->ChildForms().size(), 2);
        // The tool window is activated again so that Ctrl+F4 goes to it and not to the cheque
        // opened by F2.
        w->mdiArea()->setActiveSubWindow(tool->subWindow());
        tool->setFocus();
        settle();
        // Ctrl+F4 closes only the tool window. The cheque stays, and the program does not end.
        QTest::keyClick(tool, Qt::Key_F4, Qt::ControlModifier);
        settle();
        QVERIFY(tool.isNull());
        QCOMPARE(w->ChildForms().size(), 1);
        QCOMPARE(m_terminated, 0);
    }

    void rightsLeaveTheChildWindowsButtonsAlone()
    {
        addOperator(QStringLiteral("0102"), QStringLiteral("0"), {QStringLiteral("G002")});
        // The operator may use the base-data menu and the customer command, but not the frame's
        // exit item.
        grant(QStringLiteral("G002"), QStringLiteral("bbtnBaseData"), 1);
        grant(QStringLiteral("G002"), QStringLiteral("bbtnBanks"), 1);
        CurrentOperatorID = QStringLiteral("0102");
        auto w = makeMain();
        w->BarItem(QStringLiteral("bbtnBanks"))->trigger();
        TfrmBase *tool = w->ChildForms().first();
        auto *exit = tool->findChild<QAction *>(QStringLiteral("bbtnExit"));
        // The tool window's own exit button is visible while the frame's exit item is hidden by
        // rights.
        QVERIFY(exit->isVisible());
        QVERIFY(!w->BarItem(QStringLiteral("bbtnExit"))->isVisible());
        // Applying the rights again still leaves the child window's button alone, because rights
        // reach only the frame's items.
        w->ApplyMenuRights();
        QVERIFY(exit->isVisible());
    }

    // ---- closing -------------------------------------------------------

    void closingAsksEveryChild_data()
    {
        // The answer is the button the recorder gives to the close question. It is stored as an
        // int and cast back in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel keeps everything") << int(QMessageBox::Cancel) << false;
        QTest::newRow("no closes") << int(QMessageBox::No) << true;
        QTest::newRow("yes saves and closes") << int(QMessageBox::Yes) << true;
    }

    void closingAsksEveryChild()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        w->BarItem(QStringLiteral("dxBarLargeButton3"))->trigger();
        // ChildForms is topmost first, so the last entry is the cheque opened first.
        QPointer<TfrmBase> bill = w->ChildForms().last();
        QCOMPARE(bill->FormKey(), QStringLiteral("TfrmZhiPiao"));
        int saves = 0;
        // Counts calls of the window's save hook. Only a Yes answer should run it.
        bill->OnExitSave = [&](QObject *, bool &) { ++saves; };
        bill->SetAskOnClose(true);
        bill->SetModified(true);
        m_boxes->answer(static_cast<QMessageBox::StandardButton>(answer));
        // Only the modified cheque asks. The other child is unmodified, so the single recorded
        // text is the data-modified question.
        QCOMPARE(w->close(), closes);
        QCOMPARE(m_boxes->texts(), QStringList{MsgDataModified});
        QCOMPARE(saves, answer == QMessageBox::Yes ? 1 : 0);
        settle();
        // Closing the frame ends the program once, after the deferred work has run. Cancel keeps
        // both children and the frame.
        QCOMPARE(m_terminated, closes ? 1 : 0);
        QCOMPARE(w->ChildForms().size(), closes ? 0 : 2);
        QCOMPARE(bill.isNull(), closes);
        if (!closes)
            QVERIFY(w->isVisible());
    }

    void trayExitEndsWithoutAsking()
    {
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        TfrmBase *bill = w->ChildForms().first();
        bill->SetAskOnClose(true);
        bill->SetModified(true);
        // The tray menu's exit action is looked up by object name inside popTask.
        QAction *exit = control<QMenu>(*w, "popTask")->findChild<QAction *>(QStringLiteral("ptExit"));
        QVERIFY(exit);
        QCOMPARE(exit->text(), QStringLiteral("  退出 [&X]"));
        // The tray exit ends the program at once: no close question even for a modified child that
        // asks on close.
        exit->trigger();
        QCOMPARE(m_terminated, 1);
        QCOMPARE(m_boxes->boxes.size(), 0);
    }

    // ---- operator switch -----------------------------------------------

    void switchStopsWhenAChildRefuses()
    {
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        QPointer<TfrmBase> bill = w->ChildForms().first();
        bill->SetAskOnClose(true);
        bill->SetModified(true);
        // Cancel answers the child's close question, so the switch must stop there.
        m_boxes->answer(QMessageBox::Cancel);
        // Queued for the login that must not run. m_loginCalls stays 0 and the queue is left
        // unused.
        m_logins << true;
        m_nextOperator = QStringLiteral("0102");
        w->BarItem(QStringLiteral("bbtnSwitchOperator"))->trigger();
        settle();
        QCOMPARE(m_loginCalls, 0);
        QVERIFY(!bill.isNull());
        QVERIFY(bill->Modified());
        QVERIFY(w->isVisible());
        // The current operator stays the default from init.
        QCOMPARE(CurrentOperatorID, QStringLiteral("0001"));
    }

    void switchLogsTheNextOperatorIn()
    {
        // 0102 may see only the System menu and the switch item.
        addOperator(QStringLiteral("0102"), QStringLiteral("0"), {QStringLiteral("G002")});
        grant(QStringLiteral("G002"), QStringLiteral("bbtnSystem"), 1);
        grant(QStringLiteral("G002"), QStringLiteral("bbtnSwitchOperator"), 1);
        Clock::setNow(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        // The window starts as administrator 0001 from init. The switch then applies 0102's
        // rights.
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        // The cheque is unmodified, so the switch closes it without a question.
        QPointer<TfrmBase> bill = w->ChildForms().first();
        m_logins << true;
        m_nextOperator = QStringLiteral("0102");
        w->BarItem(QStringLiteral("bbtnSwitchOperator"))->trigger();
        settle();
        QCOMPARE(m_loginCalls, 1);
        QVERIFY(bill.isNull());
        QVERIFY(w->isVisible());
        QCOMPARE(control<QLabel>(*w, "PanelOperator")->text(), QStringLiteral("当前操作员:[0102:操作员0102]"));
        // After the switch only 0102's two granted items are visible.
        QCOMPARE(visibleItems(*w), (QStringList{"bbtnswitchoperator", "bbtnsystem"}));
        // The tag goes back to 0 and Timer1 runs again. timerAppliesTheBarSettings shows that the
        // tag becomes 1 once the timer has applied the bar settings.
        QCOMPARE(w->timer1Tag(), 0);
        QVERIFY(control<QTimer>(*w, "Timer1")->isActive());
        QCOMPARE(m_terminated, 0);
    }

    void switchCancelledEndsTheProgram()
    {
        auto w = makeMain();
        // The login is refused, which ends the program at once without any message.
        m_logins << false;
        w->BarItem(QStringLiteral("bbtnSwitchOperator"))->trigger();
        QCOMPARE(m_loginCalls, 1);
        QCOMPARE(m_terminated, 1);
        QCOMPARE(m_boxes->boxes.size(), 0);
    }

    // ---- creation --------------------------------------------------------

    void creationWritesAndShowsStatus()
    {
        // Fixes today's date for the status bar's date and lunar text.
        Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        auto w = makeMain();
        QCOMPARE(w->windowTitle(), QStringLiteral("管理系统V1.49"));
        QCOMPARE(control<QLabel>(*w, "PanelOperator")->text(), QStringLiteral("当前操作员:[0001:系统管理员]"));
        QCOMPARE(control<QLabel>(*w, "PanelRQ")->text(), QStringLiteral("今天的日期:[2026-03-05] 农历:正月十七"));
        // The notice label holds the version text but stays hidden here.
        QCOMPARE(w->noticeText(), QStringLiteral("当前最新版本: V1.49"));
        QVERIFY(!control<QLabel>(*w, "lbNotice")->isVisible());
        QCOMPARE(ReadIniString(QStringLiteral("AppCaption"), QStringLiteral("Ver")), QStringLiteral("V1.49"));
        // Creation stores the program's folder and name under the program's machine-wide registry
        // key.
        QCOMPARE(RegStore::readString(RegStore::Root::LocalMachine, RegKeyProgram, RegValuePath), AppDirs::programDir());
        QCOMPARE(RegStore::readString(RegStore::Root::LocalMachine, RegKeyProgram, RegValueAppName), QStringLiteral("QXPD"));
    }

    void statusShowsTheLunarDateOfToday_data()
    {
        // Each row gives today's date and the whole expected status text. The last row shows that
        // a date outside the lunar calendar's range gives only the Gregorian part.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::newRow("leap month") << QDate(2020, 5, 23) << "今天的日期:[2020-05-23] 农历:闰四月初一";
        QTest::newRow("new year") << QDate(2024, 2, 10) << "今天的日期:[2024-02-10] 农历:正月初一";
        QTest::newRow("after the calendar's range") << QDate(2051, 1, 1) << "今天的日期:[2051-01-01]";
    }

    void statusShowsTheLunarDateOfToday()
    {
        QFETCH(QDate, today);
        QFETCH(QString, text);
        Clock::setNow(QDateTime(today, QTime(9, 0)));
        auto w = makeMain();
        QCOMPARE(control<QLabel>(*w, "PanelRQ")->text(), text);
    }

    // A background that cannot be loaded is reported and the creation goes on;
    // a named pipe or a device named there is never waited on, a huge file never
    // read.
    void missingBackgroundIsReportedAndCreationGoesOn_data()
    {
        // Each kind names something other than a readable picture under the stored background
        // name.
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a device") << "device";
        QTest::newRow("100 MB") << "big";
    }

    void missingBackgroundIsReportedAndCreationGoesOn()
    {
        QFETCH(QString, kind);
        QString file = m_folder->path() + QStringLiteral("none.bmp");
        // makePipe makes a named pipe at the path, and the row is skipped where that is not
        // possible.
        if (kind == "fifo") {
            if (!makePipe(file))
                QSKIP("no named pipes here");
        } else if (kind == "device") {
            file = QStringLiteral("/dev/zero");
        } else if (kind == "big") {
            QFile big(file);
            // The file starts with the two-letter bitmap mark and is then grown to 100 × 1024 ×
            // 1024 = 104 857 600 bytes.
            QVERIFY(big.open(QIODevice::WriteOnly) && big.write("BM") == 2 && big.resize(100 * 1024 * 1024));
        }
        WriteIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName"), file);
        // Watches the file during creation. waited() reports whether anything blocked opening it.
        PipeWatch watch({file});
        auto w = makeMain();
        QVERIFY(!watch.waited());
        // The one background message comes up, and then creation still reaches the later steps
        // that write the version and the table flag.
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("背景图片不存在,无法装载！")});
        QCOMPARE(ReadIniString(QStringLiteral("AppCaption"), QStringLiteral("Ver")), QStringLiteral("V1.49"));
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("BillClassNullField")), QStringLiteral("1"));
    }

    void changeBackgroundKeepsTheFile()
    {
        auto w = makeMain();
        const QString good = m_folder->path() + QStringLiteral("bg.png");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(good));
        const QString bad = m_folder->path() + QStringLiteral("bad.png");
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        // The file handler returns this variable by reference, so changing it changes what the
        // next request picks.
        QString answer = bad;
        Modal::setFileHandler([&](const Modal::FileRequest &) { return answer; });
        QAction *change = control<QMenu>(*w, "PopupMenuMain")->findChild<QAction *>(QStringLiteral("pmBackground"));
        QVERIFY(change);
        change->trigger();
        // The picture that cannot be read is reported once, and nothing is stored as the
        // background.
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(ReadIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName")), QString());
        answer = good;
        change->trigger();
        Modal::setFileHandler({});
        // A good picture is stored under the key and shown at its own size, 40 × 30.
        QCOMPARE(ReadIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName")), good);
        QCOMPARE(control<QLabel>(*w, "MainImage")->pixmap().size(), QSize(40, 30));
    }

    // A picture Qt will not decode is refused in Chinese, naming the file (Qt's
    // own reason, "Unable to read image data", is English); the background stays.
    void backgroundPictureRefusedInChinese_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a picture") << "text" << QStringLiteral("不是可识别的图片格式");
        QTest::newRow("larger than Qt decodes")
            << "large" << QStringLiteral("图片太大（1000 × 600 像素），超过了能够解码的大小");
    }

    void backgroundPictureRefusedInChinese()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        auto w = makeMain();
        const QString chosen = m_folder->path() + QStringLiteral("背景.png");
        const int limit = QImageReader::allocationLimit();
        // The scope guard puts the reader's allocation limit back however the test leaves, so the
        // later tests decode at the normal limit.
        const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
        if (kind == "text") {
            QVERIFY(writeFile(chosen, "not a picture"));
        } else {
            // Format_RGB32 takes 4 bytes a pixel, so 1000 × 600 × 4 = 2 400 000 bytes.
            QImage img(1000, 600, QImage::Format_RGB32);
            img.fill(Qt::red);
            QVERIFY(img.save(chosen));
            QImageReader::setAllocationLimit(1); // 1 MB: the picture needs 2.4 MB
        }
        Modal::setFileHandler([&](const Modal::FileRequest &) { return chosen; });
        control<QMenu>(*w, "PopupMenuMain")->findChild<QAction *>(QStringLiteral("pmBackground"))->trigger();
        Modal::setFileHandler({});
        // The message names the chosen file with native separators, followed by the reason given
        // for its row.
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("图片文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(chosen), reason)});
        QCOMPARE(ReadIniString(QStringLiteral("BackGround"), QStringLiteral("BmpName")), QString());
    }

    void schemaFixesRunOnce()
    {
        // A database whose counter table lost its key and holds a row without table.
        m_folder->exec(QStringLiteral("DROP TABLE PubMaxID"));
        // Recreated without a key, with case-insensitive columns. It gets a row whose table name
        // is NULL and one normal PiaoJu row.
        m_folder->exec(QStringLiteral("CREATE TABLE PubMaxID (TableName VARCHAR(50) COLLATE NOCASE, FieldName VARCHAR(50) "
                                      "COLLATE NOCASE, CurValue VARCHAR(20) COLLATE NOCASE, ObjectValue VARCHAR(20) COLLATE NOCASE)"));
        m_folder->exec(QStringLiteral("INSERT INTO PubMaxID VALUES (NULL, 'BillID', '3', '2026-12-12')"));
        m_folder->exec(QStringLiteral("INSERT INTO PubMaxID VALUES ('PiaoJu', 'BillID', '7', '2026-12-12')"));
        // The bill class 003 loses its table and field names.
        m_folder->exec(QStringLiteral("UPDATE BillClass SET TableName = NULL, FieldName = NULL WHERE BillClassSID = '003'"));

        makeMain();
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("PubMaxIDPrimaryKey")), QStringLiteral("1"));
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("BillClassNullField")), QStringLiteral("1"));
        // After one start the NULL row is gone and only the PiaoJu row is left.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT count(*) FROM PubMaxID")).toInt(), 1);
        // The bill class gets its table name back.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT TableName FROM BillClass WHERE BillClassSID = '003'")).toString(),
                 QStringLiteral("PiaoJu"));
        bool refused = false;
        try {
            // The table now refuses a row that differs from the kept one only by the letter case
            // of its table name.
            m_folder->exec(QStringLiteral("INSERT INTO PubMaxID VALUES ('piaoju', 'BillID', '8', '2026-12-12')"));
        } catch (...) {
            refused = true;
        }
        QVERIFY(refused);

        // A second start runs no fix.
        m_folder->exec(QStringLiteral("UPDATE BillClass SET TableName = NULL WHERE BillClassSID = '003'"));
        makeMain();
        QVERIFY(m_folder->value(QStringLiteral("SELECT TableName FROM BillClass WHERE BillClassSID = '003'")).isNull());
    }

    void registerIndexAddedToAnOldDatabase()
    {
        // A database made before the blank-bill register's rows were indexed by BillID.
        m_folder->exec(QStringLiteral("DROP INDEX NewPiaoJu_BillID_Index"));
        m_folder->exec(QStringLiteral("INSERT INTO NewPiaoJu (SID, BillID, PJTypeID, PJSID, State) VALUES "
                                      "('000001', 'NPA', '001', '0001', '0'), ('000002', 'NPB', '001', '0002', '0')"));
        // Counts indexes on NewPiaoJu whose SQL names the BillID column.
        const QString indexCount =
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'NewPiaoJu' "
                           "AND sql LIKE '%(BillID)%'");
        QCOMPARE(m_folder->value(indexCount).toInt(), 0);

        makeMain();
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuBillIDIndex")), QStringLiteral("1"));
        QCOMPARE(m_folder->value(indexCount).toInt(), 1);
        // The data layer locates a register row by BillID, letter case aside: the index serves it.
        QString plan;
        // The BillID compared in lower case still uses the index, so it matches the
        // case-insensitive lookup.
        for (const QVariantList &r :
             m_folder->rows(QStringLiteral("EXPLAIN QUERY PLAN DELETE FROM NewPiaoJu WHERE \"BillID\" = 'npb'")))
            plan += r.last().toString();
        QVERIFY2(plan.contains(QStringLiteral("NewPiaoJu_BillID_Index")), qPrintable(plan));

        // The same fix again (settings lost, or a database that has the index): no
        // second index, no failure, recorded as done; the rows are untouched.
        WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuBillIDIndex"), QStringLiteral("0"));
        makeMain();
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuBillIDIndex")), QStringLiteral("1"));
        QCOMPARE(m_folder->value(indexCount).toInt(), 1);
        // Both register rows keep their BillIDs in SID order.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT group_concat(BillID, ',') FROM NewPiaoJu ORDER BY SID")).toString(),
                 QStringLiteral("NPA,NPB"));
    }

    void dateIndexAddedToAnOldDatabase()
    {
        // A database made before the bills were indexed by their date alone.
        m_folder->exec(QStringLiteral("DROP INDEX PiaoJu_Date"));
        const QString plan =
            QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM PiaoJu WHERE CPDate >= '2023-06-01' and CPDate <= '2023-06-01'");
        // Runs the plan query again on each call, so the same text can be read before and after
        // the change.
        auto planText = [&] {
            QString text;
            for (const QVariantList &r : m_folder->rows(plan))
                text += r.last().toString() + QLatin1Char('\n');
            return text;
        };
        // Before the change, the date range has no index to use and the plan scans the table.
        QVERIFY2(planText().contains(QStringLiteral("SCAN PiaoJu")), qPrintable(planText()));
        makeMain();
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("PiaoJuDateIndex")), QStringLiteral("1"));
        QVERIFY2(planText().contains(QStringLiteral("USING INDEX PiaoJu_Date")), qPrintable(planText()));
    }

    void registerKeyIndexAddedToAnOldDatabase()
    {
        // A database made before the register's keys were indexed by their number.
        m_folder->exec(QStringLiteral("DROP INDEX NewPiaoJu_SID_Number"));
        // Counts only the index of this exact name.
        const QString indexCount = QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'NewPiaoJu_SID_Number'");
        makeMain();
        QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuSIDNumberIndex")),
                 QStringLiteral("1"));
        QCOMPARE(m_folder->value(indexCount).toInt(), 1);
        QString plan;
        // The plan of the query for the highest SID as a number must use the new index.
        for (const QVariantList &r : m_folder->rows(
                 QStringLiteral("EXPLAIN QUERY PLAN Select CAST(SID AS INTEGER) From NewPiaoJu Order By CAST(SID AS "
                                "INTEGER) Desc Limit 1")))
            plan += r.last().toString();
        QVERIFY2(plan.contains(QStringLiteral("NewPiaoJu_SID_Number")), qPrintable(plan));
        // The fix again finds the index and adds no second one.
        WriteIniString(QStringLiteral("AlterTable"), QStringLiteral("NewPiaoJuSIDNumberIndex"), QStringLiteral("0"));
        makeMain();
        QCOMPARE(m_folder->value(indexCount).toInt(), 1);
    }

    // ---- bars and timer ------------------------------------------------

    void timerAppliesTheBarSettings()
    {
        // The stored settings ask for the tool bar to be shown and the window minimized.
        WriteIniString(QStringLiteral("ToolBar"), QStringLiteral("Visible"), QStringLiteral("1"));
        WriteIniString(QStringLiteral("Options"), QStringLiteral("AutoMinimized"), QStringLiteral("1"));
        auto w = makeMain();
        QVERIFY(control<QTimer>(*w, "Timer1")->isActive());
        // QTRY_COMPARE keeps processing events until the timer has set the tag to 1 or the wait
        // runs out.
        QTRY_COMPARE(w->timer1Tag(), 1);
        QVERIFY(!control<QToolBar>(*w, "ToolBar")->isHidden());
        // The navigation bar stays hidden because no child is open.
        QVERIFY(control<QToolBar>(*w, "NavBar")->isHidden());
        QVERIFY(w->BarItem(QStringLiteral("bbtnToolBar"))->isChecked());
        QVERIFY(!w->BarItem(QStringLiteral("bbtnBottomToolBar"))->isChecked());
        // Without a notification area the window goes to the task bar, not out of reach.
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(w->isVisible());
            QTRY_VERIFY(w->isMinimized());
        }
        // Brings the window back shown and not minimized, whatever minimizing did.
        w->RestoreFromTray();
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
    }

    void barTogglesAreKept()
    {
        auto w = makeMain();
        // Waits for the timer's pass first, so it cannot undo the toggles made below.
        QTRY_COMPARE(w->timer1Tag(), 1);
        QVERIFY(control<QToolBar>(*w, "ToolBar")->isHidden());
        // Each trigger flips the bar and stores "1" or "0" under its key.
        w->BarItem(QStringLiteral("bbtnToolBar"))->trigger();
        QVERIFY(!control<QToolBar>(*w, "ToolBar")->isHidden());
        QCOMPARE(ReadIniString(QStringLiteral("ToolBar"), QStringLiteral("Visible")), QStringLiteral("1"));
        w->BarItem(QStringLiteral("bbtnToolBar"))->trigger();
        QVERIFY(control<QToolBar>(*w, "ToolBar")->isHidden());
        QCOMPARE(ReadIniString(QStringLiteral("ToolBar"), QStringLiteral("Visible")), QStringLiteral("0"));
        // The bottom toggle stores "1" but shows no bar while no child window is open.
        w->BarItem(QStringLiteral("bbtnBottomToolBar"))->trigger();
        QCOMPARE(ReadIniString(QStringLiteral("BottomToolBar"), QStringLiteral("Visible")), QStringLiteral("1"));
        QVERIFY(control<QToolBar>(*w, "NavBar")->isHidden()); // no child window open
    }

    // ---- commands implemented here ----------------------------------------

    void updaterHandOver()
    {
        // Records shell requests instead of starting anything.
        ShellRecorder shell;
        auto w = makeMain();
        QAction *update = w->BarItem(QStringLiteral("dxBarLargeButton53"));
        update->trigger();
        // Without the updater file only the message appears: no request and no program end.
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("升级文件不存在！")});
        QCOMPARE(shell.requests.size(), 0);

#ifdef Q_OS_WIN
        const QString updater = m_folder->path() + QStringLiteral("UpdateQXPD.exe");
#else
        const QString updater = m_folder->path() + QStringLiteral("UpdateQXPD");
#endif
        // An empty regular file with the platform's updater name is enough for the hand-over.
        QFile f(updater);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A child that refuses to close stops the hand-over.
        w->BarItem(QStringLiteral("dxBarLargeButton2"))->trigger();
        TfrmBase *bill = w->ChildForms().first();
        bill->SetAskOnClose(true);
        bill->SetModified(true);
        // Clears the earlier message so the later checks see only this step's boxes.
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Cancel);
        // Cancel on the cheque's close question stops the update before anything is started.
        update->trigger();
        QCOMPARE(shell.requests.size(), 0);
        QCOMPARE(m_terminated, 0);

        m_boxes->answer(QMessageBox::No);
        // No closes the child without saving. Then one start request for the updater path is made,
        // and the program ends once.
        update->trigger();
        QCOMPARE(shell.requests.size(), 1);
        QCOMPARE(shell.requests.first().kind, Shell::Request::StartProgram);
        QCOMPARE(shell.requests.first().target, updater);
        QCOMPARE(m_terminated, 1);
    }

    void updaterMustBeAProgramFileOfTheFolder_data()
    {
        // Each row gives what sits under the updater's name and the reason the message must give.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to a script") << "link" << QStringLiteral("是一个符号链接");
        QTest::newRow("a folder") << "folder" << QStringLiteral("是一个文件夹");
        QTest::newRow("a named pipe") << "pipe" << QStringLiteral("不是一个普通文件");
    }

    // The updater is started only as a regular file of the program folder: a
    // link planted in its place (to a script, run as whoever runs the program)
    // or a folder is refused with its reason, and the program keeps running.
    void updaterMustBeAProgramFileOfTheFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        ShellRecorder shell;
        auto w = makeMain();
#ifdef Q_OS_WIN
        const QString updater = m_folder->path() + QStringLiteral("UpdateQXPD.exe");
#else
        const QString updater = m_folder->path() + QStringLiteral("UpdateQXPD");
#endif
        const QString script = m_folder->path() + QStringLiteral("other.sh");
        // A script the link can point to.
        QVERIFY(writeFile(script, "#!/bin/sh\ntouch /tmp/ran\n"));
        // The updater's name becomes a link, a folder or a named pipe, depending on the row.
        if (kind == "link")
            QVERIFY(QFile::link(script, updater));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(updater));
        else if (!makePipe(updater))
            QSKIP("no named pipes here");
        w->BarItem(QStringLiteral("dxBarLargeButton53"))->trigger();
        // The message names the updater path with native separators and the row's reason. No start
        // request is made, and the program keeps running.
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("升级程序 %1 %2，不能启动！").arg(QDir::toNativeSeparators(updater), reason)});
        QCOMPARE(shell.requests.size(), 0);
        QCOMPARE(m_terminated, 0);
    }

    void contactLinksGoThroughTheShell()
    {
        ShellRecorder shell;
        auto w = makeMain();
        // Mail and then web: each command makes one OpenUrl request through the shell.
        w->BarItem(QStringLiteral("dxBarButton10"))->trigger();
        w->BarItem(QStringLiteral("dxBarButton9"))->trigger();
        QCOMPARE(shell.requests.size(), 2);
        QCOMPARE(shell.requests[0].kind, Shell::Request::OpenUrl);
        // The first target is a mail link and the second a web address.
        QVERIFY(shell.requests[0].target.startsWith(QStringLiteral("mailto:")));
        QVERIFY(shell.requests[1].target.startsWith(QStringLiteral("http")));
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // Without a program for mail or web pages, the clerk is told so.
    void contactLinksWithoutAHandlerSaySo()
    {
        // The shell recorder is built with false, so each request is still recorded but fails to
        // open.
        ShellRecorder shell(false);
        auto w = makeMain();
        w->BarItem(QStringLiteral("dxBarButton10"))->trigger();
        w->BarItem(QStringLiteral("dxBarButton9"))->trigger();
        QCOMPARE(shell.requests.size(), 2);
        // Each failed open has its own message, naming the address to use by hand.
        QCOMPARE(m_boxes->texts(),
                 QStringList({QStringLiteral("本机没有设置处理邮件的程序，未能写邮件。请给 support@qixel.example 发送邮件。"),
                              QStringLiteral("本机没有设置浏览网页的程序，未能打开网站。请在浏览器中打开 http://www.qixel.example/ 。")}));
    }

    void passwordChangeOpensItsDialogWithoutOwner()
    {
        auto w = makeMain();
        QStringList shown;
        // Every dialog run while this handler exists is recorded by class name and by whether it
        // has a parent widget, then rejected.
        ModalHandler modal([&shown](QDialog *d) {
            shown << QString::fromLatin1(d->metaObject()->className()) + (d->parentWidget() ? " owned" : " unowned");
            return int(QDialog::Rejected);
        });
        w->BarItem(QStringLiteral("bbtnChangePass"))->trigger();
        // The password dialog is the only dialog run, and it has no owner.
        QCOMPARE(shown, QStringList{QStringLiteral("TfrmChangePass unowned")});
        QVERIFY(m_boxes->boxes.isEmpty());
    }
};

// Creates the application object and runs every TestMain slot. The moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
