// The tool-window base: bar items and their shortcuts, the save hook, the state
// text, the Excel export read back by xlrd, and the stored grid layout.
#include "core/BaseToolFrm.h"
#include "core/PubConstant.h"
#include "system/apperror.h"
#include "core/dmDataAccess.h"
#include "core/MainFrm.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "ui/datagrid.h"
#include "ui/modal.h"
#include "settings/regstore.h"
#include "support/testfixture.h"
#include "support/xlsreader.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

class TToolProbe : public TfrmBaseTool
{
public:
    explicit TToolProbe(QWidget *owner = nullptr) : TfrmBaseTool(owner)
    {
        setWindowTitle(QStringLiteral("票据查询"));
        edit = new QLineEdit(ClientArea());
        edit->setObjectName(QStringLiteral("edtProbe"));
        grid = new DataGrid(ClientArea());
        auto *lay = new QVBoxLayout(ClientArea());
        lay->addWidget(edit);
        lay->addWidget(grid);
        // Save is given twice; onlyLinkedItemsShow expects the bar to end up as Save, Excel, Exit,
        // so a repeated item is linked once, at its first place.
        LinkButtons({bbtnSave, bbtnExcel, bbtnExit, bbtnSave});
        connect(bbtnSave, &QAction::triggered, this, [this] { ++saves; });
        // Print is connected but not linked, so prints staying 0 after Ctrl+P shows that the
        // shortcut of an unlinked item never fires.
        connect(bbtnPrint, &QAction::triggered, this, [this] { ++prints; });
    }
    // Counts each call and returns saveResult, so saveQuestionRunsSaveData can make a save refuse
    // (false, the window stays open) or go through (true, the window closes).
    bool SaveData() override
    {
        ++saveDataCalls;
        return saveResult;
    }
    QLineEdit *edit;
    DataGrid *grid;
    int saves = 0, prints = 0, saveDataCalls = 0;
    // Defaults to true, so a Yes to the save question closes the window unless a test sets it to
    // false first.
    bool saveResult = true;
};

// Wraps an MDI frame of 900 by 600; tests pass its area as the parent to construct and activate
// its window before sending keys.
struct Frame : MdiFrame
{
    Frame() : MdiFrame(QSize(900, 600)) {}
};

// Bills: text, amount, date, integer count, a state code shown as words, a secret.
void fillBills(ClientDataSet &ds)
{
    // Seven columns: text, float, date, integer, a one-character state code, an account number and
    // a password, covering each cell type the export test reads back.
    ds.addFieldDef("BillID", FieldType::String, 40);
    ds.addFieldDef("Amount", FieldType::Float);
    ds.addFieldDef("CPDate", FieldType::Date);
    ds.addFieldDef("Copies", FieldType::Integer);
    ds.addFieldDef("State", FieldType::String, 1);
    ds.addFieldDef("BankAcc", FieldType::String, 30);
    ds.addFieldDef("ZFPassword", FieldType::String, 20);
    ds.createDataSet();
    ds.fieldByName("BillID")->setDisplayLabel("流水号");
    ds.fieldByName("Amount")->setDisplayLabel("金额");
    // Hidden at field level, so the export leaves this column out entirely; the expected header in
    // exportReadsBackWithTypes has no ZFPassword.
    ds.fieldByName("ZFPassword")->setVisible(false);
    struct R
    {
        const char *id;
        double amount;
        QDate date;
        int copies;
        const char *state, *acc;
    };
    // The second row has amount 0.1, no copies, state "2" and an empty account, giving the
    // void-state text and the Empty cell checked after export.
    const R rows[] = {{"001-2026-03-10-0001", 1234.56, QDate(2026, 3, 10), 2, "1", "6222020200112233445"},
                      {"001-2026-03-10-0002", 0.1, QDate(2026, 3, 11), 0, "2", ""}};
    for (const R &r : rows) {
        ds.append();
        ds.fieldByName("BillID")->setValue(QString::fromUtf8(r.id));
        ds.fieldByName("Amount")->setValue(r.amount);
        ds.fieldByName("CPDate")->setValue(r.date);
        ds.fieldByName("Copies")->setValue(r.copies);
        ds.fieldByName("State")->setValue(QString::fromUtf8(r.state));
        // BankAcc is written only when acc has a first character; the second row skips it, and
        // export cell (2,4) is then expected to be Empty rather than empty text.
        if (*r.acc)
            ds.fieldByName("BankAcc")->setValue(QString::fromUtf8(r.acc));
        ds.fieldByName("ZFPassword")->setValue("778899");
        ds.post();
    }
    ds.mergeChangeLog();
}

} // namespace

class TestBaseTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barItems_data();
    void barItems();
    void onlyLinkedItemsShow();
    void shortcutsBelongToTheirWindow();
    void bannerShowsTheCaption();
    void saveQuestionRunsSaveData();
    void stateText_data();
    void stateText();
    void excelFileName_data();
    void excelFileName();
    void exportReadsBackWithTypes();
    void exportAsksBeforeReplacing();
    void exportCancelledOrFailedOpensNothing();
    void layoutStoredUnderWindowKeyComesBack();
    void windowListAndNavigationBar();
};

// One row per bar item, fourteen in all, matching the count checked in barItems; an empty
// QKeySequence means the item has no shortcut, and the false rows (删行, 复制) start hidden.
void TestBaseTool::barItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("visible");
    QTest::newRow("add") << "bbtnAdd" << "新增" << QKeySequence("Ctrl+Ins") << true;
    QTest::newRow("query") << "bbtnQuery" << "查询" << QKeySequence("Ctrl+F3") << true;
    QTest::newRow("refresh") << "bbtnRefresh" << "刷新" << QKeySequence("Ctrl+F5") << true;
    QTest::newRow("delete") << "bbtnDelete" << "删除" << QKeySequence("Ctrl+Del") << true;
    QTest::newRow("edit") << "bbtnEdit" << "编辑" << QKeySequence() << true;
    QTest::newRow("save") << "bbtnSave" << "保存" << QKeySequence("Ctrl+S") << true;
    QTest::newRow("exit") << "bbtnExit" << "退出" << QKeySequence("Ctrl+F4") << true;
    QTest::newRow("preview") << "bbtnPreview" << "预览" << QKeySequence() << true;
    QTest::newRow("print") << "bbtnPrint" << "打印" << QKeySequence("Ctrl+P") << true;
    QTest::newRow("deldetail") << "bbtnDelDetail" << "删行" << QKeySequence("Shift+Del") << false;
    QTest::newRow("copy") << "bbtnCopy" << "复制" << QKeySequence() << false;
    QTest::newRow("blankout") << "bbtnBlankOut" << "作废" << QKeySequence() << true;
    QTest::newRow("excel") << "bbtnExcel" << "Excel" << QKeySequence("Ctrl+E") << true;
    QTest::newRow("layout") << "dxBarLargeButton1" << "字段编制" << QKeySequence() << true;
}

