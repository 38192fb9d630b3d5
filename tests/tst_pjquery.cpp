// The bill query window opened from the main window: the kinds list, the grid's
// columns and state texts, the date range, the keyword filter, the condition
// builder, opening a bill in the window of its kind (rights, one window per bill,
// every kind), the column layout dialog stored and restored, printing and export.
#include "bills/BaseToolPiaoJuFrm.h"
#include "bills/Cha_WanNeng.h"
#include "bills/PJQueryFrm.h"
#include "core/BaseToolFrm.h"
#include "core/FieldColumnEditFrm.h"
#include "core/MainFrm.h"
#include "core/PubConstant.h"
#include "core/cxGridViewLayoutEditor.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "support/keyword.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "support/xlsreader.h"
#include "system/clock.h"
#include "report/tablereport.h"
#include "ui/datagrid.h"
#include "ui/gridcustomizationform.h"
#include "ui/modal.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One bill kind as the tests use it: the kind's code (the PJTypeID of its bills and the
// BillClassSID of its row in the kinds list), the BillID of one bill of that kind inserted by
// init(), and the class name the window opened for that bill must report through
// metaObject()->className().
struct Kind
{
    QString code, billID, cls;
};

// One bill of every kind; the first two kinds have more (see init()).
const QList<Kind> &kinds()
{
    // Built once, on the first call, as a function-local static. Its order matters:
    // opensBillInItsWindow_data names one row per entry and passes the entry's index, and init()
    // inserts a bill for every entry but the first two, whose bills come from init's own VALUES
    // list.
    static const QList<Kind> k = {
        {"001", "ZP-A", "TfrmZhiPiao"},        {"002", "JZ-C", "TfrmJinZhangS"},
        {"003", "K003", "TfrmDaiJiPZ"},        {"004", "K004", "TfrmDianHuiPZ"},
        {"005", "K005", "TfrmXinHuiPZ"},       {"006", "K006", "TfrmNeiBuZhuanZD"},
        {"007", "K007", "TfrmHuiPiaoSQS"},     {"008", "K008", "TfrmWeiTuoShouKuanPZ"},
        {"009", "K009", "TfrmHuiPiaoCD"},      {"010", "K010", "TfrmXJJiaoNaDan"},
        {"011", "K011", "TfrmHuiPiaoWT"},
    };
    // The reference points at the static, so every caller reads the same list for the whole run.
    return k;
}

// Reads BillID from every record in the dataset's own order, so a QCOMPARE against a literal list
// checks the order of the rows as well as which bills are there.
QStringList gridKeys(const ClientDataSet *ds)
{
    QStringList keys;
    // The column index is looked up once and reused for every row, reading by position instead of
    // by name.
    const int f = ds->fieldByName("BillID")->index();
    for (int r = 0; r < ds->recordCount(); ++r)
        keys << ds->valueAt(r, f).toString();
    return keys;
}

// Captions of the shown columns in the order visibleColumns() gives, so a hidden column drops out
// and a moved column appears in its new place.
QStringList visibleCaptions(const DataGrid *g)
{
    QStringList c;
    for (int col : g->visibleColumns())
        c << g->columnCaption(col);
    return c;
}

} // namespace

