// The login dialog: operator list, remembered ID, caption, the login test with
// its refusals, keys, Cancel and the recovery from a wrong connection string.
#include "core/EncodePsw.h"
#include "core/Login2Frm.h"
#include "core/QXPubFuncSettings.h"
#include "system/clock.h"
#include "core/dmDataAccess.h"
#include "db/dbconnection.h"
#include "ui/modal.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <QElapsedTimer>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <memory>

// Each test gets a fresh program folder holding a database and a settings file. TfrmLogin2 reads
// the operators, the settings and the connection in its constructor, so most checks come right
// after constructing it, before it is shown.
class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void creationListsOperatorsAndRemembersTheLastID();
    void login_data();
    void login();
    void enterMovesOnAndLogsIn();
    void cancelChangesNothing();
    void oldWindowsConnectionStringIsReset();
    void unavailableDatabaseAsksBeforeSwitching_data();
    void unavailableDatabaseAsksBeforeSwitching();
    void lockAtTheStartOffersRetry_data();
    void lockAtTheStartOffersRetry();
    void databaseThatIsNoFileIsNamed_data();
    void databaseThatIsNoFileIsNamed();
    void typedIDIsNotReplacedByCompletion();
    void errorBoxStandsAboveTheLogin_data();
    void errorBoxStandsAboveTheLogin();
    void unreadableDatabaseLeavesAnEmptyDialog();
    void controlCharacterInTheID_data();
    void controlCharacterInTheID();
    void databaseOfAnotherShapeIsNamed_data();
    void databaseOfAnotherShapeIsNamed();
    void configuredDatabaseOfAnotherShapeAsksBeforeSwitching_data();
    void configuredDatabaseOfAnotherShapeAsksBeforeSwitching();

private:
    // These helpers find controls by object name and return nullptr if a control is renamed.
    QComboBox *combo(TfrmLogin2 &d) { return d.findChild<QComboBox *>("cmbOperator"); }
    QLineEdit *password(TfrmLogin2 &d) { return d.findChild<QLineEdit *>("edtPassword"); }
    QPushButton *button(TfrmLogin2 &d, const char *name) { return d.findChild<QPushButton *>(name); }

    // Made in init() and removed in cleanup(); it holds the database, the settings file and the
    // paths the tests compare against.
    std::unique_ptr<TestProgramFolder> m_folder;
};

void TestLogin::init()
{
    // Besides the folder's own operator 0001, an operator admin is added whose stored password is
    // EncryptPassword("secret") lowercased, so a login must match the stored hash regardless of
    // its letter case.
    m_folder = std::make_unique<TestProgramFolder>();
    // A second operator whose password is stored in lower-case digits.
    m_folder->exec("INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State) VALUES "
                   "('admin', '出纳', '" + EncryptPassword("secret").toLower() + "', '0', '0', '1')");
}

void TestLogin::cleanup()
{
    m_folder.reset();
}

