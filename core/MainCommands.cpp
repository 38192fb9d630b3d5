/*
 * Holds the main window's command table as data built once, finds entries by name, lists the tool
 * bar and reads an operator's menu rights. Four factories fill MainCommand records: subMenu for
 * sub-menus, opens for window openers, runs for routines, toggles and the window list, and
 * toolButton for tool-bar-only buttons. buildCommands lists them in component order, and
 * mainCommands keeps that list in a function-local static, so the pointers findMainCommand returns
 * stay valid for the program's life. readMenuRights does not use the table: it asks the database
 * whether the operator is an administrator and otherwise sums rights levels per menu name.
 */
#include "core/MainCommands.h"

#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "db/sqldialect.h"

#include <QHash>
#include <memory>

namespace {

using K = MainCommand::Kind;

// An empty menu makes a sub-menu of the menu bar itself; dxBarSubItem5 passes bbtnKuCun and so
// nests inside 开票(&B).
MainCommand subMenu(const char *name, const char *caption, const char *menu = "")
{
    MainCommand c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(caption);
    c.kind = K::SubMenu;
    c.menu = QString::fromUtf8(menu);
    return c;
}

// Makes an OpenWindow command; formClass names the window it opens, and the default shortcut is an
// empty key sequence.
MainCommand opens(const char *menu, const char *name, const char *caption, const char *formClass,
                  const QKeySequence &shortcut = {})
{
    MainCommand c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(caption);
    c.shortcut = shortcut;
    c.kind = K::OpenWindow;
    c.menu = QString::fromUtf8(menu);
    c.formClass = QString::fromUtf8(formClass);
    return c;
}

// kind defaults to Routine; the two bar toggles pass Toggle and the window list passes WindowList.
MainCommand runs(const char *menu, const char *name, const char *caption, const QKeySequence &shortcut = {},
                 K kind = K::Routine)
{
    MainCommand c;
    c.name = QString::fromUtf8(name);
    c.caption = QString::fromUtf8(caption);
    c.shortcut = shortcut;
    c.kind = kind;
    c.menu = QString::fromUtf8(menu);
    return c;
}

// A button of the tool bar only, standing for the menu item twin.
MainCommand toolButton(const char *name, const char *caption, const char *twin, const char *formClass)
{
    // Built with an empty menu, so the button has no parent in the menu bar. onMenuBar false keeps
    // it out of the menus and the rights tree, and twin names the menu item it stands for.
    MainCommand c = opens("", name, caption, formClass);
    c.onMenuBar = false;
    c.twin = QString::fromUtf8(twin);
    return c;
}

QList<MainCommand> buildCommands()
{
    // Order matters here: each sub-menu comes right before its entries and the tool-bar buttons
    // come last, which is the order mainCommands promises.
    return {
        subMenu("bbtnBaseData", "基本信息(&A)"),
        opens("bbtnBaseData", "bbtnItemList", "地区分类", "TfrmDiQuType"),
        opens("bbtnBaseData", "bbtnDq", "票据类型", "TfrmPJType"),
        opens("bbtnBaseData", "dxBarLargeButton7", "用途信息", "TfrmZhaiYao"),
        opens("bbtnBaseData", "dxBarLargeButton24", "币种类型", "TfrmBiZhong"),
        opens("bbtnBaseData", "dxBarLargeButton48", "会计科目", "TfrmKM"),
        opens("bbtnBaseData", "dxBarLargeButton47", "银行信息", "TfrmBanks"),
        opens("bbtnBaseData", "bbtnPaymentPeriod", "本单位信息", "TfrmCPDanWei"),
        opens("bbtnBaseData", "bbtnBanks", "客户信息", "TfrmCustomer"),
        opens("bbtnBaseData", "bbtnMyAccounts", "新票据登记", "TfrmNewPiaoJu"),
        runs("bbtnBaseData", "bbtnExit", "退出(&X)", QKeySequence(Qt::ALT | Qt::Key_F4)),

        subMenu("bbtnKuCun", "开票(&B)"),
        opens("bbtnKuCun", "dxBarLargeButton2", "支票", "TfrmZhiPiao", QKeySequence(Qt::Key_F2)),
        opens("bbtnKuCun", "dxBarLargeButton3", "进帐单", "TfrmJinZhangS", QKeySequence(Qt::Key_F3)),
        opens("bbtnKuCun", "bbtnBaoSun", "电汇凭证", "TfrmDianHuiPZ", QKeySequence(Qt::Key_F4)),
        opens("bbtnKuCun", "dxBarLargeButton4", "信汇凭证", "TfrmXinHuiPZ", QKeySequence(Qt::Key_F5)),
        opens("bbtnKuCun", "dxBarLargeButton18", "汇票申请书", "TfrmHuiPiaoSQS", QKeySequence(Qt::Key_F7)),
        opens("bbtnKuCun", "dxBarLargeButton54", "汇票委托书", "TfrmHuiPiaoWT"),
        opens("bbtnKuCun", "dxBarLargeButton21", "承兑汇票", "TfrmHuiPiaoCD", QKeySequence(Qt::Key_F8)),
        opens("bbtnKuCun", "dxBarLargeButton45", "现金交纳单", "TfrmXJJiaoNaDan", QKeySequence(Qt::Key_F9)),
        opens("bbtnKuCun", "dxBarLargeButton49", "贷记凭证", "TfrmDaiJiPZ", QKeySequence(Qt::Key_F10)),
        subMenu("dxBarSubItem5", "其他票据", "bbtnKuCun"),
        opens("dxBarSubItem5", "dxBarLargeButton19", "委托收款凭证", "TfrmWeiTuoShouKuanPZ"),
        opens("dxBarSubItem5", "dxBarLargeButton25", "内部转账结算单", "TfrmNeiBuZhuanZD"),

        subMenu("bbtnReport", "票据管理(&E)"),
        opens("bbtnReport", "bbtnDaiyReport", "票据查询", "TfrmPJQuery"),

        subMenu("bbtnSystem", "系统(&S)"),
        runs("bbtnSystem", "bbtnChangePass", "更改密码"),
        runs("bbtnSystem", "bbtnSwitchOperator", "切换操作员", QKeySequence(Qt::CTRL | Qt::Key_F8)),
        opens("bbtnSystem", "bbtnOperator", "用户和组", "TfrmUserAndGroup"),
        runs("bbtnSystem", "dxBarLargeButton51", "模版备份"),
        runs("bbtnSystem", "dxBarLargeButton52", "模版恢复"),
        runs("bbtnSystem", "btnBackup", "备份数据库", QKeySequence(Qt::CTRL | Qt::Key_F11)),
        runs("bbtnSystem", "btnRestore", "还原数据库"),

        subMenu("bbtnHelp", "帮助(&H)"),
        runs("bbtnHelp", "bbtnHelpContent", "帮助目录", QKeySequence(Qt::Key_F1)),
        runs("bbtnHelp", "bbtnToolBar", "工具栏", QKeySequence(Qt::Key_F12), K::Toggle),
        runs("bbtnHelp", "bbtnBottomToolBar", "导航工具栏", QKeySequence(Qt::Key_F11), K::Toggle),
        runs("bbtnHelp", "dxBarButton10", "联系Qixel公司"),
        runs("bbtnHelp", "dxBarButton9", "访问Qixel公司网站"),
        runs("bbtnHelp", "bbtnAbout", "关于版本..."),
        runs("bbtnHelp", "dxBarLargeButton53", "在线升级..."),

        subMenu("bbtnWindows", "窗口(&W)"),
        runs("bbtnWindows", "bbtnWindowsList", "窗口列表", {}, K::WindowList),

        toolButton("dxBarLargeButton43", "客户信息", "bbtnBanks", "TfrmCustomer"),
        toolButton("dxBarLargeButton29", "支票", "dxBarLargeButton2", "TfrmZhiPiao"),
        toolButton("dxBarLargeButton30", "进帐单", "dxBarLargeButton3", "TfrmJinZhangS"),
        toolButton("dxBarLargeButton38", "电汇凭证", "bbtnBaoSun", "TfrmDianHuiPZ"),
        toolButton("dxBarLargeButton39", "信汇凭证", "dxBarLargeButton4", "TfrmXinHuiPZ"),
        toolButton("dxBarLargeButton40", "内部转账结算单", "dxBarLargeButton25", "TfrmNeiBuZhuanZD"),
        toolButton("dxBarLargeButton41", "汇票申请书", "dxBarLargeButton18", "TfrmHuiPiaoSQS"),
        toolButton("dxBarLargeButton42", "委托收款凭证", "dxBarLargeButton19", "TfrmWeiTuoShouKuanPZ"),
        toolButton("dxBarLargeButton36", "承兑汇票", "dxBarLargeButton21", "TfrmHuiPiaoCD"),
        toolButton("dxBarLargeButton50", "贷记凭证", "dxBarLargeButton49", "TfrmDaiJiPZ"),
    };
}

} // namespace

