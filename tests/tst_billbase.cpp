// The bill base window through a minimal bill window over a fresh database.
#include "bills/BaseToolPiaoJuFrm.h"
#include "core/BillIDSelectDefineFrm.h"
#include "bills/DefPreview2.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "core/dmDataAccess.h"
#include "ui/modal.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

// The clock is fixed to this date in init. The expected bill number "ZP-2026-03-05-0001", the
// PubMaxID key "2026-03-05" and the date words 贰零贰陆 / 零叁 / 零伍 are all derived from it.
const QDate kToday(2026, 3, 5);
// This is the bank that the remembered drawer is expected to bring in. The expected template paths
// are built from it as kBank + "\\" + sub-kind + "支票.rmf", for example kBank + "\\转帐支票.rmf".
const QString kBank = QStringLiteral("中国工商银行");

// A cheque window (kind "001") without a form: the least a bill window is. Its
// creation step finds the sample drawer and the sub-kind 转帐 remembered, as a
// save click leaves them, and the currency name is shown before the capital
// words (as with "显示币种" ticked).
class TfrmTestBill : public TfrmBaseToolPiaoJu
{
public:
    // PJTypeZhiPiao is what makes the base fill PJTypeID "001" and PJTypeName "支票", as
    // newBillDrawsANumberAndStoresNothing checks.
    explicit TfrmTestBill(QWidget *owner = nullptr) : TfrmBaseToolPiaoJu(owner, PJTypeZhiPiao) {}

protected:
    // The ini values and the currency flag are set before the base step runs, because the base's
    // creation step reads them while it creates the first bill. Calling the base first would give
    // a bill with no drawer, no bank and no sub-kind.
    void FormCreate() override
    {
        WriteIniStrings(QStringLiteral("PJCreate"), {{QStringLiteral("ZhiPiaoEndCustomID"), QStringLiteral("000001")},
                                                     {QStringLiteral("ZhiPiaoType"), QStringLiteral("转帐")}});
        // This flag is why the capital amount starts with the currency name. For example, 1234.5
        // in 人民币 becomes 人民币壹仟贰佰叁拾肆元伍角整, and an amount of 0 gives just 人民币.
        Bill()->setShowCurrencyName(true);
        TfrmBaseToolPiaoJu::FormCreate();
    }
};

// Reads the current record's field as text. The name must be a field of cdsData, because nothing
// checks that the field exists.
QString fieldText(TfrmBaseToolPiaoJu *w, const char *name)
{
    return w->cdsData->fieldByName(QLatin1String(name))->asString();
}

// Puts the dataset into edit and sets the value without posting, so the change stays in the edit
// buffer until a post or a save. The window's field hooks react at once, which is how the capital
// words and the date words update without a post.
void setField(TfrmBaseToolPiaoJu *w, const char *name, const QVariant &v)
{
    w->cdsData->edit();
    w->cdsData->fieldByName(QLatin1String(name))->setValue(v);
}

// A template with the scanned form "Picture1" and a few of the bill's columns.
void writeTemplate(const QString &folder, const QString &name)
{
    // mkpath creates every missing level, so the bank folder below Report/ need not exist yet.
    QDir().mkpath(folder);
    // The image has the same size as the template's page (240 × 80), so Picture1 covers the whole
    // form.
    QImage form(240, 80, QImage::Format_RGB32);
    form.fill(QColor(250, 235, 215));
    // QVERIFY returns from this helper only. A failure is recorded, but the calling test goes on
    // with a missing file.
    QVERIFY(form.save(folder + "/form.png"));
    QFile f(folder + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The template binds Memo1 to Memo4 to the bill's columns. Memo3's "number:0.00" format is why
    // 4321.5 is expected to print as "4321.50". Picture1 is the scanned form that preview shows
    // and direct print leaves out.
    f.write(R"({"format": "qxpd-report", "version": 1, "page": {"width": 240, "height": 80},
 "items": [
  {"name": "Picture1", "kind": "picture", "x": 0, "y": 0, "w": 240, "h": 80, "file": "form.png"},
  {"name": "Memo1", "kind": "text", "x": 10, "y": 10, "w": 120, "h": 8, "text": "No.[BillID]"},
  {"name": "Memo2", "kind": "text", "x": 10, "y": 20, "w": 200, "h": 8, "text": "[CPName]"},
  {"name": "Memo3", "kind": "text", "x": 10, "y": 30, "w": 120, "h": 8, "text": "[XiaoxieJiner]", "format": "number:0.00"},
  {"name": "Memo4", "kind": "text", "x": 10, "y": 40, "w": 200, "h": 8, "text": "[ZhaiYao]"}
 ]})");
}

} // namespace

// Every test starts from init with a fresh program folder and database, a clock fixed on kToday at
// 9:30, operator 0001 and an empty message-box recorder. cleanup tears these down in reverse
// order.
class tst_BillBase : public QObject
{
    Q_OBJECT

private:
    // Holds the program folder and its database. value, rows and exec run SQL against that
    // database, so the tests can check what a save really stored.
    std::unique_ptr<TestProgramFolder> folder;
    // Records every message box the window shows, with its text, title, icon and buttons. Each box
    // is answered with the reply set through answer().
    std::unique_ptr<MsgBoxRecorder> boxes;
    // A QPointer becomes null when the window is destroyed, so cleanup does not delete a window
    // twice.
    QPointer<TfrmTestBill> win;

