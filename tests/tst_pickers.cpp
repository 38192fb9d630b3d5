// The picker dialogs and routines over a fixture database, driven through the
// modal seam: keyword filter after the delay, Enter, double-click, Cancel.
#include "core/BillIDSelectDefineFrm.h"
#include "core/CommonHelpFrm.h"
#include "core/QXPubDataCenter.h"
#include "core/TreeCommonHelpFrm.h"
#include "system/apperror.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "support/keyword.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Checks the picker routines and dialogs against fixed rows by installing a ModalHandler whose
// callback receives each dialog while it runs modally. The callback inspects the dialog, drives it
// with keys, clicks or buttons, and returns the result code the routine sees. The test then checks
// the key, name and extra arguments the routine wrote back. The helpers find widgets by object
// name: dbgData is the grid, edtPosition the keyword box, and speOk, speCancel and spbtnAppend the
// buttons. Checks inside a handler sit in a void lambda that is called at once, because QCOMPARE
// and QVERIFY do a bare return on failure, which an int-returning handler cannot do; the handler
// still goes on to close the dialog.
DataGrid *gridOf(QDialog *d) { return d->findChild<DataGrid *>("dbgData"); }
// Reads the view model's row count at this moment, so after a keyword filter only the matching
// rows are counted.
int listRows(QDialog *d) { return gridOf(d)->view()->model()->rowCount(); }
// Returns the dialog's push button with that object name, or null if the dialog has none.
QPushButton *button(QDialog *d, const char *name) { return d->findChild<QPushButton *>(name); }

// Types a keyword; the filter applies when the box's delay has run out, not at once.
void typeKeyword(QDialog *d, const QString &keyword, int expectRows)
{
    // edtPosition is the keyword box that every picker dialog filters on.
    auto *edit = d->findChild<QLineEdit *>("edtPosition");
    QVERIFY(edit);
    // Taken before typing so the count can be checked as unchanged while the delay is still
    // running.
    const int before = listRows(d);
    edit->setFocus();
    edit->clear();
    for (QChar c : keyword) // one keystroke a character (QTest types ASCII only)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // An unchanged count proves the filter is waiting only when the expected count differs.
    // Clearing a full list of 3 rows back to 3 would pass either way, so that case skips the
    // check.
    if (before != expectRows)
        QCOMPARE(listRows(d), before); // not before the delay
    // Ends the keyword box's delay without waiting for it; QVERIFY fails the test if that did not
    // work.
    QVERIFY(runOutKeywordDelay(d));
    // Polls for up to 2000 ms, because the filtered rows can appear on a later pass of the event
    // loop rather than at once.
    QTRY_COMPARE_WITH_TIMEOUT(listRows(d), expectRows, 2000);
}

// Makes the row current in the first visible column, as a keyboard move would, without any mouse
// event.
void selectRow(QDialog *d, int row)
{
    QTableView *v = gridOf(d)->view();
    v->setCurrentIndex(v->model()->index(row, gridOf(d)->visibleColumns().first()));
}

// Clicks and then double-clicks the centre of the row's first visible cell, so the row is current
// before the double-click picks it.
void doubleClickRow(QDialog *d, int row)
{
    QTableView *v = gridOf(d)->view();
    const QModelIndex ix = v->model()->index(row, gridOf(d)->visibleColumns().first());
    const QPoint p = v->visualRect(ix).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
}

// Finds the column by field name, so the check does not depend on the order of the columns.
QString cell(QDialog *d, int row, const QString &field)
{
    DataGrid *g = gridOf(d);
    return g->view()->model()->index(row, g->columnForField(field)).data().toString();
}

} // namespace

// Qt Test runs each private slot as one test case and calls init before it and cleanup after it.
class TestPickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void flatFiltersAfterDelayAndPicksByEnter();
    void flatDoubleClickPicksTheClickedRow();
    void flatCancelKeepsArguments();
    void flatEmptyListOnlyCancels();
    void flatSingleVisibleFieldGivesNullName();
    void flatPositionsOnIncomingKeyAndLeavesDataSetSorted();
    void currencyReturnsSymbolAndRemark();
    void pickExReadErrors();
    void customerAndDrawerShareLastCustomID();
    void customerAppendButtonConfirms();
    void drawerNeverShowsOrSearchesThePassword();

    void treeListShowsChildrenOfTheNode();
    void treeDoubleClickPicksNodeAndRoot();
    void treeKeywordAcrossLevels();
    void treeMinLengthBlocksBlankCode();
    void treeOpensOnIncomingKeyAndSearchesParentCodes();

    void billListsTheChosenDaysOnly();
    void billDoubleClickOnEmptyListAsksForData();
    void billEmptyKindListsEveryKind();

    void routinesCaptionTheirLists_data();
    void routinesCaptionTheirLists();
    void downInTheKeywordMovesIntoTheList();

private:
    // A fresh fixture database for each test: init creates it and cleanup drops it, so no rows
    // carry over between tests.
    std::unique_ptr<TestProgramFolder> m_folder;
};