const QList<MainCommand> &mainCommands()
{
    // Built on the first call only; the list never changes afterwards.
    static const QList<MainCommand> commands = buildCommands();
    return commands;
}

const MainCommand *findMainCommand(const QString &name)
{
    // A linear scan; if two names differ only in letter case, the first in the table wins.
    for (const MainCommand &c : mainCommands())
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QStringList &mainToolBar()
{
    // The first ten names are the tool bar's own buttons in table order, followed by four menu
    // items the bar links: backup, help contents, about and exit.
    static const QStringList names = {
        QStringLiteral("dxBarLargeButton43"), QStringLiteral("dxBarLargeButton29"), QStringLiteral("dxBarLargeButton30"),
        QStringLiteral("dxBarLargeButton38"), QStringLiteral("dxBarLargeButton39"), QStringLiteral("dxBarLargeButton40"),
        QStringLiteral("dxBarLargeButton41"), QStringLiteral("dxBarLargeButton42"), QStringLiteral("dxBarLargeButton36"),
        QStringLiteral("dxBarLargeButton50"), QStringLiteral("btnBackup"),          QStringLiteral("bbtnHelpContent"),
        QStringLiteral("bbtnAbout"),          QStringLiteral("bbtnExit"),
    };
    return names;
}

MenuRights readMenuRights(const QString &operatorID)
{
    MenuRights rights;
    // The operator ID enters the SQL text only through SqlDialect::quote.
    const QString id = SqlDialect::quote(operatorID);
    const QVariant isAdmin =
        NVL(QueryValue(QStringLiteral("Select ISAdmin From PUBOPERATOR Where OperatorID = ") + id), QString());
    // NVL turns a missing row or a Null ISAdmin into an empty string, so an unknown operator is no
    // administrator; only the exact text "1" counts.
    bool admin = isAdmin.toString() == QLatin1String("1");
    if (!admin) {
        const QVariant inAdminGroup = NVL(QueryValue(QStringLiteral("Select Count(*) From PubOperVsGroup Where OperatorID = ") +
                                                     id + QStringLiteral(" and GroupID = ") +
                                                     SqlDialect::quote(QStringLiteral("G001"))),
                                          0);
        // Membership in group G001 also makes an administrator; NVL maps a missing count to 0.
        admin = inAdminGroup.toLongLong() != 0;
    }
    if (admin) {
        rights.admin = true;
        // An administrator's granted set stays empty, because allows answers true from admin
        // alone.
        return rights;
    }

    // The left join keeps the operator's groups that have no rights rows; those come back with a
    // Null MenuName and are skipped below. Levels of one name over several groups are summed: for
    // example, 1 in one group and 0 in another gives 1, which is granted.
    std::unique_ptr<ClientDataSet> rows(OpenQuery(
        QStringLiteral("SELECT MainMenuRight.MenuName,SUM(MainMenuRight.RightLevel) AS RightLevel FROM PUBOperVsGroup "
                       "Left Join MainMenuRight ON MainMenuRight.GroupID = PUBOperVsGroup.GroupID WHERE "
                       "PUBOperVsGroup.OperatorID = ") +
        id + QStringLiteral(" ") + QStringLiteral("GROUP BY ") + QStringLiteral("MainMenuRight.MenuName")));
    // Names in row order; the first row of a name (without regard to letter case) decides.
    QHash<QString, bool> levels;
    Field *nameField = rows->fieldByName(QStringLiteral("MenuName"));
    Field *levelField = rows->fieldByName(QStringLiteral("RightLevel"));
    for (rows->first(); !rows->eof(); rows->next()) {
        // A Null MenuName comes from a group of the operator with no MainMenuRight rows.
        if (nameField->isNull())
            continue;
        // Lower-cased so that names differing only in case, which the database may group apart,
        // fall on one key and match the lower-case lookup in allows.
        const QString name = nameField->asString().toLower();
        if (!levels.contains(name))
            levels.insert(name, !levelField->isNull() && levelField->value().toDouble() > 0);
    }
    // Only names whose deciding row was positive go into granted; the hash's order does not matter
    // because the result is a set.
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        if (it.value())
            rights.granted.insert(it.key());
    return rights;
}
