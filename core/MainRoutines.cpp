#include "core/MainRoutines.h"

#include "core/DelphiHtmlHelp.h"
#include "core/PubConstant.h"
#include "core/QXPubDataCenterTemplates.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmConnectionBackup.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/shell.h"
#include "system/windowfactory.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <memory>

namespace {

// The maker's contact addresses.
const QString ContactMail = QStringLiteral("mailto:support@qixel.example");
const QString WebPage = QStringLiteral("http://www.qixel.example/");

QString updaterFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("UpdateQXPD.exe");
#else
    return QStringLiteral("UpdateQXPD");
#endif
}

void exitProgram(MainRoutineHost &host) { host.closeProgram(); }

void switchOperator(MainRoutineHost &host) { host.SwitchOperator(); }

// The two bar toggles keep their state in the settings file.
void toggleToolBar(MainRoutineHost &host)
{
    const bool shown = host.BarItem(QStringLiteral("bbtnToolBar"))->isChecked();
    WriteIniString(QStringLiteral("ToolBar"), QStringLiteral("Visible"), shown ? QStringLiteral("1") : QStringLiteral("0"));
    host.showToolBar(shown);
}

void toggleBottomToolBar(MainRoutineHost &host)
{
    const bool shown = host.BarItem(QStringLiteral("bbtnBottomToolBar"))->isChecked();
    WriteIniString(QStringLiteral("BottomToolBar"), QStringLiteral("Visible"),
                   shown ? QStringLiteral("1") : QStringLiteral("0"));
    host.showNavBar(shown);
}

void templateBackup(MainRoutineHost &host)
{
    QWidget *window = host.routineWindow();
    if (MsgBox::question(window, MsgTitleHint, QStringLiteral("是否真的备份模版？")) != QMessageBox::Yes)
        return;
    if (BackupTemplates())
        MsgBox::information(window, MsgTitleHint, QStringLiteral("备份成功！"));
}

void templateRestore(MainRoutineHost &host)
{
    QWidget *window = host.routineWindow();
    if (MsgBox::question(window, MsgTitleHint, QStringLiteral("是否真的恢复模版，现有模版将被覆盖，请谨慎操作！")) !=
        QMessageBox::Yes)
        return;
    if (RestoreTemplates())
        MsgBox::information(window, MsgTitleHint, QStringLiteral("恢复成功！"));
}

void databaseBackup(MainRoutineHost &host)
{
    WaitCursor wait;
    BackupDatabase(true, host.backupProgress());
}

void databaseRestore(MainRoutineHost &host)
{
    QWidget *window = host.routineWindow();
    if (MsgBox::question(window, QStringLiteral("确认"), QStringLiteral("是否真的还原数据库？，现有数据将被覆盖，请谨慎操作！")) !=
        QMessageBox::Yes)
        return;
    const QStringList files = Modal::getOpenFileNames(window, QStringLiteral("选择备份文件[“全部选择Ctrl+A” ]"), QString(),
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
        MsgBox::error(window, MsgTitleHint, text);
    } else {
        MsgBox::information(window, MsgTitleHint, QStringLiteral("数据库还原成功!"));
    }
}

// Hands over to the updater beside the program once every child window agreed to close.
void updateOnline(MainRoutineHost &host)
{
    const QString updater = AppDirs::programDir() + updaterFileName();
    if (!QFile::exists(updater))
        throw AppError(QStringLiteral("升级文件不存在！"));
    if (!host.CloseQuery())
        return;
    Shell::startProgram(updater, {}, AppDirs::programDir());
    host.terminateProgram();
}

void showHelp(MainRoutineHost &) { ShowHelp(); }

void showAbout(MainRoutineHost &host) { ShowAbout(host.routineWindow()); }

void changePassword(MainRoutineHost &host) { ChangePassword(host.routineWindow()); }

void contactByMail(MainRoutineHost &) { ContactByMail(); }

void openWebPage(MainRoutineHost &) { OpenWebPage(); }

} // namespace

MainRoutine findMainRoutine(const QString &name)
{
    // By the lower-case name of the bar item.
    static const QHash<QString, MainRoutine> routines = {
        {QStringLiteral("bbtnexit"), &exitProgram},
        {QStringLiteral("bbtnchangepass"), &changePassword},
        {QStringLiteral("bbtnswitchoperator"), &switchOperator},
        {QStringLiteral("dxbarlargebutton51"), &templateBackup},
        {QStringLiteral("dxbarlargebutton52"), &templateRestore},
        {QStringLiteral("btnbackup"), &databaseBackup},
        {QStringLiteral("btnrestore"), &databaseRestore},
        {QStringLiteral("bbtnhelpcontent"), &showHelp},
        {QStringLiteral("bbtntoolbar"), &toggleToolBar},
        {QStringLiteral("bbtnbottomtoolbar"), &toggleBottomToolBar},
        {QStringLiteral("dxbarbutton10"), &contactByMail},
        {QStringLiteral("dxbarbutton9"), &openWebPage},
        {QStringLiteral("bbtnabout"), &showAbout},
        {QStringLiteral("dxbarlargebutton53"), &updateOnline},
    };
    return routines.value(name.toLower(), nullptr);
}

void ShowHelp() { ShowHtmlHelp(AppDirs::programDir() + HelpFileName); }

namespace {
// Shows the registered window className modally with dialogParent as its parent, or
// tells the user (over parent) that the part named caption is not there.
void execRegisteredDialog(const QString &className, const QString &caption, QWidget *parent, QWidget *dialogParent)
{
    if (!WindowFactory::isRegistered(className)) {
        MsgBox::warning(parent, QString(), WindowFactory::notAvailableText(caption));
        return;
    }
    std::unique_ptr<QWidget> w(WindowFactory::construct(className, dialogParent));
    if (auto *dlg = qobject_cast<QDialog *>(w.get()))
        Modal::exec(dlg);
}
} // namespace

void ShowAbout(QWidget *parent)
{
    execRegisteredDialog(QStringLiteral("TfrmVersion"), QStringLiteral("关于版本"), parent, parent);
}

void ChangePassword(QWidget *parent)
{
    execRegisteredDialog(QStringLiteral("TfrmChangePass"), QStringLiteral("更改密码"), parent, nullptr);
}

void ContactByMail()
{
    if (!Shell::openUrl(ContactMail))
        MsgBox::warning(nullptr, MsgTitleHint, MsgNoMailHandler());
}

void OpenWebPage()
{
    if (!Shell::openUrl(WebPage))
        MsgBox::warning(nullptr, MsgTitleHint, MsgNoWebHandler());
}

QString MsgNoMailHandler()
{
    return QStringLiteral("本机没有设置处理邮件的程序，未能写邮件。请给 %1 发送邮件。")
        .arg(QString(ContactMail).remove(QStringLiteral("mailto:")));
}

QString MsgNoWebHandler()
{
    return QStringLiteral("本机没有设置浏览网页的程序，未能打开网站。请在浏览器中打开 %1 。").arg(WebPage);
}