// Each private slot runs between init() and cleanup(), so every test starts from a freshly built
// program folder, a fixed clock, no main window and no recorded message boxes.
class TestPJQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    // Records the message boxes shown during a test; tests read boxes for icons and texts() for
    // wording, and an empty list is how they check that no error or warning appeared.
    std::unique_ptr<MsgBoxRecorder> boxes;
    // Raw pointer owned by the test: it takes the window released from makeMain's result and is
    // deleted in cleanup().
    TfrmMain *mainWnd = nullptr;

    // Sets the current operator, operator name and caption globals, then builds a 1280 by 860 main
    // window. The operator id is the only input a test varies; noRightOpensNothing passes one
    // created with addOperator so the menu rights come from its group.
    void makeMain(const QString &operatorID)
    {
        CurrentOperatorID = operatorID;
        CurrentOperatorName = QStringLiteral("操作员");
        AppCaptionText = QStringLiteral("管理系统V1.49");
        // release() hands ownership to mainWnd, so the window lives until cleanup() deletes it and
        // not to the end of this call.
        mainWnd = ::makeMain(QSize(1280, 860)).release();
    }

    // Opens the query through its command of the main window.
    TfrmPJQuery *openQuery()
    {
        // BarItem finds the command by its object name; when the main window has no such command
        // the helper gives null and the calling test's QVERIFY(w) fails.
        QAction *command = mainWnd->BarItem("bbtnDaiyReport");
        if (!command)
            return nullptr;
        // Triggering is expected to show the query, opening it or bringing an open one forward;
        // the first TfrmPJQuery among the child forms is returned.
        command->trigger();
        for (TfrmBase *f : mainWnd->ChildForms())
            if (auto *q = qobject_cast<TfrmPJQuery *>(f))
                return q;
        return nullptr;
    }

    // The query opened by the operator 0001 and narrowed to the bills issued from
    // April to July 2024: fifteen of every kind. Null when they are not all there.
    TfrmPJQuery *openQueryOnFifteenBills()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        if (!w)
            return nullptr;
        // April 1 to July 31 covers every inserted bill: ZP-A 05-01, ZP-B 05-31, JZ-C 05-20, JZ-D
        // 05-22, JZ-E 06-02, JZ-F 04-30 and the nine K bills of 07-07, 6 + 9 = 15. As
        // kindChangeReloads shows, the date condition is not limited to the chosen kind.
        w->dateBegin->setDate(QDate(2024, 4, 1));
        w->dateEnd->setDate(QDate(2024, 7, 31));
        w->SpeedButton1->click();
        // Returning null on any other count lets a test built on this fail at its first QVERIFY,
        // instead of checking keywords against the wrong rows.
        return w->cdsGrid->recordCount() == 15 ? w : nullptr;
    }

    // Used after w->close() with QTRY_VERIFY, which polls until the closed query has left the
    // child forms.
    bool openQueryExists() const
    {
        for (TfrmBase *f : mainWnd->ChildForms())
            if (qobject_cast<TfrmPJQuery *>(f))
                return true;
        return false;
    }

    // Collects every child form that is a TfrmBaseToolPiaoJu, whatever its kind, in ChildForms
    // order; tests count them to see how many bill windows a double-click opened.
    QList<TfrmBaseToolPiaoJu *> billWindows() const
    {
        QList<TfrmBaseToolPiaoJu *> list;
        for (TfrmBase *f : mainWnd->ChildForms())
            if (auto *b = dynamic_cast<TfrmBaseToolPiaoJu *>(f))
                list << b;
        return list;
    }

    // Only moves the cursor of the kinds dataset with locate; the tests rely on that move alone
    // reloading the grid. A failed QVERIFY here returns from this helper only, but QtTest still
    // records the failure.
    static void chooseKind(TfrmPJQuery *w, const QString &code)
    {
        QVERIFY(w->cdsLeft->locate("BillClassSID", code));
    }

    // Double-clicks the grid's row of a bill, as the operator does.
    static void doubleClickBill(TfrmPJQuery *w, const QString &billID)
    {
        // The view row is taken to be the dataset's recNo after locate, and the column is the
        // first visible one, so the click lands on a shown cell of that bill's row.
        QVERIFY(w->cdsGrid->locate("BillID", billID));
        QTableView *v = w->dbgData->view();
        const QModelIndex idx = v->model()->index(w->cdsGrid->recNo(), w->dbgData->visibleColumns().first());
        // Scrolled into view first, since visualRect of a row outside the viewport is no point the
        // mouse can reach.
        v->scrollTo(idx);
        const QPoint at = v->visualRect(idx).center();
        // A single click before the double-click gives the view the same press sequence a user's
        // double-click does, with the current row set on that bill.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    }

    // Creates an operator with an empty password who is no administrator, a group, the membership,
    // and one MainMenuRight row at level 1 for each granted menu name. The values go into the SQL
    // by arg(), so ids and names must hold no quote.
    void addOperator(const QString &id, const QString &group, const QStringList &granted)
    {
        folder->exec(QStringLiteral("INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State) "
                                    "VALUES ('%1', '操作员%1', '', '0', '0', '1')")
                         .arg(id));
        folder->exec(QStringLiteral("INSERT INTO PUBOperatorGroup (GroupID, GroupName, IsSysDefine) VALUES ('%1', '组', '0')")
                         .arg(group));
        folder->exec(QStringLiteral("INSERT INTO PUBOperVsGroup (GroupID, OperatorID) VALUES ('%1', '%2')").arg(group, id));
        for (const QString &name : granted)
            folder->exec(QStringLiteral("INSERT INTO MainMenuRight (GroupID, MenuName, RightLevel) VALUES ('%1', '%2', 1)")
                             .arg(group, name));
    }

private Q_SLOTS:
    // Each test gets its own folder and recorder. The clock is fixed at 2024-06-03 09:00, the date
    // both date edits show when the query opens.
    void init()
    {
        folder = std::make_unique<TestProgramFolder>(true);
        boxes = std::make_unique<MsgBoxRecorder>();
        Clock::setNow(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        // Kind 002 is the keyword fixture: no "1" in any grid column but where said.
        folder->exec(
            "INSERT INTO PiaoJu (BillID, PJTypeID, PJTypeName, State, CPDate, XiaoxieJiner, SPName, Remark, ZFPassword, "
            "CreateManName) VALUES "
            "('ZP-B', '001', '支票', '0', '2024-05-31', 300, '乙公司', NULL, NULL, '张三'),"
            "('ZP-A', '001', '支票', '1', '2024-05-01', 200, '甲公司', NULL, NULL, '张三'),"
            "('JZ-C', '002', '进帐单', '1', '2024-05-20', 200, '丙公司', NULL, NULL, '张三'),"
            "('JZ-D', '002', '进帐单', '0', '2024-05-22', 300, '丁公司', '备注1', NULL, '张三'),"
            "('JZ-E', '002', '进帐单', '2', '2024-06-02', 400, '戊公司', NULL, '111', '张三'),"
            "('JZ-F', '002', '进帐单', '0', '2024-04-30', 500, 'abc', NULL, NULL, '张三')");
        // One bill per kind 003 to 011, all issued 2024-07-07 for 1234.5 to 收款单位 plus the kind's
        // code. That makes keyword examples predictable: 34.5 matches all nine, and 收款单位01 matches
        // only 收款单位010 and 收款单位011, K010 and K011.
        for (const Kind &k : kinds())
            if (k.code != "001" && k.code != "002")
                folder->exec(QStringLiteral("INSERT INTO PiaoJu (BillID, PJTypeID, State, CPDate, XiaoxieJiner, SPName) "
                                            "VALUES ('%1', '%2', '1', '2024-07-07', 1234.5, '收款单位%2')")
                                 .arg(k.billID, k.code));
    }
    // The main window is deleted before the folder is reset, and the print, file and layout-editor
    // handlers are cleared so the next test starts without them.
    void cleanup()
    {
        delete mainWnd;
        mainWnd = nullptr;
        Modal::setPrintHandler({});
        Modal::setFileHandler({});
        TfrmBaseTool::SetLayoutEditor({});
        boxes.reset();
        folder.reset();
    }

    // On opening, the query shows the kind with the lowest code, 001, filters the grid to it, and
    // keeps both date edits on the clock's day.
    void opensWithLowestKind()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        QCOMPARE(w->FormKey(), QString("TfrmPJQuery"));
        QCOMPARE(w->windowTitle(), QString("票据查询"));
        // The command brings the open window forward instead of a second one.
        mainWnd->BarItem("bbtnDaiyReport")->trigger();
        int queries = 0;
        for (TfrmBase *f : mainWnd->ChildForms())
            queries += qobject_cast<TfrmPJQuery *>(f) ? 1 : 0;
        QCOMPARE(queries, 1);

        // Eleven kinds, one for each entry of kinds(), with the cursor on the first, 001.
        QCOMPARE(w->cdsLeft->recordCount(), 11);
        QCOMPARE(w->cdsLeft->fieldByName("BillClassSID")->asString(), QString("001"));
        QCOMPARE(visibleCaptions(w->dbgDataLeft), (QStringList{"票据类型编号", "票据类型名称"}));
        QCOMPARE(w->WhereText, QString("PJTypeID = '001'"));
        // ZP-A comes before ZP-B although ZP-B was inserted first: the grid is in bill-number
        // order.
        QCOMPARE(gridKeys(w->cdsGrid), (QStringList{"ZP-A", "ZP-B"}));
        QCOMPARE(w->dbgData->footerText(), QString("2"));
        QCOMPARE(visibleCaptions(w->dbgData),
                 (QStringList{"流水号", "票据类型编号", "票据类型名称", "票据子类名称", "票据号", "原始单据号",
                              "总行名称", "出票人全称", "出票人账号", "出票人开户银行", "收票人全称", "收票人账号",
                              "收票人开户银行", "用途摘要", "大写金额", "借方科目", "贷方科目", "币种", "小写金额",
                              "出票日期", "出票行所在省", "出票行所在地市", "收票行所在省", "收票行所在地市", "备注",
                              "状态", "开票人名称", "票据种类", "票据张数"}));
        // State texts of the query, not the bill windows' words.
        const int state = w->dbgData->columnForField("State");
        QAbstractItemModel *m = w->dbgData->model();
        // Row 0 is ZP-A, stored with state '1', shown as 已开; row 1 is ZP-B, state '0', shown as
        // 未开. The grid shows text for the stored code.
        QCOMPARE(m->data(m->index(0, state)).toString(), QString("已开"));
        QCOMPARE(m->data(m->index(1, state)).toString(), QString("未开"));
        // Both dates come from the fixed clock of init(), 2024-06-03.
        QCOMPARE(w->dateBegin->date(), QDate(2024, 6, 3));
        QCOMPARE(w->dateEnd->date(), QDate(2024, 6, 3));
        QVERIFY(w->dbgData->isReadOnly());
        // Beyond the grid's read-only flag, the model itself reports the state cell as not
        // editable.
        QVERIFY(!(m->flags(m->index(0, state)) & Qt::ItemIsEditable));
        // The bar: 万能查询 刷新 | Excel 打印 字段编制 | 退出
        QStringList bar;
        // Separators are written as | so the toolbar's grouping is compared along with the command
        // texts.
        for (QAction *a : w->BarManager->actions())
            bar << (a->isSeparator() ? QString("|") : a->text());
        QCOMPARE(bar, (QStringList{"万能查询", "刷新", "|", "Excel", "打印", "字段编制", "|", "退出"}));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // Choosing a kind rewrites WhereText to that kind and reloads, discarding whatever condition
    // was there before.
    void kindChangeReloads()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, "002");
        QCOMPARE(w->WhereText, QString("PJTypeID = '002'"));
        QCOMPARE(gridKeys(w->cdsGrid), (QStringList{"JZ-C", "JZ-D", "JZ-E", "JZ-F"}));
        // A date condition is dropped by the next kind.
        w->dateBegin->setDate(QDate(2024, 1, 1));
        w->dateEnd->setDate(QDate(2024, 12, 31));
        w->SpeedButton1->click();
        QCOMPARE(w->cdsGrid->recordCount(), 15);
        chooseKind(w, "011");
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"K011"});
        // Clicking a kind in the list does the same.
        QTableView *left = w->dbgDataLeft->view();
        // Row 1 of the kinds list, sorted by code, is 002, whose four bills JZ-C to JZ-F are then
        // loaded.
        const QModelIndex second = left->model()->index(1, w->dbgDataLeft->columnForField("BillClassSID"));
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualRect(second).center());
        QCOMPARE(w->cdsLeft->fieldByName("BillClassSID")->asString(), QString("002"));
        QCOMPARE(w->cdsGrid->recordCount(), 4);
    }

    // A kind code or a bill number with a quote in it reaches the database as a
    // quoted literal: the kind lists its bills, and its bill opens.
    void quoteInKindAndBillNumber()
    {
        // In SQL the literal '0''1' is the text 0'1; WhereText must double the quote again to
        // reach the database as the same text.
        folder->exec("INSERT INTO BillClass (BillClassSID, BillClassName, ParentID, LevelNum) "
                     "VALUES ('0''1', '引号类', '0', 1)");
        folder->exec("INSERT INTO PiaoJu (BillID, PJTypeID, State, CPDate, XiaoxieJiner) "
                     "VALUES ('Q''1', '0''1', '1', '2024-06-01', 5)");
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        QCOMPARE(w->cdsLeft->fieldByName("BillClassSID")->asString(), QString("0'1")); // first in code order
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(w->WhereText, QString("PJTypeID = '0''1'"));
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"Q'1"});
        // Leaving for 001 and coming back checks that a reload caused by a kind change quotes the
        // code too, not only the first load.
        chooseKind(w, "001");
        chooseKind(w, "0'1");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"Q'1"});
        // a bill whose number holds a quote opens in the window of its kind
        folder->exec("UPDATE PiaoJu SET PJTypeID = '001' WHERE BillID = 'Q''1'");
        chooseKind(w, "001");
        doubleClickBill(w, "Q'1");
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QList<TfrmBaseToolPiaoJu *> bills = billWindows();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first()->cdsData->fieldByName("BillID")->asString(), QString("Q'1"));
    }

    // WhereText for a range starts with a space and writes dates between # marks. A begin after
    // the end is passed on as given, not swapped, and finds nothing.
    void dateRange_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("keys");
        // Both ends count: ZP-A of 05-01 and ZP-B of 05-31 are in, JZ-F of 04-30 is out. Rows come
        // in bill-number order, JZ before ZP.
        QTest::newRow("May, both ends") << QDate(2024, 5, 1) << QDate(2024, 5, 31)
                                        << " CPDate >= #2024-05-01# and CPDate <= #2024-05-31#"
                                        << QStringList{"JZ-C", "JZ-D", "ZP-A", "ZP-B"};
        QTest::newRow("begin after end") << QDate(2024, 5, 31) << QDate(2024, 5, 1)
                                         << " CPDate >= #2024-05-31# and CPDate <= #2024-05-01#" << QStringList{};
        QTest::newRow("one day") << QDate(2024, 5, 20) << QDate(2024, 5, 20)
                                 << " CPDate >= #2024-05-20# and CPDate <= #2024-05-20#" << QStringList{"JZ-C"};
        // Only the nine K bills were issued on 07-07, one for each kind from 003 to 011.
        QTest::newRow("every kind that day") << QDate(2024, 7, 7) << QDate(2024, 7, 7)
                                             << " CPDate >= #2024-07-07# and CPDate <= #2024-07-07#"
                                             << QStringList{"K003", "K004", "K005", "K006", "K007", "K008", "K009",
                                                            "K010", "K011"};
    }

    // For each row, checks the condition text, the bills and the footer's count, then that 刷新
    // gives the same rows again.
    void dateRange()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, where);
        QFETCH(QStringList, keys);
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        w->dateBegin->setDate(begin);
        w->dateEnd->setDate(end);
        w->SpeedButton1->click();
        QCOMPARE(w->WhereText, where);
        QCOMPARE(gridKeys(w->cdsGrid), keys);
        QCOMPARE(w->dbgData->footerText(), QString::number(keys.size()));
        // 刷新 repeats it.
        w->bbtnRefresh->trigger();
        QCOMPARE(gridKeys(w->cdsGrid), keys);
        QVERIFY(boxes->boxes.isEmpty());
    }

    void keywordFilter()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, "002");
        // Counts timeouts of the keyword delay timer, so the test can tell how many filter passes
        // ran.
        QSignalSpy passes(w->timChange, &QTimer::timeout);
        // Typed and erased within 500 ms: one pass, every row.
        QTest::keyClicks(w->edtPosition, "1");
        QTest::keyClick(w->edtPosition, Qt::Key_Backspace);
        QCOMPARE(passes.count(), 0);
        QVERIFY(runOutKeywordDelay(w));
        QVERIFY(!w->timChange->isActive());
        QCOMPARE(passes.count(), 1);
        QCOMPARE(w->cdsGrid->recordCount(), 4);
        // "1": the issued bill by its state code and the bill whose remark holds a 1;
        // the payment password is no column of the grid and is not searched.
        QTest::keyClicks(w->edtPosition, "1");
        // Right after typing the grid still holds all four bills: the filter waits for the timer.
        QCOMPARE(w->cdsGrid->recordCount(), 4); // not before 500 ms
        QVERIFY(runOutKeywordDelay(w));
        QTRY_COMPARE_WITH_TIMEOUT(gridKeys(w->cdsGrid), (QStringList{"JZ-C", "JZ-D"}), 2000);
        QCOMPARE(w->dbgData->footerText(), QString("2"));
        // Case-sensitive.
        w->edtPosition->setText("ABC");
        QVERIFY(runOutKeywordDelay(w));
        QTRY_COMPARE_WITH_TIMEOUT(w->cdsGrid->recordCount(), 0, 2000);
        w->edtPosition->setText("abc");
        QVERIFY(runOutKeywordDelay(w));
        QTRY_COMPARE_WITH_TIMEOUT(gridKeys(w->cdsGrid), QStringList{"JZ-F"}, 2000);
        // Dates by the program's format.
        w->edtPosition->setText("2024-06-02");
        QVERIFY(runOutKeywordDelay(w));
        QTRY_COMPARE_WITH_TIMEOUT(gridKeys(w->cdsGrid), QStringList{"JZ-E"}, 2000);
        // A reload keeps the keyword's filter.
        w->bbtnRefresh->trigger();
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"JZ-E"});
        w->edtPosition->clear();
        QVERIFY(runOutKeywordDelay(w));
        QTRY_COMPARE_WITH_TIMEOUT(w->cdsGrid->recordCount(), 4, 2000);
    }

    // Clearing the keyword brings the whole list back with the widths it was fitted
    // to, without measuring a cell. A reload under a keyword, or a column renamed
    // meanwhile, has the list fitted again.
    void clearingTheKeywordGivesBackTheWidths()
    {
        TfrmPJQuery *w = openQueryOnFifteenBills();
        QVERIFY(w);
        DataGrid *g = w->dbgData;
        // Widths of the shown columns in display order, so a comparison notices any column whose
        // width changed.
        auto widths = [g] {
            QList<int> out;
            for (int c : g->visibleColumns())
                out << g->columnWidth(c);
            return out;
        };
        const QList<int> whole = widths();
        // The counting style is installed on the view so its laidOut count shows whether a pass
        // measured cells; the scope guard puts the default style back however the test ends.
        MeasureCounter counter;
        g->view()->setStyle(&counter);
        const auto unset = qScopeGuard([g] { g->view()->setStyle(nullptr); });
        auto pass = [&](const QString &keyword) {
            w->edtPosition->setText(keyword);
            // The count is zeroed before each pass so every check sees only that pass's measuring.
            counter.laidOut = 0;
            // Calls the timer's slot directly, running the filter pass at once instead of waiting
            // for the delay.
            w->timChangeTimer();
        };

        pass(QStringLiteral("abc"));
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"JZ-F"});
        QVERIFY(counter.laidOut > 0); // fitted to its one bill
        QVERIFY(widths() != whole);
        pass(QString());
        QCOMPARE(w->cdsGrid->recordCount(), 15);
        // No measuring while clearing, yet the widths equal those of the full list: they are given
        // back from what was fitted before.
        QCOMPARE(counter.laidOut, 0);
        QCOMPARE(widths(), whole);

        // 刷新 under a keyword fits the list to the keyword's bills.
        pass(QStringLiteral("abc"));
        // The reload under the keyword fits the list to JZ-F alone, so clearing afterwards has
        // nothing stored to give back and must measure; the widths still come out as before
        // because the fifteen rows are the same.
        w->bbtnRefresh->trigger();
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"JZ-F"});
        pass(QString());
        QVERIFY(counter.laidOut > 0);
        QCOMPARE(widths(), whole);

        // A column renamed while the keyword was on: its new caption in full.
        pass(QStringLiteral("abc"));
        const int remark = g->columnForField(QStringLiteral("Remark"));
        // A caption of thirty repeated characters, far longer than any fitted width, so the column
        // must have been fitted again for the check below to hold.
        const QString caption(30, QChar(0x957F));
        g->setColumnCaption(remark, caption);
        pass(QString());
        QVERIFY(counter.laidOut > 0);
        // The width is compared with the caption's advance in the header's font, so the whole new
        // caption fits.
        QVERIFY(g->columnWidth(remark) > g->view()->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
    }

    // The keyword picks the same bills however the list is held: amounts and
    // dates by their stored value's text, text case-sensitive, over every kind.
    void keywordPicksTheBills_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        // 34.5 is part of the stored text of 1234.5, the amount of all nine K bills.
        QTest::newRow("an amount") << "34.5"
                                   << QStringList{"K003", "K004", "K005", "K006", "K007", "K008", "K009", "K010", "K011"};
        // Only JZ-C and ZP-A hold 200; no date holds 200, since 2024-05-20 has 20 followed by a
        // dash.
        QTest::newRow("a whole amount") << "200" << QStringList{"JZ-C", "ZP-A"};
        // The stored text of the amount is 200, so the grid's shown form 200.00 finds nothing.
        QTest::newRow("an amount as shown is not its stored text") << "200.00" << QStringList{};
        // The four bills of May: ZP-A, JZ-C, JZ-D and ZP-B, listed by number.
        QTest::newRow("a month") << "2024-05" << QStringList{"JZ-C", "JZ-D", "ZP-A", "ZP-B"};
        QTest::newRow("a day") << "2024-06-02" << QStringList{"JZ-E"};
        QTest::newRow("lower case") << "abc" << QStringList{"JZ-F"};
        QTest::newRow("upper case") << "ABC" << QStringList{};
        QTest::newRow("mixed case") << "aBc" << QStringList{};
        // Payees of the K bills are 收款单位 plus their kind's code, so only 010 and 011 begin with
        // 01.
        QTest::newRow("part of payees") << "收款单位01" << QStringList{"K010", "K011"};
        // Every bill of kind 002 carries the kind name 进帐单.
        QTest::newRow("a kind's name") << "进帐" << QStringList{"JZ-C", "JZ-D", "JZ-E", "JZ-F"};
        // States are stored as codes; the text shown in the grid is not searched.
        QTest::newRow("a state's text is not its code") << "作废" << QStringList{};
    }

    // Each row sets the keyword and runs the pass at once through timChangeTimer, then clears it
    // to check that every bill comes back in order.
    void keywordPicksTheBills()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        TfrmPJQuery *w = openQueryOnFifteenBills();
        QVERIFY(w);
        w->edtPosition->setText(keyword);
        w->timChangeTimer();
        QCOMPARE(gridKeys(w->cdsGrid), found);
        QCOMPARE(w->dbgData->footerText(), QString::number(found.size()));
        // Cleared, every bill again, in the order of their numbers.
        w->edtPosition->clear();
        w->timChangeTimer();
        QCOMPARE(gridKeys(w->cdsGrid).size(), 15);
        // By number JZ bills come first, K bills next and ZP bills last, so JZ-C opens and ZP-B
        // closes the fifteen.
        QCOMPARE(gridKeys(w->cdsGrid).first(), QString("JZ-C"));
        QCOMPARE(gridKeys(w->cdsGrid).last(), QString("ZP-B"));
    }

    void builderCondition()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        // Answers the condition builder as an operator would: field 状态, the first choice of the
        // true/false group, add, OK. Any other dialog is rejected.
        ModalHandler modal([](QDialog *d) {
            auto *b = qobject_cast<TCha_WanNeng_fm *>(d);
            if (!b)
                return int(QDialog::Rejected);
            auto *fields = b->findChild<QComboBox *>("cmbField");
            fields->setCurrentIndex(fields->findText("状态"));
            b->findChild<QRadioButton *>("rgIsTrueFalseItem1")->setChecked(true);
            b->findChild<QPushButton *>("spbtnADD")->click();
            b->findChild<QPushButton *>("btnOK")->click();
            return b->result();
        });
        w->bbtnQuery->trigger();
        // The built condition replaces the kind's: JZ-E, the only bill with state 2, is found
        // although kind 001 was shown.
        QCOMPARE(w->WhereText, QString(" State='2' "));
        QCOMPARE(gridKeys(w->cdsGrid), QStringList{"JZ-E"});
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A condition the database rejects: its error, and the grid as it was.
    void rejectedLoadKeepsRows()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        // WhereText is public and read by the reload, so setting it directly sends a condition
        // naming an unknown column.
        w->WhereText = "NoSuchColumn = 1";
        w->bbtnRefresh->trigger();
        // One critical box naming the failed call and the column, and the grid keeps the two 001
        // bills it held before.
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes.first().icon, QMessageBox::Critical);
        QVERIFY(boxes->texts().first().contains("Error in GetDataSet"));
        QVERIFY(boxes->texts().first().contains("NoSuchColumn"));
        QCOMPARE(gridKeys(w->cdsGrid), (QStringList{"ZP-A", "ZP-B"}));
    }

    // One row per kind, named by its code and window class, passing the index into kinds().
    void opensBillInItsWindow_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kinds().size(); ++i)
            QTest::newRow(qPrintable(kinds().at(i).code + " " + kinds().at(i).cls)) << i;
    }

    void opensBillInItsWindow()
    {
        QFETCH(int, index);
        const Kind k = kinds().at(index);
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, k.code);
        doubleClickBill(w, k.billID);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QList<TfrmBaseToolPiaoJu *> bills = billWindows();
        QCOMPARE(bills.size(), 1);
        TfrmBaseToolPiaoJu *bill = bills.first();
        // The window's class is the one kinds() assigns to the code, and it holds the bill
        // double-clicked with the kind's code as its bill type.
        QCOMPARE(QString(bill->metaObject()->className()), k.cls);
        QCOMPARE(bill->cdsData->fieldByName("BillID")->asString(), k.billID);
        QCOMPARE(bill->Bill()->BillTypeID, k.code);
        // Unlike the query, whose FormKey is TfrmPJQuery, a bill window opened from the list
        // carries an empty FormKey.
        QCOMPARE(bill->FormKey(), QString());
        QVERIFY(bill->subWindow());
        QCOMPARE(bill->subWindow()->mdiArea(), mainWnd->mdiArea());
        // The bill window lives in the main window's MDI area and fills its viewport.
        QCOMPARE(bill->subWindow()->geometry(), mainWnd->mdiArea()->viewport()->rect());

        // Again, with the query in front: the same window comes forward.
        mainWnd->mdiArea()->setActiveSubWindow(w->subWindow());
        QCOMPARE(mainWnd->mdiArea()->activeSubWindow(), w->subWindow());
        doubleClickBill(w, k.billID);
        QCOMPARE(billWindows().size(), 1);
        QCOMPARE(mainWnd->mdiArea()->activeSubWindow(), bill->subWindow());
        // Another bill of that kind gets a window of its own.
        if (k.code == "001") {
            doubleClickBill(w, "ZP-B");
            QCOMPARE(billWindows().size(), 2);
        }
        QVERIFY(boxes->boxes.isEmpty());
    }

    // A bill shown by a window the menu opened, after a reload there, comes forward too.
    void windowOpenedElsewhereComesForward()
    {
        makeMain("0001");
        // The window is opened from the menu command, then made to show JZ-D through OpenBill, so
        // the query must find it by the bill it holds.
        mainWnd->BarItem("dxBarLargeButton3")->trigger(); // 进帐单 from the menu
        QCOMPARE(billWindows().size(), 1);
        TfrmBaseToolPiaoJu *fromMenu = billWindows().first();
        fromMenu->OpenBill("JZ-D");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, "002");
        doubleClickBill(w, "JZ-D");
        QCOMPARE(billWindows().size(), 1);
        QCOMPARE(mainWnd->mdiArea()->activeSubWindow(), fromMenu->subWindow());
    }

    // F2 opens 支票 and its navigation button; a second cheque the query opened
    // and closed with 退出 leaves that button; closing the first removes it.
    void navigationButtonStaysWithItsWindow()
    {
        makeMain("0001");
        // The main window must be active for the F2 key press to reach it; settle() lets the
        // resulting events run before counting windows.
        mainWnd->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWnd));
        QTest::keyClick(mainWnd, Qt::Key_F2);
        settle();
        QCOMPARE(billWindows().size(), 1);
        QPointer<TfrmBaseToolPiaoJu> first = billWindows().first();
        QAction *cheque = mainWnd->BarItem("dxBarLargeButton2");
        QCOMPARE(mainWnd->NavBarButtons(), QList<QAction *>{cheque});

        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, "001");
        doubleClickBill(w, "ZP-B");
        QCOMPARE(billWindows().size(), 2);
        // The second cheque window is whichever bill window is not the first one.
        QPointer<TfrmBaseToolPiaoJu> second;
        for (TfrmBaseToolPiaoJu *b : billWindows())
            if (b != first)
                second = b;
        QVERIFY(second);
        QCOMPARE(second->windowTitle(), first->windowTitle());
        QCOMPARE(second->cdsData->fieldByName("BillID")->asString(), QStringLiteral("ZP-B"));
        const QList<QAction *> withQuery = mainWnd->NavBarButtons();
        QCOMPARE(withQuery.size(), 2);
        QCOMPARE(withQuery.first(), cheque);

        // The window is closed through its own exit command found by object name.
        auto *exit = second->findChild<QAction *>(QStringLiteral("bbtnExit"));
        QVERIFY(exit);
        exit->trigger();
        settle();
        // QPointer turns null when the window is deleted, so this proves it was destroyed and not
        // only hidden.
        QVERIFY(second.isNull());
        QVERIFY(first);
        // The navigation buttons after closing the second cheque are exactly those seen while it
        // was open.
        QCOMPARE(mainWnd->NavBarButtons(), withQuery);

        // The button still brings the first cheque to the front.
        mainWnd->mdiArea()->setActiveSubWindow(w->subWindow());
        // Triggering the cheque button activates the first cheque window and opens no other.
        cheque->trigger();
        QCOMPARE(mainWnd->mdiArea()->activeSubWindow(), first->subWindow());
        QCOMPARE(billWindows().size(), 1);

        first->findChild<QAction *>(QStringLiteral("bbtnExit"))->trigger();
        settle();
        QVERIFY(first.isNull());
        // Once the first cheque is closed, its button goes and only the other entry of withQuery
        // stays.
        QCOMPARE(mainWnd->NavBarButtons(), QList<QAction *>{withQuery.last()});
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
    }

    void noRightOpensNothing()
    {
        // Operator 0009 gets four menu names, none of them the cheque command dxBarLargeButton2,
        // while dxBarLargeButton3 opens 进帐单 elsewhere in this file.
        addOperator("0009", "G009", {"bbtnReport", "bbtnDaiyReport", "bbtnKuCun", "dxBarLargeButton3"});
        makeMain("0009");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        // The number of PubMaxID rows before the attempt, compared afterwards to show that a
        // refused opening creates none.
        const int before = folder->value("SELECT COUNT(*) FROM PubMaxID").toInt();
        // No kind is chosen: the query opens on 001, so ZP-A is already in the grid.
        doubleClickBill(w, "ZP-A");
        QCOMPARE(boxes->texts(), QStringList{"没有使用“支票”的权限！"});
        QCOMPARE(boxes->boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(billWindows().size(), 0);
        // No bill number drawn either.
        QCOMPARE(folder->value("SELECT COUNT(*) FROM PubMaxID").toInt(), before);
        boxes->clear();
        // A kind he may use opens.
        chooseKind(w, "002");
        doubleClickBill(w, "JZ-C");
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(billWindows().size(), 1);
        QCOMPARE(QString(billWindows().first()->metaObject()->className()), QString("TfrmJinZhangS"));
    }

    // A bill deleted since the list was read: no window, no bill number drawn,
    // and the clerk reads why.
    void deletedBillOpensNothing()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, "002");
        // The row goes from the database but not from the grid, which is not reloaded, so JZ-D can
        // still be double-clicked.
        folder->exec("DELETE FROM PiaoJu WHERE BillID = 'JZ-D'");
        // All PubMaxID rows are kept to compare whole afterwards, so an update to any counter
        // would show, not only an added row.
        const QList<QVariantList> counters = folder->rows("SELECT * FROM PubMaxID");
        doubleClickBill(w, "JZ-D");
        QCOMPARE(boxes->texts(), QStringList{"该票据已被删除或不存在，请刷新。"});
        QCOMPARE(billWindows().size(), 0);
        QCOMPARE(folder->rows("SELECT * FROM PubMaxID"), counters);
        // A stored bill of the same list still opens.
        boxes->clear();
        doubleClickBill(w, "JZ-C");
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(billWindows().size(), 1);
    }

    // Right-clicking the working grid's header in 列自定义 opens the header menu;
    // 字段标题名修改 opens centred on the screen.
    void layoutDialogHeaderMenuAndCentredRename()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        const int remark = w->dbgData->columnForField("Remark");
        QStringList entries;
        bool hidden = false;
        // The editor is shown without a modal loop so a real context-menu event can reach its
        // header; the inner lambda lets a failed QVERIFY leave it early while e->hide() still
        // runs.
        ModalHandler modal([&](QDialog *d) {
            auto *e = qobject_cast<TcxGridViewLayoutEditor *>(d);
            if (!e)
                return int(QDialog::Rejected);
            e->show();
            [&] {
                QVERIFY(QTest::qWaitForWindowExposed(e));
                DataGrid *g = e->WorkingGrid();
                QHeaderView *h = g->view()->horizontalHeader();
                g->view()->scrollTo(g->model()->index(0, remark));
                // The point lies 4 pixels inside the left edge of the Remark section, halfway down
                // the header, after scrolling that column into view.
                const QPoint at(h->sectionViewportPosition(remark) + 4, h->height() / 2);
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
                QApplication::sendEvent(h->viewport(), &click);
                auto *menu = e->findChild<QMenu *>("pmGrid");
                QVERIFY(menu);
                QTRY_VERIFY(menu->isVisible());
                // Menu texts in order; a separator's text is empty, which is the empty entry in
                // the expected list.
                for (QAction *a : menu->actions())
                    entries << a->text();
                menu->findChild<QAction *>("pmGridHideColumn")->trigger();
                menu->hide();
                // The hide command must act on the working grid of the dialog.
                hidden = !g->isColumnVisible(remark);
            }();
            e->hide();
            return int(QDialog::Rejected);
        });
        w->dxBarLargeButton1->trigger();
        QCOMPARE(entries, (QStringList{"隐藏此列", "字段选择器", "", "最佳宽度", "最佳宽度(所有列)"}));
        QVERIFY(hidden);

        // The rename dialog, asked from a window in a corner, opens in the middle.
        QWidget corner;
        // A small window near the screen's corner is the rename dialog's parent, so any centring
        // on the parent would differ from centring on the screen.
        corner.setGeometry(10, 10, 200, 100);
        corner.show();
        TfrmFieldColumnEdit rename(&corner);
        rename.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rename));
        const QPoint middle = rename.screen()->availableGeometry().center();
        // Centred within 4 pixels, Manhattan distance, of the middle of the available screen area;
        // on failure the message gives the centre found.
        QVERIFY2((rename.frameGeometry().center() - middle).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(rename.frameGeometry().center().x()).arg(rename.frameGeometry().center().y())));
        rename.hide();
    }

    void emptyGridOpensNothing()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        // All bills are deleted and the grid reloaded, so the double-click at 20,20 lands on an
        // empty view.
        folder->exec("DELETE FROM PiaoJu");
        w->bbtnRefresh->trigger();
        QCOMPARE(w->cdsGrid->recordCount(), 0);
        QTest::mouseDClick(w->dbgData->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(billWindows().size(), 0);
        QVERIFY(boxes->boxes.isEmpty());
    }

    // Confirmed layout: captions (a renamed one too), order and hidden columns come
    // back when the window opens again; the rows in the dialog are read-only.
    void layoutConfirmedComesBack()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        const int remark = w->dbgData->columnForField("Remark");
        const int kind = w->dbgData->columnForField("PjZhongLei");
        // Answers for the rename dialogs, taken in order; an empty list at the end shows that
        // exactly three renames were asked for.
        QStringList renames{"备注", "种类", "说明"};
        bool sawLayout = false;
        ModalHandler modal([&](QDialog *d) {
            if (auto *f = qobject_cast<TfrmFieldColumnEdit *>(d)) {
                f->sedtNew->setText(renames.takeFirst());
                f->accept();
                return int(QDialog::Accepted);
            }
            auto *e = qobject_cast<TcxGridViewLayoutEditor *>(d);
            if (!e)
                return int(QDialog::Rejected);
            sawLayout = true;
            // As above, the inner lambda lets a failed check end early while the editor is still
            // confirmed with speOk.
            [&] {
                QCOMPARE(e->windowTitle(), QString("列自定义"));
                DataGrid *g = e->WorkingGrid();
                QCOMPARE(visibleCaptions(g), visibleCaptions(w->dbgData));
                // Read-only rows: no edit reaches the rows or the database.
                QAbstractItemModel *m = g->model();
                const QModelIndex cell = m->index(0, remark);
                QVERIFY(!(m->flags(cell) & Qt::ItemIsEditable));
                QVERIFY(!m->setData(cell, "改过"));
                // Calling edit() on the working grid's dataset throws, so the rows cannot be
                // changed through it either.
                QVERIFY_THROWS_EXCEPTION(std::exception, g->dataSet()->edit());
                // The customisation form: hide two columns, retitle both entries.
                e->findChild<QPushButton *>("LbButton1")->click();
                GridCustomizationForm *form = e->CustomizationForm();
                QVERIFY(form && form->isVisible());
                QCOMPARE(form->itemsList()->toolTip(), QString("双击可修改该字段列的名称"));
                form->hideColumn(remark);
                form->hideColumn(kind);
                QListWidget *list = form->itemsList();
                // The list shows the hidden columns, so it holds the two just hidden.
                QCOMPARE(list->count(), 2);
                auto entryOf = [&](int column) {
                    for (int i = 0; i < list->count(); ++i)
                        if (GridCustomizationForm::columnOf(list->item(i)) == column)
                            return list->item(i);
                    return static_cast<QListWidgetItem *>(nullptr);
                };
                auto doubleClick = [&](QListWidgetItem *item) {
                    list->setCurrentItem(item);
                    const QPoint at = list->visualItemRect(item).center();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                };
                // 票据种类 becomes 备注: two entries with one caption ...
                doubleClick(entryOf(kind));
                QCOMPARE(g->columnCaption(kind), QString("备注"));
                QCOMPARE(entryOf(kind)->text(), QString("备注"));
                // ... and the entry double-clicked is the one retitled.
                doubleClick(entryOf(kind));
                QCOMPARE(g->columnCaption(kind), QString("种类"));
                QCOMPARE(g->columnCaption(remark), QString("备注"));
                doubleClick(entryOf(remark));
                QCOMPARE(g->columnCaption(remark), QString("说明"));
                // 说明 back to the front of the grid.
                form->showColumn(remark, 0);
                QCOMPARE(g->visibleColumns().first(), remark);
                QCOMPARE(list->count(), 1);
                // The window's grid is untouched until 确定.
                QCOMPARE(w->dbgData->columnCaption(remark), QString("备注"));
                QVERIFY(w->dbgData->isColumnVisible(kind));
            }();
            e->findChild<QPushButton *>("speOk")->click();
            return e->result();
        });
        w->dxBarLargeButton1->trigger();
        QVERIFY(sawLayout);
        QVERIFY(renames.isEmpty());
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(w->dbgData->columnCaption(remark), QString("说明"));
        QCOMPARE(w->dbgData->visibleColumns().first(), remark);
        QVERIFY(!w->dbgData->isColumnVisible(kind));
        QCOMPARE(w->dbgData->columnCaption(kind), QString("种类"));
        // Confirming stores the layout under the form's key, TfrmPJQuery.
        QVERIFY(!TfrmBaseTool::StoredLayout("TfrmPJQuery").isEmpty());
        // Nothing of the rows changed anywhere.
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        QCOMPARE(folder->value("SELECT COUNT(*) FROM PiaoJu WHERE Remark = '改过'").toInt(), 0);

        // Closed and opened again: the stored layout comes back.
        w->close();
        // The close takes effect after the event loop runs, so the test polls until the query is
        // gone before opening a new one.
        QTRY_VERIFY(!openQueryExists());
        TfrmPJQuery *again = openQuery();
        QVERIFY(again && again != w);
        QCOMPARE(again->dbgData->columnCaption(remark), QString("说明"));
        QCOMPARE(again->dbgData->visibleColumns().first(), remark);
        QVERIFY(!again->dbgData->isColumnVisible(kind));
        QCOMPARE(again->dbgData->columnCaption(kind), QString("种类"));
        // The builder offers the columns by their new captions.
        QStringList offered;
        // Collects the field names offered by the builder and rejects it; it asks for no
        // condition.
        ModalHandler builder([&](QDialog *d) {
            auto *fields = d->findChild<QComboBox *>("cmbField");
            for (int i = 0; fields && i < fields->count(); ++i)
                offered << fields->itemText(i);
            return int(QDialog::Rejected);
        });
        again->bbtnQuery->trigger();
        // Remark, moved to the front and named 说明, comes first; 票据种类, hidden, is not offered.
        QCOMPARE(offered.first(), QString("说明"));
        QVERIFY(!offered.contains("种类"));
    }

    void layoutCancelStoresNothing()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        // The grid's layout as text, to check that a cancelled dialog leaves it exactly as it was.
        const QString before = w->dbgData->saveLayout();
        ModalHandler modal([&](QDialog *d) {
            auto *e = qobject_cast<TcxGridViewLayoutEditor *>(d);
            if (!e)
                return int(QDialog::Rejected);
            // Hides BillID, renames State and moves Remark to the front in the working grid, then
            // cancels.
            DataGrid *g = e->WorkingGrid();
            g->setColumnVisible(g->columnForField("BillID"), false);
            g->setColumnCaption(g->columnForField("State"), "状态X");
            g->moveColumn(g->columnForField("Remark"), 0);
            e->findChild<QPushButton *>("speCancel")->click();
            return e->result();
        });
        w->dxBarLargeButton1->trigger();
        QCOMPARE(w->dbgData->saveLayout(), before);
        // A cancelled dialog stores no layout under TfrmPJQuery.
        QVERIFY(TfrmBaseTool::StoredLayout("TfrmPJQuery").isEmpty());
    }

    void printsTheListedBills()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        chooseKind(w, "002");
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath("list.pdf");
        int printed = 0;
        // Every print request is sent to a PDF file in a temporary folder and counted, so the test
        // reads what was printed.
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            ++printed;
            return true;
        });
        int pages = 0;
        // The preview reports its page count, then prints through its own action; the dialog is
        // then rejected.
        ModalHandler modal([&](QDialog *d) {
            auto *p = qobject_cast<TablePreviewDialog *>(d);
            if (!p)
                return int(QDialog::Rejected);
            pages = p->view()->pageCount();
            p->findChild<QAction *>("actPrint")->trigger();
            return int(QDialog::Rejected);
        });
        w->bbtnPrint->trigger();
        QCOMPARE(printed, 1);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        // When that environment variable names a folder, the printed PDF is also copied there to
        // look at.
        if (qEnvironmentVariableIsSet("QXPD_SHOTS"))
            QFile::copy(pdf, qEnvironmentVariable("QXPD_SHOTS") + "/query-list.pdf");
        const QString t = pdfText(pdf);
        QVERIFY(pages >= 2); // 29 columns do not fit one page's width
        // The page footer gives the page number and the page count, so 第1页共N页 must use the same N
        // as the preview.
        QVERIFY2(t.contains(QString("第1页共%1页").arg(pages)), qPrintable(t));
        QCOMPARE(t.count("票据查询"), pages);
        for (const auto &c : TfrmPJQuery::GridColumns())
            QVERIFY2(t.contains(c.second), qPrintable(c.second));
        for (const QString id : {"JZ-C", "JZ-D", "JZ-E", "JZ-F"})
            QVERIFY2(t.contains(id), qPrintable(id));
        QVERIFY(t.contains("已开") && t.contains("作废") && t.contains("未开"));
        QVERIFY(t.contains("2024-06-02"));
        QVERIFY(!t.contains("ZP-A"));
        // Every page names its rows: the pages with further columns repeat
        // 流水号 and 票据号 at the left, with each row's bill number.
        QCOMPARE(t.count("流水号"), pages);
        QCOMPARE(t.count("票据号"), pages);
        for (const QString id : {"JZ-C", "JZ-D", "JZ-E", "JZ-F"})
            QVERIFY2(t.count(id) == pages, qPrintable(id));
        // Amounts with two decimals, as the grid shows them.
        for (const QString amount : {"200.00", "300.00", "400.00", "500.00"})
            QVERIFY2(t.contains(amount), qPrintable(amount));
        // The grid's model shows JZ-C's amount with two decimals as well, matching the printed
        // text.
        const int amountColumn = w->dbgData->columnForField("XiaoxieJiner");
        QVERIFY(w->cdsGrid->locate("BillID", "JZ-C"));
        QCOMPARE(w->dbgData->model()->index(w->cdsGrid->recNo(), amountColumn).data().toString(), QString("200.00"));

        // The rows as shown: a keyword narrows the print too.
        w->edtPosition->setText("abc");
        QVERIFY(runOutKeywordDelay(w));
        QTRY_COMPARE_WITH_TIMEOUT(w->cdsGrid->recordCount(), 1, 2000);
        // The old file is removed so t2 can only read the new print, which must hold JZ-F alone.
        QFile::remove(pdf);
        w->bbtnPrint->trigger();
        const QString t2 = pdfText(pdf);
        QVERIFY(t2.contains("JZ-F"));
        QVERIFY(!t2.contains("JZ-C"));
    }

    // Every command that reads or lays out the whole list shows the busy cursor
    // while it works and the arrow again when it is done; a dialog it opens is
    // answered under the arrow.
    void waitsShowTheBusyCursor()
    {
        makeMain("0001");
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        // A command counts as showing the busy cursor when the wait cursor was shown at least once
        // during it and no override cursor is left afterwards.
        auto showsWait = [](const std::function<void()> &command) {
            const int before = WaitCursor::timesShown();
            command();
            return WaitCursor::timesShown() > before && QGuiApplication::overrideCursor() == nullptr;
        };
        QVERIFY(showsWait([&] { w->bbtnRefresh->trigger(); }));
        QVERIFY(showsWait([&] { chooseKind(w, "002"); }));
        w->dateBegin->setDate(QDate(2024, 1, 1));
        w->dateEnd->setDate(QDate(2024, 12, 31));
        QVERIFY(showsWait([&] { w->SpeedButton1->click(); }));
        QCOMPARE(w->cdsGrid->recordCount(), 15);
        QVERIFY(showsWait([&] {
            w->edtPosition->setText("abc");
            w->timChangeTimer();
        }));
        QCOMPARE(w->cdsGrid->recordCount(), 1);
        // Starts as BusyCursor so the check below fails if the preview dialog never appeared.
        Qt::CursorShape underPreview = Qt::BusyCursor;
        ModalHandler modal([&](QDialog *) {
            const QCursor *c = QGuiApplication::overrideCursor();
            // A null override cursor means the plain arrow is in use while the dialog waits for an
            // answer.
            underPreview = c ? c->shape() : Qt::ArrowCursor;
            return int(QDialog::Rejected);
        });
        QVERIFY(showsWait([&] { w->bbtnPrint->trigger(); }));
        QCOMPARE(underPreview, Qt::ArrowCursor);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
    }

    void exportsTheGrid()
    {
        makeMain("0001");
        // Records shell requests instead of carrying them out; the export must make exactly one.
        ShellRecorder shell;
        TfrmPJQuery *w = openQuery();
        QVERIFY(w);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("bills.xls");
        // The save dialog is answered with a path in a temporary folder.
        Modal::setFileHandler([&](const Modal::FileRequest &) { return path; });
        w->bbtnExcel->trigger();
        QCOMPARE(shell.requests.size(), 1);
        const XlsSheet s = readXlsFirstSheet(path);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        // A header row plus one row for each bill of kind 001, ZP-A and ZP-B, in grid order.
        QCOMPARE(s.rows.size(), 3);
        QCOMPARE(s.cell(0, 0).value.toString(), QString("流水号"));
        QCOMPARE(s.cell(1, 0).value.toString(), QString("ZP-A"));
        // Column 25 is 状态, the twenty-sixth caption of the grid's columns, written as the texts
        // the grid shows and not as codes.
        QCOMPARE(s.cell(0, 25).value.toString(), QString("状态"));
        QCOMPARE(s.cell(1, 25).value.toString(), QString("已开"));
        QCOMPARE(s.cell(2, 25).value.toString(), QString("未开"));
    }
};

// Creates the application object and runs every private slot of TestPJQuery as a test, with init()
// before and cleanup() after each.
QTEST_MAIN(TestPJQuery)
#include "tst_pjquery.moc"