void TestLogin::creationListsOperatorsAndRemembersTheLastID()
{
    MsgBoxRecorder boxes;
    {
        // The inner scope destroys the first dialog before the second is built, as happens between
        // two starts of the program.
        TfrmLogin2 dlg;
        QCOMPARE(dlg.objectName(), QString("frmLogin2"));
        QStringList items;
        for (int i = 0; i < combo(dlg)->count(); ++i)
            items << combo(dlg)->itemText(i);
        // Items read "ID : name". The edit text starts empty because no LoginID has been saved
        // yet.
        QCOMPARE(items, QStringList({QStringLiteral("0001 : 系统管理员"), QStringLiteral("admin : 出纳")}));
        QCOMPARE(combo(dlg)->currentText(), QString());
        // The title carries the product name and version in brackets, while AppCaptionText holds
        // the caption name with the version appended.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("用户登录[QixelBilltroveV1.49]"));
        QCOMPARE(AppCaptionText, QStringLiteral("管理系统V1.49"));
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(button(dlg, "btnOK")->isDefault());
        QCOMPARE(button(dlg, "btnOK")->text(), QStringLiteral("登录(&Y)"));
        QCOMPARE(button(dlg, "btnCancel")->text(), QStringLiteral("取消(&X)"));
        QCOMPARE(password(dlg)->echoMode(), QLineEdit::Password);

        // The edit text is given in the listed "ID : name" form; a successful login then saves the
        // bare ID.
        combo(dlg)->setEditText("admin : 出纳");
        password(dlg)->setText("secret");
        button(dlg, "btnOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    // A new caption is written between the two dialogs, and the second dialog re-reads it.
    WriteIniString("AppCaption", "AppCaptionName", QStringLiteral("财务票据"));
    TfrmLogin2 again;
    // The remembered ID is shown alone, not as the "ID : name" item.
    QCOMPARE(combo(again)->currentText(), QString("admin"));
    QCOMPARE(AppCaptionText, QStringLiteral("财务票据V1.49")); // re-read, the version appended once
    QVERIFY(boxes.boxes.isEmpty());
}

void TestLogin::login_data()
{
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QString>("typed");
    // An empty message means the login succeeds; operatorID and operatorName then give the
    // expected globals, which are otherwise empty.
    QTest::addColumn<QString>("message"); // empty: the login succeeds
    QTest::addColumn<QString>("operatorID");
    QTest::addColumn<QString>("operatorName");
    const QString unknown = QStringLiteral("此操作员不存在！");
    const QString wrong = QStringLiteral("密码输入错误，请重新输入！");
    QTest::newRow("picked item, empty password") << QStringLiteral("0001 : 系统管理员") << "" << "" << "0001"
                                                 << QStringLiteral("系统管理员");
    QTest::newRow("bare ID") << "0001" << "" << "" << "0001" << QStringLiteral("系统管理员");
    // Blanks are trimmed from the ID and from the password, so "   " counts as the empty password
    // of 0001.
    QTest::newRow("blanks around ID and password") << "  0001 " << "   " << "" << "0001" << QStringLiteral("系统管理员");
    QTest::newRow("stored lower-case hex") << "admin" << "secret" << "" << "admin" << QStringLiteral("出纳");
    // The ID is matched regardless of case and cut at " : ", so "ADMIN : x" logs in as admin; the
    // password " secret " is trimmed.
    QTest::newRow("typed in another case") << "ADMIN : x" << " secret " << "" << "admin" << QStringLiteral("出纳");
    QTest::newRow("unknown ID") << "9999" << "" << unknown << "" << "";
    QTest::newRow("empty ID") << "" << "" << unknown << "" << "";
    // The quote and the condition are taken as part of the ID, which matches no operator.
    QTest::newRow("quote in ID") << "0001' OR '1'='1" << "" << unknown << "" << "";
    // Unlike the ID, the password's case counts: "Secret" is refused.
    QTest::newRow("wrong password") << "admin" << "Secret" << wrong << "" << "";
    QTest::newRow("password for empty one") << "0001" << "x" << wrong << "" << "";
}

void TestLogin::login()
{
    QFETCH(QString, comboText);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, operatorID);
    QFETCH(QString, operatorName);
    MsgBoxRecorder boxes;
    TfrmLogin2 dlg;
    combo(dlg)->setEditText(comboText);
    password(dlg)->setText(typed);
    button(dlg, "btnOK")->click();

    // On success the globals and the saved LoginID hold the ID as stored, e.g. "admin" for typed
    // "ADMIN : x"; on failure all three stay empty.
    QCOMPARE(CurrentOperatorID, operatorID);
    QCOMPARE(CurrentOperatorName, operatorName);
    QCOMPARE(ReadIniString("Login", "LoginID"), operatorID);
    if (message.isEmpty()) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(boxes.boxes.isEmpty());
    } else {
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.texts(), QStringList({message}));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        // The dialog keeps what was typed, so the operator can correct it.
        QCOMPARE(combo(dlg)->currentText(), comboText);
        QCOMPARE(password(dlg)->text(), typed);
    }
}

