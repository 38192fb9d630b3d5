// Bill windows under faults: a window whose creation step could not read the
// database (locked, or its kind's row unreadable) never stores a bill without
// its kind name or number and saves normally once the database answers again;
// the purpose text's key is taken inside the save's transaction, so that two
// programs saving at once do not fail each other, and a full purpose list does
// not stop a bill from being saved.
//
// Started with "--save-bills <program folder> <count>" the program is the second
// copy of the concurrency test: it saves bills into that folder's database.
#include "bills/BaseToolPiaoJuFrm.h"
#include "core/BaseFrm.h"
#include "core/PubConstant.h"
#include "core/dmDataAccess.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "support/billfields.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "core/MainFrm.h"
#include "system/appdirs.h"
#include "system/clock.h"
#include "system/windowfactory.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTextStream>
#include <QScopeGuard>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {

const QDate kToday(2026, 3, 5);

TfrmBaseToolPiaoJu *openCheque()
{
    QWidget *w = WindowFactory::construct(QStringLiteral("TfrmZhiPiao"), nullptr);
    auto *bill = qobject_cast<TfrmBaseToolPiaoJu *>(w);
    if (!bill) {
        delete w;
        return nullptr;
    }
    bill->Create(QStringLiteral("TfrmZhiPiao"));
    return bill;
}

// A click as the operator makes it: after the idle pass enabled the bar.
bool click(TfrmBaseToolPiaoJu *w, QAction *item)
{
    w->UpdateControls();
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// The purpose texts a copy saves: each copy texts of its own, so that both
// add to the list at the same time.
QString purposeText(const QString &copy, int i)
{
    return QStringLiteral("%1摘要%2").arg(copy).arg(i, 3, 10, QLatin1Char('0'));
}

// Saves count new bills, each with a purpose text not yet in the list, through
// a cheque window; the number of saves that failed.
int saveBills(const QString &copy, int count, const std::function<void(const QString &)> &log)
{
    QPointer<TfrmBaseToolPiaoJu> w = openCheque();
    if (!w)
        return count;
    int failed = 0;
    for (int i = 1; i <= count; ++i) {
        int before = 0;
        QString error;
        MsgBox::setHandler([&](const MsgBox::Request &r) {
            if (r.icon == QMessageBox::Critical)
                error = r.text;
            ++before;
            return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
        });
        if (i > 1)
            click(w, w->bbtnAdd);
        setField(w, "XiaoxieJiner", 100.0 + i);
        setField(w, "ZhaiYao", purposeText(copy, i));
        click(w, w->bbtnSave);
        MsgBox::setHandler({});
        if (!error.isEmpty() || fieldText(w, "State") != StateIssued) {
            ++failed;
            log(QStringLiteral("save %1 failed: %2").arg(i).arg(error));
        }
    }
    w->SetAskOnClose(false);
    delete w;
    return failed;
}

// The second copy: the same program folder, its own data-access module.
int savingProgram(const QString &folder, int count)
{
    AppDirs::setProgramDir(folder);
    DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("Data/PJMain.db");
    CurrentOperatorID = QStringLiteral("0001");
    CurrentOperatorName = QStringLiteral("系统管理员");
    Clock::setNow(QDateTime(kToday, QTime(9, 30)));
    TfrmDataAccess module;
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QTextStream in(stdin);
    in.readLine(); // "go"
    const int failed = saveBills(QStringLiteral("乙"), count, [&](const QString &line) { out << line << Qt::endl; });
    out << "failed " << failed << Qt::endl;
    return failed;
}

} // namespace

class TestBillFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    QPointer<TfrmBaseToolPiaoJu> m_win;

    int bills() const { return m_folder->value(QStringLiteral("Select Count(*) From PiaoJu")).toInt(); }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        Clock::setNow(QDateTime(kToday, QTime(9, 30)));
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
    }
    void cleanup()
    {
        if (m_win) {
            m_win->SetAskOnClose(false);
            delete m_win;
        }
        m_boxes.reset();
        m_folder.reset();
    }

    void windowOpenedWhileTheDatabaseIsLocked()
    {
        // The lock is held throughout: a short wait proves the same as the 5 s one.
        DbConnection::setBusyTimeout(300);
        const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        auto main = makeMain();
        QAction *command = main->BarItem(QStringLiteral("dxBarLargeButton2"));
        auto lock = std::make_unique<DatabaseLock>(m_folder->dbPath());
        m_boxes->clear();
        QVERIFY(!main->OpenChild(QStringLiteral("TfrmZhiPiao"), QStringLiteral("TfrmZhiPiao"), command));
        // One box: the reason and the window that did not open, no statement; no
        // window opens half-empty.
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("数据库正被其他程序使用，请稍后再试 (database is locked)\n"
                                                              "窗口“支票”未能打开。")});
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Critical);
        settle();
        QVERIFY(main->ChildForms().isEmpty());

        // Once the lock is gone the window opens and works.
        lock.reset();
        m_boxes->clear();
        auto *win = qobject_cast<TfrmBaseToolPiaoJu *>(
            main->OpenChild(QStringLiteral("TfrmZhiPiao"), QStringLiteral("TfrmZhiPiao"), command));
        QVERIFY(win);
        QVERIFY(m_boxes->boxes.isEmpty());
        setField(win, "XiaoxieJiner", 1250.5);
        QVERIFY(click(win, win->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows(QStringLiteral("Select BillID, PJTypeID, PJTypeName, State From PiaoJu")),
                 (QList<QVariantList>{{QStringLiteral("ZP-2026-03-05-0001"), QStringLiteral("001"),
                                       QStringLiteral("支票"), QStringLiteral("1")}}));
        win->SetAskOnClose(false);
    }

    // A remembered drawer whose ID holds a NUL (a settings file edited by hand) is
    // simply no drawer: the window opens without a box, as for an unknown ID.
    void controlCharacterInTheRememberedDrawer()
    {
        QVERIFY(writeFile(m_folder->iniPath(), QByteArray("[PJCreate]\r\nZhiPiaoEndCustomID=0000") + '\0'
                                                   + QByteArray("01\r\nZhiPiaoType=转帐\r\n")));
        m_win = openCheque();
        QVERIFY(m_win);
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(fieldText(m_win, "CPName"), QString());
        QCOMPARE(fieldText(m_win, "BillID"), QStringLiteral("ZP-2026-03-05-0001"));
    }

    void billNumberDrawnAtTheSaveWhenTheCreationCouldNot()
    {
        // The kind is read, then drawing the number fails while the window opens.
        m_folder->exec(QStringLiteral("CREATE TRIGGER NoCounter BEFORE INSERT ON PubMaxID "
                                      "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
        m_win = openCheque();
        QVERIFY(m_win);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(fieldText(m_win, "BillID"), QString());

        // The operator fills the bill in meanwhile.
        setField(m_win, "XiaoxieJiner", 88.0);
        setField(m_win, "SPName", QStringLiteral("示例科技服务有限公司"));

        // Still no number: the save is refused and nothing is stored.
        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY2(m_boxes->texts()[0].startsWith(QStringLiteral("暂时无法取得票据编号，不能保存票据，请稍后再试。")),
                 qPrintable(m_boxes->texts()[0]));
        QCOMPARE(bills(), 0);
        QCOMPARE(fieldText(m_win, "SPName"), QStringLiteral("示例科技服务有限公司"));

        // The number can be drawn again: the save draws it and stores a whole bill.
        m_folder->exec(QStringLiteral("DROP TRIGGER NoCounter"));
        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows(QStringLiteral("Select BillID, PJTypeID, PJTypeName, CPDate, CreateMan, State, "
                                               "XiaoxieJiner, SPName From PiaoJu")),
                 (QList<QVariantList>{{QStringLiteral("ZP-2026-03-05-0001"), QStringLiteral("001"),
                                       QStringLiteral("支票"), QStringLiteral("2026-03-05"), QStringLiteral("0001"),
                                       QStringLiteral("1"), 88.0, QStringLiteral("示例科技服务有限公司")}}));
    }

    void copyAndSaveWaitForTheKindName()
    {
        // The kind's row cannot be read while the window opens; the bill query
        // then opens a stored bill in it.
        m_folder->exec(QStringLiteral("INSERT INTO PiaoJu (BillID, PJTypeID, PJTypeName, State, CPDate, XiaoxieJiner) "
                                      "VALUES ('ZP-2026-03-01-0007', '001', '支票', '1', '2026-03-01', 10)"));
        m_folder->exec(QStringLiteral("ALTER TABLE BillClass RENAME TO BillClassAway"));
        m_win = openCheque();
        QVERIFY(m_win);
        QCOMPARE(m_boxes->boxes.size(), 1);
        m_win->OpenBill(QStringLiteral("ZP-2026-03-01-0007"));

        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnCopy));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY2(m_boxes->texts()[0].startsWith(QStringLiteral("暂时无法读取票据类型[001]的名称，不能复制票据，请稍后再试。")),
                 qPrintable(m_boxes->texts()[0]));
        QCOMPARE(fieldText(m_win, "BillID"), QStringLiteral("ZP-2026-03-01-0007"));

        setField(m_win, "Remark", QStringLiteral("改过"));
        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY2(m_boxes->texts()[0].startsWith(QStringLiteral("暂时无法读取票据类型[001]的名称，不能保存票据，请稍后再试。")),
                 qPrintable(m_boxes->texts()[0]));
        QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From PiaoJu Where Remark IS NULL")).toInt(), 1);

        m_folder->exec(QStringLiteral("ALTER TABLE BillClassAway RENAME TO BillClass"));
        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QVERIFY(click(m_win, m_win->bbtnCopy));
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows(QStringLiteral("Select BillID, PJTypeName, Remark From PiaoJu Order By BillID")),
                 (QList<QVariantList>{
                     {QStringLiteral("ZP-2026-03-01-0007"), QStringLiteral("支票"), QStringLiteral("改过")},
                     {QStringLiteral("ZP-2026-03-05-0001"), QStringLiteral("支票"), QStringLiteral("改过")}}));
    }

    void fullPurposeListDoesNotStopTheSave()
    {
        m_folder->exec(QStringLiteral("INSERT INTO ZhaiYao (SID, ZYName, ParentID, LevelNum) VALUES ('999', '末号', '0', 1)"));
        m_win = openCheque();
        QVERIFY(m_win);
        QVERIFY(m_boxes->boxes.isEmpty());
        for (const QString &text : {QStringLiteral("新摘要一"), QStringLiteral("新摘要二")}) {
            if (bills() > 0)
                QVERIFY(click(m_win, m_win->bbtnAdd));
            setField(m_win, "XiaoxieJiner", 20.0);
            setField(m_win, "ZhaiYao", text);
            QVERIFY(click(m_win, m_win->bbtnSave));
            QCOMPARE(fieldText(m_win, "State"), StateIssued);
        }
        // Said once, for the first text.
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("摘要列表已满（编号已用到999），摘要“新摘要一”没有加入摘要列表。\n"
                                                              "票据已保存，票据上的摘要不受影响。")});
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Information);
        QCOMPARE(m_folder->rows(QStringLiteral("Select ZhaiYao From PiaoJu Order By BillID")),
                 (QList<QVariantList>{{QStringLiteral("新摘要一")}, {QStringLiteral("新摘要二")}}));
        QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt(), 4);
        // A text already in the list saves without a word.
        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnAdd));
        setField(m_win, "XiaoxieJiner", 20.0);
        setField(m_win, "ZhaiYao", QStringLiteral("货款"));
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(bills(), 3);
    }

    void twoProgramsSavingAtOnce()
    {
        const int count = 40;
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--save-bills"), m_folder->path(), QString::number(count)});
        QVERIFY(other.waitForStarted(10000));
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
        other.write("go\n");
        QVERIFY(other.waitForBytesWritten(10000));
        QStringList mine;
        const int failed = saveBills(QStringLiteral("甲"), count, [&](const QString &line) { mine << line; });
        QVERIFY(other.waitForFinished(120000));
        const QString theirs = QString::fromUtf8(other.readAllStandardOutput());

        QVERIFY2(failed == 0, qPrintable(mine.join('\n')));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QVERIFY2(other.exitCode() == 0, qPrintable(theirs));
        QCOMPARE(bills(), 2 * count);
        // Every text once in the list, each under a key of its own.
        for (const QString &copy : {QStringLiteral("甲"), QStringLiteral("乙")})
            for (int i = 1; i <= count; ++i)
                QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao Where ZYName = '%1'")
                                             .arg(purposeText(copy, i)))
                             .toInt(),
                         1);
        QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt(), 83);
        QCOMPARE(m_folder->value(QStringLiteral("Select Max(SID) From ZhaiYao")).toString(), QStringLiteral("083"));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--save-bills") == 0) {
        QApplication app(argc, argv);
        return savingProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    TestBillFaults tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_billfaults.moc"