    // Builds the window through TfrmBase::construct, which runs FormCreate. Failures during
    // creation appear as message boxes, so they are logged as warnings here and left for the
    // test's own checks to catch.
    TfrmTestBill *open()
    {
        win = TfrmBase::construct<TfrmTestBill>(nullptr, QStringLiteral("TfrmTestBill"));
        // the creation step shows its failures in the error box
        if (!boxes->boxes.isEmpty())
            qWarning("%s", qPrintable(boxes->texts().join('\n')));
        // Runs the idle pass once, so the bar items' enabled states match the freshly created bill
        // before the test reads them.
        win->UpdateControls();
        return win;
    }
    // A click as the operator makes it: the idle pass has enabled the bar first.
    void click(QAction *item)
    {
        // A bar item's enabled state is only recomputed by UpdateControls. Without this call, a
        // click right after a save or a void would meet a stale state.
        win->UpdateControls();
        // A disabled item fails the test, names the item, and is never triggered. This mirrors
        // what an operator could not click.
        QVERIFY2(item->isEnabled(), qPrintable(item->objectName() + " is disabled"));
        item->trigger();
    }
    // Counts the stored bills only. A new bill that has not been saved is not in PiaoJu and is not
    // counted.
    int billCount() const { return folder->value("Select Count(*) From PiaoJu").toInt(); }

private slots:
    void init()
    {
        // The folder is created first so that the database exists before any window opens.
        folder = std::make_unique<TestProgramFolder>();
        Clock::setNow(QDateTime(kToday, QTime(9, 30)));
        // These operator globals are what the new bill copies into CreateMan and CreateManName.
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        boxes = std::make_unique<MsgBoxRecorder>();
    }
    void cleanup()
    {
        if (win) {
            // Switching off the close question keeps a still-modified window from asking during
            // teardown and adding a box after the test.
            win->SetAskOnClose(false);
            delete win;
        }
        boxes.reset();
        // Clears a print handler that captures a test's local PDF path, so it does not reach the
        // next test.
        Modal::setPrintHandler({});
        // The folder goes last, after the window that uses its database is gone.
        folder.reset();
    }

    void newBillDrawsANumberAndStoresNothing()
    {
        TfrmTestBill *w = open();
        // The number is "ZP-", then the date, then a four-digit daily counter. The first draw of
        // the day gives 0001.
        QCOMPARE(fieldText(w, "BillID"), QStringLiteral("ZP-2026-03-05-0001"));
        // Opening the window has already used the counter: the date's row in PubMaxID holds 1 even
        // though no bill is stored.
        QCOMPARE(folder->value("Select CurValue From PubMaxID Where ObjectValue = '2026-03-05'").toString(),
                 QStringLiteral("1"));
        QCOMPARE(billCount(), 0);
        QCOMPARE(fieldText(w, "State"), StateDraft);
        QCOMPARE(w->cdsData->fieldByName("State")->displayText(), QStringLiteral("未出票"));
        QCOMPARE(w->cdsData->fieldByName("CPDate")->asDate(), kToday);
        // Each digit of the year becomes a capital numeral (2026 → 贰零贰陆). Month and day get a
        // leading 零 (3 → 零叁, 5 → 零伍).
        QCOMPARE(fieldText(w, "CPDateYear"), QStringLiteral("贰零贰陆"));
        QCOMPARE(fieldText(w, "CPDateMonth"), QStringLiteral("零叁"));
        QCOMPARE(fieldText(w, "CPDateDay"), QStringLiteral("零伍"));
        QCOMPARE(fieldText(w, "CreateMan"), QStringLiteral("0001"));
        QCOMPARE(fieldText(w, "CreateManName"), QStringLiteral("系统管理员"));
        QCOMPARE(w->cdsData->fieldByName("XiaoxieJiner")->asFloat(), 0.0);
        QCOMPARE(fieldText(w, "BiZhongName"), QStringLiteral("人民币"));
        QCOMPARE(fieldText(w, "PJTypeID"), QStringLiteral("001"));
        QCOMPARE(fieldText(w, "PJTypeName"), QStringLiteral("支票"));
        // the drawer filled in after the inherited step
        QCOMPARE(fieldText(w, "CPName"), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(fieldText(w, "ZhongHangName"), kBank);
        QCOMPARE(fieldText(w, "PJChildName"), QStringLiteral("转帐"));
        QCOMPARE(w->Bill()->HeadBankName, kBank);
        QCOMPARE(w->Bill()->TemplateFile, kBank + "\\转帐支票.rmf");
        // in the change log: 保存 at once, no print yet
        QCOMPARE(w->cdsData->changeCount(), 1);
        QCOMPARE(w->cdsData->updateStatus(), RowStatus::Inserted);
        QVERIFY(w->Modified());
        QVERIFY(w->bbtnSave->isEnabled());
        QVERIFY(!w->bbtnPreview->isEnabled());
        QVERIFY(!w->bbtnPrint->isEnabled());
        QVERIFY(!w->bbtnBlankOut->isEnabled());
        QVERIFY(!w->bbtnDelete->isEnabled());
        // Copy and template design already work on an unsaved bill.
        QVERIFY(w->bbtnCopy->isEnabled());
        QVERIFY(w->bbtnModifyRP->isEnabled());
    }

    void barItemsInTheBillsOrder()
    {
        TfrmTestBill *w = open();
        QStringList names;
        // Separators are written as "|", so the expected string also checks where the groups
        // break.
        for (QAction *a : w->BarManager->actions())
            names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        QCOMPARE(names.join(' '), QStringLiteral("bbtnAdd bbtnQuery bbtnCopy | bbtnBlankOut bbtnDelete | bbtnSave | "
                                                 "bbtnPreview bbtnPrint | bbtnModifyRP | bbtnExit"));
        // bbtnRefresh exists on the window but is not placed on the bar.
        QVERIFY(!w->IsLinked(w->bbtnRefresh));
        QCOMPARE(w->bbtnModifyRP->text(), QStringLiteral("模板修改"));
        QCOMPARE(w->bbtnModifyRP->toolTip(), QStringLiteral("模板修改"));
    }

    // The untouched new row counts as modified, as the previous test shows, yet closing asks no
    // question and stores nothing.
    void closingAnUntouchedNewBillAsksNothing()
    {
        TfrmTestBill *w = open();
        const QString id = fieldText(w, "BillID");
        QVERIFY(w->close());
        QVERIFY(boxes->boxes.isEmpty());
        QCOMPARE(billCount(), 0);
        // the number stays drawn
        QCOMPARE(folder->value("Select CurValue From PubMaxID").toString(), QStringLiteral("1"));
        QVERIFY(id.endsWith("-0001"));
    }

    void saveIssuesAddsThePurposeOnceAndReloadsClean()
    {
        TfrmTestBill *w = open();
        const QString id = fieldText(w, "BillID");
        // SID is stored as text, so it is cast to an integer to find the highest value. The new
        // purpose is expected to get max + 1, padded to three digits.
        const int maxSid = folder->value("Select Max(CAST(SID AS INTEGER)) From ZhaiYao").toInt();
        setField(w, "ZhaiYao", QStringLiteral("差旅费预借"));
        setField(w, "XiaoxieJiner", 1234.5);
        // The capital words follow the amount as soon as it is set, before any post.
        QCOMPARE(fieldText(w, "DaxieJiner"), QStringLiteral("人民币壹仟贰佰叁拾肆元伍角整"));
        click(w->bbtnSave);

        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('\n')));
        QCOMPARE(folder->value("Select State From PiaoJu Where BillID = '" + id + "'").toString(), StateIssued);
        QCOMPARE(folder->value("Select XiaoxieJiner From PiaoJu").toDouble(), 1234.5);
        const auto added = folder->rows("Select SID, ParentID, LevelNum From ZhaiYao Where ZYName = '差旅费预借'");
        QCOMPARE(added.size(), 1);
        // For example, if the largest SID is 12, the new purpose gets "013".
        QCOMPARE(added[0][0].toString(), QString::number(maxSid + 1).rightJustified(3, '0'));
        // A purpose added by a save is a top-level entry: ParentID "0" and LevelNum 1.
        QCOMPARE(added[0][1].toString(), QStringLiteral("0"));
        QCOMPARE(added[0][2].toInt(), 1);
        // reloaded from the database, clean
        QCOMPARE(w->cdsData->changeCount(), 0);
        QCOMPARE(w->cdsData->state(), DataSetState::Browse);
        QCOMPARE(fieldText(w, "BillID"), id);
        w->UpdateControls();
        QVERIFY(!w->Modified());
        // A stored, issued bill can be previewed, printed and voided. Delete stays off, because
        // only a void bill can be deleted, as voidThenSaveThenDelete shows.
        QVERIFY(!w->bbtnSave->isEnabled());
        QVERIFY(w->bbtnPreview->isEnabled());
        QVERIFY(w->bbtnPrint->isEnabled());
        QVERIFY(w->bbtnBlankOut->isEnabled());
        QVERIFY(!w->bbtnDelete->isEnabled());
        QCOMPARE(w->cdsData->fieldByName("State")->displayText(), QStringLiteral("已出票"));