// Return in the operator field moves focus to the password without adding an item to the list;
// Return in the password logs in.
void TestLogin::enterMovesOnAndLogsIn()
{
    MsgBoxRecorder boxes;
    TfrmLogin2 dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    combo(dlg)->setFocus();
    combo(dlg)->setEditText("admin");
    QTest::keyClick(combo(dlg)->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password(dlg));
    QCOMPARE(combo(dlg)->count(), 2); // Enter adds nothing to the list
    QVERIFY(dlg.isVisible());
    QTest::keyClicks(password(dlg), "secret");
    QTest::keyClick(password(dlg), Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(CurrentOperatorID, QString("admin"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestLogin::cancelChangesNothing()
{
    TfrmLogin2 dlg;
    combo(dlg)->setEditText("0001");
    int result = -1;
    // The handler runs in place of a real modal loop: it clicks Cancel and returns the dialog's
    // result, which Modal::exec hands back.
    ModalHandler handler([&](QDialog *d) {
        button(*static_cast<TfrmLogin2 *>(d), "btnCancel")->click();
        return d->result();
    });
    result = Modal::exec(&dlg);
    QCOMPARE(result, int(QDialog::Rejected));
    // Cancel sets no operator and saves no LoginID.
    QCOMPARE(CurrentOperatorID, QString());
    QCOMPARE(ReadIniString("Login", "LoginID"), QString());
}

void TestLogin::oldWindowsConnectionStringIsReset()
{
    MsgBoxRecorder boxes;
    // ShellRecorder records program starts instead of running them, and the sleep handler records
    // each wait in milliseconds instead of sleeping.
    ShellRecorder shell;
    QList<int> sleeps;
    Clock::setSleepHandler([&](int ms) { sleeps << ms; });
    // An empty batch file is created in the program folder, so the registration step can find it
    // on Windows.
    QFile(m_folder->path() + QStringLiteral("注册组件.bat")).open(QIODevice::WriteOnly);
    // What the old Windows program wrote: a provider this program does not have.
    const QString old = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_folder->path()
                        + "Data\\PJMain.mdb;Persist Security Info=True";
    // Both the settings file and the global are set, as they would be at program start.
    WriteIniString("DBCN", "DBConnection", old);
    DBConnectionString = old;

    TfrmLogin2 dlg;
    // Constructing the dialog replaces the unusable string with the folder's own, writes it back
    // to the settings and still loads both operators without a box.
    QCOMPARE(DBConnectionString, m_folder->connectionString());
    QCOMPARE(ReadIniString("DBCN", "DBConnection"), m_folder->connectionString());
    QCOMPARE(combo(dlg)->count(), 2);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!dlg.EndsProgram());
#ifdef Q_OS_WIN
    // On Windows one start is requested, followed by one recorded wait of 5000 ms.
    QCOMPARE(shell.requests.size(), 1);
    QCOMPARE(sleeps, QList<int>({5000}));
#else
    // The component-registration batch exists only on Windows: no start, no wait.
    QVERIFY(shell.requests.isEmpty());
    QVERIFY(sleeps.isEmpty());
#endif
}

void TestLogin::unavailableDatabaseAsksBeforeSwitching_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("useOwn"); // the answer: 是 or 否
    // Two faults, each with both answers, give four rows.
    for (const char *fault : {"missing", "directory"}) {
        QTest::addRow("%s, 是", fault) << QString::fromLatin1(fault) << true;
        QTest::addRow("%s, 否", fault) << QString::fromLatin1(fault) << false;
    }
}

void TestLogin::unavailableDatabaseAsksBeforeSwitching()
{
    QFETCH(QString, fault);
    QFETCH(bool, useOwn);
    // Another program's lock is waited for briefly here (50 ms), then given up.
    DbConnection::setBusyTimeout(50);
    // The scope guard restores the default timeout on any exit, including an early return from a
    // failed check, so later tests are unaffected.
    const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
    MsgBoxRecorder boxes;
    // The recorder answers the single question with the row's choice.
    boxes.answer(useOwn ? QMessageBox::Yes : QMessageBox::No);
    ShellRecorder shell;
    QList<int> sleeps;
    Clock::setSleepHandler([&](int ms) { sleeps << ms; });

    // The shared database the settings name, at a connection string that is right.
    const QString shared = m_folder->path() + "Shared/PJMain.db";
    // The Shared folder exists, but the database file in it does not: for "missing" nothing stands
    // at its name, and for "directory" a folder does.
    QVERIFY(QDir().mkpath(m_folder->path() + "Shared"));
    std::unique_ptr<DatabaseLock> lock;
    if (fault == "directory")
        QVERIFY(QDir().mkpath(shared));
    if (fault == "locked") {
        QVERIFY(QFile::copy(m_folder->dbPath(), shared));
        lock = std::make_unique<DatabaseLock>(shared);
    }
    const QString configured = "Provider=SQLite;Data Source=" + shared;
    WriteIniString("DBCN", "DBConnection", configured);
    DBConnectionString = configured;
    // The settings file's bytes are saved here to show that "否" leaves the file byte for byte
    // unchanged.
    const QByteArray iniBefore = [&] {
        QFile f(m_folder->iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    TfrmLogin2 dlg;

    // One question, naming the database that failed and the one offered.
    QCOMPARE(boxes.boxes.size(), 1);
    // The single recorded box, whose fields are checked below.
    const MsgBox::Request &box = boxes.boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter does not switch databases.
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QVERIFY2(box.text.startsWith(QStringLiteral("无法读取数据库 ") + QDir::toNativeSeparators(shared) + "："),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("是否改用程序目录下的数据库 ") + QDir::toNativeSeparators(m_folder->dbPath())
                               + QStringLiteral("？")),
             qPrintable(box.text));
    // The question is parented to the login dialog.
    QCOMPARE(box.parent, &dlg);
    // This path requests no program start and records no wait.
    QVERIFY(shell.requests.isEmpty());
    QVERIFY(sleeps.isEmpty());

    if (useOwn) {
        // "是" switches to the program folder's database, writes it to the settings and loads both
        // operators.
        QCOMPARE(DBConnectionString, m_folder->connectionString());
        QCOMPARE(ReadIniString("DBCN", "DBConnection"), m_folder->connectionString());
        QCOMPARE(combo(dlg)->count(), 2);
        QVERIFY(!dlg.EndsProgram());
    } else {
        // "否" ends the program: nothing changed, the dialog ends at once with Cancel.
        QCOMPARE(DBConnectionString, configured);
        QFile f(m_folder->iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), iniBefore);
        QCOMPARE(combo(dlg)->count(), 0);
        QVERIFY(dlg.EndsProgram());
        // exec() returns Rejected without the dialog staying visible, because EndsProgram() is
        // set.
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
    }
    // In both rows the shared path is still not a regular file afterwards.
    if (fault == "missing" || fault == "directory")
        QVERIFY(!QFileInfo(shared).isFile()); // never made by opening
}

void TestLogin::lockAtTheStartOffersRetry_data()
{
    // Three rows: a shared database answered with 重试 and with 取消, and the program folder's own
    // database answered with 重试.
    QTest::addColumn<bool>("shared"); // the settings name a shared database, else the program folder's
    QTest::addColumn<int>("answer");
    QTest::newRow("shared, 重试") << true << int(QMessageBox::Retry);
    QTest::newRow("shared, 取消") << true << int(QMessageBox::Cancel);
    QTest::newRow("the program folder's, 重试") << false << int(QMessageBox::Retry);
}

// Another program holding the database for a moment at the start: the same
// database is read again when asked, the settings never switched to another.
void TestLogin::lockAtTheStartOffersRetry()
{
    QFETCH(bool, shared);
    QFETCH(int, answer);
    // 300 ms of waiting on the lock, after which the question is asked; the guard restores the
    // default.
    DbConnection::setBusyTimeout(300);
    const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
    QString file = m_folder->dbPath();
    if (shared) {
        file = m_folder->path() + "Shared/PJMain.db";
        QVERIFY(QDir().mkpath(m_folder->path() + "Shared"));
        QVERIFY(QFile::copy(m_folder->dbPath(), file));
        WriteIniString("DBCN", "DBConnection", "Provider=SQLite;Data Source=" + file);
    }
    // The global is taken from GetConnectionString(), so configured is whatever the settings name
    // in either row.
    DBConnectionString = GetConnectionString();
    const QString configured = DBConnectionString;
    // The lock is held until the handler below releases it.
    auto lock = std::make_unique<DatabaseLock>(file);
    QList<MsgBox::Request> boxes;
    // The handler records the box, releases the lock so that a retry succeeds, and returns the
    // row's answer; the guard below removes it, because it captures locals of this test.
    MsgBox::setHandler([&](const MsgBox::Request &r) {
        boxes << r;
        lock.reset(); // the other program is done meanwhile
        return QMessageBox::StandardButton(answer);
    });
    const auto noHandler = qScopeGuard([] { MsgBox::setHandler({}); });

    TfrmLogin2 dlg;
    // After 重试 the database is read, so no second box appears.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("数据库 %1 正被其他程序使用，暂时不能读取。\n请稍等片刻后点“重试”；"
                                                "点“取消”将退出程序，设置保持不变。")
                                     .arg(QDir::toNativeSeparators(file)));
    QCOMPARE(boxes.first().buttons, QMessageBox::Retry | QMessageBox::Cancel);
    QCOMPARE(boxes.first().defaultButton, QMessageBox::Retry);
    // For both answers the connection string and the settings stay as configured.
    QCOMPARE(DBConnectionString, configured);
    QCOMPARE(ReadIniString("DBCN", "DBConnection"), configured);
    if (answer == QMessageBox::Retry) {
        QCOMPARE(combo(dlg)->count(), 2);
        QVERIFY(!dlg.EndsProgram());
    } else {
        // 取消 leaves no operators and ends the program.
        QCOMPARE(combo(dlg)->count(), 0);
        QVERIFY(dlg.EndsProgram());
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }
}

