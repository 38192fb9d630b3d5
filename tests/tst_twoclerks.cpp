// Two clerks on one database: two windows, or two copies of the program, over
// the same database file. Rows added at the same time are all stored, a bill
// another clerk changed or voided since it was read is never overwritten, a
// region that gained a child is not deleted, a new code follows what another
// clerk stored, and a save held up by another program's lock says so.
//
// Started with "--add-range <program folder> <begin> <end>" the program is the
// second clerk of the register test: it registers that range in the folder's
// database through the register window.
#include "bills/BaseToolPiaoJuFrm.h"
#include "bills/NewPiaoJuFrm.h"
#include "core/BaseToolFrm.h"
#include "core/PubConstant.h"
#include "core/TreeGridFrm.h"
#include "core/dmDataAccess.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "support/billfields.h"
#include "support/testfixture.h"
#include "system/appdirs.h"
#include "system/clock.h"
#include "system/windowfactory.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

namespace {

const QDate kToday(2026, 3, 5);
const QString kLocked = QStringLiteral("数据库正被其他程序使用，请稍后再试 (database is locked),不能保存!");
const QString kChanged = QStringLiteral("记录已被其他用户修改或删除,不能保存!");
const QString kAsk = QStringLiteral("数据已经修改，是否要保存?");

// A window by its class name, as the main window's commands make it.
template <typename T>
T *openWindow(const QString &className, QWidget *parent = nullptr)
{
    QWidget *w = WindowFactory::construct(className, parent);
    auto *t = qobject_cast<T *>(w);
    if (!t) {
        delete w;
        return nullptr;
    }
    t->Create(className);
    return t;
}

// A click as the operator makes it: after the idle pass enabled the bar.
bool press(TfrmBase *w, QAction *item)
{
    w->UpdateControls();
    if (!item->isEnabled() || !item->isVisible())
        return false;
    item->trigger();
    settle();
    w->UpdateControls();
    return true;
}

QAction *button(QWidget *w, const char *name)
{
    return w->findChild<QAction *>(QLatin1String(name));
}

// ---- the register -------------------------------------------------------------

TfrmNewPiaoJu *openRegister()
{
    auto *w = openWindow<TfrmNewPiaoJu>(QStringLiteral("TfrmNewPiaoJu"));
    if (w) {
        // the first sample account, as the picker gives it
        w->DrawerZongBankName = QStringLiteral("中国工商银行");
        w->DrawerBankName = QStringLiteral("中国工商银行北京海淀支行");
        w->DrawerBankAcc = QStringLiteral("0200001234567890123");
        w->DrawerBankHangHao = QStringLiteral("102100000123");
    }
    return w;
}

void typeRange(TfrmNewPiaoJu *w, const QString &begin, const QString &end)
{
    w->findChild<QLineEdit *>(QStringLiteral("edtBegin"))->setText(begin);
    w->findChild<QLineEdit *>(QStringLiteral("edtEnd"))->setText(end);
}

QString boxText(QWidget *w, const char *name)
{
    return w->findChild<QLineEdit *>(QLatin1String(name))->text();
}

// 开始添加 of a range; the texts of the boxes shown meanwhile.
QStringList addRange(TfrmNewPiaoJu *w, const QString &begin, const QString &end)
{
    QStringList texts;
    MsgBox::setHandler([&](const MsgBox::Request &r) {
        texts << r.text;
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    });
    typeRange(w, begin, end);
    w->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
    MsgBox::setHandler({});
    return texts;
}

// The second clerk: the same database, a module and a register window of its own.
int registeringProgram(const QString &folder, const QString &begin, const QString &end)
{
    AppDirs::setProgramDir(folder);
    DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("Data/PJMain.db");
    CurrentOperatorID = QStringLiteral("0002");
    CurrentOperatorName = QStringLiteral("乙");
    Clock::setNow(QDateTime(kToday, QTime(9, 30)));
    TfrmDataAccess module;
    QPointer<TfrmNewPiaoJu> w = openRegister();
    QTextStream out(stdout);
    if (!w) {
        out << "no window" << Qt::endl;
        return 2;
    }
    out << "ready" << Qt::endl;
    QTextStream in(stdin);
    in.readLine(); // "go"
    const QStringList texts = addRange(w, begin, end);
    for (const QString &t : texts)
        out << t << Qt::endl;
    const int unsaved = w->cdsGrid->changeCount();
    out << "unsaved " << unsaved << Qt::endl;
    w->SetAskOnClose(false);
    delete w;
    return texts.isEmpty() && unsaved == 0 ? 0 : 1;
}

// ---- bills ------------------------------------------------------------------------

// Another program on the same database file, through a connection of its own.
struct OtherProgram
{
    sqlite3 *db = nullptr;
    explicit OtherProgram(const QString &file) { sqlite3_open(file.toUtf8().constData(), &db); }
    ~OtherProgram() { sqlite3_close(db); }
    int exec(const QString &sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
};

TfrmBaseToolPiaoJu *openBill(const QString &billID)
{
    auto *w = openWindow<TfrmBaseToolPiaoJu>(QStringLiteral("TfrmZhiPiao"));
    if (w)
        w->OpenBill(billID);
    return w;
}

// ---- coded trees ----------------------------------------------------------------

// 新增 under the region selected by its code, the new region named; posted.
bool addRegion(TfrmTreeGrid *w, const QString &under, const QString &name)
{
    if (!w->dbtvTree->selectKey(under) || !press(w, w->bbtnAdd))
        return false;
    w->cdsGrid->edit();
    w->cdsGrid->fieldByName("DQTypeName")->setAsString(name);
    w->cdsGrid->post();
    return true;
}

} // namespace

class TestTwoClerks : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    QList<QPointer<TfrmBase>> m_windows;

    template <typename T>
    T *keep(T *w)
    {
        m_windows << QPointer<TfrmBase>(w);
        return w;
    }
    QStringList column(const QString &sql) const
    {
        QStringList out;
        for (const QVariantList &r : m_folder->rows(sql))
            out << (r.value(0).isNull() ? QStringLiteral("<null>") : r.value(0).toString());
        return out;
    }
    int count(const QString &sql) const { return m_folder->value(sql).toInt(); }
    // The recorder answers the boxes again after a test answered them itself.
    void renewRecorder()
    {
        m_boxes.reset();
        m_boxes = std::make_unique<MsgBoxRecorder>();
    }
    // 开始添加 in this program: the texts of the boxes it showed.
    QStringList addRangeHere(TfrmNewPiaoJu *w, const QString &begin, const QString &end)
    {
        const QStringList texts = addRange(w, begin, end);
        renewRecorder();
        return texts;
    }