// Each table is emptied and then seeded. ZhaiYao and SPDanWei rows go in out of key order so the
// tests can show that the lists sort by key. 'nfcg' is lower case so the tests can show that
// matching respects letter case. CPDanWei shares the key 000003 with a payee, which the
// LastCustomID test uses.
void TestPickers::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    TestProgramFolder &f = *m_folder;
    f.exec("DELETE FROM ZhaiYao");
    f.exec("INSERT INTO ZhaiYao (SID, ZYName, ZYZJM) VALUES "
           "('003','华北货款','HBHK'),('001','北京出差','BJCC'),('002','南方采购','nfcg')");
    f.exec("DELETE FROM BiZhong");
    f.exec("INSERT INTO BiZhong (SID, BZName, BZFuHao, Remark) VALUES "
           "('001','人民币','￥','本位币'),('002','美元','$','外币')");
    f.exec("DELETE FROM KM");
    f.exec("INSERT INTO KM (SID, KMName) VALUES ('1001','现金'),('1002','银行存款')");
    f.exec("DELETE FROM SPDanWei");
    f.exec("INSERT INTO SPDanWei (CustomID, CustomName, ZongBankName, BankName, BankAcc, BankHangHao, SPSheng, SPShi) "
           "VALUES ('000001','甲公司','工商银行','工行海淀支行','6222001','102','北京','北京'),"
           "('000003','丙公司','建设银行','建行徐汇支行','6227003','105','上海','上海'),"
           "('000002','乙公司','农业银行','农行天河支行','6228002','103','广东','广州')");
    f.exec("DELETE FROM CPDanWei");
    f.exec("INSERT INTO CPDanWei (CustomID, CustomName, ZongBankName, BankName, BankAcc, BankHangHao, SPSheng, SPShi, "
           "ZFPassword) VALUES ('000003','本公司基本户','工商银行','工行总行营业部','0200001','102','北京','北京','778899'),"
           "('000004','本公司一般户','中国银行','中行分行','0400004','104','北京','北京','123456')");
    f.exec("DELETE FROM DQType");
    // Three levels of regions under root ParentID '0': 001 has children 001001 and 001002, 001001
    // has child 001001001, and 002 has child 002001.
    f.exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES "
           "('001','北京','0',1),('002','上海','0',1),('001001','海淀','001',2),('001002','朝阳','001',2),"
           "('001001001','中关村','001001',3),('002001','徐汇','002',2)");
    f.exec("DELETE FROM Banks");
    f.exec("INSERT INTO Banks (SID, BankName, ParentID, LevelNum) VALUES "
           "('001','工商银行','0',1),('002','建设银行','0',1)");
    f.exec("DELETE FROM PiaoJu");
    // Of these bills, one is on the day before the pinned day, three are on the pinned day (two of
    // kind 001 and one of kind 004), and one is on the day after.
    f.exec("INSERT INTO PiaoJu (BillID, PJTypeID, PJTypeName, CPDate, State, SPName, CPName) VALUES "
           "('B-yesterday','001','支票','2026-03-09','1','甲','本'),"
           "('B-today-1','001','支票','2026-03-10','1','甲公司','本公司'),"
           "('B-today-2','001','支票','2026-03-10','0','乙公司','本公司'),"
           "('B-today-other','004','电汇凭证','2026-03-10','1','丙公司','本公司'),"
           "('B-tomorrow','001','支票','2026-03-11','1','丙','本')");
    // Pins the Clock so the bill picker's default range falls on the three bills seeded for that
    // day.
    Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
}

// Resets the clock with a null QDateTime before the folder, and its database, are released.
void TestPickers::cleanup()
{
    Clock::setNow(QDateTime());
    m_folder.reset();
}

// Trace: the three rows sort to 001, 002, 003. The keyword 北 matches 北京出差 (001) and 华北货款 (003).
// NFCG matches nothing, because the stored code is 'nfcg', so OK is disabled. Clearing the keyword
// brings back 3 rows. Typing 北 again and selecting row 1 leaves 003 current.
void TestPickers::flatFiltersAfterDelayAndPicksByEnter()
{
    QString caption;
    ModalHandler h([&](QDialog *d) {
        caption = d->windowTitle();
        [&] {
            QCOMPARE(listRows(d), 3);
            QCOMPARE(cell(d, 0, "SID"), QStringLiteral("001")); // sorted by the key
            QCOMPARE(gridOf(d)->columnCaption(0), QStringLiteral("编号    "));
            typeKeyword(d, "北", 2);
            QCOMPARE(cell(d, 0, "ZYName"), QStringLiteral("北京出差"));
            QCOMPARE(cell(d, 1, "ZYName"), QStringLiteral("华北货款"));
            typeKeyword(d, "NFCG", 0); // letter case counts
            QVERIFY(!button(d, "speOk")->isEnabled());
            typeKeyword(d, "", 3);
            typeKeyword(d, "北", 2);
            selectRow(d, 1);
        }();
        // Return in the keyword box accepts the dialog on the current grid row, not on the text
        // that was typed.
        QTest::keyClick(d->findChild<QLineEdit *>("edtPosition"), Qt::Key_Return);
        // The handler's return value is what the modal call hands back to the routine, so
        // returning d->result() passes on the result the dialog itself set.
        return d->result();
    });
    QVariant key, name;
    QVERIFY(SelectZhaiYao(key, name));
    QCOMPARE(caption, QStringLiteral("选择用途摘要"));
    QCOMPARE(key.toString(), QStringLiteral("003"));
    QCOMPARE(name.toString(), QStringLiteral("华北货款"));
}