void TestLogin::databaseThatIsNoFileIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // %1: the database file, %2: a link's target
    // The common ending shared by the folder, pipe and link rows; the two permission rows use
    // their own endings.
    const QString elsewhere = QStringLiteral("请管理员把数据库文件放回原处，或在设置（QXPD.ini 的 DBConnection）中改用另一个数据库文件。");
    QTest::newRow("a folder") << "folder" << QStringLiteral("无法打开数据库：%1 是一个文件夹，不是数据库文件。") + elsewhere;
    QTest::newRow("a pipe") << "fifo"
                            << QStringLiteral("无法打开数据库：%1 不是普通文件（是管道或设备），不能作为数据库使用。") + elsewhere;
    QTest::newRow("a link to nothing") << "link"
                                       << QStringLiteral("无法打开数据库：%1 是一个符号链接，它指向的 %2 不存在。") + elsewhere;
    QTest::newRow("another account's file")
        << "account"
        << QStringLiteral("无法打开数据库：本账户没有读取数据库文件 %1 的权限（这个文件属于另一个账户，或只许它的主人读写）。"
                          "请管理员给本账户读写这个文件的权限。");
    QTest::newRow("a folder on the way closed to this account")
        << "closed folder"
        << QStringLiteral("无法打开数据库：本账户没有进入数据库文件 %1 所在文件夹的权限。"
                          "请管理员给本账户读写这个文件和它所在文件夹的权限。");
}

