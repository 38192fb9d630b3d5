#include "core/MainRoutines.h"

#include "core/DelphiHtmlHelp.h"
#include "core/PubConstant.h"
#include "core/QXPubDataCenterTemplates.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmConnectionBackup.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/safedir.h"
#include "system/shell.h"
#include "system/windowfactory.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QDialog>
#include <QDir>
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
    // A damaged database is said once and nothing is restored into it. When the
    // check could not be made (another program holds the database), each file checks.
    const RestoreOutcome target = CheckRestoreTarget();
    if (target.databaseDamaged) {
        MsgBox::error(window, MsgTitleHint, target.reason);
        return;
    }
    const RestoreTarget perFile = target.restored ? RestoreTarget::Checked : RestoreTarget::Check;
    // Each file not restored with its reason. Once another program holds the
    // database the remaining files are not tried: each would wait in vain. The
    // check has waited already: the first file is not restored for its reason.
    QStringList failed;
    bool busy = false;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).completeBaseName();
        if (target.databaseBusy && failed.isEmpty()) {
            failed << name + QStringLiteral(".cds：") + target.reason;
            busy = true;
            continue;
        }
        if (busy) {
            failed << name + QStringLiteral(".cds：") + QStringLiteral("未还原，数据库正被其他程序使用");
            continue;
        }
        const QString table = name.mid(9).trimmed();
        const RestoreOutcome outcome = TryRestoreTable(table, file, perFile);
        if (outcome.databaseDamaged) {
            MsgBox::error(window, MsgTitleHint, outcome.reason);
            return;
        }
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
// Only a regular file of the program folder is started, never a link planted in
// its place, as the updater starts the programs it installed; otherwise the
// reason is said and the program keeps running.
void updateOnline(MainRoutineHost &host)
{
    const SafeDir folder = SafeDir::open(AppDirs::programDir(), SafeDir::Links::Follow);
    const QString updater = folder.filePath(updaterFileName());
    QString why;
    switch (folder.entry(updaterFileName()).kind) {
    case SafeDir::Kind::Missing: throw AppError(QStringLiteral("升级文件不存在！"));
    case SafeDir::Kind::Link: why = QStringLiteral("是一个符号链接"); break;
    case SafeDir::Kind::Folder: why = QStringLiteral("是一个文件夹"); break;
    case SafeDir::Kind::Other: why = QStringLiteral("不是一个普通文件"); break;
    case SafeDir::Kind::Regular: break;
    }
    if (!why.isEmpty())
        throw AppError(QStringLiteral("升级程序 %1 %2，不能启动！").arg(QDir::toNativeSeparators(updater), why));
    if (!host.CloseQuery())
        return;
    if (!Shell::startProgram(updater, {}, AppDirs::programDir()))
        throw AppError(QStringLiteral("升级程序 %1 未能启动！").arg(QDir::toNativeSeparators(updater)));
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