        // an issued bill saved again stays issued; the purpose text is not added twice
        setField(w, "Remark", QStringLiteral("第二次"));
        // The post puts the remark into the change log, so the next idle pass sees the bill as
        // modified and enables save.
        w->cdsData->post();
        w->UpdateControls();
        click(w->bbtnSave);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('\n')));
        QCOMPARE(folder->value("Select Remark From PiaoJu Where BillID = '" + id + "'").toString(),
                 QStringLiteral("第二次"));
        QCOMPARE(folder->value("Select State From PiaoJu").toString(), StateIssued);
        QCOMPARE(folder->value("Select Count(*) From ZhaiYao Where ZYName = '差旅费预借'").toInt(), 1);
        // The table holds three purposes in the fresh database plus the one added by the first
        // save; the second save added nothing.
        QCOMPARE(folder->value("Select Count(*) From ZhaiYao").toInt(), added.size() + 3);
    }

    // 货款 is already a known purpose, so a save that issues the bill leaves the ZhaiYao count
    // unchanged. SaveData is called directly, without going through the bar.
    void aKnownPurposeIsNotAddedAgain()
    {
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0); // an amount the bill can be issued with
        setField(w, "ZhaiYao", QStringLiteral("货款"));
        const int before = folder->value("Select Count(*) From ZhaiYao").toInt();
        QVERIFY(w->SaveData());
        QCOMPARE(folder->value("Select Count(*) From ZhaiYao").toInt(), before);
    }

    void voidThenSaveThenDelete()
    {
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0); // an amount the bill can be issued with
        const QString id = fieldText(w, "BillID");
        click(w->bbtnSave);
        w->UpdateControls();
        // Voiding only changes the State field in the window.
        click(w->bbtnBlankOut);
        // nothing written until saved
        QCOMPARE(folder->value("Select State From PiaoJu").toString(), StateIssued);
        w->UpdateControls();
        // The shown row is now void (display text 已作废) while the stored row is still issued.
        // Delete and save turn on; preview and a second void turn off.
        QCOMPARE(fieldText(w, "State"), StateVoid);
        QCOMPARE(w->cdsData->fieldByName("State")->displayText(), QStringLiteral("已作废"));
        QVERIFY(w->bbtnDelete->isEnabled());
        QVERIFY(!w->bbtnPreview->isEnabled());
        QVERIFY(!w->bbtnBlankOut->isEnabled());
        QVERIFY(w->bbtnSave->isEnabled());
        click(w->bbtnSave);
        // The void reaches the database only through this save.
        QCOMPARE(folder->value("Select State From PiaoJu Where BillID = '" + id + "'").toString(), StateVoid);

        // No keeps the bill, Yes deletes it and leaves the window empty
        w->UpdateControls();
        // With No as the answer, the delete question is shown with its title, icon and Yes/No
        // buttons, and the stored bill stays.
        boxes->answer(QMessageBox::No);
        click(w->bbtnDelete);
        QCOMPARE(billCount(), 1);
        QCOMPARE(boxes->boxes.last().text, QStringLiteral("是否真的删除？"));
        QCOMPARE(boxes->boxes.last().title, QStringLiteral("提示"));
        QCOMPARE(boxes->boxes.last().icon, QMessageBox::Question);
        QCOMPARE(boxes->boxes.last().buttons, QMessageBox::Yes | QMessageBox::No);
        boxes->answer(QMessageBox::Yes);
        click(w->bbtnDelete);
        // With Yes, the row is deleted from the database. The window is left with no row and no
        // bank, so save, copy and delete all turn off.
        QCOMPARE(billCount(), 0);
        QVERIFY(w->cdsData->isEmpty());
        QVERIFY(w->Bill()->HeadBankName.isEmpty());
        w->UpdateControls();
        QVERIFY(!w->bbtnSave->isEnabled());
        QVERIFY(!w->bbtnCopy->isEnabled());
        QVERIFY(!w->bbtnDelete->isEnabled());

        // 新增 on the empty window takes nothing over
        click(w->bbtnAdd);
        QVERIFY(fieldText(w, "CPName").isEmpty());
        QVERIFY(fieldText(w, "ZhongHangName").isEmpty());
        QCOMPARE(fieldText(w, "State"), StateDraft);
        // The same day's counter continues, so the next bill gets 0002 even though bill 0001 was
        // deleted.
        QVERIFY(fieldText(w, "BillID").endsWith("-0002"));
    }

    // Voiding without saving, then deleting, removes the stored bill even though its stored state
    // is still issued. No pending change remains afterwards.
    void deleteRightAfterVoidingRemovesTheStoredBill()
    {
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0); // an amount the bill can be issued with
        click(w->bbtnSave);
        click(w->bbtnBlankOut);
        QCOMPARE(folder->value("Select State From PiaoJu").toString(), StateIssued);
        boxes->answer(QMessageBox::Yes);
        click(w->bbtnDelete);
        QCOMPARE(billCount(), 0);
        QVERIFY(w->cdsData->isEmpty());
        QCOMPARE(w->cdsData->changeCount(), 0);
    }

    // Adding after a saved bill carries over PJID, the payee and the drawer, but resets the
    // amount, YSBillID, the state and the bank. With a zero amount, the capital words are only the
    // currency name.
    void newBillTakesOverTheShownBill()
    {
        TfrmTestBill *w = open();
        setField(w, "PJID", QStringLiteral("10203040"));
        setField(w, "SPName", QStringLiteral("收款单位甲"));
        setField(w, "XiaoxieJiner", 88.0);
        setField(w, "YSBillID", QStringLiteral("Y-1"));
        click(w->bbtnSave);
        click(w->bbtnAdd);
        QVERIFY(fieldText(w, "BillID").endsWith("-0002"));
        QCOMPARE(fieldText(w, "PJID"), QStringLiteral("10203040"));
        QCOMPARE(fieldText(w, "SPName"), QStringLiteral("收款单位甲"));
        QCOMPARE(fieldText(w, "CPName"), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(w->cdsData->fieldByName("XiaoxieJiner")->asFloat(), 0.0);
        QVERIFY(fieldText(w, "YSBillID").isEmpty());
        QCOMPARE(fieldText(w, "State"), StateDraft);
        QCOMPARE(fieldText(w, "DaxieJiner"), QStringLiteral("人民币"));
        QVERIFY(w->Bill()->HeadBankName.isEmpty());
        // Only the first bill is stored; the new one waits for its own save.
        QCOMPARE(billCount(), 1);
    }

    void copyKeepsTheAmountClearsPJIDAndDrawsANumber()
    {
        TfrmTestBill *w = open();
        const QString first = fieldText(w, "BillID");
        setField(w, "PJID", QStringLiteral("55667788"));
        setField(w, "BiZhongName", QStringLiteral("美元"));
        setField(w, "XiaoxieJiner", 2500.0);
        setField(w, "YSBillID", QStringLiteral("Y-9"));
        // The capital words take the currency currently chosen: 2500 in 美元 gives 美元贰仟伍佰元整.
        QCOMPARE(fieldText(w, "DaxieJiner"), QStringLiteral("美元贰仟伍佰元整"));
        click(w->bbtnSave);
        w->UpdateControls();
        click(w->bbtnCopy);

        QVERIFY(fieldText(w, "BillID") != first);
        QVERIFY(fieldText(w, "BillID").endsWith("-0002"));
        // The copy drew the day's second number, so the counter reads 2.
        QCOMPARE(folder->value("Select CurValue From PubMaxID").toString(), QStringLiteral("2"));
        // PJID is cleared to null, not to an empty string.
        QVERIFY(w->cdsData->fieldByName("PJID")->isNull());
        QVERIFY(fieldText(w, "YSBillID").isEmpty());
        QCOMPARE(w->cdsData->fieldByName("XiaoxieJiner")->asFloat(), 2500.0);
        // The copy switches the currency back to 人民币 but keeps the amount of 2500.
        QCOMPARE(fieldText(w, "BiZhongName"), QStringLiteral("人民币"));
        // the words follow the currency the copy is set back to
        QCOMPARE(fieldText(w, "DaxieJiner"), QStringLiteral("人民币贰仟伍佰元整"));
        QCOMPARE(fieldText(w, "State"), StateDraft);
        // The copy is left in edit and is not stored until a save, so the stored count stays at 1.
        QCOMPARE(w->cdsData->state(), DataSetState::Edit);
        QCOMPARE(billCount(), 1);
        w->UpdateControls();
        QVERIFY(w->bbtnSave->isEnabled());
        QVERIFY(w->SaveData());
        QCOMPARE(billCount(), 2);
        // The stored capital words are the ones recomputed for 人民币, not the original 美元 words.
        QCOMPARE(folder->value("Select DaxieJiner From PiaoJu Where BillID = '" + fieldText(w, "BillID") + "'")
                     .toString(),
                 QStringLiteral("人民币贰仟伍佰元整"));
    }

    // A failed save shows the data layer's text and keeps the edits and the state.
    void failedSaveKeepsEditsAndState_data()
    {
        // issuedFirst makes the failing save an update of a stored bill; otherwise the failing
        // save is the first insert.
        QTest::addColumn<bool>("issuedFirst");
        QTest::addColumn<QString>("message");
        // A duplicate key gives a fixed text, so that row checks the whole message.
        QTest::newRow("new bill, duplicate key") << false << QStringLiteral("字段值不能重复！,不能保存!");
        // The text of an over-long remark comes from the data layer. The empty message means only
        // the common ",不能保存!" ending is checked.
        QTest::newRow("issued bill, remark too long") << true << QString();
    }
    void failedSaveKeepsEditsAndState()
    {
        QFETCH(bool, issuedFirst);
        QFETCH(QString, message);
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0); // an amount the bill can be issued with
        const QString id = fieldText(w, "BillID");
        if (issuedFirst) {
            click(w->bbtnSave);
            // A 300-character remark is more than the stored bill accepts, so the save is refused.
            setField(w, "Remark", QString(300, QLatin1Char('x')));
        } else {
            // someone stored a bill under this number meanwhile
            folder->exec("Insert Into PiaoJu (BillID, State, Remark) Values ('" + id + "', '1', 'other')");
            setField(w, "Remark", QStringLiteral("mine"));
        }
        setField(w, "ZhaiYao", QStringLiteral("新摘要"));
        w->cdsData->post();
        // Earlier boxes are cleared, so exactly one box, the save's error, is counted.
        boxes->clear();
        click(w->bbtnSave);

        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes[0].icon, QMessageBox::Critical);
        if (!message.isEmpty())
            QCOMPARE(boxes->boxes[0].text, message);
        QVERIFY(boxes->boxes[0].text.endsWith(QStringLiteral(",不能保存!")));
        // A failed save does not advance the state: a draft stays a draft and an issued bill stays
        // issued, with the edits still pending.
        QCOMPARE(fieldText(w, "State"), issuedFirst ? StateIssued : StateDraft);
        QVERIFY(fieldText(w, "Remark") == (issuedFirst ? QString(300, 'x') : QStringLiteral("mine")));
        QVERIFY(w->cdsData->changeCount() > 0);
        w->UpdateControls();
        QVERIFY(w->Modified());
        QVERIFY(w->bbtnSave->isEnabled());
        // the database as it was
        QCOMPARE(billCount(), 1);
        // The database keeps the stored remark: empty for the issued bill, and "other" for the row
        // that holds the number.
        QCOMPARE(folder->value("Select Remark From PiaoJu").toString(), issuedFirst ? QString() : QStringLiteral("other"));
        // the purpose text is added in the save's transaction: gone with it
        QCOMPARE(folder->value("Select Count(*) From ZhaiYao Where ZYName = '新摘要'").toInt(), 0);
    }

    // After a save, edit() alone does not count as a change, and neither does writing back the
    // same currency. A different value in the edit buffer counts even though it was never posted.
    void typedButUnpostedTextCountsAsAChange()
    {
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0); // an amount the bill can be issued with
        click(w->bbtnSave);
        w->cdsData->edit();
        w->UpdateControls();
        QVERIFY(!w->Modified());
        // the same value again is no change
        w->cdsData->fieldByName("BiZhongName")->setAsString(QStringLiteral("人民币"));
        w->UpdateControls();
        QVERIFY(!w->Modified());
        w->cdsData->fieldByName("Remark")->setAsString(QStringLiteral("typed"));
        w->UpdateControls();
        QVERIFY(w->Modified());
        QVERIFY(w->bbtnSave->isEnabled());
        // Cancel on the close question keeps the window open. The question shown is
        // MsgDataModified.
        boxes->answer(QMessageBox::Cancel);
        QVERIFY(!w->close());
        QCOMPARE(boxes->texts(), QStringList{MsgDataModified});
        // Yes saves the typed text and closes
        boxes->answer(QMessageBox::Yes);
        QVERIFY(w->close());
        // The Yes answer saved the unposted remark before the window closed.
        QCOMPARE(folder->value("Select Remark From PiaoJu").toString(), QStringLiteral("typed"));
    }

    void addAsksBeforeDroppingAChangedBill()
    {
        TfrmTestBill *w = open();
        setField(w, "Remark", QStringLiteral("x"));
        w->cdsData->post();
        const QString id = fieldText(w, "BillID");
        // Cancel on the add question keeps the changed bill and its number.
        boxes->answer(QMessageBox::Cancel);
        click(w->bbtnAdd);
        QCOMPARE(fieldText(w, "BillID"), id);
        // No drops the unsaved bill without storing it and draws a new number.
        boxes->answer(QMessageBox::No);
        click(w->bbtnAdd);
        QVERIFY(fieldText(w, "BillID") != id);
        QCOMPARE(billCount(), 0);
        // Yes saves the shown bill first, then starts the next one
        const QString second = fieldText(w, "BillID");
        setField(w, "Remark", QStringLiteral("y"));
        setField(w, "XiaoxieJiner", 100.0);
        w->cdsData->post();
        boxes->answer(QMessageBox::Yes);
        // Yes saves the shown bill as issued and then opens a new draft.
        click(w->bbtnAdd);
        QCOMPARE(folder->value("Select State From PiaoJu Where BillID = '" + second + "'").toString(), StateIssued);
        QVERIFY(fieldText(w, "BillID") != second);
        QCOMPARE(fieldText(w, "State"), StateDraft);
        // a save that fails keeps the bill and cancels the new one
        const QString third = fieldText(w, "BillID");
        // A remark too long to store makes the save that Yes starts fail.
        setField(w, "Remark", QString(300, QLatin1Char('z')));
        setField(w, "XiaoxieJiner", 100.0);
        w->cdsData->post();
        boxes->clear();
        boxes->answer(QMessageBox::Yes);
        click(w->bbtnAdd);
        QCOMPARE(boxes->boxes.size(), 2); // the question, then the error
        // After a failed save no new bill is started: the third bill, its number and its draft
        // state remain.
        QCOMPARE(fieldText(w, "BillID"), third);
        QCOMPARE(fieldText(w, "State"), StateDraft);
        QCOMPARE(billCount(), 1);
    }

    // The window still shows a void bill that has just been deleted from the database behind it.
    void saveWithoutARowSavesNothing()
    {
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0); // an amount the bill can be issued with
        const QString id = fieldText(w, "BillID");
        click(w->bbtnSave);
        w->UpdateControls();
        click(w->bbtnBlankOut);
        w->UpdateControls();
        click(w->bbtnSave);
        QCOMPARE(folder->value("Select State From PiaoJu").toString(), StateVoid);
        // removed behind the window's back: the delete is refused, and the
        // window shows what is stored: nothing
        folder->exec("Delete From PiaoJu");
        w->UpdateControls();
        boxes->answer(QMessageBox::Yes);
        click(w->bbtnDelete);
        // The question comes first, then a warning that the record was changed or deleted. After
        // that the window shows what is stored: no row.
        QCOMPARE(boxes->texts(), (QStringList{QStringLiteral("是否真的删除？"),
                                              QStringLiteral("记录已被其他用户修改或删除,不能删除!")}));
        QCOMPARE(boxes->boxes[1].icon, QMessageBox::Warning);
        QVERIFY(w->cdsData->isEmpty());
        // a save has nothing to save
        boxes->clear();
        // SaveData returns false on an empty window and explains it in a single box.
        QVERIFY(!w->SaveData());
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes[0].text, QStringLiteral("没有可保存的票据。"));
        QCOMPARE(billCount(), 0);
        QVERIFY(!id.isEmpty());
    }

    // The stored state codes "0", "1" and "2" map to 未出票, 已出票 and 已作废. A NULL state reads as 未出票,
    // and any other code, such as "7", gets an empty text.
    void stateTexts_data()
    {
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << QVariant("0") << QStringLiteral("未出票");
        QTest::newRow("1") << QVariant("1") << QStringLiteral("已出票");
        QTest::newRow("2") << QVariant("2") << QStringLiteral("已作废");
        QTest::newRow("missing") << QVariant() << QStringLiteral("未出票");
        QTest::newRow("other") << QVariant("7") << QString();
    }
    void stateTexts()
    {
        QFETCH(QVariant, state);
        QFETCH(QString, text);
        // The row is inserted directly, with either the quoted code or SQL NULL, so the window
        // sees exactly that stored value.
        folder->exec("Insert Into PiaoJu (BillID, State) Values ('S-1', " +
                     (state.isValid() ? "'" + state.toString() + "'" : QStringLiteral("NULL")) + ")");
        TfrmTestBill *w = open();
        w->OpenBill(QStringLiteral("S-1"));
        QCOMPARE(w->cdsData->fieldByName("State")->displayText(), text);
        // other fields get no text from the base
        QString other = QStringLiteral("unchanged");
        // The qualified call reaches the base implementation directly. Starting from a non-empty
        // string shows that the base overwrites the text rather than leaving it alone.
        w->TfrmBaseToolPiaoJu::FieldGetText(*w->cdsData->fieldByName("BillID"), other, true);
        QVERIFY(other.isEmpty());
    }

    void dateWordsFollowTheDates()
    {
        TfrmTestBill *w = open();
        setField(w, "CPDate", QDate(2008, 10, 20));
        // A two-digit month or day keeps its leading 零 and gets its tens in words: 10 → 零壹拾, 20 →
        // 零贰拾, and 2008 → 贰零零捌.
        QCOMPARE(fieldText(w, "CPDateYear"), QStringLiteral("贰零零捌"));
        QCOMPARE(fieldText(w, "CPDateMonth"), QStringLiteral("零壹拾"));
        QCOMPARE(fieldText(w, "CPDateDay"), QStringLiteral("零贰拾"));
        // a cleared date gives today's words
        w->cdsData->fieldByName("CPDate")->clear();
        // With no date, the words are those of the clock's today.
        QCOMPARE(fieldText(w, "CPDateYear"), QStringLiteral("贰零贰陆"));
        QCOMPARE(fieldText(w, "CPDateMonth"), QStringLiteral("零叁"));
        QCOMPARE(fieldText(w, "CPDateDay"), QStringLiteral("零伍"));
        // the due date, in a window that hooks it
        w->cdsData->fieldByName("HPDaoQiRi")->setOnChange([w](Field &f) { w->FieldChange(f); });
        w->cdsData->fieldByName("HPDaoQiRi")->setAsDate(QDate(2009, 2, 1));
        QCOMPARE(fieldText(w, "HPDaoQiRiDX"), QStringLiteral("贰零零玖年零贰月零壹日"));
    }

    void openingAStoredBillFollowsItsBankAndSubKind()
    {
        folder->exec("Insert Into PiaoJu (BillID, State, ZhongHangName, PJChildName, XiaoxieJiner) "
                     "Values ('O-1', '1', '中国建设银行', '现金', 12)");
        TfrmTestBill *w = open();
        // Before any bill is opened, the template follows the remembered bank and the 转帐 sub-kind.
        QCOMPARE(w->Bill()->TemplateFile, kBank + "\\转帐支票.rmf");
        w->OpenBill(QStringLiteral("O-1"));
        QCOMPARE(w->Bill()->HeadBankName, QStringLiteral("中国建设银行"));
        // Opening a stored bill switches the template to that bill's bank and sub-kind, for
        // example 中国建设银行 with 现金 gives 中国建设银行\\现金支票.rmf. The freshly loaded row counts as
        // unchanged.
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国建设银行\\现金支票.rmf"));
        QCOMPARE(w->cdsData->changeCount(), 0);
        w->UpdateControls();
        QVERIFY(!w->Modified());
        // the hooks are attached to the new fields
        setField(w, "XiaoxieJiner", 30.0);
        // The stored row has no currency name, so the capital words for 30 start without one.
        QCOMPARE(fieldText(w, "DaxieJiner"), QStringLiteral("叁拾元整"));
        // an unknown number leaves the window empty and the template as it was
        w->OpenBill(QStringLiteral("nope' or '1'='1"));
        QVERIFY(w->cdsData->isEmpty());
        QVERIFY(w->Bill()->HeadBankName.isEmpty());
        // The failed open empties the window and its bank but leaves the last template name
        // unchanged.
        QCOMPARE(w->Bill()->TemplateFile, QStringLiteral("中国建设银行\\现金支票.rmf"));
    }

    void queryOpensTheChosenBill()
    {
        TfrmTestBill *w = open();
        const QString first = fieldText(w, "BillID");
        setField(w, "Remark", QStringLiteral("甲"));
        setField(w, "XiaoxieJiner", 100.0);
        click(w->bbtnSave);
        click(w->bbtnAdd);
        setField(w, "Remark", QStringLiteral("乙"));
        setField(w, "XiaoxieJiner", 200.0);
        click(w->bbtnSave);
        QVERIFY(fieldText(w, "BillID") != first);

        QString caption;
        // The handler answers the next modal dialog, and its return value becomes the dialog's
        // result. It rejects anything that is not the bill picker, or a picker that does not list
        // the first bill.
        ModalHandler pick([&](QDialog *d) {
            caption = d->windowTitle();
            auto *picker = qobject_cast<TfrmBillIDSelectDefine *>(d);
            if (!picker || !picker->cdsData->locate("BillID", first))
                return int(QDialog::Rejected);
            // Return accepts the picker on the located row, and the picker's result is passed back
            // as the dialog's result.
            QTest::keyClick(d, Qt::Key_Return);
            return d->result();
        });
        click(w->bbtnQuery);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('\n')));
        QCOMPARE(caption, QStringLiteral("选择票据"));
        QCOMPARE(fieldText(w, "BillID"), first);
        QCOMPARE(fieldText(w, "Remark"), QStringLiteral("甲"));
        // The chosen bill is loaded from the database, so it has no pending change.
        QCOMPARE(w->cdsData->changeCount(), 0);

        // cancelling the picker keeps the bill shown
        ModalHandler cancel([](QDialog *) { return int(QDialog::Rejected); });
        click(w->bbtnQuery);
        QCOMPARE(fieldText(w, "BillID"), first);
    }

    void designOpensTheWindowsTemplate()
    {
        // The template is written where the window's name points: Report/, then the bank, then
        // 转帐支票.rmf.
        writeTemplate(folder->path() + "Report/" + kBank, QStringLiteral("转帐支票.rmf"));
        TfrmTestBill *w = open();
        QString designed;
        ModalHandler design([&](QDialog *d) {
            if (auto *designer = qobject_cast<ReportDesigner *>(d))
                designed = designer->filePath();
            // The designer is rejected, so it closes at once after its path has been taken.
            return int(QDialog::Rejected);
        });
        click(w->bbtnModifyRP);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('\n')));
        // Both sides are compared as canonical paths, so separators or relative parts in the
        // designer's path do not matter.
        QCOMPARE(QFileInfo(designed).canonicalFilePath(),
                 QFileInfo(folder->path() + "Report/" + kBank + "/转帐支票.rmf").canonicalFilePath());
        // The date fields keep their get-text handlers after the designer has closed.
        QVERIFY(w->cdsData->fieldByName("CPDate")->hasOnGetText());
        QVERIFY(w->cdsData->fieldByName("HPDaoQiRi")->hasOnGetText());
    }

    // Preview, print and design look for the template below Report/ only.
    // A link anywhere below Report/ is no template: designing through it would
    // rewrite what it points to (another bank's template).
    void missingTemplate_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<bool>("createOutside");
        QTest::addColumn<QString>("link");
        QTest::newRow("not there") << QStringLiteral("中国工商银行\\转帐支票.rmf") << false << QString();
        // This row's file really exists, in Data/ beside Report/, and must still be refused
        // because it lies outside Report/.
        QTest::newRow("outside Report") << QStringLiteral("..\\Data\\x.rmf") << true << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false << QString();
        QTest::newRow("a link to another bank's template")
            << QStringLiteral("中国工商银行\\转帐支票.rmf") << false << QStringLiteral("template");
        QTest::newRow("a bank folder that is a link")
            << QStringLiteral("中国工商银行\\转帐支票.rmf") << false << QStringLiteral("bank");
        // Report/ itself is replaced by a link to a folder that does hold the template.
        QTest::newRow("Report/ a link") << QStringLiteral("中国工商银行\\转帐支票.rmf") << false << QStringLiteral("report");
    }
    void missingTemplate()
    {
        QFETCH(QString, templateFile);
        QFETCH(bool, createOutside);
        QFETCH(QString, link);
        if (createOutside)
            writeTemplate(folder->path() + "Data", "x.rmf");
        QDir().mkpath(folder->path() + "Report");
        // Only the "report" row uses this folder. It is removed when the test ends.
        QTemporaryDir elsewhere;
        // Another bank's template, which is what the link rows point at.
        const QString other = folder->path() + QStringLiteral("Report/中国银行");
        writeTemplate(other, QStringLiteral("转帐支票.rmf"));
        if (link == "template") {
            QDir().mkpath(folder->path() + "Report/" + kBank);
            // The relative target is resolved from the link's own folder, so it reaches the other
            // bank's template.
            QVERIFY(QFile::link(QStringLiteral("../中国银行/转帐支票.rmf"), folder->path() + "Report/" + kBank + "/转帐支票.rmf"));
        } else if (link == "bank") {
            QVERIFY(QFile::link(other, folder->path() + "Report/" + kBank));
        } else if (link == "report") {
            // The whole Report/ is moved away, a template is put under kBank there, and a link
            // takes Report/'s place.
            QVERIFY(QDir().rename(folder->path() + "Report", elsewhere.path() + "/Report"));
            QVERIFY(QDir().mkpath(elsewhere.path() + "/Report/" + kBank));
            writeTemplate(elsewhere.path() + "/Report/" + kBank, QStringLiteral("转帐支票.rmf"));
            QVERIFY(QFile::link(elsewhere.path() + "/Report", folder->path() + "Report"));
        }
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0);
        click(w->bbtnSave);
        w->UpdateControls();
        // The template name is set after the save, so it replaces whatever the window chose.
        w->Bill()->TemplateFile = templateFile;
        bool modalShown = false;
        ModalHandler modal([&](QDialog *) {
            modalShown = true;
            return 0;
        });
        boxes->clear();
        click(w->bbtnPreview);
        click(w->bbtnPrint);
        click(w->bbtnModifyRP);
        // Preview, print and design each report the missing template once, and none of them opens
        // a dialog.
        QCOMPARE(boxes->texts(), QStringList(3, QStringLiteral("报表模板文件不存在！")));
        for (const auto &b : boxes->boxes) {
            QCOMPARE(b.icon, QMessageBox::Critical);
            QVERIFY(b.title.isEmpty());
            QVERIFY(b.untitled); // an empty title bar, not the program's name
        }
        QVERIFY(!modalShown);
        // no template name at all: nothing happens
        w->Bill()->TemplateFile.clear();
        boxes->clear();
        click(w->bbtnPreview);
        click(w->bbtnModifyRP);
        // An empty template name makes preview and design do nothing, without any box.
        QVERIFY(boxes->boxes.isEmpty());
    }

    void directPrintCarriesTheBillWithoutTheForm()
    {
        writeTemplate(folder->path() + "Report/" + kBank, QStringLiteral("转帐支票.rmf"));
        TfrmTestBill *w = open();
        setField(w, "ZhaiYao", QStringLiteral("货款"));
        setField(w, "XiaoxieJiner", 4321.5);
        click(w->bbtnSave);
        w->UpdateControls();
        QVERIFY(w->bbtnPrint->isEnabled());

        const QString pdf = folder->path() + "bill.pdf";
        // The handler receives the printer and points it at a PDF file, so printing writes that
        // file instead of going to a device.
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return true;
        });
        bool previewShown = false;
        ModalHandler modal([&](QDialog *) {
            previewShown = true;
            return 0;
        });
        click(w->bbtnPrint);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('\n')));
        // Direct print opens no preview dialog.
        QVERIFY(!previewShown);
        QVERIFY(QFile::exists(pdf));

        const QString out = pdfText(pdf, PdfSpacing::AsLaidOut);
        QVERIFY2(out.contains("No." + fieldText(w, "BillID")), qPrintable(out)); // the bill number, digits and all
        QVERIFY2(out.contains(QStringLiteral("示例贸易有限公司")), qPrintable(out));
        // The amount is printed through Memo3's "0.00" format.
        QVERIFY2(out.contains("4321.50"), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("货款")), qPrintable(out));
        QProcess images;
        images.start("pdfimages", {"-list", pdf});
        QVERIFY(images.waitForFinished());
        const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // pdfimages -list prints two header lines and then one line for each image, so exactly two
        // lines means the PDF holds no picture.
        QCOMPARE(lines.size(), 2); // the header lines only: no picture printed
        // the page printed is the bill's
        const ReportEngine *report = w->RMReportMain;
        QCOMPARE(report->pageCount(), 1);
        QStringList printed;
        for (const PreparedItem &it : report->pages()[0].items)
            printed << it.item.name + "=" + it.text;
        QCOMPARE(printed, QStringList({"Memo1=No." + fieldText(w, "BillID"), QStringLiteral("Memo2=示例贸易有限公司"),
                                       QStringLiteral("Memo3=4321.50"), QStringLiteral("Memo4=货款")}));
    }

    void previewShowsTheFormAndTheBill()
    {
        writeTemplate(folder->path() + "Report/" + kBank, QStringLiteral("转帐支票.rmf"));
        TfrmTestBill *w = open();
        setField(w, "XiaoxieJiner", 100.0);
        click(w->bbtnSave);
        w->UpdateControls();
        bool shown = false;
        bool pictureOnPage = false;
        QString billOnPage;
        // The handler looks at the prepared page while the preview dialog is open. Returning 1
        // closes the preview.
        ModalHandler modal([&](QDialog *d) {
            shown = qobject_cast<TfrmDefPreview2 *>(d) != nullptr;
            const ReportEngine *report = w->RMReportMain;
            if (report->pageCount() == 1) {
                for (const PreparedItem &it : report->pages()[0].items) {
                    if (it.item.name == "Picture1")
                        pictureOnPage = true;
                    if (it.item.name == "Memo1")
                        billOnPage = it.text;
                }
            }
            return 1;
        });
        click(w->bbtnPreview);
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('\n')));
        QVERIFY(shown);
        // Unlike direct print, the previewed page includes the scanned form Picture1.
        QVERIFY(pictureOnPage);
        QCOMPARE(billOnPage, "No." + fieldText(w, "BillID"));
        // the date's text handler is back after the report
        QVERIFY(w->cdsData->fieldByName("CPDate")->hasOnGetText());
    }
};

QTEST_MAIN(tst_BillBase)
#include "tst_billbase.moc"