void TestBaseTool::barItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, visible);
    TfrmBaseTool w;
    // A plain TfrmBaseTool owns all fourteen items whether or not any are linked; linking only
    // decides what goes on the bar.
    QCOMPARE(w.BarItems().size(), 14);
    auto *a = w.findChild<QAction *>(name);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    // The caption doubles as the tooltip for every item.
    QCOMPARE(a->toolTip(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(a->isVisible(), visible);
    // WidgetWithChildrenShortcut keeps an item's shortcut to the window holding focus;
    // shortcutsBelongToTheirWindow checks this with two windows that both link Ctrl+S.
    QCOMPARE(a->shortcutContext(), Qt::WidgetWithChildrenShortcut);
}

void TestBaseTool::onlyLinkedItemsShow()
{
    TfrmBaseTool plain;
    QVERIFY(plain.BarManager->actions().isEmpty());
    // With nothing linked the bar has no actions and stays hidden, and IsLinked is false for each
    // of the fourteen items.
    QVERIFY(plain.BarManager->isHidden()); // an empty bar hides itself
    for (QAction *a : plain.BarItems())
        QVERIFY(!plain.IsLinked(a));

    TToolProbe w;
    QCOMPARE(w.BarManager->actions(), QList<QAction *>({w.bbtnSave, w.bbtnExcel, w.bbtnExit}));
    QCOMPARE(w.BarManager->windowTitle(), QStringLiteral("工具栏"));
    QVERIFY(!w.IsLinked(w.bbtnPrint));
    // An unlinked item is not added to the window's own actions either, which is why Ctrl+P
    // further down triggers nothing.
    QVERIFY(!w.actions().contains(w.bbtnPrint));
}

void TestBaseTool::shortcutsBelongToTheirWindow()
{
    Frame f;
    // Two probes with different names in one MDI area, both linking Save with Ctrl+S, so a key
    // press can only be told apart by which counter moves.
    auto *a = TfrmBase::construct<TToolProbe>(f.area, "TToolProbeA");
    auto *b = TfrmBase::construct<TToolProbe>(f.area, "TToolProbeB");
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.area->setActiveSubWindow(a->subWindow());
    a->edit->setFocus();
    // Activation and focus arrive through the event loop, so settle() runs it and QTRY_VERIFY
    // keeps polling until the edit really holds focus before any key is sent.
    settle();
    QTRY_VERIFY(a->edit->hasFocus());
    QTest::keyClick(a->edit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(a->saves, 1);
    QCOMPARE(b->saves, 0);
    QTest::keyClick(a->edit, Qt::Key_P, Qt::ControlModifier); // not linked: no print
    QCOMPARE(a->prints, 0);

    // Switching the active subwindow and focus to b shows that b's Ctrl+S leaves a's counter at 1.
    f.area->setActiveSubWindow(b->subWindow());
    b->edit->setFocus();
    settle();
    QTRY_VERIFY(b->edit->hasFocus());
    QTest::keyClick(b->edit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(a->saves, 1);
    QCOMPARE(b->saves, 1);
}

void TestBaseTool::bannerShowsTheCaption()
{
    Frame f;
    auto *w = TfrmBase::construct<TToolProbe>(f.area, "TToolProbe");
    // The banner label copies the window title set in the probe's constructor.
    QCOMPARE(w->lbMainCaption->text(), QStringLiteral("票据查询"));
    QCOMPARE(w->lbMainCaption->objectName(), QStringLiteral("lbMainCaption"));
    QCOMPARE(w->plMain->height(), 48);
    // FormKey comes from the name given to construct, not from the class; the layout test stores
    // grid columns under this key.
    QCOMPARE(w->FormKey(), QStringLiteral("TToolProbe"));
    QVERIFY(w->TableName.isEmpty());
}

void TestBaseTool::saveQuestionRunsSaveData()
{
    MsgBoxRecorder boxes;
    Frame f;
    QPointer<TToolProbe> w = TfrmBase::construct<TToolProbe>(f.area, "TToolProbe");
    // Asking on close together with the modified flag is what makes Exit pop the save question;
    // the list window below has neither question nor call to SaveData.
    w->SetAskOnClose(true);
    w->SetModified(true);
    w->saveResult = false;
    boxes.answer(QMessageBox::Yes);
    w->bbtnExit->trigger();
    settle();
    // QPointer turns null once the window is deleted, so a non-null w shows that a refused
    // SaveData (false) kept the window alive after the Yes answer.
    QVERIFY(w);                      // the save refused: the window stays
    QCOMPARE(w->saveDataCalls, 1);
    QCOMPARE(boxes.texts(), QStringList({QStringLiteral("数据已经修改，是否要保存?")}));

    w->saveResult = true;
    boxes.answer(QMessageBox::Yes);
    // Same question answered Yes again, now with SaveData returning true: the window closes and w
    // becomes null.
    w->bbtnExit->trigger();
    settle();
    QVERIFY(!w);

    // A list window (no question) closes with its edits and saves nothing.
    QPointer<TToolProbe> list = TfrmBase::construct<TToolProbe>(f.area, "TToolProbe2");
    // Without SetAskOnClose the modified flag alone raises no message box, and the window closes
    // with its edits unsaved.
    list->SetModified(true);
    boxes.clear();
    list->close();
    settle();
    QVERIFY(!list);
    QVERIFY(boxes.boxes.isEmpty());
}

// The field name is matched without regard to case (State, state, STATE); codes 0, 1 and 2 map to
// words, any other code or a null value gives empty text, and another field leaves the text as it
// came in, shown by the "unchanged" marker.
void TestBaseTool::stateText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << "State" << QVariant("0") << "未开";
    QTest::newRow("1") << "state" << QVariant("1") << "已开";
    QTest::newRow("2") << "STATE" << QVariant("2") << "作废";
    QTest::newRow("other code") << "State" << QVariant("3") << "";
    QTest::newRow("null") << "State" << QVariant() << "";
    QTest::newRow("other field") << "Remark" << QVariant("1") << "unchanged";
}

void TestBaseTool::stateText()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    ClientDataSet ds;
    ds.addFieldDef(field, FieldType::String, 5);
    ds.createDataSet();
    ds.append();
    // The null row leaves the field unset, so FieldGetText sees a null value.
    if (value.isValid())
        ds.field(0)->setValue(value);
    ds.post();
    TfrmBaseTool w;
    // Wiring the handler makes displayText go through FieldGetText as well, so a grid shows the
    // words rather than the code.
    ds.field(0)->setOnGetText([&w](Field &f, QString &t, bool display) { w.FieldGetText(f, t, display); });
    QString shown = "unchanged";
    w.FieldGetText(*ds.field(0), shown, true);
    QCOMPARE(shown, text);
    if (field == "State")
        QCOMPARE(ds.field(0)->displayText(), text);
}

// The .xls extension is matched in any case and written lower case; any other suffix, even one
// like "2026.03", gets .xls appended, e.g. "/tmp/a/b.txt" becomes "/tmp/a/b.txt.xls".
void TestBaseTool::excelFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/tmp/a/票据" << "/tmp/a/票据.xls";
    QTest::newRow("upper case") << "/tmp/a/b.XLS" << "/tmp/a/b.xls";
    QTest::newRow("lower case") << "/tmp/a/b.xls" << "/tmp/a/b.xls";
    QTest::newRow("mixed") << "/tmp/a/b.Xls" << "/tmp/a/b.xls";
    QTest::newRow("dotted name") << "/tmp/a/2026.03" << "/tmp/a/2026.03.xls";
    QTest::newRow("no folder") << "b.XLS" << "b.xls";
    QTest::newRow("other extension") << "/tmp/a/b.txt" << "/tmp/a/b.txt.xls";
}