// KM sorts to 1001, 1002, so double-clicking row 1 accepts 1002 without OK or Enter.
void TestPickers::flatDoubleClickPicksTheClickedRow()
{
    ModalHandler h([&](QDialog *d) {
        doubleClickRow(d, 1);
        return d->result();
    });
    QVariant key, name;
    QVERIFY(SelectKM(key, name));
    QCOMPARE(key.toString(), QStringLiteral("1002"));
    QCOMPARE(name.toString(), QStringLiteral("银行存款"));
}

// Escape rejects the dialog. All four arguments, including symbol and remark, keep the values they
// came in with.
void TestPickers::flatCancelKeepsArguments()
{
    ModalHandler h([&](QDialog *d) {
        QTest::keyClick(d->findChild<QLineEdit *>("edtPosition"), Qt::Key_Escape);
        return d->result();
    });
    QVariant key("kept"), name("also kept"), sym("s"), rem("r");
    QVERIFY(!SelectBiZhong(key, name, sym, rem));
    QCOMPARE(key.toString(), QStringLiteral("kept"));
    QCOMPARE(name.toString(), QStringLiteral("also kept"));
    QCOMPARE(sym.toString(), QStringLiteral("s"));
    QCOMPARE(rem.toString(), QStringLiteral("r"));
}

// With no rows, neither Return nor a double-click on the empty viewport closes the dialog. Only
// Escape ends it, and the routine returns false.
void TestPickers::flatEmptyListOnlyCancels()
{
    m_folder->exec("DELETE FROM KM");
    bool stayedOpen = false;
    bool okEnabled = true;
    ModalHandler h([&](QDialog *d) {
        okEnabled = button(d, "speOk")->isEnabled();
        QTest::keyClick(d->findChild<QLineEdit *>("edtPosition"), Qt::Key_Return);
        QTest::mouseDClick(gridOf(d)->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        // Recorded before Escape, because after Escape the dialog would no longer be visible.
        stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
        QTest::keyClick(d->findChild<QLineEdit *>("edtPosition"), Qt::Key_Escape);
        return d->result();
    });
    QVariant key, name;
    QVERIFY(!SelectKM(key, name));
    QVERIFY(!okEnabled);
    QVERIFY(stayedOpen);
}

// The caller hides SID, so the grid shows one column. The key then gets the current row's KMName,
// and the name is set to null, replacing the "x" it came in with.
void TestPickers::flatSingleVisibleFieldGivesNullName()
{
    std::unique_ptr<ClientDataSet> ds(OpenQuery("Select KMName, SID From KM"));
    ds->fieldByName("SID")->setVisible(false);
    int visibleColumns = -1;
    ModalHandler h([&](QDialog *d) {
        visibleColumns = int(gridOf(d)->visibleColumns().size());
        button(d, "speOk")->click();
        return d->result();
    });
    // Pick is called on a dialog the test builds itself, with a dataset the test opened, rather
    // than through a Select routine.
    TfrmCommonHelp dlg;
    QVariant key, name("x");
    QVERIFY(dlg.Pick(ds.get(), key, name, "单列"));
    QCOMPARE(visibleColumns, 1);
    QCOMPARE(key.toString(), QStringLiteral("现金"));
    QVERIFY(name.isNull());
}

// The incoming key 002 makes the dialog open on row 1. After Cancel, the caller's dataset must
// have no filter and no filter handler, must stay indexed on SID, and must be positioned on the
// row the dialog left current.
void TestPickers::flatPositionsOnIncomingKeyAndLeavesDataSetSorted()
{
    std::unique_ptr<ClientDataSet> ds(OpenQuery(" Select A.SID,A.ZYName,A.ZYZJM From ZhaiYao A "));
    int openedOn = -1;
    ModalHandler h([&](QDialog *d) {
        openedOn = gridOf(d)->view()->currentIndex().row();
        typeKeyword(d, "南", 1);
        button(d, "speCancel")->click();
        return d->result();
    });
    TfrmCommonHelp dlg;
    QVariant key("002"), name;
    QVERIFY(!dlg.Pick(ds.get(), key, name, "x"));
    QCOMPARE(openedOn, 1);
    QCOMPARE(ds->recordCount(), 3); // no filter left behind
    QVERIFY(!ds->onFilterRecord());
    QCOMPARE(ds->indexFieldNames(), QStringLiteral("SID"));
    QCOMPARE(ds->fieldByName("SID")->asString(), QStringLiteral("002")); // where the dialog left it

    // A key that is not there: the first row.
    ModalHandler h2([&](QDialog *d) {
        openedOn = gridOf(d)->view()->currentIndex().row();
        // Rejects at once without driving the dialog, so only the opening row is observed.
        return int(QDialog::Rejected);
    });
    TfrmCommonHelp dlg2;
    QVariant missing("999");
    // Key 999 is not in the list, so the dialog opens on row 0.
    QVERIFY(!dlg2.Pick(ds.get(), missing, name, "x"));
    QCOMPARE(openedOn, 0);
}

// Row 1 is 002. The symbol and remark arguments are filled from the BZFuHao and Remark columns of
// the picked row, and column 3's caption keeps its padding spaces.
void TestPickers::currencyReturnsSymbolAndRemark()
{
    ModalHandler h([&](QDialog *d) {
        [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("选择币种类型"));
            QCOMPARE(gridOf(d)->columnCaption(3), QStringLiteral("备注       "));
        }();
        selectRow(d, 1);
        button(d, "speOk")->click();
        return d->result();
    });
    QVariant key, name, sym, rem;
    QVERIFY(SelectBiZhong(key, name, sym, rem));
    QCOMPARE(key.toString(), QStringLiteral("002"));
    QCOMPARE(name.toString(), QStringLiteral("美元"));
    QCOMPARE(sym.toString(), QStringLiteral("$"));
    QCOMPARE(rem.toString(), QStringLiteral("外币"));
}

