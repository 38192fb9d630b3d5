// The master-data windows over a fixture database, driven through their bar
// buttons, tree, grid, filter box and pickers: the coded trees (regions, purpose
// texts, currencies, bill kinds, banks) and the filtered lists (customers, own
// accounts, subjects).
#include "core/BaseToolFrm.h"
#include "core/CustomerFrm.h"
#include "core/ListGridColumns.h"
#include "core/MasterDataKinds.h"
#include "core/MasterDataStore.h"
#include "core/dmDataAccess.h"
#include "core/TreeGridDoubleFrm.h"
#include "core/TreeGridFrm.h"
#include "core/MainFrm.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "support/keyword.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "support/xlsreader.h"
#include "system/windowfactory.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace {

// Drives the master-data windows end to end and checks each outcome three ways: the rows the
// grid's model shows, the message boxes the recorder caught, and SQL read back through the program
// folder. The free helpers find a window's parts by object name: the grid dbgDataParent, the tree
// dbtvTree and the keyword box edtFilter. They read cells by field name through the grid's column
// mapping, so no check depends on column positions. TestMasterData builds a new folder, box
// recorder and host frame in init for every test and drops them in reverse order in cleanup.
// open() builds windows through the window factory as children of that frame, and press() wraps
// each bar button in UpdateControls calls so enabled states match what an operator would see. The
// first tests call the coded-tree rules, the keyword match and the stores with no window; the rest
// drive windows through clicks, keys and pickers.
struct Frame : MdiFrame
{
    // The size goes to MdiFrame as given; the tests use the frame's window as the parent of every
    // opened window and as the window they activate before sending keys.
    Frame() : MdiFrame(QSize(1100, 650)) {}
};

// Finds the grid by object name; a window without one gives null, and every helper below
// dereferences the result unchecked, so they all require a window that has this grid.
DataGrid *gridOf(QWidget *w) { return w->findChild<DataGrid *>(QStringLiteral("dbgDataParent")); }
// The model of the grid's table view, so row counts and cells follow what the grid shows after
// tree selection and keyword filtering.
QAbstractItemModel *modelOf(QWidget *w) { return gridOf(w)->view()->model(); }
int rows(QWidget *w) { return modelOf(w)->rowCount(); }
// Returns null when the window has no action of that name; press() and the enabled checks use the
// result directly.
QAction *button(QWidget *w, const char *name) { return w->findChild<QAction *>(QString::fromLatin1(name)); }

// Reads the display text, not the stored value, so a masked column reads as its mask: the password
// test gets "******" here after a 16-digit password is stored.
QString cell(QWidget *w, int row, const QString &field)
{
    DataGrid *g = gridOf(w);
    // An unknown field maps to column -1 (the column checks test c >= 0), which gives an invalid
    // index whose data converts to an empty string.
    return modelOf(w)->index(row, g->columnForField(field)).data().toString();
}

// The values of a column over the rows the grid shows, top to bottom.
QStringList column(QWidget *w, const QString &field)
{
    // Reads row by row through cell(), so the list is in the grid's current order and holds
    // display text.
    QStringList out;
    for (int r = 0; r < rows(w); ++r)
        out << cell(w, r, field);
    return out;
}

// Gives -1 when no shown row holds the value and the first row on duplicates; some callers pass
// the result on unchecked, others verify it is at least 0.
int rowOf(QWidget *w, const QString &field, const QString &value) { return int(column(w, field).indexOf(value)); }

void selectRow(QWidget *w, int row)
{
    QTableView *v = gridOf(w)->view();
    // Uses the first visible column so the current index lands on a cell the operator could click;
    // it requires at least one visible column.
    v->setCurrentIndex(v->model()->index(row, gridOf(w)->visibleColumns().first()));
}

QString currentCell(QWidget *w, const QString &field)
{
    // With no current index the row is -1, so the result is an empty string rather than a failure.
    return cell(w, gridOf(w)->view()->currentIndex().row(), field);
}

// Types into a cell through the grid's editor and leaves the editor open.
QLineEdit *typeInCell(QWidget *w, int row, const QString &field, const QString &text)
{
    QTableView *v = gridOf(w)->view();
    const QModelIndex ix = v->model()->index(row, gridOf(w)->columnForField(field));
    // The current index is set first so the row being edited is also the grid's current record.
    v->setCurrentIndex(ix);
    // edit() opens the delegate's editor only on an editable cell; on a read-only one nothing
    // opens and the banks test expects the warning "edit: editing failed".
    v->edit(ix);
    // indexWidget returns the open editor of that index; a cast to QLineEdit fails for any other
    // kind of editor, and the caller then gets null.
    auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(ix));
    // With no editor nothing is typed, so a null result tells the caller the cell refused editing;
    // the editor stays open and its text reaches the record later, for instance at the next save.
    if (editor)
        editor->setText(text);
    return editor;
}

void clickCell(QWidget *w, int row, const QString &field)
{
    QTableView *v = gridOf(w)->view();
    const QModelIndex ix = v->model()->index(row, gridOf(w)->columnForField(field));
    // A real mouse press at the centre of the cell, so delegate behaviour such as toggling a check
    // box runs as it would for an operator.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(ix).center());
}

// Null for windows without a tree; the picker handler also uses this object name to find the tree
// inside a dialog.
DBTreeView *treeOf(QWidget *w) { return w->findChild<DBTreeView *>(QStringLiteral("dbtvTree")); }

// Types a keyword into the filter box; the list narrows after the delay, not at once.
void typeFilter(QWidget *w, const QString &text, int expectRows)
{
    // A failed QVERIFY returns from this helper only; the test is marked failed, but its caller
    // runs on.
    auto *edit = w->findChild<QLineEdit *>(QStringLiteral("edtFilter"));
    QVERIFY(edit);
    // The cast reaches timChange, the timer that delays filtering; only the double-list window
    // class carries it.
    auto *list = qobject_cast<TfrmTreeGridDouble *>(w);
    QVERIFY(list);
    QTimer *timer = list->timChange;
    // Pins the keyword delay at 500 ms, so a change to the interval shows up here first.
    QCOMPARE(timer->interval(), 500);
    // Kept to prove that setText alone leaves the rows unchanged while the timer runs.
    const int before = rows(w);
    edit->setText(text);
    QVERIFY(timer->isActive());
    QCOMPARE(rows(w), before); // not at once
    // The helper's result must be true; the timer then has to stop within 2000 ms, with events
    // processed while QTRY polls.
    QVERIFY(runOutKeywordDelay(w));
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 2000);
    // Only after the delay has run out does the grid show the narrowed count.
    QCOMPARE(rows(w), expectRows);
}

} // namespace

// Qt runs each private slot as a test, with init before and cleanup after each one, so no database
// change, open window or recorded box carries over from one test to the next.
class TestMasterData : public QObject
{
    Q_OBJECT

private:
    // Gives the tests SQL access through exec, value and rows to the data the windows load, and is
    // created before anything else in init.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Catches every message box: texts() lists what was shown, boxes holds each title and icon,
    // answer() sets the reply the tests need, and clear() forgets earlier boxes.
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    // Owns the host window; windows built by open() are its children and go away with it in
    // cleanup.
    std::unique_ptr<Frame> m_frame;

    // Opens a window by its class name, as the main window's commands do.
    TfrmBaseTool *open(const QString &className)
    {
        // Builds the window by its class name with the frame's window as parent, the same way the
        // main window's commands look up their windows.
        QWidget *w = WindowFactory::construct(className, &m_frame->window);
        auto *tool = qobject_cast<TfrmBaseTool *>(w);
        // A class that is unknown or not a TfrmBaseTool gives null; callers verify the pointer
        // before using it.
        if (!tool)
            return nullptr;
        // Create is the second step of construction and takes the class name as the window's key;
        // the window's load only counts as done after settle().
        tool->Create(className);
        // Processes pending events so the first load, the tree and the grid layout exist before
        // any check reads them.
        settle();
        return tool;
    }

    // Gives the first column of each result row; SQL NULL becomes the text "<null>", so a NULL can
    // be told from an empty string, as the first-record test needs for KHTypeID.
    QStringList dbColumn(const QString &sql) const
    {
        QStringList out;
        for (const QVariantList &r : m_folder->rows(sql))
            out << (r.value(0).isNull() ? QStringLiteral("<null>") : r.value(0).toString());
        return out;
    }

    void press(TfrmBaseTool *w, const char *name)
    {
        // Refreshing the enabled state first means the button is triggered in the state an
        // operator would meet it.
        w->UpdateControls(); // as the main window's idle pass does
        button(w, name)->trigger();
        settle();
        // Run again after settle() so checks of isEnabled and Modified read the state the command
        // left behind.
        w->UpdateControls();
    }

private Q_SLOTS:
    void init()
    {
        // Created in this order and released in the reverse order in cleanup.
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        m_frame = std::make_unique<Frame>();
    }

    void cleanup()
    {
        // The frame and its windows go first, while the folder and the recorder still exist for
        // anything they do on closing.
        m_frame.reset();
        // Lets deferred deletions and late events run before the recorder and the folder are
        // released.
        settle();
        m_boxes.reset();
        m_folder.reset();
    }

    // ---- the rules without a window -----------------------------------------

    void parentFollowsFromTheCode_data()
    {
        // Each code is split into segments whose widths come from levels; a code's parent is the
        // code without its last segment, and "0" stands for the root.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QString>("parent");
        // Five levels of three digits each allow codes of 3, 6, 9, 12 or 15 characters.
        const QList<int> five{3, 3, 3, 3, 3};
        // A level-one code has the root "0" as its parent.
        QTest::newRow("level one") << "003" << five << "0";
        QTest::newRow("level two") << "003002" << five << "003";
        // Fifteen characters is the fifth level, so the parent is the first twelve.
        QTest::newRow("level five") << "001002003004005" << five << "001002003004";
        // Seven characters ends inside the third segment, so there is no parent and the result is
        // empty.
        QTest::newRow("inside a segment") << "0030001" << five << "";
        // Eighteen characters would be a sixth level, past the five given, so the result is empty.
        QTest::newRow("past the last level") << "001002003004005006" << five << "";
        QTest::newRow("one level") << "002" << QList<int>{3} << "0";
        // With one level of three, six characters already lies past the last level.
        QTest::newRow("two segments of one level") << "002001" << QList<int>{3} << "";
        // An empty code has no parent and gives an empty result.
        QTest::newRow("empty") << "" << five << "";
    }