    // A stored issued cheque of 100.00 to the first sample payee.
    void storeBill(const QString &billID)
    {
        m_folder->exec(QStringLiteral("INSERT INTO PiaoJu (BillID, PJTypeID, PJTypeName, State, CPDate, XiaoxieJiner, "
                                      "SPName, BiZhongName, CreateMan, CreateManName) VALUES ('%1', '001', '支票', '1', "
                                      "'2026-03-05', 100, '示例材料供应有限公司', '人民币', '0001', '系统管理员')")
                           .arg(billID));
    }

    // An issued cheque of 1.01, in a fresh program folder with the shipped templates
    // (so that a print would go through), read into a cheque window.
    TfrmBaseToolPiaoJu *openIssuedCheque(const QString &billID)
    {
        m_folder.reset();
        m_folder = std::make_unique<TestProgramFolder>(true);
        m_folder->exec(QStringLiteral(
            "INSERT INTO PiaoJu (BillID, PJTypeID, PJTypeName, PJChildName, State, CPDate, XiaoxieJiner, DaxieJiner, "
            "CPName, ZhongHangName, SPName, BiZhongName, CreateMan, CreateManName) VALUES ('%1', '001', '支票', "
            "'转帐', '1', '2026-03-05', 1.01, '壹元零壹分', '示例贸易有限公司', '中国工商银行', "
            "'示例材料供应有限公司', '人民币', '0001', '系统管理员')")
                           .arg(billID));
        return keep(openBill(billID));
    }