// OK is clicked in every dialog that opens here. The first two cases must throw before any dialog
// appears. Both throwing cases set a and b to null even though they fail.
void TestPickers::pickExReadErrors()
{
    ModalHandler h([&](QDialog *d) {
        button(d, "speOk")->click();
        return d->result();
    });
    // Three fields and no names: the fourth is missing.
    std::unique_ptr<ClientDataSet> ds(OpenQuery("Select SID, ZYName, ZYZJM From ZhaiYao"));
    QVariant key, name, a("a"), b("b");
    {
        TfrmCommonHelp dlg;
        QVERIFY_THROWS_EXCEPTION(AppError, dlg.PickEx(ds.get(), key, name, a, b, "x", QString(), QString()));
        QVERIFY(a.isNull() && b.isNull());
    }
    {
        TfrmCommonHelp dlg;
        a = "a";
        // A field name that the dataset lacks throws just as a missing fourth field does.
        QVERIFY_THROWS_EXCEPTION(AppError, dlg.PickEx(ds.get(), key, name, a, b, "x", "ZYZJM", "Nope"));
        QVERIFY(a.isNull() && b.isNull());
    }
    {
        TfrmCommonHelp dlg;
        // Named fields fill a and b from the picked row. Row 0 is 001, so a and b get its mnemonic
        // code and name.
        QVERIFY(dlg.PickEx(ds.get(), key, name, a, b, "x", "ZYZJM", "ZYName"));
        QCOMPARE(a.toString(), QStringLiteral("BJCC"));
        QCOMPARE(b.toString(), QStringLiteral("北京出差"));
    }
    // Fewer than three fields: both Null.
    std::unique_ptr<ClientDataSet> two(OpenQuery("Select SID, KMName From KM"));
    TfrmCommonHelp dlg;
    // a is set again so the check proves the two-field case writes null, rather than just keeping
    // the null from before.
    a = "a";
    QVERIFY(dlg.PickEx(two.get(), key, name, a, b, "x", QString(), QString()));
    QVERIFY(a.isNull() && b.isNull());
}