    void parentFollowsFromTheCode()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, levels);
        QFETCH(QString, parent);
        // The whole rule is one call; the result is an empty string whenever no parent follows
        // from the code.
        QCOMPARE(CodedTreeRules::ParentOf(code, levels), parent);
    }

    void placementFaultsNameTheRecord_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("fault");
        // An empty fault means the placement is accepted: 003002 extends 003 by exactly one level.
        QTest::newRow("in place") << "003002" << "深圳" << "003" << "";
        QTest::newRow("level one") << "003" << "广东省" << "0" << "";
        // A record placed under its own code is refused with the record's name and code.
        QTest::newRow("itself") << "003002" << "深圳" << "003002" << "“深圳”（编号 003002）不能放在自己之下，不能保存！";
        // The parent 003001 starts with the record's code 003, so the record would sit under its
        // own child.
        QTest::newRow("its child") << "003" << "广东省" << "003001"
                                   << "“广东省”（编号 003）不能放在自己的下级“003001”之下，不能保存！";
        QTest::newRow("another code") << "003002" << "深圳" << "001"
                                      << "“深圳”（编号 003002）不在上级“001”之下：编号须是上级编号加一级，不能保存！";
        // With an empty name the message opens with the code alone, "编号“003002001”", instead of
        // the quoted name; here the code extends 003 by two levels, not one.
        QTest::newRow("two levels up") << "003002001" << "" << "003"
                                       << "编号“003002001”不在上级“003”之下：编号须是上级编号加一级，不能保存！";
        // Seven characters fits no level of the scheme, so the fault says the code does not match
        // the coding levels.
        QTest::newRow("no level") << "0030001" << "坏" << "003" << "“坏”（编号 0030001）的编号不合编码的级次，不能保存！";
    }

    void placementFaultsNameTheRecord()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, fault);
        // The same five-level scheme of three digits as the parent rule above.
        QCOMPARE(CodedTreeRules::PlacementFault(code, name, parent, {3, 3, 3, 3, 3}), fault);
    }

    // The store of a coded tree saves a dataset's changes with no window: a
    // record placed where its code does not put it is refused, nothing stored;
    // a deleted record with stored children is kept; the next code follows the
    // stored children.
    void codedTreeStoreSavesAndRefuses()
    {
        // The kind found by window class ties the store to the same table the region window uses.
        const MasterDataKind *kind = MasterDataKinds::byWindowClass(QStringLiteral("TfrmDiQuType"));
        QVERIFY(kind);
        TCodedTreeStore store(*kind);
        ClientDataSet ds;
        ds.setData(store.Load());
        // The region table holds seven records here, the same count the refresh test reads back
        // from the database.
        QCOMPARE(ds.recordCount(), 7);
        QString code, error;
        // Under 003, whose stored children are 003001 and 003002, the next free code is 003003.
        store.NextFreeCode(QStringLiteral("003"), QString(), code, error);
        QCOMPARE(code, QStringLiteral("003003"));
        // Child checks go to the stored records: 003 has children, the leaf 003002 has none.
        QVERIFY(store.HasStoredChildren(QStringLiteral("003")));
        QVERIFY(!store.HasStoredChildren(QStringLiteral("003002")));
        // Save takes a function from a string to a string; this one gives an empty string for any
        // input.
        const auto noName = [](const QString &) { return QString(); };
        // 深圳 under 北京市.
        QVERIFY(ds.locate(QStringLiteral("DQTypeID"), QStringLiteral("003002")));
        ds.edit();
        ds.fieldByName(QStringLiteral("ParentID"))->setAsString(QStringLiteral("001"));
        // post() only enters the change in the dataset's change log; nothing reaches the database
        // until Save.
        ds.post();
        try {
            // Save must throw SaveRefusal; if it returns normally the test fails at once.
            store.Save(&ds, noName);
            QFAIL("saved");
        } catch (const SaveRefusal &e) {
            QCOMPARE(e.message(), QStringLiteral("“深圳”（编号 003002）不在上级“001”之下：编号须是上级编号加一级，不能保存！"));
        }
        // RefusedCode names the record that stopped the save, so a window can put the operator on
        // it.
        QCOMPARE(store.RefusedCode(), QStringLiteral("003002"));
        // The stored parent of 003002 is still 003: the refused save stored nothing.
        QCOMPARE(m_folder->value("SELECT ParentID FROM DQType WHERE DQTypeID = '003002'").toString(),
                 QStringLiteral("003"));
        // Drops the refused edit so the second case starts from the loaded records.
        ds.cancelUpdates();
        // 广东省 deleted while another program stores a child under it: kept.
        QVERIFY(ds.locate(QStringLiteral("DQTypeID"), QStringLiteral("002001")));
        // The child is removed before its parent, so the dataset itself holds no child of 002 when
        // it is deleted.
        ds.remove();
        QVERIFY(ds.locate(QStringLiteral("DQTypeID"), QStringLiteral("002")));
        ds.remove();
        // Another program stores 002002 under 002 after the load; only the database knows this
        // child.
        m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('002002','浦东','002',2)");
        // The save checks the stored children at save time and refuses because of 002002.
        QVERIFY_THROWS_EXCEPTION(SaveRefusal, store.Save(&ds, noName));
        QCOMPARE(store.RefusedCode(), QStringLiteral("002"));
        QVERIFY(ds.locate(QStringLiteral("DQTypeID"), QStringLiteral("002")));
        // Three codes start with 002 (002, 002001 and 002002): even the deletion of 002001, made
        // in the same save, was not stored.
        QCOMPARE(m_folder->value("SELECT count(*) FROM DQType WHERE DQTypeID LIKE '002%'").toInt(), 3);
    }

    // Stored records out of place show in the tree where their code puts them.
    void treeRowsArePlacedByTheirCode()
    {
        // Sets 003 under its own child, making a loop.
        m_folder->exec("UPDATE DQType SET ParentID = '003001' WHERE DQTypeID = '003'");
        // Moves 003002 under 001, a code it does not extend.
        m_folder->exec("UPDATE DQType SET ParentID = '001' WHERE DQTypeID = '003002'");
        // 0030001 has seven characters and so fits no level.
        m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('0030001','坏','003',2)");
        TCodedTreeStore store(*MasterDataKinds::byWindowClass(QStringLiteral("TfrmDiQuType")));
        DataPacket rows = store.Load();
        const QSet<QString> strays = CodedTreeRules::StrayCodes(rows, QStringLiteral("DQTypeID"), {3, 3, 3, 3, 3});
        // Only the code of no level counts as stray; the loop and the wrong parent are not in the
        // set.
        QCOMPARE(strays, QSet<QString>{QStringLiteral("0030001")});
        // Rewrites ParentID in the loaded rows: 003 goes back to the root, 003002 back to 003, and
        // the stray code to the root.
        store.PlaceByCode(rows, strays);
        ClientDataSet ds;
        ds.setData(rows);
        // Ordering by code makes the list deterministic; "0030001" sorts between "003" and
        // "003001" because '0' comes before '1'.
        ds.setIndexFieldNames(QStringLiteral("DQTypeID"));
        QStringList placed;
        for (ds.first(); !ds.eof(); ds.next())
            placed << ds.fieldByName(QStringLiteral("DQTypeID"))->asString() + u'/'
                          + ds.fieldByName(QStringLiteral("ParentID"))->asString();
        QCOMPARE(placed, (QStringList{"001/0", "001001/001", "002/0", "002001/002", "003/0", "0030001/0", "003001/003",
                                      "003002/003"}));
    }

    // The subjects' 编号 checked with no window.
    void subjectCodesCheckedWithoutAWindow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fault");
        // Six digits, free in the loaded rows and in the database, is accepted.
        QTest::newRow("a code") << "000009" << "";
        // The fault gives the typed length, 19, against the allowed 6.
        QTest::newRow("19 digits") << "1234567890123456789" << "编号 有 19 位，最多 6 位";
        QTest::newRow("letters") << "00000a" << "编号 只能由数字组成";
        // 000001 is held by another loaded record, and the fault names it.
        QTest::newRow("another's") << "000001" << "编号“000001”已被“银行存款”使用";
        // 000007 is stored only after the load (see the insert below), so this fault can come only
        // from the database.
        QTest::newRow("stored since") << "000007" << "编号“000007”已被其他用户保存的“其他应收款”使用";
    }

    void subjectCodesCheckedWithoutAWindow()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fault);
        TKeywordListStore store(*MasterDataKinds::byWindowClass(QStringLiteral("TfrmKM")));
        ClientDataSet ds;
        ds.setData(store.Load());
        // Inserted after Load on purpose, so the dataset does not know this subject.
        m_folder->exec("INSERT INTO KM (SID, KMName, KHTypeID) VALUES ('000007', '其他应收款', '')");
        // The subject edited is 000002; its name is the one a fault must report.
        QVERIFY(ds.locate(QStringLiteral("SID"), QStringLiteral("000002")));
        // Kept so the check can prove the fault points back at the edited row.
        const qint64 row = ds.bookmark();
        ds.edit();
        ds.fieldByName(QStringLiteral("SID"))->setAsString(typed);
        ds.post();
        // The check returns the first fault with its text, its row's bookmark and that row's name;
        // an empty text means no fault.
        const TKeywordListStore::CodeFault found = store.CheckSubjectCodes(&ds);
        QCOMPARE(found.text, fault);
        if (!fault.isEmpty()) {
            QCOMPARE(found.bookmark, row);
            QCOMPARE(found.name, QStringLiteral("应付账款"));
        }
    }

    // The keyword of a list, with no window: any field, letter case counting,
    // never a secret.
    void keywordMatchesAnyFieldButTheSecrets_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("matched");
        // An empty keyword matches every record.
        QTest::newRow("none") << "" << QStringList{"000001", "000002"};
        QTest::newRow("a city") << "深圳" << QStringList{"000002"};
        // The short name of 000001 is in a hidden column, yet it is searched.
        QTest::newRow("a hidden column") << "示例材料" << QStringList{"000001"};
        // "abc" does not match the stored "ABC": letter case counts.
        QTest::newRow("letter case") << "abc" << QStringList();
        // The password field is passed as a secret and is never matched.
        QTest::newRow("the secret") << "778899" << QStringList();
        // Part of an account number stored for 000002 is enough for a match.
        QTest::newRow("a digit of the account") << "7546" << QStringList{"000002"};
    }

    void keywordMatchesAnyFieldButTheSecrets()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, matched);
        // Gives 000001 a password and an upper-case remark for the rows above to look for.
        m_folder->exec("UPDATE SPDanWei SET ZFPassword = '778899', Remark = 'ABC' WHERE CustomID = '000001'");
        TKeywordListStore store(*MasterDataKinds::byWindowClass(QStringLiteral("TfrmCustomer")));
        ClientDataSet ds;
        ds.setData(store.Load());
        ds.setIndexFieldNames(QStringLiteral("CustomID"));
        // ZFPassword is the only field left out of the search here.
        const QStringList secrets{QStringLiteral("ZFPassword")};
        // The filter callback runs once for each record; records for which it returns false are
        // skipped by first() and next().
        ds.setOnFilterRecord([&](ClientDataSet &d) { return KeywordMatches(d, keyword, secrets); });
        ds.setFiltered(true);
        QStringList found;
        for (ds.first(); !ds.eof(); ds.next())
            found << ds.fieldByName(QStringLiteral("CustomID"))->asString();
        QCOMPARE(found, matched);
    }

    // ---- the windows and their commands ------------------------------------

    void windowsHaveTheirCaptionsButtonsAndColumns_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("shown");    // captions of the shown columns, left to right
        QTest::addColumn<QStringList>("readOnly"); // fields not editable in the grid
        QTest::addColumn<QStringList>("hidden");   // fields present but not shown
        const QStringList all{"bbtnAdd", "bbtnDelete", "bbtnRefresh", "bbtnSave", "bbtnExit"};
        // Region codes are read-only in the grid; the window assigns them.
        QTest::newRow("regions") << "TfrmDiQuType" << "地区分类" << all
                                 << QStringList{"编号", "名称", "电话区号", "备注", "外码"} << QStringList{"DQTypeID"}
                                 << QStringList();
        QTest::newRow("purpose texts") << "TfrmZhaiYao" << "用途信息" << all
                                       << QStringList{"编号", "名称", "助记码", "是否内定", "备注"}
                                       << QStringList{"SID"} << QStringList();
        QTest::newRow("currencies") << "TfrmBiZhong" << "币种类型" << all
                                    << QStringList{"编号", "名称", "币种符号", "是否内定", "备注"}
                                    << QStringList{"SID"} << QStringList();
        // Bill kinds also keep the mark read-only, as newBillKindCarriesItsPresets checks by
        // clicking it.
        QTest::newRow("bill kinds") << "TfrmPJType" << "票据类型" << all
                                    << QStringList{"编号", "名称", "是否内定", "备注"}
                                    << QStringList{"BillClassSID", "IsSysDefine"} << QStringList();
        // Banks have no 新增 or 删除 and only the mnemonic column (助记码) is editable, which
        // banksChangeOnlyTheMnemonic checks against the database.
        QTest::newRow("banks") << "TfrmBanks" << "银行信息" << QStringList{"bbtnRefresh", "bbtnSave", "bbtnExit"}
                               << QStringList{"编号", "名称", "助记码", "是否内定", "备注"}
                               << QStringList{"SID", "BankName", "IsSysDefine", "Remark"} << QStringList();
        // Customers show the bank and place columns, with the contact columns and the password
        // present but hidden.
        QTest::newRow("customers")
            << "TfrmCustomer" << "客户信息" << all
            << QStringList{"编号", "名称", "银行总行名称", "开户银行名称", "开户银行账号", "银行所属省份", "银行所属城市",
                           "银行行号", "备注"}
            << QStringList{"CustomID"}
            << QStringList{"SimpName", "ZFPassword", "Mobile", "Tel", "ContactMan", "Post", "Address", "Email", "SuiAcc"};
        // Own accounts show the password column as well, masked (see paymentPasswordIsMasked).
        QTest::newRow("own accounts")
            << "TfrmCPDanWei" << "本单位信息" << all
            << QStringList{"编号", "名称", "银行总行名称", "开户银行名称", "开户银行账号", "银行所属省份", "银行所属城市",
                           "银行行号", "支付密码", "备注"}
            << QStringList{"CustomID"}
            << QStringList{"SimpName", "Mobile", "Tel", "ContactMan", "Post", "Address", "Email", "SuiAcc"};
        // Subjects have no read-only and no hidden columns.
        QTest::newRow("subjects") << "TfrmKM" << "会计科目" << all << QStringList{"编号", "名称", "简称", "备注"}
                                  << QStringList() << QStringList();
    }

    void windowsHaveTheirCaptionsButtonsAndColumns()
    {
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, readOnly);
        QFETCH(QStringList, hidden);
        TfrmBaseTool *w = open(className);
        QVERIFY(w);
        // Opening a window must show no message box at all.
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->lbMainCaption->text(), caption);
        QStringList linked;
        // The bar's actions in order; a button the window does not link must be missing from this
        // list.
        for (QAction *a : w->BarManager->actions())
            linked << a->objectName();
        QCOMPARE(linked, buttons);

        DataGrid *g = gridOf(w);
        QStringList captions;
        // Captions of the visible columns in screen order.
        for (int c : g->visibleColumns())
            captions << g->columnCaption(c);
        QCOMPARE(captions, shown);
        for (const QString &f : hidden) {
            const int c = g->columnForField(f);
            // Hidden means present in the grid but not visible; c >= 0 rules out a field the grid
            // does not have.
            QVERIFY2(c >= 0 && !g->isColumnVisible(c), qPrintable(f));
        }
        // The hidden columns can be shown through the header's column menu.
        std::unique_ptr<QMenu> menu(g->createColumnMenu(nullptr));
        for (const QString &f : hidden)
            QVERIFY2(menu->findChild<QAction *>(f), qPrintable(f));
        // A tree's parent follows from the code: its column is neither offered
        // nor shown nor edited.
        if (qobject_cast<TfrmTreeGrid *>(w)) {
            // In a tree window ParentID is always present, never visible, never offered, never
            // editable.
            const int pc = g->columnForField(QStringLiteral("ParentID"));
            QVERIFY(pc >= 0 && !g->isColumnVisible(pc));
            QVERIFY(!menu->findChild<QAction *>(QStringLiteral("ParentID")));
            // Asking to show the column is ignored.
            g->setColumnVisible(pc, true);
            QVERIFY(!g->isColumnVisible(pc));
            QVERIFY(!(modelOf(w)->flags(modelOf(w)->index(0, pc)) & Qt::ItemIsEditable));
        }
        // Editability below is read on row 0, so the window must have loaded at least one row.
        QVERIFY(rows(w) > 0);
        // The operator sizes the rows.
        QVERIFY(g->rowSizing());
        QHeaderView *rowHeader = g->view()->verticalHeader();
        // Resizing the first row's header section must change that row's height, proving the
        // operator can size rows.
        rowHeader->resizeSection(0, 60);
        QCOMPARE(g->view()->rowHeight(0), 60);
        // A visible column is editable exactly when it is not listed as read-only; the field name
        // appears in the failure message.
        for (int c : g->visibleColumns()) {
            const QString f = g->columnFieldName(c);
            const bool editable = modelOf(w)->flags(modelOf(w)->index(0, c)) & Qt::ItemIsEditable;
            QVERIFY2(editable == !readOnly.contains(f), qPrintable(f));
        }
        // Windows that show 是否内定 edit IsSysDefine as a check box.
        if (shown.contains(QStringLiteral("是否内定")))
            QCOMPARE(g->columnEditor(g->columnForField(QStringLiteral("IsSysDefine"))), DataGrid::ColumnEditor::CheckBox);
        auto *tree = qobject_cast<TfrmTreeGrid *>(w);
        // Tree windows fit their columns to the width; list windows show the row count in the
        // footer instead.
        if (tree) {
            QVERIFY(treeOf(w));
            QCOMPARE(g->columnAutoWidth(), true);
        } else {
            QCOMPARE(g->footerText(), QString::number(rows(w)));
        }
    }

    // The header's column menu offers every column of the window, hidden ones
    // included, in screen order and under the window's own captions; the table's
    // other columns (codes the program keeps, levels) are never offered.
    void columnMenusOfferEveryColumnByItsCaption_data()
    {
        // The menu's entries are compared by caption and in order, hidden columns included.
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("regions") << "TfrmDiQuType" << QStringList{"编号", "名称", "电话区号", "备注", "外码"};
        QTest::newRow("purpose texts") << "TfrmZhaiYao"
                                       << QStringList{"编号", "名称", "助记码", "是否内定", "备注"};
        QTest::newRow("currencies") << "TfrmBiZhong"
                                    << QStringList{"编号", "名称", "币种符号", "是否内定", "备注"};
        QTest::newRow("bill kinds") << "TfrmPJType" << QStringList{"编号", "名称", "是否内定", "备注"};
        QTest::newRow("banks") << "TfrmBanks" << QStringList{"编号", "名称", "助记码", "是否内定", "备注"};
        // 简称 is offered third even though the customers' list hides it: the menu follows screen
        // order, not visibility.
        QTest::newRow("customers") << "TfrmCustomer"
                                   << QStringList{"编号",     "名称",     "简称",     "银行总行名称", "开户银行名称",
                                                  "开户银行账号", "银行所属省份", "银行所属城市", "银行行号",
                                                  "支付密码", "手机号",   "联系电话", "联系人",       "邮编",
                                                  "地址",     "电子邮箱", "税号",     "备注"};
        // In own accounts 备注 comes before the contact fields because those fields follow the shown
        // columns on screen.
        QTest::newRow("own accounts") << "TfrmCPDanWei"
                                      << QStringList{"编号",     "名称",     "简称",     "银行总行名称", "开户银行名称",
                                                     "开户银行账号", "银行所属省份", "银行所属城市", "银行行号",
                                                     "支付密码", "备注",     "手机号",   "联系电话",     "联系人",
                                                     "邮编",     "地址",     "电子邮箱", "税号"};
        QTest::newRow("subjects") << "TfrmKM" << QStringList{"编号", "名称", "简称", "备注"};
    }

    void columnMenusOfferEveryColumnByItsCaption()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, offered);
        TfrmBaseTool *w = open(className);
        QVERIFY(w);
        // The menu is built on demand and owned here; its actions carry the captions as text and
        // the field names as object names.
        std::unique_ptr<QMenu> menu(gridOf(w)->createColumnMenu(nullptr));
        QStringList captions;
        // The text of each entry, top to bottom.
        for (QAction *a : menu->actions())
            captions << a->text();
        QCOMPARE(captions, offered);
    }

    void mainWindowCommandsOpenTheWindows_data()
    {
        // The command is the name of a bar item of the main window; each row pins which window
        // that command opens.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::newRow("regions") << "bbtnItemList" << "TfrmDiQuType" << "地区分类";
        QTest::newRow("bill kinds") << "bbtnDq" << "TfrmPJType" << "票据类型";
        QTest::newRow("purpose texts") << "dxBarLargeButton7" << "TfrmZhaiYao" << "用途信息";
        QTest::newRow("currencies") << "dxBarLargeButton24" << "TfrmBiZhong" << "币种类型";
        QTest::newRow("subjects") << "dxBarLargeButton48" << "TfrmKM" << "会计科目";
        QTest::newRow("banks") << "dxBarLargeButton47" << "TfrmBanks" << "银行信息";
        QTest::newRow("own accounts") << "bbtnPaymentPeriod" << "TfrmCPDanWei" << "本单位信息";
        QTest::newRow("customers") << "bbtnBanks" << "TfrmCustomer" << "客户信息";
        QTest::newRow("customers, tool bar") << "dxBarLargeButton43" << "TfrmCustomer" << "客户信息";
    }

    void mainWindowCommandsOpenTheWindows()
    {
        QFETCH(QString, command);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        // The current operator is set before the main window is built.
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        {
            // Kept in a block so the main window and its child windows are destroyed before the
            // settle below.
            TfrmMain w;
            w.show();
            settle();
            w.BarItem(command)->trigger();
            settle();
            QCOMPARE(m_boxes->texts(), QStringList());
            // One command opens exactly one child window.
            QCOMPARE(w.ChildForms().size(), 1);
            TfrmBase *f = w.ChildForms().first();
            QCOMPARE(f->metaObject()->className(), className.toLatin1());
            // The window's key is its class name, the same name passed to Create in open().
            QCOMPARE(f->FormKey(), className);
            QCOMPARE(f->windowTitle(), caption);
            QVERIFY(rows(f) > 0);
            // Triggering the command again must not open a second window of that kind.
            w.BarItem(command)->trigger(); // once only
            settle();
            QCOMPARE(w.ChildForms().size(), 1);
        }
        // Processes the deletions left after the main window went out of scope.
        settle();
    }

    // ---- coded trees: codes ------------------------------------------------

    void addGivesTheNextCode_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("setup");
        // An empty value leaves the tree on the node it opened with, the root.
        QTest::addColumn<QString>("select"); // empty: as the window opened
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("refusal");

        // Regions 001, 001001, 002 and 002005 give the cases below their gaps and largest codes.
        const QStringList regions{
            "DELETE FROM DQType",
            "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('001','北京市','0',1),"
            "('001001','北京','001',2),('002','上海市','0',1),('002005','浦东','002',2)"};
        // With no rows at all the first code under the root is 001.
        QTest::newRow("empty table: first under the root")
            << "TfrmDiQuType" << QStringList{"DELETE FROM DQType"} << "" << "001" << "0" << 1 << "";
        QTest::newRow("after 001 and 002 as the window opened")
            << "TfrmDiQuType" << regions << "" << "003" << "0" << 1 << "";
        // Selecting the root explicitly gives the same 003 as opening.
        QTest::newRow("after 001 and 002, root selected") << "TfrmDiQuType" << regions << "0" << "003" << "0" << 1 << "";
        // 001's only child is 001001, so the next one is 001002.
        QTest::newRow("first child of 001 with one child") << "TfrmDiQuType" << regions << "001" << "001002" << "001" << 2 << "";
        // The next code follows the largest child, 002005 → 002006, not the count of children.
        QTest::newRow("after the largest child 002005") << "TfrmDiQuType" << regions << "002" << "002006" << "002" << 2 << "";
        // A leaf gets its first child at the next level: 001001 → 001001001, level 3.
        QTest::newRow("first child of a leaf 001001")
            << "TfrmDiQuType" << regions << "001001" << "001001001" << "001001" << 3 << "";
        QTest::newRow("under 002 without children")
            << "TfrmDiQuType"
            << QStringList{"DELETE FROM DQType",
                           "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('001','甲','0',1),"
                           "('002','乙','0',1)"}
            << "002" << "002001" << "002" << 2 << "";
        // After 999 the three digits of level one run out, so the window refuses with 超出编码最大范围！
        // and adds nothing.
        QTest::newRow("past 999")
            << "TfrmDiQuType"
            << QStringList{"DELETE FROM DQType",
                           "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('999','末','0',1)"}
            << "0" << "" << "" << 0 << "超出编码最大范围！";
        // A fifth-level code has no deeper level in the five-level scheme, so 新增 is refused.
        QTest::newRow("under a code of the fifth level")
            << "TfrmDiQuType"
            << QStringList{"DELETE FROM DQType",
                           "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('001','一','0',1),"
                           "('001001','二','001',2),('001001001','三','001001',3),"
                           "('001001001001','四','001001001',4),('001001001001001','五','001001001001',5)"}
            << "001001001001001" << "" << "" << 0 << "超出编码最大范围！";
        // Currencies use one level; the next code after the stored ones is 007.
        QTest::newRow("one level: after the currencies") << "TfrmBiZhong" << QStringList() << "0" << "007" << "0" << 1 << "";
        // Purpose texts use one level, so a child of a level-one record is refused.
        QTest::newRow("one level: under a level-one record")
            << "TfrmZhaiYao" << QStringList() << "001" << "" << "" << 0 << "超出编码最大范围！";
        QTest::newRow("one level: empty purpose texts")
            << "TfrmZhaiYao" << QStringList{"DELETE FROM ZhaiYao"} << "" << "001" << "0" << 1 << "";
    }

    void addGivesTheNextCode()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, setup);
        QFETCH(QString, select);
        QFETCH(QString, code);
        QFETCH(QString, parent);
        QFETCH(int, level);
        QFETCH(QString, refusal);
        // Setup SQL runs before the window opens, so the window loads the prepared rows.
        for (const QString &sql : setup)
            m_folder->exec(sql);
        auto *w = qobject_cast<TfrmTreeGrid *>(open(className));
        QVERIFY(w);
        // The node to add under must exist in the tree.
        if (!select.isEmpty())
            QVERIFY(treeOf(w)->selectKey(select));
        const int before = rows(w);
        // 新增 runs with the state UpdateControls gives; before is compared to the new count.
        press(w, "bbtnAdd");
        // On a refusal: one warning titled 提示, no new row, no pending change, and 保存 stays
        // disabled.
        if (!refusal.isEmpty()) {
            QCOMPARE(m_boxes->texts(), QStringList{refusal});
            QCOMPARE(m_boxes->boxes.first().title, QStringLiteral("提示"));
            QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Warning);
            QCOMPARE(rows(w), before);
            QCOMPARE(w->cdsGrid->changeCount(), 0);
            QVERIFY(!button(w, "bbtnSave")->isEnabled());
            return;
        }
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(rows(w), before + 1);
        // The new record becomes the current row and carries the proposed code.
        QCOMPARE(currentCell(w, w->KeyField), code);
        QVERIFY(w->Modified());
        QVERIFY(button(w, "bbtnSave")->isEnabled());
        // The operator names the record in the grid and saves.
        QVERIFY(typeInCell(w, gridOf(w)->view()->currentIndex().row(), w->ListField, QStringLiteral("新增项")));
        // The name was typed into an editor that is still open; the save stores it anyway, as the
        // query below shows.
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // Reads the name, parent and level stored under the new code from the window's own table
        // and key field.
        const auto saved = m_folder->rows(QStringLiteral("SELECT %1, ParentID, LevelNum FROM %2 WHERE %3 = '%4'")
                                              .arg(w->ListField, w->TreeTable, w->KeyField, code));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().value(0).toString(), QStringLiteral("新增项"));
        QCOMPARE(saved.first().value(1).toString(), parent);
        QCOMPARE(saved.first().value(2).toInt(), level);
        // A successful save leaves no pending change.
        QVERIFY(!w->Modified());
        // After the save the tree shows the record and keeps the selected node.
        QVERIFY(treeOf(w)->findNode(code));
        // The save keeps the selected node; with none selected the window stays on the root "0".
        QCOMPARE(w->CurrentCode, select.isEmpty() ? QStringLiteral("0") : select);
    }

    void emptyTreeShowsTheRootCaption()
    {
        // With every bank removed, the tree still has its root.
        m_folder->exec("DELETE FROM Banks");
        TfrmBaseTool *w = open(QStringLiteral("TfrmBanks"));
        DBTreeView *tree = treeOf(w);
        QCOMPARE(tree->allNodes().size(), 1);
        // The root node is captioned 基本银行 and stays current with the key "0".
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("基本银行"));
        QCOMPARE(tree->nodeKey(tree->currentItem()), QStringLiteral("0"));
        // The root of an empty table shows no rows.
        QCOMPARE(rows(w), 0);
    }

    void treeShowsTheSelectedNodesChildren()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmDiQuType"));
        DBTreeView *tree = treeOf(w);
        // Opened on the root: the level-one regions.
        QCOMPARE(tree->nodeKey(tree->currentItem()), QStringLiteral("0"));
        // The root's grid lists the level-one regions in code order.
        QCOMPARE(column(w, "DQTypeID"), (QStringList{"001", "002", "003"}));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("地区分类"));
        // The image indexes of a parent node and of a leaf are pinned here by number as the tree
        // sets them.
        QCOMPARE(tree->nodeImage(tree->findNode("003")), 0);
        QCOMPARE(tree->nodeSelectedImage(tree->findNode("003")), 1);
        QCOMPARE(tree->nodeImage(tree->findNode("003001")), 2);
        // Selecting a node shows its direct children only.
        QVERIFY(tree->selectKey("003"));
        QCOMPARE(column(w, "DQTypeID"), (QStringList{"003001", "003002"}));
        QCOMPARE(column(w, "DQTypeName"), (QStringList{"广州", "深圳"}));
        // A leaf has no children, so its grid is empty.
        QVERIFY(tree->selectKey("003002"));
        QCOMPARE(rows(w), 0);

        // A second tree window filters by its own selection.
        TfrmBaseTool *other = open(QStringLiteral("TfrmBiZhong"));
        // The second window starts on its own root with six currencies.
        QCOMPARE(rows(other), 6);
        QVERIFY(treeOf(other)->selectKey("002"));
        QCOMPARE(rows(other), 0);
        // Changing the first window's node leaves the second window's grid as it was.
        QVERIFY(tree->selectKey("001"));
        QCOMPARE(column(w, "DQTypeID"), QStringList{"001001"});
        QCOMPARE(rows(other), 0);
    }

    void refreshKeepsTheNodeAndDropsChanges()
    {
        auto *w = qobject_cast<TfrmTreeGrid *>(open(QStringLiteral("TfrmDiQuType")));
        QVERIFY(treeOf(w)->selectKey("003"));
        press(w, "bbtnAdd");
        QCOMPARE(column(w, "DQTypeID"), (QStringList{"003001", "003002", "003003"}));
        // An outside rename after the load; the refresh must show it.
        m_folder->exec("UPDATE DQType SET DQTypeName = '羊城' WHERE DQTypeID = '003001'");
        // The unsaved record is dropped only when the operator says so.
        m_boxes->answer(QMessageBox::No);
        // With the answer No, the question appears once and the unsaved 003003 is dropped.
        press(w, "bbtnRefresh");
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("数据已经修改，是否要保存?")});
        // The tree stays on 003 after the reload, and so does CurrentCode.
        QCOMPARE(treeOf(w)->nodeKey(treeOf(w)->currentItem()), QStringLiteral("003"));
        QCOMPARE(w->CurrentCode, QStringLiteral("003"));
        // The reload brings the outside rename, and the dropped record is gone from the grid.
        QCOMPARE(column(w, "DQTypeName"), (QStringList{"羊城", "深圳"}));
        QVERIFY(!w->Modified());
        QVERIFY(!button(w, "bbtnSave")->isEnabled());
        // Nothing was saved: the table still holds seven records.
        QCOMPARE(m_folder->value("SELECT COUNT(*) FROM DQType").toInt(), 7);
    }

    // ---- coded trees: delete -----------------------------------------------

    void deletedLeafIsGoneAfterSave()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmDiQuType"));
        QVERIFY(treeOf(w)->selectKey("003"));
        // Puts the grid on 003001 under 003 before deleting.
        selectRow(w, rowOf(w, "DQTypeID", "003001"));
        // Deleting a leaf asks nothing and removes it from the grid at once.
        press(w, "bbtnDelete");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(column(w, "DQTypeID"), QStringList{"003002"});
        // The record is still stored until 保存.
        QCOMPARE(m_folder->value("SELECT COUNT(*) FROM DQType WHERE DQTypeID = '003001'").toInt(), 1);
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // After the save the database has lost only 003001.
        QCOMPARE(dbColumn("SELECT DQTypeID FROM DQType ORDER BY DQTypeID"),
                 (QStringList{"001", "001001", "002", "002001", "003", "003002"}));
        // The tree drops the node once the delete is saved.
        QVERIFY(!treeOf(w)->findNode("003001"));
    }

    void recordWithChildrenIsNotDeleted()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmDiQuType"));
        const QString refusal = QStringLiteral("还有子项，不能删除！");
        // Saved children.
        selectRow(w, rowOf(w, "DQTypeID", "003"));
        // 003 has stored children, so 删除 is refused and the grid keeps the row and the current
        // record.
        press(w, "bbtnDelete");
        QCOMPARE(m_boxes->texts(), QStringList{refusal});
        QCOMPARE(currentCell(w, "DQTypeID"), QStringLiteral("003"));
        QCOMPARE(rows(w), 3);
        // Children deleted in the grid but not saved still count.
        m_boxes->clear();
        // Deletes all three children in the grid, one press per current row, without saving.
        QVERIFY(treeOf(w)->selectKey("003"));
        while (rows(w) > 0)
            press(w, "bbtnDelete");
        QVERIFY(treeOf(w)->selectKey("0"));
        selectRow(w, rowOf(w, "DQTypeID", "003"));
        press(w, "bbtnDelete");
        // The deletions are not saved, so the stored children still block deleting 003.
        QCOMPARE(m_boxes->texts(), QStringList{refusal});
        QCOMPARE(rows(w), 3);
        // Children added but not saved count too: the save would store orphans.
        m_boxes->clear();
        // Adds 002001001 under the leaf 002001 without saving it.
        QVERIFY(treeOf(w)->selectKey("002001"));
        press(w, "bbtnAdd");
        QCOMPARE(currentCell(w, "DQTypeID"), QStringLiteral("002001001"));
        QVERIFY(treeOf(w)->selectKey("002"));
        selectRow(w, rowOf(w, "DQTypeID", "002001"));
        // The unsaved child blocks deleting 002001 too.
        press(w, "bbtnDelete");
        QCOMPARE(m_boxes->texts(), QStringList{refusal});
        QCOMPARE(column(w, "DQTypeID"), QStringList{"002001"});
        // The save stores the unnamed 002001001 and keeps 002001, as the list below shows.
        press(w, "bbtnSave");
        QCOMPARE(dbColumn("SELECT DQTypeID FROM DQType ORDER BY DQTypeID"),
                 (QStringList{"001", "001001", "002", "002001", "002001001", "003"}));
    }

    // A region stored without its parent (an older program's or an outside
    // edit's) hangs under the root node and shows in the root's grid, where it
    // can be renamed and deleted; 新增 there still makes a level-one code.
    void regionWithoutItsParentCanBeReachedAndDeleted()
    {
        m_folder->exec("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum, IsSysDefine) VALUES "
                       "('003005001', '南山', '003005', 3, '0')");
        auto *w = qobject_cast<TfrmTreeGrid *>(open(QStringLiteral("TfrmDiQuType")));
        QVERIFY(w);
        DBTreeView *tree = treeOf(w);
        // The orphan does not make a second top-level node; it hangs under the root.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->findNode("003005001")->parent(), tree->findNode("0"));
        // The root's grid shows the level-one regions and the orphan 003005001 after them.
        QCOMPARE(column(w, "DQTypeID"), (QStringList{"001", "002", "003", "003005001"}));
        // 新增 beside it gives the next level-one code under the root.
        selectRow(w, rowOf(w, "DQTypeID", "003005001"));
        // With the orphan current, 新增 still works from the root node: it proposes 004 with parent
        // "0".
        press(w, "bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(currentCell(w, "DQTypeID"), QStringLiteral("004"));
        QCOMPARE(w->cdsGrid->fieldByName("ParentID")->asString(), QStringLiteral("0"));
        // Removes the unsaved 004 again so only the rename below is saved.
        press(w, "bbtnDelete");
        // Renamed and saved where it stands.
        selectRow(w, rowOf(w, "DQTypeID", "003005001"));
        // Renamed through the dataset, then saved in place.
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("南山区"));
        w->cdsGrid->post();
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value("SELECT DQTypeName FROM DQType WHERE DQTypeID = '003005001'").toString(),
                 QStringLiteral("南山区"));
        // Deleted there.
        QCOMPARE(w->CurrentCode, QStringLiteral("0"));
        selectRow(w, rowOf(w, "DQTypeID", "003005001"));
        // Refreshes the enabled state for the orphan row before checking that 删除 is enabled.
        w->UpdateControls();
        QVERIFY(button(w, "bbtnDelete")->isEnabled());
        press(w, "bbtnDelete");
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value("SELECT count(*) FROM DQType WHERE DQTypeID = '003005001'").toInt(), 0);
        QVERIFY(!tree->findNode("003005001"));
    }

    // A tree's parent follows from the code. A record given another parent
    // (by a program, not the grid: the column does not edit) is refused inside
    // the save, naming it; nothing is stored, the edit stays.
    void recordPlacedWhereItsCodeDoesNotPutItIsRefused_data()
    {
        // node is the tree node to select so the record's row shows in the grid.
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("message");
        QTest::newRow("under a code it does not extend")
            << "TfrmDiQuType" << "003" << "003002" << "001"
            << "“深圳”（编号 003002）不在上级“001”之下：编号须是上级编号加一级，不能保存！";
        QTest::newRow("under itself") << "TfrmDiQuType" << "003" << "003002" << "003002"
                                      << "“深圳”（编号 003002）不能放在自己之下，不能保存！";
        // 003 set under its child 003001 would make a loop.
        QTest::newRow("under its own child") << "TfrmDiQuType" << "0" << "003" << "003001"
                                             << "“广东省”（编号 003）不能放在自己的下级“003001”之下，不能保存！";
        // A parent that is not stored gets the same message as a wrong one.
        QTest::newRow("under a missing parent")
            << "TfrmDiQuType" << "003" << "003002" << "009"
            << "“深圳”（编号 003002）不在上级“009”之下：编号须是上级编号加一级，不能保存！";
        // Banks follow the same rule: 002 is level one and belongs under the root, not under 001.
        QTest::newRow("a bank under another bank")
            << "TfrmBanks" << "0" << "002" << "001"
            << "“中国农业银行”（编号 002）不在上级“001”之下：编号须是上级编号加一级，不能保存！";
    }

    void recordPlacedWhereItsCodeDoesNotPutItIsRefused()
    {
        QFETCH(QString, className);
        QFETCH(QString, node);
        QFETCH(QString, code);
        QFETCH(QString, parent);
        QFETCH(QString, message);
        auto *w = qobject_cast<TfrmTreeGrid *>(open(className));
        QVERIFY(w);
        QVERIFY(treeOf(w)->selectKey(node));
        const int row = rowOf(w, w->KeyField, code);
        QVERIFY(row >= 0);
        selectRow(w, row);
        // The stored parent is read first so the check below can prove the database is untouched.
        const QString stored = m_folder->value(QStringLiteral("SELECT ParentID FROM %1 WHERE %2 = '%3'")
                                                   .arg(w->TreeTable, w->KeyField, code)).toString();
        w->cdsGrid->edit();
        // ParentID is written directly into the record because the grid will not edit that column.
        SetRecordValue(w->cdsGrid, QStringLiteral("ParentID"), parent);
        w->cdsGrid->post();
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList{message});
        // The refusal stored nothing: the parent in the database is still what it was.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT ParentID FROM %1 WHERE %2 = '%3'")
                                     .arg(w->TreeTable, w->KeyField, code)).toString(),
                 stored);
        // The refused edit stays pending, the current row stays on the named record, and the
        // edited parent is kept.
        QCOMPARE(w->cdsGrid->changeCount(), 1);
        QCOMPARE(currentCell(w, w->KeyField), code);
        QCOMPARE(w->cdsGrid->fieldByName("ParentID")->asString(), parent);
    }

    // 新增 takes its parent from the node the tree shows, not from the current
    // row's stored parent: the new record shows in the grid and is the one the
    // operator types into.
    void addTakesTheParentOfTheNodeShown()
    {
        // Stores 深圳 under 001 although its code puts it under 003.
        m_folder->exec("UPDATE DQType SET ParentID = '001' WHERE DQTypeID = '003002'");
        auto *w = qobject_cast<TfrmTreeGrid *>(open(QStringLiteral("TfrmDiQuType")));
        QVERIFY(w);
        DBTreeView *tree = treeOf(w);
        // 深圳 shows where its code puts it, in the tree and in the grid.
        QCOMPARE(tree->findNode("003002")->parent(), tree->findNode("003"));
        // Selecting 003 lists both children, 深圳 included, because placement follows the code.
        QVERIFY(tree->selectKey("003"));
        QCOMPARE(column(w, "DQTypeName"), (QStringList{"广州", "深圳"}));
        // 深圳 is made the current row on purpose: its stored parent is 001.
        selectRow(w, rowOf(w, "DQTypeName", "深圳"));
        press(w, "bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(column(w, "DQTypeID"), (QStringList{"003001", "003002", "003003"}));
        QCOMPARE(currentCell(w, "DQTypeID"), QStringLiteral("003003"));
        // The new record's parent is 003, the node shown, not 001 from the current row.
        QCOMPARE(w->cdsGrid->fieldByName("ParentID")->asString(), QStringLiteral("003"));
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("珠海"));
        w->cdsGrid->post();
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // 深圳 keeps its stored parent 001 because it was not changed; only the new 珠海 is saved
        // under 003.
        QCOMPARE(dbColumn("SELECT DQTypeName || '/' || ParentID FROM DQType WHERE DQTypeID LIKE '003%' ORDER BY DQTypeID"),
                 (QStringList{"广东省/0", "广州/003", "深圳/001", "珠海/003"}));
    }

    // Records stored where their code does not put them (an older program's or
    // an outside edit's) show where the tree and the grid reach them, under the
    // node of their code or, when that is not stored, under the root; they are
    // renamed and deleted there.
    void recordsStoredOutOfPlaceCanBeReached_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("mended"); // the parent stored after a change is saved
        // A loop puts 003 under the root; once changed and saved it is stored under "0" again.
        QTest::newRow("a loop") << "UPDATE DQType SET ParentID = '003001' WHERE DQTypeID = '003'" << "003" << "0"
                                << "0";
        // A record under itself shows under 003, the node its code gives.
        QTest::newRow("under itself") << "UPDATE DQType SET ParentID = '003002' WHERE DQTypeID = '003002'" << "003002"
                                      << "003" << "003";
        QTest::newRow("under a code it does not extend")
            << "UPDATE DQType SET ParentID = '001' WHERE DQTypeID = '003002'" << "003002" << "003" << "003";
        // 0030001 fits no level, so the tree hangs it under the root, while the saved parent stays
        // 003, the value it was stored with: its code gives no parent (see "inside a segment").
        QTest::newRow("a code of no level") << "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) "
                                               "VALUES ('0030001', '坏编号', '003', 2)"
                                            << "0030001" << "0" << "003";
    }

    void recordsStoredOutOfPlaceCanBeReached()
    {
        QFETCH(QString, sql);
        QFETCH(QString, code);
        QFETCH(QString, node);
        QFETCH(QString, mended);
        m_folder->exec(sql);
        auto *w = qobject_cast<TfrmTreeGrid *>(open(QStringLiteral("TfrmDiQuType")));
        QVERIFY(w);
        DBTreeView *tree = treeOf(w);
        // However the rows are stored, the tree has one top-level node, the root.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QVERIFY(tree->findNode(code));
        // The record hangs under the node the row expects, and the grid of that node lists it.
        QCOMPARE(tree->findNode(code)->parent(), tree->findNode(node));
        QVERIFY(tree->selectKey(node));
        QVERIFY(rowOf(w, "DQTypeID", code) >= 0);
        // 新增 here stores a record the grid shows.
        press(w, "bbtnAdd");
        // 新增 beside the stray record asks nothing, and the new record shows in the grid.
        QCOMPARE(m_boxes->texts(), QStringList());
        const QString added = currentCell(w, "DQTypeID");
        QVERIFY(rowOf(w, "DQTypeID", added) >= 0);
        // The unsaved new record is removed so only the rename below is saved.
        press(w, "bbtnDelete");
        // Renamed and saved where it stands.
        selectRow(w, rowOf(w, "DQTypeID", code));
        // The rename goes through the dataset and is saved with the record where it stands.
        w->cdsGrid->edit();
        w->cdsGrid->fieldByName("DQTypeName")->setAsString(QStringLiteral("改名"));
        w->cdsGrid->post();
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value(QStringLiteral("SELECT DQTypeName FROM DQType WHERE DQTypeID = '%1'").arg(code)).toString(),
                 QStringLiteral("改名"));
        // Saved under the parent its code gives, where that is stored.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT ParentID FROM DQType WHERE DQTypeID = '%1'").arg(code)).toString(),
                 mended);
        // Deleted there once it has no children.
        QCOMPARE(w->CurrentCode, node);
        // '_' in LIKE matches exactly one character, so '003_%' removes every stored code that is
        // longer than 003 and starts with it: its children, but not 003 itself.
        m_folder->exec(QStringLiteral("DELETE FROM DQType WHERE DQTypeID LIKE '%1_%'").arg(code));
        // Reloads so the removed children no longer block 删除; the selected node is kept.
        press(w, "bbtnRefresh");
        QCOMPARE(w->CurrentCode, node);
        selectRow(w, rowOf(w, "DQTypeID", code));
        press(w, "bbtnDelete");
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value(QStringLiteral("SELECT count(*) FROM DQType WHERE DQTypeID = '%1'").arg(code)).toInt(), 0);
    }

    // The keyword box filters when it loses the focus: a click (or double-click)
    // that takes the focus from it while the list changes under the pointer
    // edits nothing; the record typed into afterwards is the one the clerk
    // clicks once the list stands. A click on a row that stays where it was
    // goes through.
    void clickWhileTheKeywordFiltersEditsNoOtherRecord_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("double-click") << true;
        QTest::newRow("click") << false;
    }

    void clickWhileTheKeywordFiltersEditsNoOtherRecord()
    {
        QFETCH(bool, doubleClick);
        auto *w = qobject_cast<TfrmTreeGridDouble *>(open(QStringLiteral("TfrmKM")));
        QVERIFY(w);
        // The host window must be active, or the focus and key events below would not arrive.
        m_frame->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_frame->window));
        // Row 0 before filtering is 银行存款, which the keyword below takes out of the list.
        QCOMPARE(column(w, "KMName"), (QStringList{"银行存款", "应付账款", "库存现金"}));
        // Typing starts the delay timer; the list has not changed yet.
        w->edtFilter->setFocus();
        QTest::keyClicks(w->edtFilter, QStringLiteral("YF"));
        QVERIFY(w->timChange->isActive());
        QTableView *v = gridOf(w)->view();
        // The point aimed at is row 0's 备注 cell as the list shows it before the filter runs.
        const QPoint at = v->visualRect(modelOf(w)->index(0, gridOf(w)->columnForField("Remark"))).center();
        // The click takes the focus from the keyword box, which filters at once, so the row under
        // the pointer changes.
        if (doubleClick)
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        // The filter ran on the focus change: only 应付账款 is left.
        QCOMPARE(column(w, "KMName"), QStringList{"应付账款"});
        // Keys typed now must not land in any record.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Q"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        // The only row shown still has its stored remark, and no change is pending.
        QCOMPARE(column(w, "Remark"), QStringList{"样例数据"});
        QCOMPARE(w->cdsGrid->changeCount(), 0);
        // Once the list stands, a double-click on the row edits it.
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at, QApplication::doubleClickInterval() + 100);
        // The double-click, delayed by one double-click interval plus 100 ms so it does not merge
        // with the earlier click, opened the editor; the Q typed now replaces the remark.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Q"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        QCOMPARE(column(w, "Remark"), QStringList{"Q"});
    }

    // A click that takes the focus from the keyword box on a row the filter
    // leaves where it was edits that row.
    void clickOnARowTheKeywordKeepsInPlaceGoesThrough()
    {
        auto *w = qobject_cast<TfrmTreeGridDouble *>(open(QStringLiteral("TfrmKM")));
        QVERIFY(w);
        m_frame->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_frame->window));
        w->edtFilter->setFocus();
        // "YH" keeps 银行存款 as row 0, so the row under the pointer does not move.
        QTest::keyClicks(w->edtFilter, QStringLiteral("YH"));
        QTableView *v = gridOf(w)->view();
        const QPoint at = v->visualRect(modelOf(w)->index(0, gridOf(w)->columnForField("Remark"))).center();
        // The double-click lands on the row that stays in place and opens its editor.
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(column(w, "KMName"), QStringList{"银行存款"});
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Q"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        // The typed Q reached that row's remark.
        QCOMPARE(column(w, "Remark"), QStringList{"Q"});
    }

    void codesWithQuotesAndWildcardsSelectOnlyThemselves_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("other"); // a code a wildcard pattern would take as a child
        // 1a1x is what the pattern '1_1%' would take, since '_' matches any one character.
        QTest::newRow("underscore") << "1_1" << "1a1x";
        // '%' would let 1x1y9 match a pattern built from 1%1.
        QTest::newRow("percent") << "1%1" << "1x1y9";
        // Same code twice: only the quoting is tested, no other record is inserted.
        QTest::newRow("quote") << "1'1" << "1'1";
        // In C++ the first code is 1\1 and the other 1\\1.
        QTest::newRow("backslash") << "1\\1" << "1\\\\1";
    }

    void codesWithQuotesAndWildcardsSelectOnlyThemselves()
    {
        QFETCH(QString, code);
        QFETCH(QString, other);
        QString q = code;
        // Doubles single quotes so the code is a valid SQL string literal.
        q.replace('\'', "''");
        QString o = other;
        o.replace('\'', "''");
        m_folder->exec("DELETE FROM DQType");
        m_folder->exec(QStringLiteral("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES "
                                      "('%1','导入的编码','0',1),('001','北京','0',1)")
                           .arg(q));
        // The other record goes under parent '9' at level 2, so it is not a child of the code by
        // its stored parent; only a pattern match would take it.
        if (other != code)
            m_folder->exec(QStringLiteral("INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES "
                                          "('%1','其他','9',2)")
                               .arg(o));
        TfrmBaseTool *w = open(QStringLiteral("TfrmDiQuType"));
        selectRow(w, rowOf(w, "DQTypeID", code));
        QCOMPARE(currentCell(w, "DQTypeID"), code);
        // Deleting the odd code must ask nothing, so no child was found by a pattern.
        press(w, "bbtnDelete");
        QCOMPARE(m_boxes->texts(), QStringList());
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value(QStringLiteral("SELECT COUNT(*) FROM DQType WHERE DQTypeID = '%1'").arg(q)).toInt(), 0);
        // Only the odd code is gone; 001 and the other record remain (2), or just 001 when there
        // is no other (1).
        QCOMPARE(m_folder->value("SELECT COUNT(*) FROM DQType").toInt(), other != code ? 2 : 1);
    }

    void systemMarkBlocksDelete()
    {
        // 001 is marked as system-defined and 002 has a NULL mark.
        m_folder->exec("UPDATE ZhaiYao SET IsSysDefine = '1' WHERE SID = '001'");
        m_folder->exec("UPDATE ZhaiYao SET IsSysDefine = NULL WHERE SID = '002'");
        TfrmBaseTool *w = open(QStringLiteral("TfrmZhaiYao"));
        selectRow(w, rowOf(w, "SID", "001"));
        w->UpdateControls();
        // A marked record cannot be deleted.
        QVERIFY(!button(w, "bbtnDelete")->isEnabled());
        // A null mark shows unchecked and does not block; ticking it in the grid does.
        const int r = rowOf(w, "SID", "002");
        // A NULL mark does not block deleting.
        selectRow(w, r);
        w->UpdateControls();
        QVERIFY(button(w, "bbtnDelete")->isEnabled());
        // The click ticks the box; the edit role now holds "1".
        clickCell(w, r, "IsSysDefine");
        QCOMPARE(modelOf(w)->index(r, gridOf(w)->columnForField("IsSysDefine")).data(Qt::EditRole).toString(),
                 QStringLiteral("1"));
        w->UpdateControls();
        // Ticked in the grid but not saved, the mark already blocks 删除 and the window counts as
        // modified.
        QVERIFY(!button(w, "bbtnDelete")->isEnabled());
        QVERIFY(w->Modified());
        // Unticks it again, which enables 删除 once more.
        clickCell(w, r, "IsSysDefine");
        w->UpdateControls();
        QVERIFY(button(w, "bbtnDelete")->isEnabled());
        press(w, "bbtnSave");
        // After ticking and unticking, the saved mark is "0", not the NULL it started as.
        QCOMPARE(m_folder->value("SELECT IsSysDefine FROM ZhaiYao WHERE SID = '002'").toString(), QStringLiteral("0"));
    }

    void newBillKindCarriesItsPresets()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmPJType"));
        // The bill-kind grid cannot change the mark.
        const int sys = rowOf(w, "BillClassSID", "001");
        // Clicking the mark of a system bill kind leaves it "1": this grid does not change the
        // mark.
        clickCell(w, sys, "IsSysDefine");
        QCOMPARE(modelOf(w)->index(sys, gridOf(w)->columnForField("IsSysDefine")).data(Qt::EditRole).toString(),
                 QStringLiteral("1"));
        press(w, "bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList());
        // The proposed code follows the largest stored bill-kind code.
        QCOMPARE(currentCell(w, "BillClassSID"), QStringLiteral("012"));
        // A new bill kind has no mark, so it can be deleted.
        QVERIFY(button(w, "bbtnDelete")->isEnabled());
        typeInCell(w, gridOf(w)->view()->currentIndex().row(), "BillClassName", QStringLiteral("银行汇票"));
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        const auto row = m_folder->rows("SELECT BillClassName, ParentID, LevelNum, TableName, FieldName, IsVisible, "
                                        "IsSysDefine FROM BillClass WHERE BillClassSID = '012'");
        QCOMPARE(row.size(), 1);
        // Besides the typed name, the record is saved with parent "0", level 1, the table and
        // field names, visible "1" and mark "0", none of which were typed.
        QCOMPARE(row.first(), (QVariantList{"银行汇票", "0", 1, "PiaoJu", "BillID", "1", "0"}));
        // Under a bill kind there is no second level: refused, no record touched.
        QVERIFY(treeOf(w)->selectKey("012"));
        // Bill kinds have one level, so 新增 under a bill kind is refused.
        press(w, "bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList{"超出编码最大范围！"});
        auto *tree = qobject_cast<TfrmTreeGrid *>(w);
        QCOMPARE(tree->cdsGrid->changeCount(), 0);
        // The refusal adds nothing: the count stays at 12, the record just saved included.
        QCOMPARE(m_folder->value("SELECT COUNT(*) FROM BillClass").toInt(), 12);
    }

    void banksChangeOnlyTheMnemonic()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmBanks"));
        // The banks window does not link 新增 or 删除.
        QVERIFY(!w->IsLinked(button(w, "bbtnAdd")));
        QVERIFY(!w->IsLinked(button(w, "bbtnDelete")));
        const int r = rowOf(w, "SID", "003");
        // The warning must appear, or the test fails; ignoreMessage also keeps it out of the
        // output.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        // The bank name is read-only, so no editor opens.
        QVERIFY(!typeInCell(w, r, "BankName", QStringLiteral("改名")));
        QVERIFY(typeInCell(w, r, "ZYZJM", QStringLiteral("BOC")));
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // Only the mnemonic changed; the name is still the stored one.
        QCOMPARE(m_folder->rows("SELECT BankName, ZYZJM FROM Banks WHERE SID = '003'").first(),
                 (QVariantList{"中国银行", "BOC"}));
    }

    // ---- failed saves --------------------------------------------------------

    void failedSaveKeepsTheEditsAndTheTable_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("newKey");
        QTest::addColumn<QString>("otherInsert"); // another operator saves the same key first
        QTest::addColumn<QString>("freeKey");     // the key then offered
        // The regions store 001 to 003, so 新增 proposes 004; once another program takes 004, 005 is
        // offered.
        QTest::newRow("regions") << "TfrmDiQuType" << "DQType" << "DQTypeID" << "DQTypeName" << "004"
                                 << "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES ('004','别人的','0',1)"
                                 << "005";
        // The same for customers: 000003 proposed, 000004 offered.
        QTest::newRow("customers") << "TfrmCustomer" << "SPDanWei" << "CustomID" << "CustomName" << "000003"
                                   << "INSERT INTO SPDanWei (CustomID, CustomName) VALUES ('000003','别人的')"
                                   << "000004";
        QTest::newRow("subjects") << "TfrmKM" << "KM" << "SID" << "KMName" << "000004"
                                  << "INSERT INTO KM (SID, KMName) VALUES ('000004','别人的')" << "000005";
    }

    void failedSaveKeepsTheEditsAndTheTable()
    {
        QFETCH(QString, className);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, nameField);
        QFETCH(QString, newKey);
        QFETCH(QString, otherInsert);
        QFETCH(QString, freeKey);
        TfrmBaseTool *w = open(className);
        auto *cds = w->findChild<ClientDataSet *>(QStringLiteral("cdsGrid"));
        QVERIFY(cds);
        // An edit of an existing record and a new record in one save.
        const int first = 0;
        // Row 0's key is kept so its edit can be found again after the save.
        const QString firstKey = cell(w, first, key);
        // An edit of a stored record, to be saved together with a new one.
        QVERIFY(typeInCell(w, first, nameField, QStringLiteral("改过的名称")));
        press(w, "bbtnAdd");
        QCOMPARE(currentCell(w, key), newKey);
        QVERIFY(typeInCell(w, gridOf(w)->view()->currentIndex().row(), nameField, QStringLiteral("新的名称")));
        // The other insert runs after 新增, so the key was free when proposed and taken only by save
        // time.
        m_folder->exec(otherInsert);
        // A snapshot of the whole table to prove the declined save wrote nothing.
        const auto before = m_folder->rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
        // The next free key is offered; declined, nothing is saved.
        m_boxes->answer(QMessageBox::No);
        // Declining the free key stores neither the new record nor the edit of the stored one.
        press(w, "bbtnSave");
        // The question names the taken key and the free one, in that order.
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("编号“%1”已被其他用户使用,不能保存!\n"
                                                              "是否改用下一个空闲编号“%2”并保存？")
                                                   .arg(newKey, freeKey)});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Question);
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key)), before);
        // Both changes stay pending: one edit and one insert.
        QCOMPARE(cds->changeCount(), 2);
        QVERIFY(w->Modified());
        QVERIFY(button(w, "bbtnSave")->isEnabled());
        // The typed values are still in the grid.
        QCOMPARE(cell(w, rowOf(w, key, firstKey), nameField), QStringLiteral("改过的名称"));
        QCOMPARE(cell(w, rowOf(w, key, newKey), nameField), QStringLiteral("新的名称"));

        // Accepted, the new record is saved under the free key with what was typed.
        m_boxes->clear();
        // Accepting saves without a second box.
        m_boxes->answer(QMessageBox::Yes);
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->boxes.size(), 1);
        // The new record is stored under the free key with the typed name.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(nameField, table, key, freeKey))
                     .toString(),
                 QStringLiteral("新的名称"));
        // The other program's record keeps the taken key.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(nameField, table, key, newKey))
                     .toString(),
                 QStringLiteral("别人的"));
        QCOMPARE(m_folder->value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(nameField, table, key, firstKey))
                     .toString(),
                 QStringLiteral("改过的名称"));
        // After the accepted save nothing is pending.
        QCOMPARE(cds->changeCount(), 0);
    }

    // ---- filtered lists --------------------------------------------------------

    void firstCustomerOfAnEmptyTable_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("category"); // KHTypeID as saved
        // Customers and own accounts store KHTypeID as an empty string.
        QTest::newRow("customers") << "TfrmCustomer" << "SPDanWei" << "CustomID" << "000001" << "";
        QTest::newRow("own accounts") << "TfrmCPDanWei" << "CPDanWei" << "CustomID" << "000001" << "";
        // Subjects store KHTypeID as NULL, which dbColumn shows as "<null>".
        QTest::newRow("subjects") << "TfrmKM" << "KM" << "SID" << "000001" << "<null>";
    }

    void firstCustomerOfAnEmptyTable()
    {
        QFETCH(QString, className);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(QString, category);
        // Empties the table so the first code must be 000001.
        m_folder->exec("DELETE FROM " + table);
        TfrmBaseTool *w = open(className);
        QCOMPARE(rows(w), 0);
        press(w, "bbtnAdd");
        QCOMPARE(column(w, key), QStringList{expected});
        // A second 新增 without naming the first record gives 000002.
        press(w, "bbtnAdd");
        // Both unnamed records are saved without any box.
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(dbColumn(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, table)),
                 (QStringList{expected, "000002"}));
        // Two rows, both with the category value of their kind.
        QCOMPARE(dbColumn(QStringLiteral("SELECT KHTypeID FROM %1").arg(table)), (QStringList{category, category}));
        QVERIFY(!w->Modified());
    }

    // Keys stored by an older program or an outside edit that are no numbers:
    // 新增 proposes the number after the largest numeric key (no English box,
    // no key another record holds), and the new record saves.
    void newKeyPassesOverKeysThatAreNoNumbers_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("node"); // tree node selected first (coded trees)
        QTest::addColumn<QString>("insertSql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("oddKey");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("expected");
        // The subjects store 000001 to 000003, so 'zz' is passed over and 000004 is proposed.
        QTest::newRow("会计科目") << "TfrmKM" << "" << "INSERT INTO KM (SID, KMName) VALUES ('zz', '坏科目')"
                              << "KM" << "SID" << "zz" << "KMName" << "000004";
        QTest::newRow("客户信息") << "TfrmCustomer" << ""
                              << "INSERT INTO SPDanWei (CustomID, CustomName) VALUES ('ABC', '坏客户')"
                              << "SPDanWei" << "CustomID" << "ABC" << "CustomName" << "000003";
        // Own accounts store one numeric key here, so 0000x9 is passed over and 000002 is
        // proposed.
        QTest::newRow("本单位信息") << "TfrmCPDanWei" << ""
                               << "INSERT INTO CPDanWei (CustomID, CustomName) VALUES ('0000x9', '坏账户')"
                               << "CPDanWei" << "CustomID" << "0000x9" << "CustomName" << "000002";
        // ZhaiYao uses three digits at level one; '0A1' is not a number and is passed over.
        QTest::newRow("用途信息") << "TfrmZhaiYao" << "0"
                              << "INSERT INTO ZhaiYao (SID, ZYName, ParentID, LevelNum) VALUES ('0A1', '坏用途', '0', 1)"
                              << "ZhaiYao" << "SID" << "0A1" << "ZYName" << "004";
        // Under 003, whose numeric children end at 003002, '00300x' is passed over and 003003 is
        // proposed.
        QTest::newRow("地区分类 under 广东省") << "TfrmDiQuType" << "003"
                                      << "INSERT INTO DQType (DQTypeID, DQTypeName, ParentID, LevelNum) VALUES "
                                         "('00300x', '坏地区', '003', 2)"
                                      << "DQType" << "DQTypeID" << "00300x" << "DQTypeName" << "003003";
    }

    void newKeyPassesOverKeysThatAreNoNumbers()
    {
        QFETCH(QString, className);
        QFETCH(QString, node);
        QFETCH(QString, insertSql);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, oddKey);
        QFETCH(QString, nameField);
        QFETCH(QString, expected);
        m_folder->exec(insertSql);
        TfrmBaseTool *w = open(className);
        QVERIFY(w);
        // Coded trees need their node selected before 新增; lists leave node empty.
        if (!node.isEmpty())
            QVERIFY(treeOf(w)->selectKey(node));
        press(w, "bbtnAdd");
        QCOMPARE(m_boxes->texts(), QStringList());
        auto *cds = w->findChild<ClientDataSet *>(QStringLiteral("cdsGrid"));
        // The proposed key is read from the record, not from the grid.
        QCOMPARE(cds->fieldByName(keyField)->asString(), expected);
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'").arg(table, keyField, expected))
                     .toInt(),
                 1);
        // The record stored under the odd key keeps it and can still be edited.
        QVERIFY(cds->locate(keyField, oddKey));
        // The record with the non-numeric key keeps it and can be edited and saved.
        cds->edit();
        cds->fieldByName(nameField)->setAsString(QStringLiteral("改过"));
        cds->post();
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'").arg(nameField, table, keyField, oddKey))
                     .toString(),
                 QStringLiteral("改过"));
    }

    void keywordFilterSearchesEveryColumnButTheSecret()
    {
        m_folder->exec("DELETE FROM CPDanWei");
        m_folder->exec("INSERT INTO CPDanWei (CustomID, CustomName, SPSheng, SPShi, Address, ZFPassword, Remark) VALUES "
                       "('000001','基本户','广东省','深圳',NULL,'778899','abc'),"
                       "('000002','一般户','北京市','北京','深圳市南山区',NULL,NULL),"
                       "('000003','专用户','上海市','上海',NULL,'112233','ABC')");
        TfrmBaseTool *w = open(QStringLiteral("TfrmCPDanWei"));
        QCOMPARE(rows(w), 3);
        typeFilter(w, QStringLiteral("深圳"), 2); // the city, and the address of a hidden column
        QCOMPARE(column(w, "CustomID"), (QStringList{"000001", "000002"}));
        typeFilter(w, QStringLiteral("ABC"), 1); // letter case counts
        QCOMPARE(column(w, "CustomID"), QStringList{"000003"});
        typeFilter(w, QStringLiteral("778899"), 0); // the payment password is never searched
        // An empty keyword shows all three records again.
        typeFilter(w, QString(), 3);
        // 新增 under a keyword empties the box first: every record shows, the new one too.
        typeFilter(w, QStringLiteral("深圳"), 2);
        // 新增 empties the keyword before adding, so the new record cannot be filtered away.
        press(w, "bbtnAdd");
        // The keyword box is empty right after 新增.
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtFilter"))->text(), QString());
        QCOMPARE(column(w, "CustomID"), (QStringList{"000001", "000002", "000003", "000004"}));
        QCOMPARE(currentCell(w, "CustomID"), QStringLiteral("000004"));
        runOutKeywordDelay(w); // the emptied box filters nothing later on
        // The emptied box does not hide anything once its delay has run.
        QCOMPARE(rows(w), 4);
        // Refreshing keeps the filter.
        typeFilter(w, QStringLiteral("北京"), 1);
        // A refresh reloads but keeps the keyword: only 000002 is left.
        press(w, "bbtnRefresh");
        QCOMPARE(column(w, "CustomID"), QStringList{"000002"});
    }

    void paymentPasswordIsMasked()
    {
        // A 16-digit password for every own account.
        m_folder->exec("UPDATE CPDanWei SET ZFPassword = '1234567890123456'");
        TfrmBaseTool *w = open(QStringLiteral("TfrmCPDanWei"));
        DataGrid *g = gridOf(w);
        const int col = g->columnForField("ZFPassword");
        QVERIFY(g->isColumnVisible(col));
        QCOMPARE(g->columnEditor(col), DataGrid::ColumnEditor::Password);
        // The mask is six stars whatever the length: 16 digits still show as "******".
        QCOMPARE(cell(w, 0, "ZFPassword"), QStringLiteral("******"));
        // Changed through an editor that shows no characters.
        QLineEdit *editor = typeInCell(w, 0, "ZFPassword", QStringLiteral("654321"));
        QVERIFY(editor);
        // The editor echoes no characters.
        QCOMPARE(editor->echoMode(), QLineEdit::Password);
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // The typed value reaches the database unmasked.
        QCOMPARE(m_folder->value("SELECT ZFPassword FROM CPDanWei").toString(), QStringLiteral("654321"));
        // After the save the cell is masked again.
        QCOMPARE(cell(w, 0, "ZFPassword"), QStringLiteral("******"));
        // An export of the grid never carries it.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("own.xls"));
        // Writes the grid to an .xls file in a temporary folder.
        g->exportToXls(file);
        const XlsSheet sheet = readXlsFirstSheet(file);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QVERIFY(sheet.rows.size() >= 2);
        // No cell of the sheet may hold the password.
        for (const auto &r : sheet.rows)
            for (const XlsCell &c : r)
                QVERIFY(!c.value.toString().contains(QStringLiteral("654321")));
        // The customers' list hides it; shown through the column menu it is masked too.
        TfrmBaseTool *customers = open(QStringLiteral("TfrmCustomer"));
        // The password is stored after the window opened, so a refresh is needed to load it.
        m_folder->exec("UPDATE SPDanWei SET ZFPassword = '445566'");
        press(customers, "bbtnRefresh");
        DataGrid *cg = gridOf(customers);
        // The customers' list hides the password column.
        QVERIFY(!cg->isColumnVisible(cg->columnForField("ZFPassword")));
        cg->setColumnVisible(cg->columnForField("ZFPassword"), true);
        // Shown through the grid, it is still masked.
        QCOMPARE(cell(customers, 0, "ZFPassword"), QStringLiteral("******"));
        // The keyword never matches the password, even with its column visible.
        typeFilter(customers, QStringLiteral("445566"), 0);
    }

    // A button cell's picker opens from the keyboard: Alt+Down and F4 on the
    // grid's current cell and in the cell's editor.
    void columnButtonsOpenFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::newRow("customer city") << "TfrmCustomer" << "SPShi" << "选择地区";
        QTest::newRow("customer head-office bank") << "TfrmCustomer" << "ZongBankName" << "选择银行";
        QTest::newRow("own account province") << "TfrmCPDanWei" << "SPSheng" << "选择地区";
        QTest::newRow("own account bank") << "TfrmCPDanWei" << "ZongBankName" << "选择银行";
    }
    void columnButtonsOpenFromTheKeyboard()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, caption);
        TfrmBaseTool *w = open(className);
        QStringList opened;
        // Each dialog opened is recorded by title and rejected, so no value changes.
        ModalHandler h([&](QDialog *d) {
            opened << d->windowTitle();
            return int(QDialog::Rejected);
        });
        // F4 is also the main window's key of a bill window: the cell takes it first
        QAction mainF4(QStringLiteral("电汇凭证"));
        // A window-level F4 shortcut stands in for the main window's key; the cell must take F4
        // first.
        mainF4.setShortcut(Qt::Key_F4);
        mainF4.setShortcutContext(Qt::WindowShortcut);
        m_frame->window.addAction(&mainF4);
        // Counts any run of the window-level shortcut; it must stay at zero.
        QSignalSpy mainRuns(&mainF4, &QAction::triggered);
        // The host window must be active so the key events reach the grid.
        m_frame->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_frame->window));
        QTableView *v = gridOf(w)->view();
        // Makes the button column current and gives the grid the focus.
        v->setCurrentIndex(v->model()->index(0, gridOf(w)->columnForField(field)));
        v->setFocus();
        // F4 on the current cell opens the picker once.
        QTest::keyClick(v, Qt::Key_F4);
        settle();
        QCOMPARE(opened, QStringList{caption});
        // Alt+Down opens it a second time.
        QTest::keyClick(v, Qt::Key_Down, Qt::AltModifier);
        settle();
        QCOMPARE(opened, QStringList({caption, caption}));
        QCOMPARE(v->currentIndex().row(), 0); // Alt+Down opened, it did not move
        // An editor is opened with the cell's own text, so its value does not change.
        QLineEdit *editor = typeInCell(w, 0, field, cell(w, 0, field));
        QVERIFY(editor);
        // F4 in the editor opens the picker a third time.
        QTest::keyClick(editor, Qt::Key_F4);
        settle();
        QCOMPARE(opened.size(), 3);
        // The editor is opened again before the next key.
        editor = typeInCell(w, 0, field, cell(w, 0, field));
        // Alt+Down in the editor opens the fourth.
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        settle();
        QCOMPARE(opened, QStringList({caption, caption, caption, caption}));
        // The window-level F4 never ran, and no message box appeared.
        QCOMPARE(mainRuns.count(), 0);
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // Ctrl+Ins (新增) adds a record while the caret is in the keyword box, which
    // would take the key as Copy.
    void addKeyWorksInTheKeywordBox()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmCustomer"));
        w->show();
        const int before = rows(w);
        auto *filter = w->findChild<QLineEdit *>(QStringLiteral("edtFilter"));
        filter->setFocus();
        QTest::keyClicks(filter, "0"); // every customer number holds a 0
        // Waits for the delay to run out so the filter has been applied before Ctrl+Ins.
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<TfrmTreeGridDouble *>(w)->timChange->isActive(), 2000);
        QCOMPARE(rows(w), before);
        // In a QLineEdit Ctrl+Ins is Copy; here it must add a record instead.
        QTest::keyClick(filter, Qt::Key_Insert, Qt::ControlModifier);
        settle();
        QCOMPARE(rows(w), before + 1);
        // The new record is current and has no name yet.
        QCOMPARE(currentCell(w, QStringLiteral("CustomName")), QString());
        QVERIFY(!filter->hasFocus()); // the name typed next goes to the new record
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    void columnButtonsPickRegionsAndBanks_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("node");   // tree node of the picker
        QTest::addColumn<QString>("picked"); // list row picked ("" cancels)
        QTest::addColumn<QString>("expected");
        QTest::newRow("customer province") << "TfrmCustomer" << "SPSheng" << "0" << "广东省" << "广东省";
        QTest::newRow("customer city") << "TfrmCustomer" << "SPShi" << "003" << "广州" << "广州";
        QTest::newRow("customer head-office bank") << "TfrmCustomer" << "ZongBankName" << "0" << "交通银行" << "交通银行";
        QTest::newRow("own account city") << "TfrmCPDanWei" << "SPShi" << "002" << "上海" << "上海";
        QTest::newRow("own account bank") << "TfrmCPDanWei" << "ZongBankName" << "0" << "中国农业银行" << "中国农业银行";
        // Cancelling leaves the cell as it was loaded.
        QTest::newRow("cancel") << "TfrmCustomer" << "SPShi" << "003" << "" << "上海";
        // Cancelling the bank picker also leaves the cell as it was loaded.
        QTest::newRow("cancel bank") << "TfrmCPDanWei" << "ZongBankName" << "0" << "" << "中国工商银行";
    }

    void columnButtonsPickRegionsAndBanks()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, node);
        QFETCH(QString, picked);
        QFETCH(QString, expected);
        TfrmBaseTool *w = open(className);
        DataGrid *g = gridOf(w);
        // Both place fields and the head-office bank field use a button editor.
        QCOMPARE(g->columnEditor(g->columnForField(field)), DataGrid::ColumnEditor::Button);
        const int r = 0;
        QString caption;
        // The handler selects the node in the dialog's tree, then picks the row by its text or
        // rejects.
        ModalHandler h([&](QDialog *d) {
            caption = d->windowTitle();
            auto *tree = d->findChild<DBTreeView *>(QStringLiteral("dbtvTree"));
            // No tree, an unknown node or an empty pick rejects the dialog, which must leave the
            // cell unchanged.
            if (!tree || !tree->selectKey(node) || picked.isEmpty())
                return int(QDialog::Rejected);
            return pickRow(d, picked);
        });
        // Opens an editor with the cell's own text so only the picker changes the value.
        QLineEdit *editor = typeInCell(w, r, field, cell(w, r, field));
        QVERIFY(editor);
        // The editor's action named "ellipsis" opens the picker.
        QAction *ellipsis = editor->findChild<QAction *>(QStringLiteral("ellipsis"));
        QVERIFY(ellipsis);
        ellipsis->trigger();
        settle();
        // The bank field opens 选择银行; the place fields open 选择地区.
        QCOMPARE(caption, field == QLatin1String("ZongBankName") ? QStringLiteral("选择银行") : QStringLiteral("选择地区"));
        QCOMPARE(m_boxes->texts(), QStringList());
        // The picked value is now in the cell.
        QCOMPARE(cell(w, r, field), expected);
        press(w, "bbtnSave");
        QCOMPARE(m_boxes->texts(), QStringList());
        // Customers are stored in SPDanWei, own accounts in CPDanWei.
        const QString table = className == QLatin1String("TfrmCustomer") ? "SPDanWei" : "CPDanWei";
        // Row 0 is 000001, whose stored value must equal the cell.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT %1 FROM %2 WHERE CustomID = '000001'").arg(field, table)).toString(),
                 expected);
        // The pick creates no record without a name.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CustomName IS NULL").arg(table)).toInt(), 0);
    }

    void columnMenuShowsAndHidesColumns()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmCustomer"));
        DataGrid *g = gridOf(w);
        const int simp = g->columnForField("SimpName");
        // 简称 starts hidden in the customers' list.
        QVERIFY(!g->isColumnVisible(simp));
        {
            std::unique_ptr<QMenu> menu(g->createColumnMenu(nullptr));
            // Only the window's columns are offered, not the table's other fields.
            QVERIFY(!menu->findChild<QAction *>(QStringLiteral("KHTypeID")));
            // The entry's object name is the field name and its text is the caption.
            QAction *a = menu->findChild<QAction *>(QStringLiteral("SimpName"));
            QCOMPARE(a->text(), QStringLiteral("简称"));
            QVERIFY(!a->isChecked());
            // Triggering an unchecked entry shows the column.
            a->trigger();
        }
        QVERIFY(g->isColumnVisible(simp));
        // Position 2 puts 简称 after 编号 and 名称.
        QCOMPARE(g->columnPosition(simp), 2);
        QCOMPARE(cell(w, 0, "SimpName"), QStringLiteral("示例材料"));
        // The last column on screen stays.
        for (int c : g->visibleColumns())
            if (c != simp)
                g->setColumnVisible(c, false);
        // All other columns are hidden, so 简称 is the only one visible.
        std::unique_ptr<QMenu> menu(g->createColumnMenu(nullptr));
        // Triggering it would hide the last visible column; it stays visible.
        menu->findChild<QAction *>(QStringLiteral("SimpName"))->trigger();
        QVERIFY(g->isColumnVisible(simp));
    }

    void deleteNeedsNoQuestionAndRefreshUndoesIt()
    {
        TfrmBaseTool *w = open(QStringLiteral("TfrmKM"));
        QCOMPARE(rows(w), 3);
        // Selects 000002, the second of the three subjects.
        selectRow(w, 1);
        // Deleting a subject asks nothing.
        press(w, "bbtnDelete");
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(column(w, "SID"), (QStringList{"000001", "000003"}));
        QVERIFY(w->Modified());
        // The reply No makes the refresh drop the deletion.
        m_boxes->answer(QMessageBox::No);
        press(w, "bbtnRefresh");
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("数据已经修改，是否要保存?")});
        // Clears the recorder so later checks see only new boxes.
        m_boxes->clear();
        QCOMPARE(column(w, "SID"), (QStringList{"000001", "000002", "000003"}));
        QVERIFY(!w->Modified());
        // The subjects' filter narrows the list as well.
        typeFilter(w, QStringLiteral("存"), 2);
        // "存" matches two of the three subject names.
        QCOMPARE(column(w, "KMName"), (QStringList{"银行存款", "库存现金"}));
        press(w, "bbtnAdd");
        QCOMPARE(rows(w), 4); // the keyword is emptied first: the new record shows
        // The new 000004 is the last row and the current one.
        QCOMPARE(column(w, "SID").last(), QStringLiteral("000004"));
        QCOMPARE(currentCell(w, "SID"), QStringLiteral("000004"));
        // Closing with unsaved changes asks nothing and saves nothing.
        w->close();
        // Closing with a pending insert shows no question.
        settle();
        QCOMPARE(m_boxes->texts(), QStringList());
        // The unsaved 000004 was never stored: the table still holds three subjects.
        QCOMPARE(m_folder->value("SELECT COUNT(*) FROM KM").toInt(), 3);
    }

    // The record page with real keys: 新增 puts the keyboard into 名称 of the new
    // record, 保存 and Ctrl+S wake as soon as a box differs from the stored
    // value, and 下一条/上一条 go through the shown rows in order, also after
    // an edit that takes the record out of the keyword's rows.
    void recordPageKeysAndSteps_data()
    {
        QTest::addColumn<QString>("remark"); // typed into 备注 of 000001
        // The typed remark keeps the letter Z, so the record still matches the keyword.
        QTest::newRow("still holds the keyword") << "Zchanged";
        // The typed remark drops the Z, so the record no longer matches the keyword.
        QTest::newRow("no longer holds the keyword") << "changed";
    }
    void recordPageKeysAndSteps()
    {
        QFETCH(QString, remark);
        // Every remark starts with Z, so the keyword Z matches all records.
        m_folder->exec("UPDATE SPDanWei SET Remark = 'Z' || Remark");
        // A third customer, also with a remark that starts with Z.
        m_folder->exec("INSERT INTO SPDanWei (CustomID, CustomName, SimpName, BankName, BankAcc, Remark) VALUES "
                       "('000003','丙公司','丙','丙银行','3333','Z3')");
        auto *w = qobject_cast<TfrmCustomer *>(open(QStringLiteral("TfrmCustomer")));
        QVERIFY(w);
        w->activateWindow();
        // All three customers match Z.
        typeFilter(w, QStringLiteral("Z"), 3);
        auto *pc = w->findChild<QTabWidget *>(QStringLiteral("pcMain"));
        // Index 1 is the record page, captioned 逐条显示 (see recordPageMovesTheGridsCurrentRow).
        pc->setCurrentIndex(1);
        settle();
        // Looks up one of the page's edit boxes by object name.
        auto box = [&](const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name)); };
        // The page opens on the first shown record.
        QCOMPARE(box("dbedtCustomID")->text(), QStringLiteral("000001"));

        // typing into 备注: 保存 wakes before the box is left
        QLineEdit *rem = box("dbedtRemark");
        // All of the remark is selected, so typing replaces it.
        rem->setFocus();
        rem->selectAll();
        // Nothing has changed yet, so 保存 is disabled.
        w->UpdateControls();
        QVERIFY(!w->bbtnSave->isEnabled());
        QTest::keyClicks(rem, remark);
        w->UpdateControls();
        // 保存 wakes as soon as the box differs from the stored value, before the box is left.
        QVERIFY(w->bbtnSave->isEnabled());
        QVERIFY(w->Modified());

        // 下一条 moves the page and the grid's current row together.
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        settle();
        QCOMPARE(box("dbedtCustomID")->text(), QStringLiteral("000002"));
        QCOMPARE(currentCell(w, "CustomID"), QStringLiteral("000002"));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        settle();
        QCOMPARE(box("dbedtCustomID")->text(), QStringLiteral("000003"));
        QTest::mouseClick(w->btnPrior, Qt::LeftButton);
        settle();
        QCOMPARE(box("dbedtCustomID")->text(), QStringLiteral("000002"));
        // Moving on does not save: the database still has the old remark.
        QCOMPARE(m_folder->value("SELECT Remark FROM SPDanWei WHERE CustomID = '000001'").toString(),
                 QStringLiteral("Z样例数据"));

        // 新增 on the page: the keyboard is in 名称 of the new record
        press(w, "bbtnAdd");
        // 新增 keeps the page showing.
        QCOMPARE(pc->currentIndex(), 1);
        QCOMPARE(box("dbedtCustomID")->text(), QStringLiteral("000004"));
        // The keyboard is in 名称 of the new record.
        QCOMPARE(QApplication::focusWidget(), box("dbedtCustomName"));
        QTest::keyClicks(QApplication::focusWidget(), "NEWCO");
        QCOMPARE(box("dbedtCustomName")->text(), QStringLiteral("NEWCO"));
        w->UpdateControls();
        QVERIFY(w->bbtnSave->isEnabled());
        // Ctrl+S from the name box saves the new record and the earlier remark together.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        settle();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value("SELECT CustomName FROM SPDanWei WHERE CustomID = '000004'").toString(),
                 QStringLiteral("NEWCO"));
        QCOMPARE(m_folder->value("SELECT Remark FROM SPDanWei WHERE CustomID = '000001'").toString(), remark);
        w->UpdateControls();
        // Once saved, 保存 is disabled again.
        QVERIFY(!w->bbtnSave->isEnabled());

        // Ctrl+S while a box is being typed in, never left
        QLineEdit *bank = box("dbedtBankName");
        // The bank name box is typed into and never left.
        bank->setFocus();
        bank->selectAll();
        QTest::keyClicks(bank, "Bank4");
        w->UpdateControls();
        QVERIFY(w->bbtnSave->isEnabled());
        // Ctrl+S while typing saves the box's current text.
        QTest::keyClick(bank, Qt::Key_S, Qt::ControlModifier);
        settle();
        QCOMPARE(m_folder->value("SELECT BankName FROM SPDanWei WHERE CustomID = '000004'").toString(),
                 QStringLiteral("Bank4"));
    }

    void recordPageMovesTheGridsCurrentRow()
    {
        m_folder->exec("INSERT INTO SPDanWei (CustomID, CustomName, SimpName, BankName, BankAcc, Remark) VALUES "
                       "('000003','丙公司','丙','丙银行','3333','第三')");
        auto *w = qobject_cast<TfrmCustomer *>(open(QStringLiteral("TfrmCustomer")));
        QVERIFY(w);
        auto *pc = w->findChild<QTabWidget *>(QStringLiteral("pcMain"));
        // Customers have two tabs: the grid and the record page.
        QCOMPARE(pc->count(), 2);
        QCOMPARE(pc->tabText(0), QStringLiteral("浏览方式"));
        QCOMPARE(pc->tabText(1), QStringLiteral("逐条显示"));
        pc->setCurrentIndex(1);
        // Reads the text of a page box by object name.
        auto edit = [&](const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
        // Clicks a page button and lets the grid follow.
        auto click = [&](const char *name) {
            w->findChild<QPushButton *>(QString::fromLatin1(name))->click();
            settle();
        };
        QCOMPARE(edit("dbedtCustomID"), QStringLiteral("000001"));
        click("btnNext");
        // 下一条 moves the grid to row 1.
        QCOMPARE(gridOf(w)->view()->currentIndex().row(), 1);
        QCOMPARE(edit("dbedtCustomName"), QStringLiteral("示例科技服务有限公司"));
        // 末条 goes to row 2, 000003, and the boxes show its values.
        click("btnLast");
        QCOMPARE(gridOf(w)->view()->currentIndex().row(), 2);
        QCOMPARE(currentCell(w, "CustomID"), QStringLiteral("000003"));
        QCOMPARE(edit("dbedtSimpName"), QStringLiteral("丙"));
        QCOMPARE(edit("dbedtBankName"), QStringLiteral("丙银行"));
        QCOMPARE(edit("dbedtBankAcc"), QStringLiteral("3333"));
        QCOMPARE(edit("dbedtRemark"), QStringLiteral("第三"));
        // 上一条 and then 首条 go back through the rows.
        click("btnPrior");
        QCOMPARE(currentCell(w, "CustomID"), QStringLiteral("000002"));
        click("btnFirst");
        QCOMPARE(currentCell(w, "CustomID"), QStringLiteral("000001"));
        // An edit on the page reaches the record.
        auto *name = w->findChild<QLineEdit *>(QStringLiteral("dbedtCustomName"));
        // The name is typed on the page for 000001.
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Jia Co");
        // Moving to the next record keeps the edit pending.
        click("btnNext");
        press(w, "bbtnSave");
        // The edit made on the page reached 000001.
        QCOMPARE(m_folder->value("SELECT CustomName FROM SPDanWei WHERE CustomID = '000001'").toString(),
                 QStringLiteral("Jia Co"));
        // The filter waits while the page shows.
        auto *filter = w->findChild<QLineEdit *>(QStringLiteral("edtFilter"));
        // The keyword is set while the page shows.
        filter->setText(QStringLiteral("丙"));
        QVERIFY(runOutKeywordDelay(w));
        // The delay runs out without filtering: all three rows remain while the page is up.
        QCOMPARE(rows(w), 3);
        // The own accounts carry no such page.
        TfrmBaseTool *own = open(QStringLiteral("TfrmCPDanWei"));
        auto *ownPc = own->findChild<QTabWidget *>(QStringLiteral("pcMain"));
        // The own-accounts window hides its record page tab.
        QVERIFY(!ownPc->isTabVisible(1));
    }
};

// Creates the application and runs every private slot; the .moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(TestMasterData)
#include "tst_masterdata.moc"