void TestBaseTool::excelFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(TfrmBaseTool::ExcelFileName(chosen), written);
}

void TestBaseTool::exportReadsBackWithTypes()
{
    TestProgramFolder folder;
    ShellRecorder shell;
    QString asked;
    // Stands in for the save dialog: it records the file filter and returns a name without an
    // extension, which the export turns into 导出.xls.
    Modal::setFileHandler([&](const Modal::FileRequest &r) {
        asked = r.filter;
        return folder.path() + "导出";
    });
    TToolProbe w;
    ClientDataSet ds;
    fillBills(ds);
    ds.fieldByName("State")->setOnGetText([&w](Field &f, QString &t, bool d) { w.FieldGetText(f, t, d); });
    w.grid->setDataSet(&ds);
    // The header follows the grid's screen order, not field order, so 金额 comes before 流水号.
    w.grid->moveColumn(1, 0);                                          // amount first on screen
    // A column the operator hid in the grid is left out, although its field stays visible.
    w.grid->setColumnVisible(w.grid->columnForField("Copies"), false); // hidden by the operator
    w.ExportToExcel(w.grid);
    Modal::setFileHandler({});

    const QString path = folder.path() + "导出.xls";
    QVERIFY(asked.contains("XLS"));
    // After writing, the export asks the shell exactly once to open the written file.
    QCOMPARE(shell.requests.size(), 1);
    QCOMPARE(shell.requests.first().kind, Shell::Request::OpenDocument);
    QCOMPARE(shell.requests.first().target, path);

    const XlsSheet s = readXlsFirstSheet(path);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    // The sheet is named after the window title.
    QCOMPARE(s.name, QStringLiteral("票据查询"));
    // One header row plus one row for each of the two bills.
    QCOMPARE(s.rows.size(), 3);
    QStringList header;
    for (const XlsCell &c : s.rows.at(0))
        header << c.value.toString();
    // Display labels are used where set and field names otherwise; Copies is hidden in the grid
    // and ZFPassword is hidden on the field.
    QCOMPARE(header, QStringList({"金额", "流水号", "CPDate", "State", "BankAcc"})); // no hidden column, no secret
    QCOMPARE(s.cell(1, 0).type, int(XlsCell::Number));
    QCOMPARE(s.cell(1, 0).value.toDouble(), 1234.56);
    QCOMPARE(s.cell(2, 0).value.toDouble(), 0.1);
    QCOMPARE(s.cell(1, 1).type, int(XlsCell::Text));
    QCOMPARE(s.cell(1, 1).value.toString(), QStringLiteral("001-2026-03-10-0001"));
    QCOMPARE(s.cell(1, 2).type, int(XlsCell::Date));
    QCOMPARE(s.cell(1, 2).value.toDateTime().date(), QDate(2026, 3, 10));
    // State is written as the grid displays it, through the OnGetText handler, so code 1 appears
    // as 已开.
    QCOMPARE(s.cell(1, 3).value.toString(), QStringLiteral("已开")); // as the grid shows it
    QCOMPARE(s.cell(2, 3).value.toString(), QStringLiteral("作废"));
    // A nineteen-digit account is written as text, not as a number.
    QCOMPARE(s.cell(1, 4).type, int(XlsCell::Text));               // an account number stays text
    QCOMPARE(s.cell(1, 4).value.toString(), QStringLiteral("6222020200112233445"));
    QCOMPARE(s.cell(2, 4).type, int(XlsCell::Empty));
}