// LastCustomID is shared state that both the payee and the drawer routines read as their opening
// key and write when a pick is confirmed.
void TestPickers::customerAndDrawerShareLastCustomID()
{
    // Pick the drawer 000003.
    ModalHandler pickFirst([&](QDialog *d) {
        button(d, "speOk")->click();
        return d->result();
    });
    bool picked = false;
    QVariant id, name;
    // The routine returns a heap dataset that the caller owns. It stays on the picked row and
    // still holds columns the grid hides, such as ZFPassword.
    std::unique_ptr<ClientDataSet> drawer(SelectCPDanWei(picked, id, name));
    QVERIFY(picked);
    QCOMPARE(id.toString(), QStringLiteral("000003"));
    QCOMPARE(LastCustomID, QStringLiteral("000003"));
    QCOMPARE(drawer->fieldByName("BankAcc")->asString(), QStringLiteral("0200001"));
    QCOMPARE(drawer->fieldByName("ZFPassword")->asString(), QStringLiteral("778899"));

    // The payee list opens on the payee with the same key; Cancel keeps LastCustomID.
    int openedOn = -1;
    // Row 0 is selected before Escape to show that Cancel does not move the returned dataset off
    // its opening row.
    ModalHandler cancel([&](QDialog *d) {
        openedOn = gridOf(d)->view()->currentIndex().row();
        selectRow(d, 0);
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    QVariant payee, payeeName;
    // payee goes in empty and comes back as 000003, the LastCustomID key, even though the dialog
    // is cancelled.
    std::unique_ptr<ClientDataSet> p1(SelectCustomer(picked, payee, payeeName));
    QVERIFY(!picked);
    QCOMPARE(openedOn, 2); // 000001, 000002, 000003 sorted by key
    QCOMPARE(payee.toString(), QStringLiteral("000003"));
    QCOMPARE(LastCustomID, QStringLiteral("000003"));
    QCOMPARE(p1->fieldByName("CustomID")->asString(), QStringLiteral("000003")); // positioned on the key it opened with

    // Confirming another payee stores its key.
    ModalHandler pickSecond([&](QDialog *d) {
        // Payees sort to 000001, 000002, 000003, so row 1 is 000002. Enter on the dialog confirms
        // it and stores its key in LastCustomID.
        selectRow(d, 1);
        QTest::keyClick(d, Qt::Key_Enter);
        return d->result();
    });
    QVariant none;
    std::unique_ptr<ClientDataSet> p2(SelectCustomer(picked, none, payeeName));
    QVERIFY(picked);
    QCOMPARE(none.toString(), QStringLiteral("000002"));
    QCOMPARE(payeeName.toString(), QStringLiteral("乙公司"));
    QCOMPARE(LastCustomID, QStringLiteral("000002"));
    QCOMPARE(p2->fieldByName("BankName")->asString(), QStringLiteral("农行天河支行"));

    // A drawer list without that key opens on its first row.
    ModalHandler cancel2([&](QDialog *d) {
        openedOn = gridOf(d)->view()->currentIndex().row();
        return int(QDialog::Rejected);
    });
    QVariant d2;
    std::unique_ptr<ClientDataSet> p3(SelectCPDanWei(picked, d2, name));
    QVERIFY(!picked);
    QCOMPARE(openedOn, 0);
    QCOMPARE(LastCustomID, QStringLiteral("000002"));
}

// The append button is hidden in the drawer dialog. In the payee dialog it is shown, and clicking
// it confirms the current row as OK would, so row 2 gives 000003.
void TestPickers::customerAppendButtonConfirms()
{
    bool appendShownForDrawer = true;
    ModalHandler drawer([&](QDialog *d) {
        appendShownForDrawer = button(d, "spbtnAppend")->isVisible();
        return int(QDialog::Rejected);
    });
    bool picked = false;
    QVariant id, name;
    // The routine's dataset belongs to the caller and is deleted at once because this case does
    // not use it.
    delete SelectCPDanWei(picked, id, name);
    QVERIFY(!appendShownForDrawer);

    ModalHandler payee([&](QDialog *d) {
        QPushButton *b = button(d, "spbtnAppend");
        [&] {
            QVERIFY(b->isVisible());
            QCOMPARE(b->text(), QStringLiteral("新增(&N)"));
        }();
        selectRow(d, 2);
        b->click();
        return d->result();
    });
    std::unique_ptr<ClientDataSet> ds(SelectCustomer(picked, id, name));
    QVERIFY(picked);
    QCOMPARE(id.toString(), QStringLiteral("000003"));
}

// ZFPassword is a column in the grid but hidden. Typing its value matches no row, while the
// account name matches one. The returned dataset still carries the password.
void TestPickers::drawerNeverShowsOrSearchesThePassword()
{
    ModalHandler h([&](QDialog *d) {
        [&] {
            DataGrid *g = gridOf(d);
            const int col = g->columnForField("ZFPassword");
            QVERIFY(col >= 0);
            QVERIFY(!g->isColumnVisible(col));
            typeKeyword(d, "778899", 0);
            typeKeyword(d, "基本户", 1);
        }();
        QTest::keyClick(d, Qt::Key_Return);
        return d->result();
    });
    bool picked = false;
    QVariant id, name;
    std::unique_ptr<ClientDataSet> ds(SelectCPDanWei(picked, id, name));
    QVERIFY(picked);
    QCOMPARE(name.toString(), QStringLiteral("本公司基本户"));
    QCOMPARE(ds->fieldByName("ZFPassword")->asString(), QStringLiteral("778899"));
}

// The tree has one top node for the root code '0'. Choosing node 001 lists only its direct
// children, not the grandchild 001001001. The root lists the two level-1 rows. Node 002 lists
// 002001, which Return then picks.
void TestPickers::treeListShowsChildrenOfTheNode()
{
    ModalHandler h([&](QDialog *d) {
        auto *tree = d->findChild<DBTreeView *>("dbtvTree");
        [&] {
            QVERIFY(tree);
            QCOMPARE(d->windowTitle(), QStringLiteral("选择地区"));
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("地区分类"));
            QVERIFY(!gridOf(d)->isColumnVisible(gridOf(d)->columnForField("ParentID")));
            QCOMPARE(gridOf(d)->columnCaption(0), QStringLiteral("编号  "));
            tree->setCurrentItem(tree->findNode("001"));
            QCOMPARE(listRows(d), 2);
            QCOMPARE(cell(d, 0, "DQTypeID"), QStringLiteral("001001"));
            QCOMPARE(cell(d, 1, "DQTypeID"), QStringLiteral("001002"));
            tree->setCurrentItem(tree->findNode("0"));
            QCOMPARE(listRows(d), 2);
            QCOMPARE(cell(d, 1, "DQTypeID"), QStringLiteral("002"));
            tree->setCurrentItem(tree->findNode("002"));
            QCOMPARE(listRows(d), 1);
        }();
        QTest::keyClick(d, Qt::Key_Return);
        return d->result();
    });
    QVariant key, name;
    QVERIFY(SelectDQType(key, name));
    QCOMPARE(key.toString(), QStringLiteral("002001"));
    QCOMPARE(name.toString(), QStringLiteral("徐汇"));
}

void TestPickers::treeDoubleClickPicksNodeAndRoot()
{
    // Makes the node current and then clicks and double-clicks the centre of its rectangle in the
    // tree's viewport.
    auto dblClickNode = [](QDialog *d, const QString &code) {
        auto *tree = d->findChild<DBTreeView *>("dbtvTree");
        QTreeWidgetItem *node = tree->findNode(code);
        tree->setCurrentItem(node);
        const QPoint p = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, p);
    };
    // Double-clicking the root returns its code '0' and the root caption as the name, although no
    // Banks row holds them.
    ModalHandler root([&](QDialog *d) {
        dblClickNode(d, "0");
        return d->result();
    });
    QVariant key, name;
    QVERIFY(SelectBank(key, name));
    QCOMPARE(key.toString(), QStringLiteral("0"));
    QCOMPARE(name.toString(), QStringLiteral("基本银行"));

    ModalHandler leaf([&](QDialog *d) {
        dblClickNode(d, "001001001");
        return d->result();
    });
    QVERIFY(SelectDQType(key, name));
    QCOMPARE(key.toString(), QStringLiteral("001001001"));
    QCOMPARE(name.toString(), QStringLiteral("中关村"));
}