// What stands at the database's name is said as it is, never "不存在" for a
// folder, a pipe or a link, nor the engine's English for a file of another
// account; nothing waits on a pipe.
void TestLogin::databaseThatIsNoFileIsNamed()
{
#ifdef Q_OS_WIN
    QSKIP("pipes, links and accounts of a Unix file system");
#else
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QString file = m_folder->dbPath();
    // The target is never created, so the link row's link points at nothing.
    const QString target = m_folder->path() + "Elsewhere/PJMain.db";
    // Every folder on the way open to others to pass through while the test runs
    // (the suite's temporary folder may be its owner's alone), as it was after.
    QList<QPair<QByteArray, mode_t>> opened;
    const auto closeAgain = qScopeGuard([&] {
        for (const auto &o : opened)
            ::chmod(o.first.constData(), o.second);
    });
    if (kind == "account" || kind == "closed folder") {
        // The dialog must be built under another effective user, which needs root to switch to and
        // back.
        if (::geteuid() != 0)
            QSKIP("a file of another account needs root");
        // Walks from the test folder up to, but not including, the root, adding the group and
        // other execute bits where either is missing; a folder of mode 0700 becomes 0711, and 0700
        // is recorded for restoring.
        for (QDir d(m_folder->path()); !d.isRoot(); d.cdUp()) {
            const QByteArray name = QFile::encodeName(d.absolutePath());
            struct stat st;
            // The group's bit too: the other account keeps root's group.
            if (::stat(name.constData(), &st) == 0 && (st.st_mode & (S_IXGRP | S_IXOTH)) != (S_IXGRP | S_IXOTH)) {
                // The original permission bits, 07777 masking away the file type.
                opened << qMakePair(name, mode_t(st.st_mode & 07777));
                QCOMPARE(::chmod(name.constData(), (st.st_mode & 07777) | S_IXGRP | S_IXOTH), 0);
            }
        }
        // Folders all may pass through, the file only its owner (root) may read;
        // or the file's own folder closed to others.
        for (const QString &folder : {m_folder->path(), m_folder->path() + "Data"})
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        // For "account" the database file becomes 0600 and stays root's; for "closed folder" the
        // Data folder becomes 0700, so the other user cannot enter it.
        if (kind == "account")
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        else
            QCOMPARE(::chmod(QFile::encodeName(m_folder->path() + "Data").constData(), 0700), 0);
    } else {
        // The other kinds replace the database file with a folder, a named pipe, or a link to the
        // missing target.
        QVERIFY(QFile::remove(file));
        if (kind == "folder")
            QVERIFY(QDir().mkpath(file));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, file));
    }
    MsgBoxRecorder boxes;
    // Times the construction, which must stay under 5000 ms, so that a pipe at the database's name
    // is never waited on.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TfrmLogin2> dlg;
    {
        // Switches the effective user in its constructor and back in its destructor. If the switch
        // fails, other becomes false and the dialog is built as root. Failing to switch back
        // aborts the run with qFatal.
        struct Account
        {
            bool other;
            Account(bool o) : other(o) { if (other && ::seteuid(65534) != 0) other = false; }
            ~Account() { if (other && ::seteuid(0) != 0) qFatal("cannot become root again"); }
        } account(kind == "account" || kind == "closed folder");
        // Built inside the block, so the dialog is constructed under the other account and the
        // rest of the test runs as root again.
        dlg = std::make_unique<TfrmLogin2>();
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // %1 is the file and %2 the link's target; messages without %2 leave the second argument
    // unused.
    QCOMPARE(boxes.texts(), QStringList{expected.arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(target))});
    QCOMPARE(combo(*dlg)->count(), 0);
#endif
}