void TestBaseTool::exportAsksBeforeReplacing()
{
    TestProgramFolder folder;
    ShellRecorder shell;
    MsgBoxRecorder boxes;
    const QString path = folder.path() + "b.xls";
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // The dialog returns b.XLS; its extension is normalised to b.xls, which already exists, so the
    // question about replacing it comes up.
    Modal::setFileHandler([&](const Modal::FileRequest &) { return folder.path() + "b.XLS"; });
    TToolProbe w;
    ClientDataSet ds;
    fillBills(ds);
    w.grid->setDataSet(&ds);

    // Answered No: the file keeps its old bytes and nothing is opened; the question names the path
    // with native separators.
    boxes.answer(QMessageBox::No);
    w.ExportToExcel(w.grid);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY(boxes.boxes.first().text.contains(QDir::toNativeSeparators(path)));
    QVERIFY(shell.requests.isEmpty());
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old contents"));
    kept.close();

    // Answered Yes: the file is replaced by a readable workbook and opened once.
    boxes.answer(QMessageBox::Yes);
    w.ExportToExcel(w.grid);
    Modal::setFileHandler({});
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(shell.requests.size(), 1);
    QCOMPARE(shell.requests.first().target, path);
    QVERIFY(readXlsFirstSheet(path).error.isEmpty());
}

void TestBaseTool::exportCancelledOrFailedOpensNothing()
{
    TestProgramFolder folder;
    ShellRecorder shell;
    TToolProbe w;
    ClientDataSet ds;
    fillBills(ds);
    w.grid->setDataSet(&ds);

    // An empty name from the dialog means cancelled: no file is written and the shell gets no
    // request.
    Modal::setFileHandler([&](const Modal::FileRequest &) { return QString(); });
    w.ExportToExcel(w.grid);
    QVERIFY(shell.requests.isEmpty());
    QCOMPARE(QDir(folder.path()).entryList({"*.xls"}, QDir::Files).size(), 0);

    // A folder that does not exist makes the write throw AppError, and no open request reaches the
    // shell.
    Modal::setFileHandler([&](const Modal::FileRequest &) { return folder.path() + "no/such/folder/c"; });
    QVERIFY_THROWS_EXCEPTION(AppError, w.ExportToExcel(w.grid));
    Modal::setFileHandler({});
    QVERIFY(shell.requests.isEmpty());
}