// After node 002 narrows the list to one row, a keyword searches every level: 001001 matches
// itself and 001001001. A cleared keyword lists all 6 rows, not the current node's children.
void TestPickers::treeKeywordAcrossLevels()
{
    ModalHandler h([&](QDialog *d) {
        auto *tree = d->findChild<DBTreeView *>("dbtvTree");
        tree->setCurrentItem(tree->findNode("002"));
        [&] {
            QCOMPARE(listRows(d), 1);
            typeKeyword(d, "001001", 2);   // 001001 and 001001001: every level
            typeKeyword(d, "", 6);         // cleared: every row of every level
        }();
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    QVariant key("kept"), name;
    QVERIFY(!SelectDQType(key, name));
    QCOMPARE(key.toString(), QStringLiteral("kept"));
}

// A code of three spaces is added at level 1. OK is disabled while that row is current and enabled
// on a row with a real code, even though the last Pick argument is 0.
void TestPickers::treeMinLengthBlocksBlankCode()
{
    m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('   ','空白','0',1)");
    std::unique_ptr<ClientDataSet> ds(OpenQuery(" Select DQTypeID,DQTypeName,ParentID From  DQType "));
    bool okOnBlank = true, okOnCode = false;
    ModalHandler h([&](QDialog *d) {
        selectRow(d, 0); // the blank code sorts first
        okOnBlank = button(d, "speOk")->isEnabled();
        selectRow(d, 1);
        okOnCode = button(d, "speOk")->isEnabled();
        return int(QDialog::Rejected);
    });
    TfrmTreeCommonHelp dlg;
    QVariant key, name;
    QVERIFY(!dlg.Pick(ds.get(), key, name, "x", "", 0));
    QVERIFY(!okOnBlank);
    QVERIFY(okOnCode);
}

// The 009 row has a parent code that matches no node, so only its ParentID contains QX9. The
// display label set on the caller's field becomes the grid caption.
void TestPickers::treeOpensOnIncomingKeyAndSearchesParentCodes()
{
    // A row whose parent code is all that holds the keyword.
    m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('009','边疆','QX9',1)");
    std::unique_ptr<ClientDataSet> ds(OpenQuery(" Select DQTypeID,DQTypeName,ParentID From  DQType "));
    ds->fieldByName("DQTypeName")->setDisplayLabel("名称");
    QString currentNode;
    ModalHandler h([&](QDialog *d) {
        auto *tree = d->findChild<DBTreeView *>("dbtvTree");
        currentNode = tree->nodeKey(tree->currentItem());
        [&] {
            QCOMPARE(listRows(d), 2); // the children of 001
            QCOMPARE(gridOf(d)->columnCaption(1), QStringLiteral("名称"));
            typeKeyword(d, "QX9", 1);
            QCOMPARE(cell(d, 0, "DQTypeID"), QStringLiteral("009"));
        }();
        gridOf(d)->view()->setFocus();
        // Enter with focus in the grid also accepts the current row, as Return in the keyword box
        // does.
        QTest::keyClick(gridOf(d)->view(), Qt::Key_Return); // Enter in the grid
        return d->result();
    });
    TfrmTreeCommonHelp dlg;
    QVariant key("001"), name;
    QVERIFY(dlg.Pick(ds.get(), key, name, "x", "", 0));
    QCOMPARE(currentNode, QStringLiteral("001"));
    QCOMPARE(key.toString(), QStringLiteral("009"));
    QCOMPARE(name.toString(), QStringLiteral("边疆"));
    // The seeded 6 rows plus 009 make 7. The dialog's tree root is not added to the caller's
    // dataset.
    QCOMPARE(ds->recordCount(), 7); // the caller's data is not touched (no root record)
}

// With the default range on the pinned day, kind 001 gives B-today-1 and B-today-2, and the footer
// counts them by BillID. Moving the end one day later adds B-tomorrow for 3 rows. The keyword 乙公司
// leaves 1. Moving the begin one day earlier adds B-yesterday, whose payee 甲 fails the keyword, so
// 1 row remains.
void TestPickers::billListsTheChosenDaysOnly()
{
    QString footer;
    ModalHandler h([&](QDialog *d) {
        [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("选择票据"));
            QCOMPARE(listRows(d), 2); // today's kind 001; not yesterday's, not tomorrow's
            footer = gridOf(d)->footerText();
            QCOMPARE(gridOf(d)->footerCountField(), QStringLiteral("BillID"));
            DataGrid *g = gridOf(d);
            QCOMPARE(g->columnCaption(g->columnForField("SPName")), QStringLiteral("收票人全称"));
            QCOMPARE(g->columnCaption(g->columnForField("State")), QStringLiteral("票据状态"));
            QCOMPARE(cell(d, 0, "State"), QStringLiteral("1")); // the code, not its words
            QCOMPARE(g->columnFieldName(2), QStringLiteral("State")); // SQL order
            d->findChild<QDateEdit *>("dptEnd")->setDate(QDate(2026, 3, 11));
            QCOMPARE(listRows(d), 3);
            QCOMPARE(g->footerText(), QStringLiteral("3"));
            typeKeyword(d, "乙公司", 1);
            d->findChild<QDateEdit *>("dptBegin")->setDate(QDate(2026, 3, 9));
            QCOMPARE(listRows(d), 1); // the keyword stays in force over the new rows
        }();
        QTest::keyClick(d, Qt::Key_Return);
        return d->result();
    });
    QString billID = "old";
    // The third argument becomes the window title, and the picked BillID replaces "old" only on
    // acceptance.
    QVERIFY(SelectPiaoJu("001", billID, "选择票据"));
    QCOMPARE(footer, QStringLiteral("2"));
    QCOMPARE(billID, QStringLiteral("B-today-2"));

    // An empty title still opens the dialog. Rejecting it leaves billID unchanged.
    ModalHandler cancel([&](QDialog *d) { return int(QDialog::Rejected); });
    QString kept = "kept";
    QVERIFY(!SelectPiaoJu("001", kept, ""));
    QCOMPARE(kept, QStringLiteral("kept"));
}

// MsgBoxRecorder collects the text of each message box shown while it lives. On an empty list, a
// double-click shows one box and the dialog stays open. An empty title falls back to the default
// caption.
void TestPickers::billDoubleClickOnEmptyListAsksForData()
{
    m_folder->exec("DELETE FROM PiaoJu");
    MsgBoxRecorder boxes;
    QString caption;
    ModalHandler h([&](QDialog *d) {
        caption = d->windowTitle();
        [&] {
            QVERIFY(!button(d, "speOk")->isEnabled());
            QTest::mouseDClick(gridOf(d)->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QVERIFY(d->isVisible());
        }();
        button(d, "speCancel")->click();
        return d->result();
    });
    QString billID;
    QVERIFY(!SelectPiaoJu("001", billID, ""));
    QCOMPARE(caption, QStringLiteral("通用帮助(单据)"));
    QCOMPARE(boxes.texts(), QStringList({"请选择数据"}));
}

// An empty kind lists all three bills of the day whatever their kind. Row 2 in the list is
// B-today-other.
void TestPickers::billEmptyKindListsEveryKind()
{
    ModalHandler h([&](QDialog *d) {
        [&] { QCOMPARE(listRows(d), 3); }();
        doubleClickRow(d, 2);
        return d->result();
    });
    QString billID;
    QVERIFY(SelectPiaoJu("", billID, "x"));
    QCOMPARE(billID, QStringLiteral("B-today-other"));

    // A kind with quotes in it is a value, not SQL. The dialog picks the first
    // bill it lists, so a condition that the kind could widen would pick one.
    m_folder->exec("INSERT INTO PiaoJu (BillID, PJTypeID, PJTypeName, CPDate, State) "
                   "VALUES ('B-quoted-kind', '0''1', 'x', '2026-03-10', '1')");
    QStringList listed;
    // Records every BillID listed and rejects on an empty list, otherwise double-clicks row 0. A
    // wider condition would therefore pick a bill and return true.
    ModalHandler pickFirst([&](QDialog *d) {
        listed.clear();
        for (int r = 0; r < listRows(d); ++r)
            listed << cell(d, r, "BillID");
        if (listed.isEmpty())
            return int(QDialog::Rejected);
        doubleClickRow(d, 0);
        return d->result();
    });
    billID = "kept";
    // The kind with an embedded quote matches exactly the one row stored with that kind.
    QVERIFY(SelectPiaoJu("0'1", billID, "x"));
    QCOMPARE(listed, QStringList{"B-quoted-kind"});
    QCOMPARE(billID, QStringLiteral("B-quoted-kind"));

    billID = "kept";
    // A kind holding a quote and an or-clause matches no row. The routine returns false, and
    // billID keeps "kept".
    QVERIFY(!SelectPiaoJu("001' or '1'='1", billID, "x"));
    QCOMPARE(listed, QStringList());
    QCOMPARE(billID, QStringLiteral("kept"));
}

// Each row names a routine, its expected window title, its tree root caption, and its shown
// columns as field=caption. Trailing spaces are part of the captions.
void TestPickers::routinesCaptionTheirLists_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("root");       // the tree's root node, empty for a flat list
    QTest::addColumn<QStringList>("columns"); // field=caption of the shown columns, left to right
    const QStringList units{"CustomID=编号  ", "CustomName=名称", "ZongBankName=银行总行", "BankName=开户银行",
                            "BankAcc=银行账号", "BankHangHao=银行行号", "SPSheng=省份", "SPShi=城市"};
    QTest::newRow("currency") << "SelectBiZhong" << "选择币种类型" << ""
                              << QStringList{"SID=币种编号    ", "BZName=币种名称    ", "BZFuHao=币种符号    ",
                                             "Remark=备注       "};
    QTest::newRow("purpose") << "SelectZhaiYao" << "选择用途摘要" << ""
                             << QStringList{"SID=编号    ", "ZYName=名称    ", "ZYZJM=助记码  "};
    QTest::newRow("subject") << "SelectKM" << "选择会计科目" << ""
                             << QStringList{"SID=科目编号    ", "KMName=科目名称    "};
    QTest::newRow("payee") << "SelectCustomer" << "选择客户信息" << "" << units;
    // The drawer's payment password stays out of the list.
    QTest::newRow("drawer") << "SelectCPDanWei" << "选择本单位信息" << "" << units;
    QTest::newRow("region") << "SelectDQType" << "选择地区" << "地区分类"
                            << QStringList{"DQTypeID=编号  ", "DQTypeName=名称"};
    QTest::newRow("bank") << "SelectBank" << "选择银行" << "基本银行" << QStringList{"SID=编号  ", "BankName=名称"};
    QTest::newRow("bill") << "SelectPiaoJu" << "选择票据" << ""
                          << QStringList{"BillID=流水号", "CPDate=日期", "State=票据状态", "SPName=收票人全称",
                                         "SPBankAcc=收票人账号", "SPBankName=收票人开户银行", "CPName=出票人全称",
                                         "CPBankAcc=出票人账号", "CPBankName=出票人开户银行",
                                         "CreateManName=制单员", "PJTypeID=票据类型", "PJTypeName=票据类型名称",
                                         "YSBillID=原始单据号", "Remark=备注"};
}

// Calls the named routine once with a handler that records the title, every visible column's field
// and caption, and any tree root, then rejects. shown proves that exactly one dialog opened.
void TestPickers::routinesCaptionTheirLists()
{
    QFETCH(QString, routine);
    QFETCH(QString, title);
    QFETCH(QString, root);
    QFETCH(QStringList, columns);
    QString gotTitle, gotRoot;
    QStringList got;
    int shown = 0;
    ModalHandler h([&](QDialog *d) {
        ++shown;
        gotTitle = d->windowTitle();
        DataGrid *g = gridOf(d);
        for (int c : g->visibleColumns())
            got << g->columnFieldName(c) + "=" + g->columnCaption(c);
        // Flat dialogs have no dbtvTree, so gotRoot stays empty and matches the empty root in
        // their data rows.
        if (auto *tree = d->findChild<DBTreeView *>("dbtvTree"); tree && tree->topLevelItemCount() > 0)
            gotRoot = tree->topLevelItem(0)->text(0);
        return int(QDialog::Rejected);
    });
    QVariant key, name, a, b;
    // Starts true so the payee and drawer calls have to set it themselves.
    bool picked = true;
    QString billID;
    if (routine == "SelectBiZhong")
        QVERIFY(!SelectBiZhong(key, name, a, b));
    else if (routine == "SelectZhaiYao")
        QVERIFY(!SelectZhaiYao(key, name));
    else if (routine == "SelectKM")
        QVERIFY(!SelectKM(key, name));
    else if (routine == "SelectCustomer")
        delete SelectCustomer(picked, key, name);
    else if (routine == "SelectCPDanWei")
        delete SelectCPDanWei(picked, key, name);
    else if (routine == "SelectDQType")
        QVERIFY(!SelectDQType(key, name));
    else if (routine == "SelectBank")
        QVERIFY(!SelectBank(key, name));
    else if (routine == "SelectPiaoJu")
        QVERIFY(!SelectPiaoJu("001", billID, title));
    QCOMPARE(shown, 1);
    QCOMPARE(gotTitle, title);
    QCOMPARE(got, columns);
    QCOMPARE(gotRoot, root);
}

// QTEST_MAIN supplies main for this test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"

// Down in the keyword box moves into the list on its current row; Down there
// moves one row, Enter picks it: a pick without the mouse, in the flat and the
// tree dialog alike.
void TestPickers::downInTheKeywordMovesIntoTheList()
{
    // The same handler serves both routines. If focus does not reach the grid it rejects, so the
    // routine returns false and the QVERIFY around it fails.
    bool inList = false;
    ModalHandler h([&](QDialog *d) {
        auto *keyword = d->findChild<QLineEdit *>("edtPosition");
        keyword->setFocus();
        QTest::keyClick(keyword, Qt::Key_Down);
        QWidget *focused = d->focusWidget();
        inList = focused == gridOf(d)->view();
        if (!inList)
            return int(QDialog::Rejected);
        // The grid opens on row 0, 001, so one Down makes 002 current, and Return accepts it.
        QTest::keyClick(focused, Qt::Key_Down);
        QTest::keyClick(focused, Qt::Key_Return);
        return d->result();
    });
    QVariant key, name;
    QVERIFY(SelectZhaiYao(key, name));
    QVERIFY(inList);
    QCOMPARE(key.toString(), QStringLiteral("002"));

    inList = false;
    // The key is cleared so the tree dialog opens without an incoming key. A non-empty key
    // afterwards shows that a row was picked.
    key = QVariant();
    QVERIFY(SelectDQType(key, name));
    QVERIFY(inList);
    QVERIFY(!key.toString().isEmpty());
}
