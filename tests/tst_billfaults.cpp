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
#include "bills/DefPreview2.h"
#include "core/BillIDSelectDefineFrm.h"
#include "core/BaseFrm.h"
#include "core/QXPubFuncSettings.h"
#include "core/PubConstant.h"
#include "core/dmDataAccess.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"
#include "support/billfields.h"
#include "support/files.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "core/MainFrm.h"
#include "system/appdirs.h"
#include "system/clock.h"
#include "system/windowfactory.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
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

// A bill window of a kind as the main window opens it (with its window key) or
// as the bill query does (without one).
TfrmBaseToolPiaoJu *openBillWindow(const QString &cls, bool withKey = true)
{
    QWidget *w = WindowFactory::construct(cls, nullptr);
    auto *bill = qobject_cast<TfrmBaseToolPiaoJu *>(w);
    if (!bill) {
        delete w;
        return nullptr;
    }
    if (withKey)
        bill->Create(cls);
    else
        bill->CreateOwnerOnly();
    return bill;
}

// Puts a text naming the form's folder and file on a shipped template, so that
// what a bill printed tells which form it was printed on.
bool markTemplate(const QString &programDir, const QString &bank, const QString &name)
{
    const QString path = programDir + QStringLiteral("Report/") + bank + QLatin1Char('/') + name + QStringLiteral(".rmf");
    QJsonObject t = QJsonDocument::fromJson(readFile(path)).object();
    QJsonArray items = t.value(QStringLiteral("items")).toArray();
    if (items.isEmpty())
        return false;
    items.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("FormMark")},
                             {QStringLiteral("kind"), QStringLiteral("text")},
                             {QStringLiteral("text"), QStringLiteral("版式%1/%2").arg(bank, name)},
                             {QStringLiteral("x"), 2},
                             {QStringLiteral("y"), 2},
                             {QStringLiteral("w"), 70},
                             {QStringLiteral("h"), 6},
                             {QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), QStringLiteral("宋体")},
                                                                  {QStringLiteral("size"), 9}}}});
    t.insert(QStringLiteral("items"), items);
    return writeFile(path, QJsonDocument(t).toJson());
}