void TestLogin::typedIDIsNotReplacedByCompletion()
{
    MsgBoxRecorder boxes;
    // An operator 000 is added, whose ID is a prefix of 0001, so typing it raises a completion
    // popup with two proposals.
    m_folder->exec("INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State) VALUES "
                   "('000', '复核', '" + EncryptPassword("p000") + "', '0', '0', '1')");
    TfrmLogin2 dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    combo(dlg)->setFocus();
    QLineEdit *edit = combo(dlg)->lineEdit();
    QAbstractItemView *proposals = combo(dlg)->completer()->popup();
    // Keys go where a person's keys go: to the list of proposals while it is shown.
    auto key = [&](Qt::Key k) { QTest::keyClick(proposals->isVisible() ? proposals : static_cast<QWidget *>(edit), k); };

    QTest::keyClicks(edit, "000");
    QCOMPARE(edit->text(), QString("000"));
    // Completion proposes the operators whose ID begins so ("000" itself and "0001").
    QVERIFY(proposals->isVisible());
    QCOMPARE(proposals->model()->rowCount(), 2);
    // Return with no proposal chosen keeps the typed "000" instead of a longer ID, and moves focus
    // to the password.
    key(Qt::Key_Return);
    QCOMPARE(edit->text(), QString("000"));
    QCOMPARE(QApplication::focusWidget(), password(dlg));
    QTest::keyClicks(password(dlg), "p000");
    QTest::keyClick(password(dlg), Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(CurrentOperatorID, QString("000"));
    QVERIFY(boxes.boxes.isEmpty());

    // A proposal the operator moves to is taken.
    TfrmLogin2 again;
    again.show();
    QVERIFY(QTest::qWaitForWindowActive(&again));
    combo(again)->setFocus();
    // The second dialog remembers "000", so its edit is cleared before typing.
    combo(again)->setEditText(QString());
    edit = combo(again)->lineEdit();
    proposals = combo(again)->completer()->popup();
    QTest::keyClicks(edit, "adm");
    QVERIFY(proposals->isVisible());
    // Down moves to the only proposal, and Return takes it, giving the full "ID : name" text.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("admin : 出纳"));
}

void TestLogin::errorBoxStandsAboveTheLogin_data()
{
    QTest::addColumn<bool>("modal");
    QTest::newRow("shown modally") << true;
    QTest::newRow("shown on top, not modal") << false;
}

void TestLogin::errorBoxStandsAboveTheLogin()
{
    QFETCH(bool, modal);
    TfrmLogin2 dlg;
    dlg.setModal(modal);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    combo(dlg)->setEditText("9999");

    // The box the wrong ID brings, looked at while it is up, then closed.
    QPointer<QMessageBox> seen;
    QWidget *parent = nullptr;
    bool onTop = false, transientForLogin = false;
    QString text;
    // A zero timer fires inside the event loop the error box runs, because the click below does
    // not return until the box is closed.
    QTimer::singleShot(0, [&] {
        // With no active modal widget the lambda returns at once, leaving the values empty so that
        // the checks below fail.
        seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        parent = seen->parentWidget();
        onTop = seen->windowFlags() & Qt::WindowStaysOnTopHint;
        // The box's window must be transient for the login window, which keeps it above the login.
        transientForLogin = seen->windowHandle() && seen->windowHandle()->transientParent() == dlg.windowHandle();
        text = seen->text();
        seen->button(QMessageBox::Ok)->click();
    });
    button(dlg, "btnOK")->click();
    QVERIFY(!seen.isNull() || !text.isEmpty());
    QCOMPARE(text, QStringLiteral("此操作员不存在！"));
    QCOMPARE(parent, &dlg);
    QVERIFY(onTop);
    QVERIFY(transientForLogin);
    // The login stays open after the error, ready for another attempt.
    QVERIFY(dlg.isVisible());
}

void TestLogin::unreadableDatabaseLeavesAnEmptyDialog()
{
    MsgBoxRecorder boxes;
    // Waits are ignored, so no wait slows this test.
    Clock::setSleepHandler([](int) {});
    // With the database removed, the dialog reports it once, shows no operators, titles itself
    // "用户登录[Billtrove]", leaves AppCaptionText empty and does not create the file.
    QVERIFY(QFile::remove(m_folder->dbPath()));
    TfrmLogin2 dlg;
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.texts().at(0), QStringLiteral("无法打开数据库: 文件 \"%1\" 不存在").arg(m_folder->dbPath()));
    QCOMPARE(combo(dlg)->count(), 0);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("用户登录[Billtrove]"));
    QCOMPARE(AppCaptionText, QString());
    QVERIFY(!QFile::exists(m_folder->dbPath()));

    // Clearing the recorder lets the login attempt's box be counted on its own: one box, and the
    // result Rejected.
    boxes.clear();
    combo(dlg)->setEditText("0001");
    button(dlg, "btnOK")->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(CurrentOperatorID, QString());
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"

void TestLogin::controlCharacterInTheID_data()
{
    QTest::addColumn<QString>("id");
    // Each ID holds a NUL or another control character and is either saved as LoginID or typed
    // into the field.
    QTest::addColumn<bool>("fromSettings"); // the remembered LoginID, else typed
    QTest::newRow("a NUL, remembered") << QStringLiteral("00") + QChar(0) + QStringLiteral("01") << true;
    QTest::newRow("a NUL, typed") << QString(QChar(0)) + QStringLiteral("0001") << false;
    QTest::newRow("a control character, remembered") << QStringLiteral("0001\x01") << true;
    QTest::newRow("an escape and a bell, typed") << QStringLiteral("\x1b[0m\a") << false;
}