    // After a print refused for a bill changed meanwhile: the one box, and the
    // window showing the stored bill (none: deleted), nothing pending, 打印 as the
    // stored state allows.
    void refusedPrintShowsTheStoredBill(TfrmBaseToolPiaoJu *w, const QString &storedState, double storedAmount)
    {
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("记录已被其他用户修改或删除,不能打印!")});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Warning);
        if (storedState.isEmpty()) {
            QVERIFY(w->cdsData->isEmpty());
        } else {
            QCOMPARE(fieldText(w, "State"), storedState);
            QCOMPARE(w->cdsData->fieldByName("XiaoxieJiner")->asFloat(), storedAmount);
        }
        w->UpdateControls();
        QVERIFY(!w->Modified());
        QCOMPARE(w->bbtnPrint->isEnabled(), storedState == u"1");
    }

    // Two 地区分类 windows on one file: a's made (and saving) through the
    // connection clerkA, b's through clerkB (the same file, another connection).
    void openTwoRegionWindows(TfrmTreeGrid *&a, TfrmTreeGrid *&b, const QString &clerkA, const QString &clerkB)
    {
        DBConnectionString = clerkA;
        a = keep(openWindow<TfrmTreeGrid>(QStringLiteral("TfrmDiQuType")));
        DBConnectionString = clerkB;
        b = keep(openWindow<TfrmTreeGrid>(QStringLiteral("TfrmDiQuType")));
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        Clock::setNow(QDateTime(kToday, QTime(9, 0)));
    }

    void cleanup()
    {
        for (const QPointer<TfrmBase> &w : std::as_const(m_windows))
            if (w) {
                w->SetAskOnClose(false);
                delete w.data();
            }
        m_windows.clear();
        settle();
        m_boxes.reset();
        m_folder.reset();
    }

    // ---- the register ---------------------------------------------------------

    // Two programs register 10,000 numbers each at the same moment: both ranges
    // are stored whole, every row under a key of its own.
    void twoProgramsRegisterAtOnce()
    {
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--add-range"), m_folder->path(), QStringLiteral("20001"),
                     QStringLiteral("30000")});
        QVERIFY(other.waitForStarted(10000));
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
        TfrmNewPiaoJu *w = keep(openRegister());
        QVERIFY(w);
        other.write("go\n");
        QVERIFY(other.waitForBytesWritten(10000));
        const QStringList mine = addRangeHere(w, QStringLiteral("10001"), QStringLiteral("20000"));
        QVERIFY(other.waitForFinished(120000));
        const QString theirs = QString::fromUtf8(other.readAllStandardOutput());

        QCOMPARE(mine, QStringList());
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QVERIFY2(other.exitCode() == 0, qPrintable(theirs));
        QCOMPARE(count("SELECT count(*) FROM NewPiaoJu"), 20000);
        QCOMPARE(count("SELECT count(DISTINCT SID) FROM NewPiaoJu"), 20000);
        QCOMPARE(m_folder->rows("SELECT min(SID), max(SID) FROM NewPiaoJu"),
                 (QList<QVariantList>{{QStringLiteral("000001"), QStringLiteral("020000")}}));
        QCOMPARE(count("SELECT count(DISTINCT PJSID) FROM NewPiaoJu WHERE PJSID BETWEEN '10001' AND '20000'"), 10000);
        QCOMPARE(count("SELECT count(DISTINCT PJSID) FROM NewPiaoJu WHERE PJSID BETWEEN '20001' AND '30000'"), 10000);
        // each range under consecutive keys, in the order of its numbers
        for (const char *range : {"PJSID BETWEEN '10001' AND '20000'", "PJSID BETWEEN '20001' AND '30000'"})
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM NewPiaoJu WHERE %1 AND "
                                          "CAST(SID AS INTEGER) - CAST(PJSID AS INTEGER) = "
                                          "(SELECT min(CAST(SID AS INTEGER)) - min(CAST(PJSID AS INTEGER)) "
                                          "FROM NewPiaoJu WHERE %1)")
                               .arg(QLatin1String(range))),
                     10000);
        // the window shows its rows under the keys they were stored with
        QVERIFY(w->cdsGrid->locate(QStringLiteral("PJSID"), QStringLiteral("10001")));
        QCOMPARE(w->cdsGrid->fieldByName("SID")->asString(),
                 m_folder->value("SELECT SID FROM NewPiaoJu WHERE PJSID = '10001'").toString());
    }

    // A save held up by another program's lock keeps the rows and the range;
    // meanwhile the other program stores rows under the keys the window showed.
    // 保存 then stores the window's rows after them.
    void registerSaveAfterAnotherProgram()
    {
        // Another program's lock is waited for briefly here (50 ms), then given up.
        DbConnection::setBusyTimeout(50);
        const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        TfrmNewPiaoJu *w = keep(openRegister());
        QVERIFY(w);
        QStringList texts;
        {
            // the other program is writing: it holds the write lock, readers go on
            OtherProgram other(m_folder->dbPath());
            QCOMPARE(other.exec(QStringLiteral("BEGIN IMMEDIATE")), SQLITE_OK);
            texts = addRangeHere(w, QStringLiteral("0101"), QStringLiteral("0103"));
        }
        QCOMPARE(texts, QStringList{kLocked});
        QCOMPARE(w->cdsGrid->changeCount(), 3);
        QCOMPARE(boxText(w, "edtBegin"), QStringLiteral("0101"));
        QCOMPARE(boxText(w, "edtEnd"), QStringLiteral("0103"));
        QCOMPARE(count("SELECT count(*) FROM NewPiaoJu"), 0);

        // the other clerk's rows take the keys 000001 to 000003
        for (int i = 1; i <= 3; ++i)
            m_folder->exec(QStringLiteral("INSERT INTO NewPiaoJu (SID, PJTypeID, PJTypeName, PJSID, State) "
                                          "VALUES ('%1', '001', '支票', '%2', '0')")
                               .arg(i, 6, 10, QLatin1Char('0'))
                               .arg(900 + i));
        QVERIFY(press(w, w->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows("SELECT SID, PJSID FROM NewPiaoJu ORDER BY SID"),
                 (QList<QVariantList>{{"000001", "901"}, {"000002", "902"}, {"000003", "903"},
                                      {"000004", "0101"}, {"000005", "0102"}, {"000006", "0103"}}));
        QCOMPARE(w->cdsGrid->changeCount(), 0);
    }

    // Another program deleted a row this window deletes too: the deletion is
    // done already, nothing is lost, and the next range is stored, not held up
    // by a deletion that can no longer be made.
    void registerRowDeletedByBothPrograms()
    {
        TfrmNewPiaoJu *w = keep(openRegister());
        QVERIFY(w);
        QCOMPARE(addRangeHere(w, QStringLiteral("1"), QStringLiteral("4")), QStringList());
        QCOMPARE(count("SELECT count(*) FROM NewPiaoJu"), 4);

        // 删行 of 000002 here; the other program deletes it and saves first
        QVERIFY(w->cdsGrid->locate(QStringLiteral("SID"), QStringLiteral("000002")));
        QVERIFY(press(w, w->bbtnDelDetail));
        m_folder->exec("DELETE FROM NewPiaoJu WHERE SID = '000002'");
        QVERIFY(press(w, w->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QVERIFY(!w->Modified());

        // the same again, this time with a new range saved alongside
        QVERIFY(w->cdsGrid->locate(QStringLiteral("SID"), QStringLiteral("000004")));
        QVERIFY(press(w, w->bbtnDelDetail));
        QVERIFY(w->cdsGrid->locate(QStringLiteral("SID"), QStringLiteral("000003")));
        QVERIFY(press(w, w->bbtnDelDetail));
        m_folder->exec("DELETE FROM NewPiaoJu WHERE SID = '000004'");
        QCOMPARE(addRangeHere(w, QStringLiteral("5"), QStringLiteral("6")), QStringList());
        QCOMPARE(m_folder->rows("SELECT SID, PJSID FROM NewPiaoJu ORDER BY SID"),
                 (QList<QVariantList>{{"000001", "1"}, {"000004", "5"}, {"000005", "6"}}));
        QCOMPARE(boxText(w, "edtBegin"), QString());
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QCOMPARE(w->cdsGrid->recordCount(), 3);
    }

    void unsavedRegisterRowsAsk_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("storedAfter");   // rows in the database afterwards
        QTest::addColumn<int>("unsavedAfter");  // rows still waiting in the window
        QTest::addColumn<QString>("kindAfter"); // the kind the list shows afterwards
        for (const char *action : {"refresh", "kind", "close"}) {
            const bool kind = qstrcmp(action, "kind") == 0;
            QTest::addRow("%s, cancel", action) << action << int(QMessageBox::Cancel) << 0 << 2 << "001";
            QTest::addRow("%s, no", action) << action << int(QMessageBox::No) << 0 << 0 << (kind ? "002" : "001");
            QTest::addRow("%s, yes", action) << action << int(QMessageBox::Yes) << 2 << 0 << (kind ? "002" : "001");
        }
    }

    // Rows added and not saved (a save refused) are dropped by 刷新, another
    // kind or closing only after the save question.
    void unsavedRegisterRowsAsk()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(int, storedAfter);
        QFETCH(int, unsavedAfter);
        QFETCH(QString, kindAfter);
        QPointer<TfrmNewPiaoJu> w = keep(openRegister());
        QVERIFY(w);
        m_folder->exec("CREATE TRIGGER refuse BEFORE INSERT ON NewPiaoJu BEGIN SELECT RAISE(ABORT, '暂不能登记'); END");
        QCOMPARE(addRangeHere(w, QStringLiteral("1"), QStringLiteral("2")), QStringList{"暂不能登记,不能保存!"});
        m_folder->exec("DROP TRIGGER refuse");
        QCOMPARE(w->cdsGrid->changeCount(), 2);

        m_boxes->answer(QMessageBox::StandardButton(answer));
        if (action == u"refresh")
            w->bbtnRefresh->trigger();
        else if (action == u"kind")
            QVERIFY(w->cdsLeft->locate(QStringLiteral("BillClassSID"), QStringLiteral("002")));
        else
            w->close();
        settle();
        QCOMPARE(m_boxes->texts(), QStringList{kAsk});
        QCOMPARE(count("SELECT count(*) FROM NewPiaoJu"), storedAfter);
        const bool closed = action == u"close" && answer != QMessageBox::Cancel;
        QCOMPARE(w.isNull() || w->isClosing(), closed);
        if (closed)
            return;
        QCOMPARE(w->cdsGrid->changeCount(), unsavedAfter);
        QCOMPARE(w->cdsLeft->fieldByName("BillClassSID")->asString(), kindAfter);
        if (unsavedAfter > 0) // the rows kept are still those of the kind shown
            QCOMPARE(w->WhereText, QStringLiteral("PJTypeID = '001'"));
    }

    // ---- bills ----------------------------------------------------------------

    void billChangedByAnother_data()
    {
        QTest::addColumn<QString>("other");       // what the other clerk did
        QTest::addColumn<QString>("storedState"); // the bill's state afterwards
        QTest::addColumn<double>("storedAmount");
        QTest::newRow("saved another amount") << "amount" << "1" << 300.0;
        QTest::newRow("voided it") << "void" << "2" << 100.0;
        QTest::newRow("another program changed the payee") << "payee" << "1" << 100.0;
        QTest::newRow("another program deleted it") << "delete" << "" << 0.0;
    }

    // Both clerks read the same bill; the other saves first. This clerk's save
    // is refused: the stored bill keeps what the other stored, this window keeps
    // its edits, and reading the bill again shows the stored one.
    void billChangedByAnother()
    {
        QFETCH(QString, other);
        QFETCH(QString, storedState);
        QFETCH(double, storedAmount);
        const QString id = QStringLiteral("ZP-2026-03-05-0001");
        storeBill(id);
        TfrmBaseToolPiaoJu *mine = keep(openBill(id));
        QVERIFY(mine);
        QCOMPARE(fieldText(mine, "XiaoxieJiner"), QStringLiteral("100"));

        if (other == u"amount" || other == u"void") {
            TfrmBaseToolPiaoJu *theirs = keep(openBill(id));
            QVERIFY(theirs);
            if (other == u"amount")
                setField(theirs, "XiaoxieJiner", 300.0);
            else
                QVERIFY(press(theirs, theirs->bbtnBlankOut));
            QVERIFY(press(theirs, theirs->bbtnSave));
            QCOMPARE(m_boxes->texts(), QStringList());
        } else if (other == u"payee") {
            m_folder->exec("UPDATE PiaoJu SET SPName = '示例科技服务有限公司' WHERE BillID = '" + id + "'");
        } else {
            m_folder->exec("DELETE FROM PiaoJu WHERE BillID = '" + id + "'");
        }

        setField(mine, "XiaoxieJiner", 500.0);
        QVERIFY(press(mine, mine->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList{kChanged});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        // the stored bill as the other left it
        if (other == u"delete") {
            QCOMPARE(count("SELECT count(*) FROM PiaoJu"), 0);
        } else {
            QCOMPARE(m_folder->rows("SELECT State, XiaoxieJiner FROM PiaoJu"),
                     (QList<QVariantList>{{storedState, storedAmount}}));
            QCOMPARE(m_folder->value("SELECT SPName FROM PiaoJu").toString(),
                     other == u"payee" ? QStringLiteral("示例科技服务有限公司") : QStringLiteral("示例材料供应有限公司"));
        }
        // the window keeps its edits and the state it read
        QCOMPARE(fieldText(mine, "XiaoxieJiner"), QStringLiteral("500"));
        QCOMPARE(fieldText(mine, "State"), QStringLiteral("1"));
        mine->UpdateControls();
        QVERIFY(mine->Modified());
        // read again, the window shows the stored bill and saves it normally
        if (other != u"delete") {
            mine->OpenBill(id);
            QCOMPARE(fieldText(mine, "XiaoxieJiner"), QString::number(storedAmount));
            QCOMPARE(fieldText(mine, "State"), storedState);
            m_boxes->clear();
            setField(mine, "Remark", QStringLiteral("再次保存"));
            QVERIFY(press(mine, mine->bbtnSave));
            QCOMPARE(m_boxes->texts(), QStringList());
            QCOMPARE(m_folder->rows("SELECT State, XiaoxieJiner, Remark FROM PiaoJu"),
                     (QList<QVariantList>{{storedState, storedAmount, QStringLiteral("再次保存")}}));
        }
    }

    void staleBillNotPrinted_data()
    {
        QTest::addColumn<QString>("other");       // what the other clerk did
        QTest::addColumn<QString>("button");      // 打印 or 预览
        QTest::addColumn<QString>("storedState"); // the state the window shows afterwards; empty: no bill
        QTest::addColumn<double>("storedAmount");
        for (const char *button : {"bbtnPrint", "bbtnPreview"}) {
            QTest::addRow("%s, another window voided it", button) << "void" << button << "2" << 1.01;
            QTest::addRow("%s, another program saved 300", button) << "amount" << button << "1" << 300.0;
            QTest::addRow("%s, another program deleted it", button) << "delete" << button << "" << 0.0;
        }
    }

    // Both clerks read an issued cheque of 1.01; the other voids it, changes its
    // amount or deletes it. This clerk's 打印 or 预览 reads the stored bill first:
    // nothing is printed or previewed, a box says why, and the window then shows
    // the stored bill.
    void staleBillNotPrinted()
    {
        QFETCH(QString, other);
        QFETCH(QString, button);
        QFETCH(QString, storedState);
        QFETCH(double, storedAmount);
        const QString id = QStringLiteral("ZP-2026-03-05-0003");
        TfrmBaseToolPiaoJu *mine = openIssuedCheque(id);
        QVERIFY(mine);
        QCOMPARE(fieldText(mine, "XiaoxieJiner"), QStringLiteral("1.01"));

        if (other == u"void") {
            TfrmBaseToolPiaoJu *theirs = keep(openBill(id));
            QVERIFY(theirs);
            QVERIFY(press(theirs, theirs->bbtnBlankOut));
            QVERIFY(press(theirs, theirs->bbtnSave));
            QCOMPARE(m_boxes->texts(), QStringList());
        } else {
            OtherProgram program(m_folder->dbPath());
            QCOMPARE(program.exec(other == u"amount"
                                      ? "UPDATE PiaoJu SET XiaoxieJiner = 300, DaxieJiner = '叁佰元整' WHERE BillID = '"
                                            + id + "'"
                                      : "DELETE FROM PiaoJu WHERE BillID = '" + id + "'"),
                     SQLITE_OK);
        }

        int printed = 0, previewed = 0;
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(m_folder->path() + "stale.pdf");
            ++printed;
            return true;
        });
        const auto noPrinter = qScopeGuard([] { Modal::setPrintHandler({}); });
        ModalHandler preview([&](QDialog *) {
            ++previewed;
            return int(QDialog::Accepted);
        });
        QVERIFY(press(mine, button == u"bbtnPrint" ? mine->bbtnPrint : mine->bbtnPreview));
        QCOMPARE(printed, 0);
        QCOMPARE(previewed, 0);
        QVERIFY(!QFile::exists(m_folder->path() + "stale.pdf"));
        // the window shows the stored bill, unmodified
        refusedPrintShowsTheStoredBill(mine, storedState, storedAmount);
        if (QTest::currentTestFailed())
            return;
        // the stored bill, when there is one, prints now as it is stored
        if (storedState == u"1") {
            m_boxes->clear();
            QVERIFY(press(mine, mine->bbtnPrint));
            QCOMPARE(m_boxes->texts(), QStringList());
            QCOMPARE(printed, 1);
        }
    }

    void billChangedWhilePrintingIsNotPrinted_data()
    {
        QTest::addColumn<QString>("where");       // the print dialog of 打印, or 打印 in the preview of 预览
        QTest::addColumn<QByteArray>("other");    // what another program did meanwhile
        QTest::addColumn<QString>("storedState"); // the state the window shows afterwards; empty: no bill
        QTest::addColumn<double>("storedAmount");
        for (const char *where : {"dialog", "preview"}) {
            QTest::addRow("%s open, another program voided it", where)
                << where << QByteArray("UPDATE PiaoJu SET State = '2' WHERE BillID = 'ZP-2026-03-05-0004'") << "2"
                << 1.01;
            QTest::addRow("%s open, another program saved 300", where)
                << where
                << QByteArray("UPDATE PiaoJu SET XiaoxieJiner = 300, DaxieJiner = '叁佰元整' WHERE BillID = "
                              "'ZP-2026-03-05-0004'")
                << "1" << 300.0;
            QTest::addRow("%s open, another program deleted it", where)
                << where << QByteArray("DELETE FROM PiaoJu WHERE BillID = 'ZP-2026-03-05-0004'") << "" << 0.0;
        }
    }

    // The bill was as read when 打印 or 预览 was pressed, and another program voids,
    // changes or deletes it while the print dialog, or the preview, stands open.
    // Nothing is printed when the operator then prints: a box says why, and the
    // window shows the stored bill.
    void billChangedWhilePrintingIsNotPrinted()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, other);
        QFETCH(QString, storedState);
        QFETCH(double, storedAmount);
        TfrmBaseToolPiaoJu *mine = openIssuedCheque(QStringLiteral("ZP-2026-03-05-0004"));
        QVERIFY(mine);
        OtherProgram program(m_folder->dbPath());

        const QString pdf = m_folder->path() + "changed.pdf";
        int dialogs = 0, previews = 0;
        Modal::setPrintHandler([&](QPrinter *p) {
            ++dialogs;
            if (where == u"dialog" && dialogs == 1 && program.exec(QString::fromUtf8(other)) != SQLITE_OK)
                return false;
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return true;
        });
        const auto noPrinter = qScopeGuard([] { Modal::setPrintHandler({}); });
        ModalHandler preview([&](QDialog *d) {
            ++previews;
            if (program.exec(QString::fromUtf8(other)) != SQLITE_OK)
                return int(QDialog::Rejected);
            d->findChild<QToolButton *>(QStringLiteral("frSpeedButton10"))->click(); // 打印
            return d->result();
        });
        QVERIFY(press(mine, where == u"dialog" ? mine->bbtnPrint : mine->bbtnPreview));
        QCOMPARE(dialogs, 1);
        QCOMPARE(previews, where == u"preview" ? 1 : 0);
        QVERIFY(!QFile::exists(pdf));
        refusedPrintShowsTheStoredBill(mine, storedState, storedAmount);
        if (QTest::currentTestFailed())
            return;
        // the bill as stored now prints
        if (storedState == u"1") {
            m_boxes->clear();
            QVERIFY(press(mine, mine->bbtnPrint));
            QCOMPARE(m_boxes->texts(), QStringList());
            QCOMPARE(dialogs, 2);
            QVERIFY(QFile::exists(pdf));
        }
    }

    void refusedDeleteShowsTheStoredBill_data()
    {
        QTest::addColumn<QString>("other"); // the other clerk: a window on a connection of its own, or another program
        QTest::addColumn<bool>("deleted");  // the other clerk deleted the bill (otherwise changed its remark)
        QTest::newRow("another window saved a remark") << "window" << false;
        QTest::newRow("another program changed the remark") << "program" << false;
        QTest::newRow("another program deleted it") << "program" << true;
    }

    // Both clerks read a voided bill; the other changes its remark and saves (or
    // deletes it). This clerk's 删除 is refused in words of a delete, and the
    // window then shows the stored bill as a refused print does: the other's
    // remark, nothing pending, and 删除 goes through at once (none: the window
    // is empty).
    void refusedDeleteShowsTheStoredBill()
    {
        QFETCH(QString, other);
        QFETCH(bool, deleted);
        const QString id = QStringLiteral("ZP-2026-03-05-0004");
        storeBill(id);
        m_folder->exec("UPDATE PiaoJu SET State = '2' WHERE BillID = '" + id + "'");
        TfrmBaseToolPiaoJu *mine = keep(openBill(id));
        QVERIFY(mine);
        QCOMPARE(fieldText(mine, "State"), StateVoid);
        if (other == u"window") {
            const QString clerkA = m_folder->connectionString();
            const auto back = qScopeGuard([&] { DBConnectionString = clerkA; });
            DBConnectionString = clerkA + QLatin1Char(';'); // the same file, another connection
            TfrmBaseToolPiaoJu *theirs = keep(openBill(id));
            QVERIFY(theirs);
            setField(theirs, "Remark", QStringLiteral("另一位改过"));
            QVERIFY(press(theirs, theirs->bbtnSave));
            QCOMPARE(m_boxes->texts(), QStringList());
        } else {
            OtherProgram program(m_folder->dbPath());
            const QString sql = deleted ? "DELETE FROM PiaoJu WHERE BillID = '" + id + "'"
                                        : "UPDATE PiaoJu SET Remark = '另一位改过' WHERE BillID = '" + id + "'";
            QCOMPARE(program.exec(sql), SQLITE_OK);
        }

        m_boxes->answer(QMessageBox::Yes);
        QVERIFY(press(mine, mine->bbtnDelete));
        QCOMPARE(m_boxes->texts(),
                 (QStringList{QStringLiteral("是否真的删除？"), QStringLiteral("记录已被其他用户修改或删除,不能删除!")}));
        QCOMPARE(m_boxes->boxes.last().icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->boxes.last().title, MsgTitleHint);
        if (deleted) {
            QCOMPARE(count("SELECT count(*) FROM PiaoJu"), 0);
            QVERIFY(mine->cdsData->isEmpty());
            mine->UpdateControls();
            QVERIFY(!mine->Modified());
            QVERIFY(!mine->bbtnDelete->isEnabled());
            return;
        }
        QCOMPARE(m_folder->rows("SELECT State, XiaoxieJiner, Remark FROM PiaoJu"),
                 (QList<QVariantList>{{"2", 100.0, QStringLiteral("另一位改过")}}));
        // the stored bill, nothing pending
        QCOMPARE(fieldText(mine, "BillID"), id);
        QCOMPARE(fieldText(mine, "State"), StateVoid);
        QCOMPARE(fieldText(mine, "Remark"), QStringLiteral("另一位改过"));
        QCOMPARE(mine->cdsData->changeCount(), 0);
        mine->UpdateControls();
        QVERIFY(!mine->Modified());
        QVERIFY(!mine->bbtnSave->isEnabled());
        // 删除 again: the bill the clerk now sees is deleted
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Yes);
        QVERIFY(press(mine, mine->bbtnDelete));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("是否真的删除？")});
        QCOMPARE(count("SELECT count(*) FROM PiaoJu"), 0);
        QVERIFY(mine->cdsData->isEmpty());
        // 新增 asks nothing and starts a new bill
        m_boxes->clear();
        QVERIFY(press(mine, mine->bbtnAdd));
        QCOMPARE(m_boxes->texts(), QStringList());
        QVERIFY(fieldText(mine, "BillID") != id);
        QCOMPARE(fieldText(mine, "State"), StateDraft);
    }

    // A delete held up by another program's lock fails as a save does; the
    // window keeps the void bill with nothing pending, and once the lock is gone
    // the same delete goes through.
    void deleteUnderLockKeepsTheBill()
    {
        DbConnection::setBusyTimeout(50);
        const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        const QString id = QStringLiteral("ZP-2026-03-05-0005");
        storeBill(id);
        m_folder->exec("UPDATE PiaoJu SET State = '2' WHERE BillID = '" + id + "'");
        TfrmBaseToolPiaoJu *w = keep(openBill(id));
        QVERIFY(w);
        m_boxes->answer(QMessageBox::Yes);
        {
            DatabaseLock lock(m_folder->dbPath());
            QVERIFY(press(w, w->bbtnDelete));
        }
        QCOMPARE(m_boxes->texts(), (QStringList{QStringLiteral("是否真的删除？"), kLocked}));
        QCOMPARE(count("SELECT count(*) FROM PiaoJu"), 1);
        QCOMPARE(fieldText(w, "BillID"), id);
        QCOMPARE(fieldText(w, "State"), StateVoid);
        QCOMPARE(w->cdsData->changeCount(), 0);
        w->UpdateControls();
        QVERIFY(!w->Modified());
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Yes);
        QVERIFY(press(w, w->bbtnDelete));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("是否真的删除？")});
        QCOMPARE(count("SELECT count(*) FROM PiaoJu"), 0);
        QVERIFY(w->cdsData->isEmpty());
    }

    // The window's own saves follow each other without a refusal.
    void billSavedTwiceByOneClerk()
    {
        TfrmBaseToolPiaoJu *w = keep(openWindow<TfrmBaseToolPiaoJu>(QStringLiteral("TfrmZhiPiao")));
        QVERIFY(w);
        setField(w, "XiaoxieJiner", 120.0);
        QVERIFY(press(w, w->bbtnSave));
        setField(w, "XiaoxieJiner", 130.0);
        QVERIFY(press(w, w->bbtnSave));
        QVERIFY(press(w, w->bbtnBlankOut));
        QVERIFY(press(w, w->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows("SELECT State, XiaoxieJiner FROM PiaoJu"), (QList<QVariantList>{{"2", 130.0}}));
    }

    // A save held up by another program's lock ends as the other refusals do;
    // while its box is up, 状态 shows the state the bill had before the save.
    void billSaveUnderLock_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("stateText");
        QTest::newRow("a new bill") << false << "未出票";
        QTest::newRow("a voided bill being saved") << true << "已作废";
    }
    void billSaveUnderLock()
    {
        QFETCH(bool, stored);
        QFETCH(QString, stateText);
        // Another program's lock is waited for briefly here (50 ms), then given up.
        DbConnection::setBusyTimeout(50);
        const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        const QString id = QStringLiteral("ZP-2026-03-05-0009");
        TfrmBaseToolPiaoJu *w = nullptr;
        if (stored) {
            storeBill(id);
            w = keep(openBill(id));
            QVERIFY(w);
            QVERIFY(press(w, w->bbtnBlankOut));
        } else {
            w = keep(openWindow<TfrmBaseToolPiaoJu>(QStringLiteral("TfrmZhiPiao")));
            QVERIFY(w);
            setField(w, "XiaoxieJiner", 88.0);
        }
        auto *state = w->findChild<QLineEdit *>(QStringLiteral("dbedtState"));
        QVERIFY(state);
        QStringList texts, shownStates;
        MsgBox::setHandler([&](const MsgBox::Request &r) {
            texts << r.text;
            shownStates << state->text();
            return QMessageBox::Ok;
        });
        {
            DatabaseLock lock(m_folder->dbPath());
            w->UpdateControls();
            w->bbtnSave->trigger();
        }
        renewRecorder();
        QCOMPARE(texts, QStringList{kLocked});
        QCOMPARE(shownStates, QStringList{stateText});
        QCOMPARE(state->text(), stateText);
        QCOMPARE(count("SELECT count(*) FROM PiaoJu WHERE State <> '1'"), 0);
        // once the lock is gone the same save goes through
        QVERIFY(press(w, w->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(column("SELECT State FROM PiaoJu"), QStringList{stored ? "2" : "1"});
    }

    // ---- coded trees ------------------------------------------------------------

    // One clerk deletes region 003003, which has no children then; the other
    // adds 003003001 under it and saves first. The delete is refused inside the
    // save: no region is left without its parent, and the rest of the window's
    // changes are saved by the next 保存.
    void parentThatGainedAChildIsKept()
    {
        m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('003003','珠海','003',2)");
        auto *mine = keep(openWindow<TfrmTreeGrid>(QStringLiteral("TfrmDiQuType")));
        auto *theirs = keep(openWindow<TfrmTreeGrid>(QStringLiteral("TfrmDiQuType")));
        QVERIFY(mine && theirs);

        QVERIFY(mine->dbtvTree->selectKey(QStringLiteral("003")));
        QVERIFY(mine->cdsGrid->locate(QStringLiteral("DQTypeID"), QStringLiteral("003001")));
        mine->cdsGrid->edit();
        mine->cdsGrid->fieldByName("Remark")->setAsString(QStringLiteral("省会"));
        mine->cdsGrid->post();
        QVERIFY(mine->cdsGrid->locate(QStringLiteral("DQTypeID"), QStringLiteral("003003")));
        QVERIFY(press(mine, mine->bbtnDelete));
        QCOMPARE(m_boxes->texts(), QStringList());

        QVERIFY(theirs->dbtvTree->selectKey(QStringLiteral("003003")));
        QVERIFY(press(theirs, theirs->bbtnAdd));
        QCOMPARE(theirs->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003003001"));
        theirs->cdsGrid->edit();
        theirs->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("香洲"));
        theirs->cdsGrid->post();
        QVERIFY(press(theirs, theirs->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());

        QVERIFY(press(mine, mine->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("还有子项，不能删除！")});
        const QString orphans = QStringLiteral("SELECT count(*) FROM DQType c WHERE c.ParentID <> '0' AND NOT EXISTS "
                                               "(SELECT 1 FROM DQType p WHERE p.DQTypeID = c.ParentID)");
        QCOMPARE(count(orphans), 0);
        QCOMPARE(column("SELECT DQTypeID FROM DQType WHERE DQTypeID LIKE '003003%' ORDER BY DQTypeID"),
                 (QStringList{"003003", "003003001"}));
        QCOMPARE(column("SELECT coalesce(Remark, '') FROM DQType WHERE DQTypeID = '003001'"), QStringList{""});
        // the region shows again in the grid as its current record, the edit still waits
        QCOMPARE(mine->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003003"));
        QStringList shown;
        for (int r = 0; r < mine->cdsGrid->recordCount(); ++r)
            shown << mine->cdsGrid->valueAt(r, mine->cdsGrid->fieldByName("DQTypeID")->index()).toString();
        QCOMPARE(shown, (QStringList{"003001", "003002", "003003"}));
        QCOMPARE(mine->cdsGrid->changeCount(), 1);

        m_boxes->clear();
        QVERIFY(press(mine, mine->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(column("SELECT Remark FROM DQType WHERE DQTypeID = '003001'"), QStringList{"省会"});
        QCOMPARE(count("SELECT count(*) FROM DQType WHERE DQTypeID LIKE '003003%'"), 2);
    }

    // Clerk A deletes 深圳 (003002) and saves; clerk B, whose window loaded
    // before, adds 深圳南山 under 深圳 after that delete or before it. B's save
    // is refused naming the parent: nothing stored, the typed row kept and
    // current; 刷新 then shows the tree as stored. Each clerk saves through a
    // connection of its own on the one file.
    void childUnderAParentDeletedMeanwhileIsRefused_data()
    {
        QTest::addColumn<bool>("typedBefore");
        QTest::newRow("typed after the delete") << false;
        QTest::newRow("typed before the delete") << true;
    }

    void childUnderAParentDeletedMeanwhileIsRefused()
    {
        QFETCH(bool, typedBefore);
        const QString clerkA = m_folder->connectionString();
        const QString clerkB = clerkA + QLatin1Char(';'); // the same file, another connection
        const auto back = qScopeGuard([&] { DBConnectionString = clerkA; });
        TfrmTreeGrid *a = nullptr, *b = nullptr;
        openTwoRegionWindows(a, b, clerkA, clerkB);
        QVERIFY(a && b);
        QVERIFY(&frmDataAccess()->connectionFor(clerkA) != &frmDataAccess()->connectionFor(clerkB));

        const auto typeChild = [&] {
            DBConnectionString = clerkB;
            QVERIFY(addRegion(b, QStringLiteral("003002"), QStringLiteral("深圳南山")));
            QCOMPARE(b->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003002001"));
        };
        if (typedBefore)
            typeChild();
        DBConnectionString = clerkA;
        QVERIFY(a->dbtvTree->selectKey(QStringLiteral("003")));
        QVERIFY(a->cdsGrid->locate(QStringLiteral("DQTypeID"), QStringLiteral("003002")));
        QVERIFY(press(a, a->bbtnDelete));
        QVERIFY(press(a, a->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(count("SELECT count(*) FROM DQType WHERE DQTypeID = '003002'"), 0);
        if (!typedBefore)
            typeChild();

        DBConnectionString = clerkB;
        QVERIFY(press(b, b->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("上级“深圳”已被其他用户删除，不能保存！")});
        QCOMPARE(count("SELECT count(*) FROM DQType WHERE DQTypeID LIKE '003002%'"), 0);
        QCOMPARE(count("SELECT count(*) FROM DQType c WHERE c.ParentID <> '0' AND NOT EXISTS "
                       "(SELECT 1 FROM DQType p WHERE p.DQTypeID = c.ParentID)"),
                 0);
        // The typed row stays, the current one.
        QCOMPARE(b->cdsGrid->changeCount(), 1);
        QCOMPARE(b->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003002001"));
        QCOMPARE(b->cdsGrid->fieldByName("DQTypeName")->asString(), QStringLiteral("深圳南山"));
        // 刷新 asks first; dropping the row shows the tree as stored.
        m_boxes->clear();
        m_boxes->answer(QMessageBox::No);
        QVERIFY(press(b, b->bbtnRefresh));
        QCOMPARE(m_boxes->texts(), QStringList{kAsk});
        QVERIFY(!b->dbtvTree->findNode(QStringLiteral("003002")));
        QCOMPARE(b->cdsGrid->changeCount(), 0);
        QCOMPARE(b->CurrentCode, QStringLiteral("0"));
    }

    // ---- next codes ---------------------------------------------------------------

    void newCodeFollowsTheStoredOnes_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("node");     // tree node selected first (coded trees)
        QTest::addColumn<QString>("otherSql"); // what the other clerk stored after this window loaded
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("expected");
        QTest::newRow("regions, top level")
            << "TfrmDiQuType" << "0"
            << "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('004','华中','0',1),"
               "('005','华西','0',1)"
            << "DQTypeID" << "006";
        QTest::newRow("regions, under 003")
            << "TfrmDiQuType" << "003"
            << "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('003003','珠海','003',2)"
            << "DQTypeID" << "003004";
        QTest::newRow("regions, first child of 002001")
            << "TfrmDiQuType" << "002001"
            << "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('002001001','A','002001',3)"
            << "DQTypeID" << "002001002";
        QTest::newRow("purpose texts")
            << "TfrmZhaiYao" << "0"
            << "INSERT INTO ZhaiYao (SID, ZYName, ParentID, LevelNum) VALUES ('004','差旅费','0',1)" << "SID"
            << "005";
        QTest::newRow("currencies")
            << "TfrmBiZhong" << "0"
            << "INSERT INTO BiZhong (SID, BZName, ParentID, LevelNum) VALUES ('007','卢布','0',1)" << "SID"
            << "008";
        QTest::newRow("bill kinds")
            << "TfrmPJType" << "0"
            << "INSERT INTO BillClass (BillClassSID, BillClassName, ParentID, LevelNum) VALUES ('012','本票','0',1)"
            << "BillClassSID" << "013";
        QTest::newRow("customers") << "TfrmCustomer" << ""
                                   << "INSERT INTO SPDanWei (CustomID, CustomName) VALUES ('000003','别人的')"
                                   << "CustomID" << "000004";
        QTest::newRow("own accounts") << "TfrmCPDanWei" << ""
                                      << "INSERT INTO CPDanWei (CustomID, CustomName) VALUES ('000002','别人的')"
                                      << "CustomID" << "000003";
        QTest::newRow("subjects") << "TfrmKM" << "" << "INSERT INTO KM (SID, KMName) VALUES ('000004','别人的')"
                                  << "SID" << "000005";
    }

    // 新增 proposes the code after the larger of the stored codes and the
    // window's own, so that a code another clerk stored is never proposed; the
    // new record saves without a refusal.
    void newCodeFollowsTheStoredOnes()
    {
        QFETCH(QString, className);
        QFETCH(QString, node);
        QFETCH(QString, otherSql);
        QFETCH(QString, keyField);
        QFETCH(QString, expected);
        TfrmBaseTool *w = keep(openWindow<TfrmBaseTool>(className));
        QVERIFY(w);
        if (auto *tree = qobject_cast<TfrmTreeGrid *>(w))
            QVERIFY(tree->dbtvTree->selectKey(node));
        m_folder->exec(otherSql);
        QVERIFY(press(w, button(w, "bbtnAdd")));
        QCOMPARE(m_boxes->texts(), QStringList());
        auto *cds = w->findChild<ClientDataSet *>(QStringLiteral("cdsGrid"));
        QCOMPARE(cds->fieldByName(keyField)->asString(), expected);
        const QString table = otherSql.section(QLatin1Char(' '), 2, 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'").arg(table, keyField, expected)), 0);
        QVERIFY(press(w, button(w, "bbtnSave")));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'").arg(table, keyField, expected)), 1);
    }

    // A record added here whose code another clerk stores before this save: the
    // next free code is offered and taken; where there is none, the clerk reads
    // that the window must be refreshed, and every record keeps what was typed.
    void codeTakenWhileTyping()
    {
        auto *w = keep(openWindow<TfrmTreeGrid>(QStringLiteral("TfrmDiQuType")));
        QVERIFY(w);
        QVERIFY(press(w, w->bbtnAdd)); // 004 under the root
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("东北"));
        w->cdsGrid->post();
        QVERIFY(w->dbtvTree->selectKey(QStringLiteral("003")));
        QVERIFY(press(w, w->bbtnAdd)); // 003003
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("珠海"));
        w->cdsGrid->post();
        m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('004','华中','0',1),"
                       "('005','华西','0',1),('003003','佛山','003',2)");

        // both offered: 004 becomes 006, 003003 becomes 003004
        QVERIFY(press(w, w->bbtnSave));
        QCOMPARE(m_boxes->texts(),
                 (QStringList{QStringLiteral("编号“004”已被其他用户使用,不能保存!\n是否改用下一个空闲编号“006”并保存？"),
                              QStringLiteral("编号“003003”已被其他用户使用,不能保存!\n"
                                             "是否改用下一个空闲编号“003004”并保存？")}));
        QCOMPARE(m_folder->rows("SELECT DQTypeID, DQTypeName, ParentID FROM DQType WHERE DQTypeID IN "
                                "('004','005','006','003003','003004') ORDER BY DQTypeID"),
                 (QList<QVariantList>{{"003003", "佛山", "003"},
                                      {"003004", "珠海", "003"},
                                      {"004", "华中", "0"},
                                      {"005", "华西", "0"},
                                      {"006", "东北", "0"}}));

        // no free code left under the parent: the clerk is told to refresh
        m_boxes->clear();
        QVERIFY(w->dbtvTree->selectKey(QStringLiteral("003")));
        QVERIFY(press(w, w->bbtnAdd));
        QCOMPARE(w->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003005"));
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("中山"));
        w->cdsGrid->post();
        m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('003005','别人的','003',2),"
                       "('003999','最后一个','003',2)");
        press(w, w->bbtnSave);
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("编号“003005”已被其他用户使用,不能保存!\n"
                                            "请刷新窗口后重新添加；窗口中已录入的内容仍然保留。")});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(w->cdsGrid->changeCount(), 1);
        QCOMPARE(w->cdsGrid->fieldByName("DQTypeName")->asString(), QStringLiteral("中山"));
        QCOMPARE(column("SELECT DQTypeName FROM DQType WHERE DQTypeID = '003005'"), QStringList{"别人的"});
        // 刷新 asks before the typed records go
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Cancel);
        press(w, w->bbtnRefresh);
        QCOMPARE(m_boxes->texts(), QStringList{kAsk});
        QCOMPARE(w->cdsGrid->changeCount(), 1);
    }

    // Clerk A deletes 深圳 (003002), saves, and adds 东莞 under 广东省: the
    // freed code 003002 is given to 东莞. Clerk B, whose window loaded before,
    // adds 深圳南山 under 深圳. A parent is stored under B's parent code, but it
    // is not the one B chose: the save is refused naming 深圳, nothing stored,
    // the typed row kept and current.
    void childUnderAParentWhoseCodeWasGivenAgainIsRefused()
    {
        const QString clerkA = m_folder->connectionString();
        const QString clerkB = clerkA + QLatin1Char(';'); // the same file, another connection
        const auto back = qScopeGuard([&] { DBConnectionString = clerkA; });
        TfrmTreeGrid *a = nullptr, *b = nullptr;
        openTwoRegionWindows(a, b, clerkA, clerkB);
        QVERIFY(a && b);

        DBConnectionString = clerkA;
        QVERIFY(a->dbtvTree->selectKey(QStringLiteral("003")));
        QVERIFY(a->cdsGrid->locate(QStringLiteral("DQTypeID"), QStringLiteral("003002")));
        QVERIFY(press(a, a->bbtnDelete));
        QVERIFY(press(a, a->bbtnSave));
        QVERIFY(addRegion(a, QStringLiteral("003"), QStringLiteral("东莞")));
        QCOMPARE(a->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003002"));
        QVERIFY(press(a, a->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());

        DBConnectionString = clerkB;
        QVERIFY(addRegion(b, QStringLiteral("003002"), QStringLiteral("深圳南山")));
        QCOMPARE(b->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003002001"));
        QVERIFY(press(b, b->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("上级“深圳”已被其他用户修改或删除，不能保存！")});
        QCOMPARE(column("SELECT DQTypeID FROM DQType WHERE DQTypeID LIKE '003002%'"), QStringList{"003002"});
        QCOMPARE(column("SELECT DQTypeName FROM DQType WHERE DQTypeID = '003002'"), QStringList{"东莞"});
        QCOMPARE(b->cdsGrid->changeCount(), 1);
        QCOMPARE(b->cdsGrid->fieldByName("DQTypeID")->asString(), QStringLiteral("003002001"));
        QCOMPARE(b->cdsGrid->fieldByName("DQTypeName")->asString(), QStringLiteral("深圳南山"));
    }

    // One window renames a region and adds a child under it in one save: the
    // child's parent is the renamed one, and both are stored.
    void childUnderAParentRenamedInTheSameSave()
    {
        auto *w = keep(openWindow<TfrmTreeGrid>(QStringLiteral("TfrmDiQuType")));
        QVERIFY(w);
        QVERIFY(w->dbtvTree->selectKey(QStringLiteral("003")));
        QVERIFY(w->cdsGrid->locate(QStringLiteral("DQTypeID"), QStringLiteral("003002")));
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("深圳市"));
        w->cdsGrid->post();
        QVERIFY(addRegion(w, QStringLiteral("003002"), QStringLiteral("深圳南山")));
        QVERIFY(press(w, w->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows("SELECT DQTypeID, DQTypeName, ParentID FROM DQType WHERE DQTypeID LIKE '003002%' "
                                "ORDER BY DQTypeID"),
                 (QList<QVariantList>{{"003002", QStringLiteral("深圳市"), "003"},
                                      {"003002001", QStringLiteral("深圳南山"), "003002"}}));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 5 && qstrcmp(argv[1], "--add-range") == 0) {
        QApplication app(argc, argv);
        return registeringProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    TestTwoClerks tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_twoclerks.moc"