void TestBaseTool::layoutStoredUnderWindowKeyComesBack()
{
    TestProgramFolder folder;
    Frame f;
    ClientDataSet ds;
    fillBills(ds);

    int editorRuns = 0;
    // The first call returns false as a cancel and stores nothing; the second renames column 0,
    // hides State, moves BankAcc first, sets column 1 to 155 and accepts, which stores the layout.
    TfrmBaseTool::SetLayoutEditor([&](DataGrid *g) {
        ++editorRuns;
        if (editorRuns == 1)
            return false; // cancelled: nothing stored
        g->setColumnCaption(0, "单据号");
        g->setColumnVisible(g->columnForField("State"), false);
        g->moveColumn(g->columnForField("BankAcc"), 0);
        g->setColumnWidth(1, 155);
        return true;
    });

    auto *w = TfrmBase::construct<TToolProbe>(f.area, "TfrmPJQuery");
    w->grid->setDataSet(&ds);
    w->CustomizeGridLayout(w->grid);
    QVERIFY(TfrmBaseTool::StoredLayout("TfrmPJQuery").isEmpty());
    w->CustomizeGridLayout(w->grid);
    QVERIFY(!TfrmBaseTool::StoredLayout("TfrmPJQuery").isEmpty());
    // The layout is kept under the current user's grid-columns key, with the window's FormKey as
    // the value name.
    QVERIFY(RegStore::valueExists(RegStore::Root::CurrentUser, RegKeyGridColumns, "TfrmPJQuery"));
    w->close();
    settle();
    TfrmBaseTool::SetLayoutEditor({});

    // The window opens again and restores its layout.
    auto *again = TfrmBase::construct<TToolProbe>(f.area, "TfrmPJQuery");
    again->grid->setDataSet(&ds);
    // Opening the window does not restore the layout by itself: column 0 keeps its label until
    // RestoreGridLayout is called.
    QCOMPARE(again->grid->columnCaption(0), QStringLiteral("流水号"));
    again->RestoreGridLayout(again->grid, "TfrmPJQuery");
    QCOMPARE(again->grid->columnCaption(0), QStringLiteral("单据号"));
    QVERIFY(!again->grid->isColumnVisible(again->grid->columnForField("State")));
    QCOMPARE(again->grid->visibleColumns().first(), again->grid->columnForField("BankAcc"));
    QCOMPARE(again->grid->columnWidth(1), 155);

    // Another window's name restores nothing.
    auto *other = TfrmBase::construct<TToolProbe>(f.area, "TfrmOther");
    other->grid->setDataSet(&ds);
    // No layout is stored for TfrmOther, so restoring leaves the grid's defaults.
    other->RestoreGridLayout(other->grid, "TfrmOther");
    QCOMPARE(other->grid->columnCaption(0), QStringLiteral("流水号"));
    QVERIFY(other->grid->isColumnVisible(other->grid->columnForField("State")));
}

void TestBaseTool::windowListAndNavigationBar()
{
    TestProgramFolder folder;
    MsgBoxRecorder boxes;
    // The operator globals are set before the main window is built.
    CurrentOperatorID = "0001";
    CurrentOperatorName = "系统管理员";
    {
        auto main = std::make_unique<TfrmMain>();
        main->resize(900, 600);
        main->show();
        // frmMain() returns the live main window, and returns null once it is destroyed at the end
        // of the block.
        QCOMPARE(frmMain(), main.get());

        QAction menuItem(QStringLiteral("票据查询"));
        QAction otherItem(QStringLiteral("别的菜单"));
        main->AddToNavBar(&menuItem);
        QPointer<TToolProbe> w = TfrmBase::construct<TToolProbe>(main.get(), "TToolProbe");
        QPointer<TToolProbe> other = TfrmBase::construct<TToolProbe>(main.get(), "TToolProbe2");
        // otherItem is tied to w, while menuItem is tied to no window and stays on the bar
        // throughout.
        main->AddToNavBar(&otherItem, w);
        QCOMPARE(main->WindowListCaptions(), QStringList({"票据查询", "票据查询"}));
        // The list keeps the caption of creation.
        w->setWindowTitle(QStringLiteral("别的菜单"));
        // The window list keeps the caption a window had when it was created, even after
        // setWindowTitle.
        QCOMPARE(main->WindowListCaptions(), QStringList({"票据查询", "票据查询"}));
        // A window of the same caption takes no button with it: a button goes
        // with the window it stands for, whatever its caption.
        other->close();
        settle();
        QVERIFY(!other);
        // Closing other, whose caption is the same as w's, leaves otherItem alone, because that
        // button is tied to w itself and not to its caption.
        QCOMPARE(main->NavBarButtons(), QList<QAction *>({&menuItem, &otherItem}));
        w->close();
        settle();
        QVERIFY(!w);
        QCOMPARE(main->WindowListCaptions(), QStringList());
        // Closing w removes both its list entry and the button tied to it.
        QCOMPARE(main->NavBarButtons(), QList<QAction *>({&menuItem}));

        // Windows still open when the main window goes are freed with it.
        TfrmBase::construct<TToolProbe>(main.get(), "TToolProbe3");
        // This window is left open on purpose; it is freed with the main window when the block
        // ends.
        QCOMPARE(main->WindowListCaptions().size(), 1);
    }
    QVERIFY(!frmMain());
}

QTEST_MAIN(TestBaseTool)
#include "tst_basetool.moc"