// Whatever characters an ID holds, one that matches no operator is "此操作员不存在！".
void TestLogin::controlCharacterInTheID()
{
    QFETCH(QString, id);
    QFETCH(bool, fromSettings);
    MsgBoxRecorder boxes;
    if (fromSettings)
        QVERIFY(writeFile(m_folder->iniPath(), "[Login]\r\nLoginID=" + id.toUtf8() + "\r\n"));
    TfrmLogin2 dlg;
    // Constructing the dialog raises no box, even with a remembered ID that no operator has.
    QCOMPARE(boxes.texts(), QStringList());
    if (fromSettings)
        QCOMPARE(combo(dlg)->currentText(), id);
    else
        combo(dlg)->setEditText(id);
    button(dlg, "btnOK")->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("此操作员不存在！")});
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(CurrentOperatorID, QString());
}

void TestLogin::databaseOfAnotherShapeIsNamed_data()
{
    QTest::addColumn<QStringList>("change"); // statements on the database, or "file:" and its new bytes
    QTest::addColumn<QString>("expected");   // %1: the database file
    const QString shape = QStringLiteral("数据库文件 %1 不是本系统所需的结构，不能使用：\n");
    // Used when none of the program's tables is present in the file.
    const QString foreign = QStringLiteral("数据库文件 %1 不是本系统的数据库（其中没有本系统的任何一个表）。");
    // PUBOperator made again with other columns, its rows kept.
    auto operators = [](const QString &columns, const QString &select) {
        // Rebuilds PUBOperator with a new column list through a temporary table P2, copying the
        // rows by the given select list.
        return QStringList{"CREATE TABLE P2 (" + columns + ")", "INSERT INTO P2 SELECT " + select + " FROM PUBOperator",
                           "DROP TABLE PUBOperator", "ALTER TABLE P2 RENAME TO PUBOperator"};
    };
    // The ending shared by every message about the structure.
    const QString replace = QStringLiteral("\n请管理员用本系统的数据库文件（或它的备份）替换这个文件。");
    QTest::newRow("a table missing") << QStringList{"DROP TABLE KM"} << shape + QStringLiteral("缺少表 KM") + replace;
    QTest::newRow("two tables missing")
        << QStringList{"DROP TABLE KM", "DROP TABLE MainMenuRight"}
        << shape + QStringLiteral("缺少表 KM、MainMenuRight") + replace;
    QTest::newRow("the register a view")
        << QStringList{"ALTER TABLE PiaoJu RENAME TO PiaoJu_t", "CREATE VIEW PiaoJu AS SELECT * FROM PiaoJu_t"}
        << shape + QStringLiteral("PiaoJu 是一个视图，不是数据表（不能保存数据）") + replace;
    QTest::newRow("the summaries a view")
        << QStringList{"ALTER TABLE ZhaiYao RENAME TO ZhaiYao_t", "CREATE VIEW ZhaiYao AS SELECT * FROM ZhaiYao_t"}
        << shape + QStringLiteral("ZhaiYao 是一个视图，不是数据表（不能保存数据）") + replace;
    // The view remains after its table is dropped, and it is still reported as a view.
    QTest::newRow("a broken view")
        << QStringList{"ALTER TABLE KM RENAME TO KM_t", "CREATE VIEW KM AS SELECT * FROM KM_t", "DROP TABLE KM_t"}
        << shape + QStringLiteral("KM 是一个视图，不是数据表（不能保存数据）") + replace;
    // The new column list lacks OperatorName.
    QTest::newRow("a column missing")
        << operators("OperatorID VARCHAR(8), Pswd VARCHAR(128), IsAdmin VARCHAR(1), IsSysDefine VARCHAR(1), "
                     "State VARCHAR(1), DeptID VARCHAR(15)",
                     "OperatorID, Pswd, IsAdmin, IsSysDefine, State, DeptID")
        << shape + QStringLiteral("表 PUBOperator 缺少字段 OperatorName") + replace;
    // "*" copies all seven columns in order into the new layout, where Pswd is INTEGER.
    QTest::newRow("the password of another type")
        << operators("OperatorID VARCHAR(8), OperatorName VARCHAR(40), Pswd INTEGER, IsAdmin VARCHAR(1), "
                     "IsSysDefine VARCHAR(1), State VARCHAR(1), DeptID VARCHAR(15)",
                     "*")
        << shape + QStringLiteral("表 PUBOperator 的字段 Pswd 应为文本，实为 INTEGER") + replace;
    // CPDate is renamed and added again as a TEXT column.
    QTest::newRow("a date column of text")
        << QStringList{"ALTER TABLE PiaoJu RENAME COLUMN CPDate TO CPDateOld", "ALTER TABLE PiaoJu ADD COLUMN CPDate TEXT"}
        << shape + QStringLiteral("表 PiaoJu 的字段 CPDate 应为日期，实为 TEXT") + replace;
    QTest::newRow("another program's database") << QStringList{"file:other"} << foreign;
    QTest::newRow("a zero-byte file") << QStringList{"file:"} << foreign;
    // The message includes the engine's own error text in parentheses; writing to the file is
    // suspended until the program restarts.
    QTest::newRow("a text file") << QStringList{"file:text"}
                                 << QStringLiteral("数据库文件 %1 不是有效的数据库，可能已经损坏 (file is not a database)。"
                                                   "为免损坏扩大，程序重新启动之前不再写入这个文件。"
                                                   "请管理员用最近的备份还原数据库。");
}