// The text a prepared report puts on its first page for an item.
QString preparedText(const ReportEngine *report, const QString &item)
{
    if (!report || report->pages().isEmpty())
        return QStringLiteral("<no page>");
    for (const PreparedItem &pi : report->pages().first().items)
        if (pi.item.name == item)
            return pi.text;
    return QStringLiteral("<no %1>").arg(item);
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
        DbConnection::setBusyTimeout(50);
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

    // A stored bill prints on the form of its own drawer's head-office bank and
    // its own sub-kind, whatever drawer the window picked last: choosing in
    // 票据类型 the sub-kind the bill has changes nothing, and 预览, 打印 and
    // 模板修改 all use the bill's form. The same in a window the bill query
    // opens (the remembered drawer another bank's).
    void storedBillPrintsOnItsOwnBanksForm_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("subKind");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("fromQuery");
        for (const bool fromQuery : {false, true}) {
            const char *how = fromQuery ? " from the bill query" : " after another drawer";
            QTest::newRow(qPrintable(QStringLiteral("cheque") + how))
                << "TfrmZhiPiao" << "ZhiPiao" << "转帐" << "转帐支票" << "中国工商银行转帐支票" << fromQuery;
            QTest::newRow(qPrintable(QStringLiteral("deposit slip") + how))
                << "TfrmJinZhangS" << "JinZhang" << "回单" << "银行进帐单回单" << "中国工商银行银行进帐单(回单)"
                << fromQuery;
            QTest::newRow(qPrintable(QStringLiteral("acceptance draft") + how))
                << "TfrmHuiPiaoCD" << "HuiPiaoCD" << "商业" << "商业承兑汇票" << "中国工商银行商业承兑汇票" << fromQuery;
        }
    }
    void storedBillPrintsOnItsOwnBanksForm()
    {
        QFETCH(QString, cls);
        QFETCH(QString, stem);
        QFETCH(QString, subKind);
        QFETCH(QString, form);
        QFETCH(QString, heading);
        QFETCH(bool, fromQuery);
        m_folder.reset();
        m_folder = std::make_unique<TestProgramFolder>(true);
        Clock::setNow(QDateTime(kToday, QTime(9, 30)));
        m_folder->exec(QStringLiteral(
            "INSERT INTO CPDanWei (CustomID, CustomName, ZongBankName, BankName, BankAcc) VALUES "
            "('000002', '示例贸易有限公司', '中国银行', '中国银行北京中关村支行', '340012345678')"));
        for (const QString &bank : {QStringLiteral("中国工商银行"), QStringLiteral("中国银行")})
            QVERIFY(markTemplate(m_folder->path(), bank, form));
        const QString ownForm = QStringLiteral("版式中国工商银行/") + form;

        // What the preview showed and what the designer opened; the pickers
        // take the row of pickText.
        QString pickText, previewed, designed;
        ModalHandler modal([&](QDialog *d) {
            if (auto *preview = qobject_cast<TfrmDefPreview2 *>(d)) {
                previewed = preparedText(preview->RMReport1, QStringLiteral("FormMark"));
                return int(QDialog::Rejected);
            }
            if (auto *designer = qobject_cast<ReportDesigner *>(d)) {
                designed = designer->filePath();
                return int(QDialog::Rejected);
            }
            if (auto *bills = qobject_cast<TfrmBillIDSelectDefine *>(d)) {
                if (!bills->cdsData->locate(QStringLiteral("BillID"), pickText))
                    return int(QDialog::Rejected);
                QTest::keyClick(d, Qt::Key_Return);
                return d->result();
            }
            return pickRow(d, pickText);
        });

        // The bill of the first account (中国工商银行), stored.
        WriteIniString(QStringLiteral("PJCreate"), stem + QStringLiteral("EndCustomID"), QStringLiteral("000001"));
        WriteIniString(QStringLiteral("PJCreate"), stem + QStringLiteral("Type"), subKind);
        m_win = openBillWindow(cls);
        QVERIFY(m_win);
        setField(m_win, "XiaoxieJiner", 500.0);
        QVERIFY(click(m_win, m_win->bbtnSave));
        const QString billID = fieldText(m_win, "BillID");
        QCOMPARE(m_folder->rows(QStringLiteral("Select ZhongHangName, PJChildName, State From PiaoJu")),
                 (QList<QVariantList>{{QStringLiteral("中国工商银行"), subKind, QStringLiteral("1")}}));

        if (fromQuery) {
            // The window remembers the second account, and the query opens the
            // stored bill in a window of its own.
            QVERIFY(click(m_win, m_win->bbtnAdd));
            pickText = QStringLiteral("000002");
            m_win->dbedtCPBankNamePropertiesButtonClick();
            QCOMPARE(fieldText(m_win, "ZhongHangName"), QStringLiteral("中国银行"));
            QVERIFY(click(m_win, m_win->bbtnSave));
            QCOMPARE(ReadIniString(QStringLiteral("PJCreate"), stem + QStringLiteral("EndCustomID")),
                     QStringLiteral("000002"));
            m_win->SetAskOnClose(false);
            delete m_win;
            m_win = openBillWindow(cls, false);
            QVERIFY(m_win);
            QCOMPARE(fieldText(m_win, "ZhongHangName"), QStringLiteral("中国银行"));
            m_win->OpenBill(billID);
        } else {
            // 新增, the second account picked, then 查询 → 否 → the stored bill.
            QVERIFY(click(m_win, m_win->bbtnAdd));
            pickText = QStringLiteral("000002");
            m_win->dbedtCPBankNamePropertiesButtonClick();
            QCOMPARE(fieldText(m_win, "ZhongHangName"), QStringLiteral("中国银行"));
            m_boxes->clear();
            m_boxes->answer(QMessageBox::No);
            pickText = billID;
            QVERIFY(click(m_win, m_win->bbtnQuery));
            QCOMPARE(m_boxes->texts(), QStringList{MsgDataModified});
        }
        QCOMPARE(fieldText(m_win, "BillID"), billID);
        auto *header = m_win->findChild<QLabel *>(QStringLiteral("lbZPHeader"));
        QVERIFY(header);
        QCOMPARE(header->text(), heading);

        // The clerk chooses the sub-kind the bill has.
        auto *box = m_win->findChild<QComboBox *>(QStringLiteral("cmbZPType"));
        QVERIFY(box);
        QCOMPARE(box->currentText(), subKind);
        box->setCurrentIndex(box->findText(subKind));
        emit box->textActivated(subKind);
        QCOMPARE(header->text(), heading);
        m_win->UpdateControls();
        QVERIFY(!m_win->bbtnSave->isEnabled());

        // Printed: the bill's own form.
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("bill.pdf"));
        int printed = 0;
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            ++printed;
            return true;
        });
        const auto noPrinter = qScopeGuard([] { Modal::setPrintHandler({}); });
        m_boxes->clear();
        QVERIFY(click(m_win, m_win->bbtnPrint));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(printed, 1);
        const QString text = pdfText(pdf, PdfSpacing::Joined);
        QVERIFY2(text.contains(ownForm), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("版式中国银行/")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("伍佰元整")), qPrintable(text));
        // Previewed and designed: the same form.
        QVERIFY(click(m_win, m_win->bbtnPreview));
        QCOMPARE(previewed, ownForm);
        QVERIFY(click(m_win, m_win->bbtnModifyRP));
        QCOMPARE(QFileInfo(designed).canonicalFilePath(),
                 QFileInfo(m_folder->path() + QStringLiteral("Report/中国工商银行/") + form + QStringLiteral(".rmf"))
                     .canonicalFilePath());
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(header->text(), heading);
    }

    // The clerk types an amount into its digit-cell box: while the caret is
    // still there, the bill holds the amount in its change log with its capital
    // words, the face shows them and 保存 is enabled; saving stores what was typed.
    void amountTypedIntoItsBox_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("words"); // the capital-amount label after typing
        QTest::newRow("cheque") << "TfrmZhiPiao" << "dbCedtXiaoxie" << "XiaoxieJiner" << "12345" << 12345.0
                                << "壹万贰仟叁佰肆拾伍元整";
        QTest::newRow("acceptance draft") << "TfrmHuiPiaoCD" << "dbCedtXiaoxie" << "XiaoxieJiner" << "807" << 807.0
                                          << "捌佰零柒元整";
        QTest::newRow("cash slip, a denomination")
            << "TfrmXJJiaoNaDan" << "dbCedtZSMoney2" << "ZSMoney2" << "150" << 150.0 << "壹拾元整";
    }
    void amountTypedIntoItsBox()
    {
        QFETCH(QString, cls);
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, keys);
        QFETCH(double, value);
        QFETCH(QString, words);
        m_win = openBillWindow(cls);
        QVERIFY(m_win);
        // a stored bill of 10.00, opened again: nothing pending
        setField(m_win, "XiaoxieJiner", 10.0);
        QVERIFY(click(m_win, m_win->bbtnSave));
        const QString id = fieldText(m_win, "BillID");
        m_win->UpdateControls();
        QVERIFY(!m_win->bbtnSave->isEnabled());

        m_win->resize(1100, 620);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        auto *edit = m_win->findChild<QWidget *>(box);
        QVERIFY(edit);
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier); // the amount cleared
        QTest::keyClicks(edit, keys);
        QVERIFY(edit->hasFocus());
        QCOMPARE(m_win->cdsData->fieldByName(column)->asFloat(), value);
        QVERIFY(m_win->Bill()->hasChanges());
        QCOMPARE(fieldText(m_win, "DaxieJiner"), words);
        QCOMPARE(m_win->findChild<QLabel *>(QStringLiteral("dblbDaxie"))->text(), words);
        m_win->UpdateControls();
        QVERIFY(m_win->bbtnSave->isEnabled());
        QVERIFY(click(m_win, m_win->bbtnSave));
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value("Select " + column + " From PiaoJu Where BillID = '" + id + "'").toDouble(), value);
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