namespace {
// The database file changed as a row of databaseOfAnotherShapeIsNamed_data says.
void reshape(const TestProgramFolder &folder, const QStringList &change)
{
    // "file:" rows replace the whole file: text writes comma-separated lines, other makes an empty
    // file and fills it with an unrelated table, and an empty kind leaves zero bytes. Any other
    // row is run statement by statement, in order.
    if (change.value(0).startsWith("file:")) {
        const QString kind = change.first().mid(5);
        QFile::remove(folder.dbPath());
        if (kind == "text") {
            QVERIFY(writeFile(folder.dbPath(), "OperatorID,OperatorName\r\n0001,系统管理员\r\n"));
        } else if (kind == "other") {
            QVERIFY(writeFile(folder.dbPath(), QByteArray()));
            folder.exec("CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT)");
            folder.exec("INSERT INTO Customers (name) VALUES ('Contoso')");
        } else {
            QVERIFY(writeFile(folder.dbPath(), QByteArray()));
        }
        return;
    }
    for (const QString &sql : change)
        folder.exec(sql);
}
} // namespace

// The start says in Chinese which file is not the program's database, or which
// table or column is missing or of another kind; the file is left as it was.
void TestLogin::databaseOfAnotherShapeIsNamed()
{
    QFETCH(QStringList, change);
    QFETCH(QString, expected);
    // reshape() fails through QVERIFY, which returns only from reshape(); currentTestFailed()
    // catches that so the test stops here.
    reshape(*m_folder, change);
    if (QTest::currentTestFailed())
        return;
    // The file's bytes are compared after construction and again after the login attempt, to show
    // that neither changes the file.
    const QByteArray before = readFile(m_folder->dbPath());
    MsgBoxRecorder boxes;
    TfrmLogin2 dlg;
    QCOMPARE(boxes.texts(), QStringList{expected.arg(QDir::toNativeSeparators(m_folder->dbPath()))});
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(combo(dlg)->count(), 0);
    QCOMPARE(readFile(m_folder->dbPath()), before);

    // No operator can log in to it, for the same reason; the file stays as it was.
    boxes.clear();
    combo(dlg)->setEditText("0001");
    // The login attempt repeats the same message and is refused.
    button(dlg, "btnOK")->click();
    QCOMPARE(boxes.texts(), QStringList{expected.arg(QDir::toNativeSeparators(m_folder->dbPath()))});
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(CurrentOperatorID, QString());
    QCOMPARE(readFile(m_folder->dbPath()), before);
}

// A database the settings name that is not of the program's shape: the same
// question as for one that cannot be read, with the reason; the file stays as it was.
void TestLogin::configuredDatabaseOfAnotherShapeAsksBeforeSwitching_data()
{
    QTest::addColumn<bool>("useOwn"); // the answer: 是 or 否
    QTest::newRow("是") << true;
    QTest::newRow("否") << false;
}

void TestLogin::configuredDatabaseOfAnotherShapeAsksBeforeSwitching()
{
    QFETCH(bool, useOwn);
    MsgBoxRecorder boxes;
    boxes.answer(useOwn ? QMessageBox::Yes : QMessageBox::No);
    const QString shared = m_folder->path() + "Shared/PJMain.db";
    // A zero-byte file at the shared path holds none of the program's tables.
    QVERIFY(writeFile(shared, QByteArray()));
    const QString configured = "Provider=SQLite;Data Source=" + shared;
    WriteIniString("DBCN", "DBConnection", configured);
    DBConnectionString = configured;

    TfrmLogin2 dlg;
    const QString native = QDir::toNativeSeparators(shared);
    // The failed path, the reason after "：\n", then after a blank line the question naming the
    // program folder's database and what "否" does.
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("无法读取数据库 ") + native + QStringLiteral("：\n数据库文件 ") + native
                         + QStringLiteral(" 不是本系统的数据库（其中没有本系统的任何一个表）。\n\n是否改用程序目录下的数据库 ")
                         + QDir::toNativeSeparators(m_folder->dbPath())
                         + QStringLiteral("？\n选择“否”将退出程序，设置保持不变。")});
    // The shared file stays at zero bytes whatever the answer.
    QCOMPARE(readFile(shared), QByteArray());
    // EndsProgram() is set exactly when the answer is 否.
    QCOMPARE(dlg.EndsProgram(), !useOwn);
    QCOMPARE(combo(dlg)->count(), useOwn ? 2 : 0);
    QCOMPARE(DBConnectionString, useOwn ? m_folder->connectionString() : configured);
}
