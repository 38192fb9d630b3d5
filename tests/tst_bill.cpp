// The bill without a window (TBill) over a fresh database: numbering, the rules
// a bill is issued by, the purpose list, the stored row checked inside the save,
// templates, headings and the currency symbol, and one change told once.
#include "bills/Bill.h"
#include "bills/BillKinds.h"
#include "bills/BillPrint.h"
#include "core/PubConstant.h"
#include "core/dmConnection.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "report/reportengine.h"
#include "support/pdftext.h"
#include "support/testfixture.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "ui/modal.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

const QDate kToday(2026, 3, 5);

QString text(const TBill &bill, const char *column)
{
    return bill.text(QLatin1String(column));
}

void set(TBill &bill, const char *column, const QVariant &value)
{
    ClientDataSet *ds = bill.dataSet();
    ds->edit();
    ds->fieldByName(QLatin1String(column))->setValue(value);
    ds->post();
}

} // namespace

class TestBill : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;

    // A bill of a kind as a window starts it: the kind's strings, a new bill.
    std::unique_ptr<TBill> newBill(const QString &code)
    {
        auto bill = std::make_unique<TBill>(*BillKinds::byCode(code));
        bill->takeKindStrings();
        bill->newBill();
        return bill;
    }
    // The sample drawer (中国工商银行) as its picker gives it.
    void pickSampleDrawer(TBill &bill)
    {
        ClientDataSet drawer;
        drawer.setData(QueryData(QStringLiteral("Select * From CPDanWei Where CustomID = '000001'")));
        bill.drawerPicked(&drawer);
    }
    int stored() const { return folder->value(QStringLiteral("Select Count(*) From PiaoJu")).toInt(); }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>();
        Clock::setNow(QDateTime(kToday, QTime(9, 30)));
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
    }
    void cleanup() { folder.reset(); }

    // Each new bill draws the next number of the day for its kind; the number is
    // committed at once, stamps the bill and is never given back.
    void numbering_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("kindName");
        QTest::newRow("cheque") << "001" << "ZP-2026-03-05-0001" << "ZP-2026-03-05-0002" << "支票";
        QTest::newRow("acceptance draft") << "009" << "CD-2026-03-05-0001" << "CD-2026-03-05-0002" << "承兑汇票";
        QTest::newRow("cash slip") << "010" << "XJ-2026-03-05-0001" << "XJ-2026-03-05-0002" << "现金交纳单";
    }
    void numbering()
    {
        QFETCH(QString, code);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, kindName);
        auto bill = newBill(code);
        QCOMPARE(text(*bill, "BillID"), first);
        QCOMPARE(text(*bill, "State"), QStringLiteral("0"));
        QCOMPARE(bill->displayText(QStringLiteral("State")), QStringLiteral("未出票"));
        QCOMPARE(bill->value(QStringLiteral("CPDate")).toDate(), kToday);
        QCOMPARE(text(*bill, "CPDateYear"), QStringLiteral("贰零贰陆"));
        QCOMPARE(text(*bill, "CPDateMonth"), QStringLiteral("零叁"));
        QCOMPARE(text(*bill, "CPDateDay"), QStringLiteral("零伍"));
        QCOMPARE(text(*bill, "CreateMan"), QStringLiteral("0001"));
        QCOMPARE(text(*bill, "CreateManName"), QStringLiteral("系统管理员"));
        QCOMPARE(text(*bill, "BiZhongName"), QStringLiteral("人民币"));
        QCOMPARE(text(*bill, "PJTypeID"), code);
        QCOMPARE(text(*bill, "PJTypeName"), kindName);
        QCOMPARE(bill->amount(QStringLiteral("XiaoxieJiner")), 0.0);
        // in the change log, not stored
        QVERIFY(bill->hasChanges());
        QCOMPARE(stored(), 0);

        // the next bill takes over the shown one but draws a number of its own
        set(*bill, "ZhaiYao", QStringLiteral("货款"));
        set(*bill, "XiaoxieJiner", 12.5);
        bill->newBill();
        QCOMPARE(text(*bill, "BillID"), second);
        QCOMPARE(text(*bill, "ZhaiYao"), QStringLiteral("货款"));
        QCOMPARE(bill->amount(QStringLiteral("XiaoxieJiner")), 0.0);
        // a bill opened and dropped gives no number back
        bill->open(QString());
        bill->newBill();
        QCOMPARE(text(*bill, "BillID"), first.left(first.size() - 1) + QLatin1Char('3'));
        QCOMPARE(stored(), 0);
    }

    // A copy keeps the amount and the parties, clears the paper number and the
    // original document number, draws a number and is not issued.
    void copyKeepsTheAmount()
    {
        auto bill = newBill(QStringLiteral("001"));
        pickSampleDrawer(*bill);
        set(*bill, "XiaoxieJiner", 1234.5);
        set(*bill, "PJID", QStringLiteral("10203040"));
        set(*bill, "YSBillID", QStringLiteral("YS-9"));
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        bill->copy();
        QCOMPARE(text(*bill, "BillID"), QStringLiteral("ZP-2026-03-05-0002"));
        QCOMPARE(bill->amount(QStringLiteral("XiaoxieJiner")), 1234.5);
        QCOMPARE(text(*bill, "DaxieJiner"), QStringLiteral("壹仟贰佰叁拾肆元伍角整"));
        QCOMPARE(text(*bill, "CPName"), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(text(*bill, "PJID"), QString());
        QCOMPARE(text(*bill, "YSBillID"), QString());
        QCOMPARE(text(*bill, "State"), QStringLiteral("0"));
        QCOMPARE(stored(), 1);
    }

    // Saving issues the bill; an amount the kind's form cannot carry is refused
    // with nothing written, and the bill stays as it was, to be corrected.
    void issuingRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("cheque, no amount") << "001" << "XiaoxieJiner" << 0.0 << "出票金额 0.00 必须大于 0.00,不能保存!";
        QTest::newRow("cheque, negative") << "001" << "XiaoxieJiner" << -3.0 << "出票金额 -3.00 必须大于 0.00,不能保存!";
        QTest::newRow("cheque, too wide") << "001" << "XiaoxieJiner" << 1000000000.0
                                          << "出票金额 1,000,000,000.00 超出票面金额栏 11 格，最大只能为 "
                                             "999,999,999.99,不能保存!";
        QTest::newRow("cash slip, denomination too wide")
            << "010" << "ZSMoney1" << 10000000.0
            << "一百元金额 10,000,000.00 超出票面金额栏 9 格，最大只能为 9,999,999.99,不能保存!";
        QTest::newRow("cash slip, widest denomination") << "010" << "ZSMoney1" << 9999999.99 << "";
        QTest::newRow("cheque, widest amount") << "001" << "XiaoxieJiner" << 999999999.99 << "";
    }
    void issuingRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        auto bill = newBill(code);
        set(*bill, "ZhaiYao", QStringLiteral("一个新的用途"));
        if (column != QLatin1String("XiaoxieJiner"))
            set(*bill, "XiaoxieJiner", 100.0);
        set(*bill, column.toLatin1().constData(), value);
        const int purposes = folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt();

        QString said;
        const TBill::SaveResult result = bill->save(said);
        if (refusal.isEmpty()) {
            QCOMPARE(result, TBill::SaveResult::Saved);
            QCOMPARE(folder->value(QStringLiteral("Select State From PiaoJu")).toString(), QStringLiteral("1"));
            return;
        }
        QCOMPARE(result, TBill::SaveResult::Refused);
        QCOMPARE(said, refusal);
        QCOMPARE(stored(), 0);
        QCOMPARE(folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt(), purposes);
        QCOMPARE(text(*bill, "State"), QStringLiteral("0"));
        QVERIFY(bill->hasChanges());
        // corrected, it is issued
        set(*bill, column.toLatin1().constData(), 100.0);
        said.clear();
        QCOMPARE(bill->save(said), TBill::SaveResult::Saved);
        QCOMPARE(said, QString());
        QCOMPARE(folder->value(QStringLiteral("Select State From PiaoJu")).toString(), QStringLiteral("1"));
        QCOMPARE(text(*bill, "State"), QStringLiteral("1"));
    }

    // An issued bill voided: nothing written until it is saved; stored void,
    // then deleted.
    void voidThenSaveThenDelete()
    {
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100.0);
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        bill->blankOut();
        QCOMPARE(bill->displayText(QStringLiteral("State")), QStringLiteral("已作废"));
        QCOMPARE(folder->value(QStringLiteral("Select State From PiaoJu")).toString(), QStringLiteral("1"));
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(folder->value(QStringLiteral("Select State From PiaoJu")).toString(), QStringLiteral("2"));
        bill->remove();
        QCOMPARE(stored(), 0);
        QVERIFY(!bill->hasRow());
        // a bill with nothing to save
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Refused);
        QCOMPARE(refusal, QStringLiteral("没有可保存的票据。"));
    }

    // What a bill allows goes with its state: preview and print and 作废 an
    // issued bill, 删除 a void one; the bill refuses what it does not allow.
    void whatTheStateAllows_data()
    {
        QTest::addColumn<QString>("state"); // the bill as it stands: new, issued, void
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("voids");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("new, not issued") << "0" << false << false << false;
        QTest::newRow("issued") << "1" << true << true << false;
        QTest::newRow("void") << "2" << false << false << true;
    }
    void whatTheStateAllows()
    {
        QFETCH(QString, state);
        QFETCH(bool, print);
        QFETCH(bool, voids);
        QFETCH(bool, deletes);
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100.0);
        QString refusal;
        if (state != u"0")
            QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        if (state == u"2") {
            bill->blankOut();
            QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        }
        const QString id = text(*bill, "BillID");
        QCOMPARE(bill->canPrint(), print);
        QCOMPARE(bill->canVoid(), voids);
        QCOMPARE(bill->canDelete(), deletes);
        const auto storedState = [&] {
            return folder->value("Select State From PiaoJu Where BillID = '" + id + "'").toString();
        };
        const QString before = storedState();

        // 作废 of a bill not issued: refused, the bill unchanged
        if (!voids) {
            QVERIFY_THROWS_EXCEPTION(AppError, bill->blankOut());
            QCOMPARE(text(*bill, "State"), state);
        }
        // 删除 of a bill not void: refused, the stored bill kept
        if (!deletes) {
            QVERIFY_THROWS_EXCEPTION(AppError, bill->remove());
            QCOMPARE(text(*bill, "BillID"), id);
            QCOMPARE(storedState(), before);
        }
        // a new bill refused 作废 is no void bill of 0.00 either
        if (state == u"0") {
            set(*bill, "XiaoxieJiner", 0.0);
            QCOMPARE(bill->save(refusal), TBill::SaveResult::Refused);
            QCOMPARE(stored(), 0);
        }
        // nor can its state be set to void behind the rules' back
        if (state == u"0") {
            QVERIFY_THROWS_EXCEPTION(AppError, set(*bill, "State", QStringLiteral("2")));
            bill->dataSet()->cancel();
            QCOMPARE(text(*bill, "State"), state);
            QCOMPARE(stored(), 0);
        }
    }

    // A bill's state changes only through its operations (the save that issues
    // it, 作废): State refuses a write on the bill's row in every state, and a
    // save decides by the state the bill read, whatever the row says by then.
    void stateChangesOnlyThroughTheBillsOperations_data()
    {
        QTest::addColumn<QString>("state"); // as read: new, issued, void
        QTest::addColumn<QString>("written"); // what is put into State behind the bill's back
        QTest::addColumn<QString>("stored");  // the state the save stores
        QTest::newRow("void bill written issued") << "2" << "1" << "2";
        QTest::newRow("issued bill written void") << "1" << "2" << "1";
        QTest::newRow("new bill written void") << "0" << "2" << "1";
    }
    void stateChangesOnlyThroughTheBillsOperations()
    {
        QFETCH(QString, state);
        QFETCH(QString, written);
        QFETCH(QString, stored);
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100.0);
        QString refusal;
        const QString id = text(*bill, "BillID");
        if (state != u"0") {
            QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
            if (state == u"2") {
                bill->blankOut();
                QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
            }
            bill->open(id);
        }
        QCOMPARE(text(*bill, "State"), state);

        // The row refuses the write.
        Field *field = bill->dataSet()->fieldByName(QStringLiteral("State"));
        QVERIFY(field->isReadOnly());
        QVERIFY_THROWS_EXCEPTION(AppError, set(*bill, "State", written));
        bill->dataSet()->cancel();
        QCOMPARE(text(*bill, "State"), state);

        // Written all the same (past the field's guard): the save goes by the
        // state read.
        field->setReadOnly(false);
        set(*bill, "State", written);
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(folder->value("Select State From PiaoJu Where BillID = '" + id + "'").toString(), stored);
        QCOMPARE(text(*bill, "State"), stored);
        QCOMPARE(bill->canDelete(), stored == u"2");
        QVERIFY(bill->dataSet()->fieldByName(QStringLiteral("State"))->isReadOnly());
        bill->open(id);
        QCOMPARE(text(*bill, "State"), stored);
        QVERIFY(bill->dataSet()->fieldByName(QStringLiteral("State"))->isReadOnly());
    }

    // The bill follows its amounts: written into the row as an amount box
    // writes them (the row in edit, no post), the capital words follow and the
    // change reaches the change log at once, so that the bill counts as changed
    // while the clerk is still typing.
    void amountWrittenIntoTheRow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("words"); // DaxieJiner after the write
        QTest::newRow("cheque") << "001" << "XiaoxieJiner" << 1234.5 << "壹仟贰佰叁拾肆元伍角整";
        QTest::newRow("acceptance draft") << "009" << "XiaoxieJiner" << 0.07 << "柒分";
        QTest::newRow("cash slip, a denomination") << "010" << "ZSMoney2" << 150.0 << "壹拾元整";
    }
    void amountWrittenIntoTheRow()
    {
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(double, value);
        QFETCH(QString, words);
        auto bill = newBill(code);
        set(*bill, "XiaoxieJiner", 10.0);
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        const QString id = text(*bill, "BillID");
        bill->open(id);
        QVERIFY(!bill->hasChanges());

        ClientDataSet *ds = bill->dataSet();
        ds->edit();
        ds->fieldByName(column)->setAsFloat(value);
        QVERIFY(bill->hasChanges());
        QCOMPARE(ds->state(), DataSetState::Edit);
        QCOMPARE(bill->amount(column), value);
        QCOMPARE(text(*bill, "DaxieJiner"), words);
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(folder->value("Select " + column + " From PiaoJu Where BillID = '" + id + "'").toDouble(), value);
    }

    // A void bill keeps the figures it was issued with: its fields refuse edits
    // but for the remark, and its save stores the void state and the remark.
    void voidBillStoresItsRemarkAlone()
    {
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100000000.0);
        set(*bill, "ZhaiYao", QStringLiteral("货款"));
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        const QString id = text(*bill, "BillID");
        // changes not saved (other than the remark) first: 作废 is refused
        set(*bill, "SPName", QStringLiteral("别的收款人"));
        QVERIFY_THROWS_EXCEPTION(AppError, bill->blankOut());
        QCOMPARE(text(*bill, "State"), QStringLiteral("1"));
        bill->open(id);
        set(*bill, "Remark", QStringLiteral("填错"));
        bill->blankOut();
        QVERIFY(bill->figuresLocked());
        for (const char *column : {"XiaoxieJiner", "DaxieJiner", "ZhaiYao", "SPName", "CPDate", "PJID"})
            QVERIFY2(bill->dataSet()->fieldByName(QLatin1String(column))->isReadOnly(), column);
        QVERIFY_THROWS_EXCEPTION(AppError, set(*bill, "XiaoxieJiner", 1009000000.0));
        bill->dataSet()->cancel();
        QVERIFY_THROWS_EXCEPTION(AppError, bill->setPicked(QStringLiteral("ZhaiYao"), QStringLiteral("货款x")));
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(folder->rows("Select State, XiaoxieJiner, ZhaiYao, Remark From PiaoJu Where BillID = '" + id + "'"),
                 (QList<QVariantList>{{QStringLiteral("2"), 100000000.0, QStringLiteral("货款"), QStringLiteral("填错")}}));
        // reopened: still read-only, the remark still editable and saved alone
        bill->open(id);
        QVERIFY(bill->figuresLocked());
        set(*bill, "Remark", QStringLiteral("填错，已收回"));
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(folder->rows("Select State, XiaoxieJiner, Remark From PiaoJu Where BillID = '" + id + "'"),
                 (QList<QVariantList>{{QStringLiteral("2"), 100000000.0, QStringLiteral("填错，已收回")}}));
        // a new bill from it is not locked
        bill->newBill();
        QVERIFY(!bill->figuresLocked());
        set(*bill, "XiaoxieJiner", 12.0);
        QCOMPARE(bill->amount(QStringLiteral("XiaoxieJiner")), 12.0);
    }

    // The cash slip: a denomination's amount is its count times its face value,
    // reckoned in fen; a count is a whole number from 0 to 100,000,000.
    void denominations_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("notes"); // ZSNum<n> afterwards
        QTest::addColumn<double>("money");  // ZSMoney<n> afterwards
        QTest::newRow("一百元 x 3") << 1 << "3" << true << "3" << 300.0;
        QTest::newRow("五十元 x 3") << 2 << "3" << true << "3" << 150.0;
        QTest::newRow("二十元 x 3") << 3 << "3" << true << "3" << 60.0;
        QTest::newRow("十元 x 3") << 4 << "3" << true << "3" << 30.0;
        QTest::newRow("五元 x 3") << 5 << "3" << true << "3" << 15.0;
        QTest::newRow("二元 x 3") << 6 << "3" << true << "3" << 6.0;
        QTest::newRow("一元 x 3") << 7 << "3" << true << "3" << 3.0;
        QTest::newRow("五角 x 3") << 8 << "3" << true << "3" << 1.5;
        QTest::newRow("二角 x 3") << 9 << "3" << true << "3" << 0.6;
        QTest::newRow("一角 x 3") << 10 << "3" << true << "3" << 0.3;
        QTest::newRow("五分 x 7") << 11 << "7" << true << "7" << 0.35;
        QTest::newRow("二分 x 7") << 12 << "7" << true << "7" << 0.14;
        QTest::newRow("一分 x 7") << 13 << "7" << true << "7" << 0.07;
        QTest::newRow("一分, the most a box takes") << 13 << "100000000" << true << "100000000" << 1000000.0;
        QTest::newRow("一百元, the most a box takes") << 1 << "100000000" << true << "100000000" << 10000000000.0;
        QTest::newRow("一分, one more") << 13 << "100000001" << false << "5" << 0.05;
        QTest::newRow("一百元, ten times more") << 1 << "1000000000" << false << "5" << 500.0;
        QTest::newRow("a letter") << 2 << "3a" << false << "5" << 250.0;
        QTest::newRow("below zero") << 2 << "-1" << false << "5" << 250.0;
        QTest::newRow("emptied") << 2 << "" << true << "" << 0.0;
    }
    void denominations()
    {
        QFETCH(int, n);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QString, notes);
        QFETCH(double, money);
        auto bill = newBill(PJTypeXJJiaoNaDan);
        // a count there before: what a refused one leaves
        QVERIFY(bill->setDenominationCount(n, QStringLiteral("5")));
        QCOMPARE(bill->setDenominationCount(n, typed), taken);
        QCOMPARE(bill->text(QStringLiteral("ZSNum%1").arg(n)), notes);
        QCOMPARE(bill->amount(QStringLiteral("ZSMoney%1").arg(n)), money);
        // the other denominations untouched
        for (int other = 1; other <= 13; ++other)
            if (other != n)
                QVERIFY(bill->value(QStringLiteral("ZSMoney%1").arg(other)).isNull());
        // a kind without denominations takes none
        auto cheque = newBill(QStringLiteral("001"));
        QVERIFY(!cheque->setDenominationCount(n, QStringLiteral("3")));
    }

    // A bill prints with no window: the print job reads the stored bill, takes
    // the template of its bank and sub-kind, leaves out the payment password
    // unless asked for and the scanned form on a direct print; no widget is made.
    void printsWithoutAWindow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("subKind");
        QTest::addColumn<bool>("payee");
        QTest::newRow("cheque") << "001" << "转帐" << true;
        QTest::newRow("wire transfer") << "004" << "" << true;
        QTest::newRow("cash slip") << "010" << "" << false;
    }
    void printsWithoutAWindow()
    {
        QFETCH(QString, code);
        QFETCH(QString, subKind);
        QFETCH(bool, payee);
        folder.reset();
        folder = std::make_unique<TestProgramFolder>(true); // with the shipped templates
        auto bill = newBill(code);
        bill->SubType = subKind;
        pickSampleDrawer(*bill);
        if (payee) {
            ClientDataSet customer;
            customer.setData(QueryData(QStringLiteral("Select * From SPDanWei Where CustomID = '000001'")));
            bill->setPayee(&customer, false);
        }
        set(*bill, "XiaoxieJiner", 12345.67);
        set(*bill, "ZhaiYao", QStringLiteral("货款"));
        if (code == PJTypeXJJiaoNaDan)
            QVERIFY(bill->setDenominationCount(2, QStringLiteral("3")));
        ReportEngine report;
        // not issued yet: nothing to print
        QCOMPARE(TBillPrintJob(*bill, report).prepare(TBillPrintJob::Output::Print),
                 TBillPrintJob::Outcome::NotPrintable);
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);

        const QString pdf = folder->path() + QStringLiteral("bill.pdf");
        int dialogs = 0;
        Modal::setPrintHandler([&](QPrinter *p) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            ++dialogs;
            return true;
        });
        const auto noPrinter = qScopeGuard([] { Modal::setPrintHandler({}); });
        TBillPrintJob job(*bill, report);
        QCOMPARE(job.prepare(TBillPrintJob::Output::Print), TBillPrintJob::Outcome::Ready);
        QCOMPARE(job.print(), TBillPrintJob::Printed::Yes);
        QCOMPARE(dialogs, 1);
        QVERIFY(QApplication::allWidgets().isEmpty());

        const QString text = pdfText(pdf, PdfSpacing::Joined);
        QVERIFY2(text.contains(QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1234567")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("示例贸易有限公司")) || text.contains(QStringLiteral("0200001234567890123")),
                 qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("示例材料供应有限公司")), payee);
        // the payment password only on request
        QVERIFY2(!text.contains(QStringLiteral("1234567890123456")), qPrintable(text));
        // no scanned form: the page carries no picture
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished());
        QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(), 2);

        // the cheque's password asked for
        if (code == PJTypeZhiPiao) {
            TBillPrintJob again(*bill, report);
            again.setPasswordShown(true);
            QCOMPARE(again.prepare(TBillPrintJob::Output::Print), TBillPrintJob::Outcome::Ready);
            QCOMPARE(again.print(), TBillPrintJob::Printed::Yes);
            QVERIFY2(pdfText(pdf, PdfSpacing::Joined).contains(QStringLiteral("1234567890123456")), "password");
        }

        // voided by another program while the print dialog stood open: nothing printed
        QVERIFY(QFile::remove(pdf));
        TBillPrintJob late(*bill, report);
        QCOMPARE(late.prepare(TBillPrintJob::Output::Print), TBillPrintJob::Outcome::Ready);
        folder->exec(QStringLiteral("Update PiaoJu Set State = '2'"));
        QCOMPARE(late.print(), TBillPrintJob::Printed::Changed);
        QVERIFY(!QFile::exists(pdf));

        // voided by another program meanwhile: the job prints nothing
        folder->exec(QStringLiteral("Update PiaoJu Set State = '2'"));
        QCOMPARE(TBillPrintJob(*bill, report).prepare(TBillPrintJob::Output::Preview),
                 TBillPrintJob::Outcome::Changed);
        QVERIFY(QApplication::allWidgets().isEmpty());
    }

    // A purpose text not yet listed joins the list with the next three-digit key
    // (ParentID "0", LevelNum 1) once; a listed one is not added again; a full
    // list takes no more, the bill is stored all the same and says so once.
    void purposeText()
    {
        auto bill = newBill(QStringLiteral("001"));
        const int maxSid = folder->value(QStringLiteral("Select Max(CAST(SID AS INTEGER)) From ZhaiYao")).toInt();
        const int listed = folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt();
        set(*bill, "XiaoxieJiner", 100.0);
        set(*bill, "ZhaiYao", QStringLiteral("差旅费预借"));
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        const auto added = folder->rows(QStringLiteral("Select SID, ParentID, LevelNum From ZhaiYao "
                                                       "Where ZYName = '差旅费预借'"));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0][0].toString(), QString::number(maxSid + 1).rightJustified(3, QLatin1Char('0')));
        QCOMPARE(added[0][1].toString(), QStringLiteral("0"));
        QCOMPARE(added[0][2].toInt(), 1);

        // saved again: not added twice; a listed text ("货款") is not added
        bill->open(text(*bill, "BillID"));
        set(*bill, "Remark", QStringLiteral("第二次"));
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        bill->newBill();
        set(*bill, "XiaoxieJiner", 100.0);
        set(*bill, "ZhaiYao", QStringLiteral("货款"));
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt(), listed + 1);

        // the list full: the bill is stored, its text kept, the list unchanged
        folder->exec(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('999','最后一个','0',1)"));
        QSignalSpy full(bill.get(), &TBill::purposeListFull);
        for (const char *purpose : {"列表满了一", "列表满了二"}) {
            bill->newBill();
            set(*bill, "XiaoxieJiner", 100.0);
            set(*bill, "ZhaiYao", QString::fromUtf8(purpose));
            QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
            QCOMPARE(folder->value(QStringLiteral("Select ZhaiYao From PiaoJu Where BillID = '")
                                   + text(*bill, "BillID") + QLatin1Char('\'')).toString(),
                     QString::fromUtf8(purpose));
        }
        QCOMPARE(folder->value(QStringLiteral("Select Count(*) From ZhaiYao Where ZYName Like '列表满了%'")).toInt(), 0);
        QCOMPARE(full.count(), 1);
        QCOMPARE(full.at(0).at(0).toString(), QStringLiteral("列表满了一"));
    }

    // A purpose key stored by an older program that is no number is passed over:
    // the new text takes the number after the largest numeric key.
    void purposeTextPassesOverKeysThatAreNoNumbers()
    {
        folder->exec(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('zz','坏用途','0',1)"));
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100.0);
        set(*bill, "ZhaiYao", QStringLiteral("差旅费预借"));
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        QCOMPARE(refusal, QString());
        QCOMPARE(folder->value(QStringLiteral("Select SID From ZhaiYao Where ZYName = '差旅费预借'")).toString(),
                 QStringLiteral("004"));
    }

    // What another program stored since the bill was read is not saved over: the
    // save is refused inside its transaction, the bill keeps its edits and state.
    void storedRowChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("saved again") << "Update PiaoJu Set Remark = '另一台' Where BillID = 'ZP-2026-03-05-0001'";
        QTest::newRow("voided") << "Update PiaoJu Set State = '2' Where BillID = 'ZP-2026-03-05-0001'";
        QTest::newRow("deleted") << "Delete From PiaoJu Where BillID = 'ZP-2026-03-05-0001'";
    }
    void storedRowChangedMeanwhile()
    {
        QFETCH(QString, other);
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100.0);
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        bill->open(QStringLiteral("ZP-2026-03-05-0001"));
        folder->exec(other);
        const auto before = folder->rows(QStringLiteral("Select * From PiaoJu"));

        set(*bill, "XiaoxieJiner", 200.0);
        try {
            bill->save(refusal);
            QFAIL("the save went through");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("记录已被其他用户修改或删除")), qPrintable(e.message()));
        }
        QCOMPARE(folder->rows(QStringLiteral("Select * From PiaoJu")), before);
        QCOMPARE(bill->amount(QStringLiteral("XiaoxieJiner")), 200.0);
        QCOMPARE(text(*bill, "State"), QStringLiteral("1"));
        QVERIFY(bill->hasChanges());
    }

    // A delete is refused the same way when the stored bill changed since it was
    // read (voided here, saved with a new amount by another program): the
    // stored bill stays as the other program left it.
    void deleteOfABillChangedMeanwhile()
    {
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 100.0);
        QString refusal;
        QCOMPARE(bill->save(refusal), TBill::SaveResult::Saved);
        bill->open(QStringLiteral("ZP-2026-03-05-0001"));
        folder->exec(QStringLiteral("Update PiaoJu Set XiaoxieJiner = 500 Where BillID = 'ZP-2026-03-05-0001'"));
        bill->blankOut();
        QCOMPARE(bill->remove(), TBill::RemoveResult::Changed);
        QCOMPARE(TBill::MsgDeleteChanged(), QStringLiteral("记录已被其他用户修改或删除,不能删除!"));
        // the bill as it was: void, not stored as such
        QCOMPARE(text(*bill, "State"), QStringLiteral("2"));
        QCOMPARE(bill->amount(QStringLiteral("XiaoxieJiner")), 100.0);
        QCOMPARE(folder->value(QStringLiteral("Select XiaoxieJiner From PiaoJu Where BillID = 'ZP-2026-03-05-0001'"))
                     .toDouble(),
                 500.0);

        // read again, the same delete goes through
        bill->open(QStringLiteral("ZP-2026-03-05-0001"));
        bill->blankOut();
        QCOMPARE(bill->remove(), TBill::RemoveResult::Removed);
        QCOMPARE(stored(), 0);
    }

    // The drawer's head-office bank and the sub-kind give the headings and the
    // template path; a stored bill opened follows its own bank and sub-kind.
    void headingsAndTemplate()
    {
        auto bill = newBill(QStringLiteral("001"));
        QCOMPARE(bill->TemplateFile, QStringLiteral("支票.rmf"));
        QSignalSpy headings(bill.get(), &TBill::headingsChanged);
        bill->SubType = QStringLiteral("转帐");
        pickSampleDrawer(*bill);
        QCOMPARE(bill->LastDrawerID, QStringLiteral("000001"));
        QCOMPARE(text(*bill, "CPName"), QStringLiteral("示例贸易有限公司"));
        QCOMPARE(text(*bill, "PJChildName"), QStringLiteral("转帐"));
        QCOMPARE(bill->TemplateFile, QStringLiteral("中国工商银行\\转帐支票.rmf"));
        QCOMPARE(headings.count(), 1);
        QCOMPARE(headings.at(0).at(0).toString(), QStringLiteral("中国工商银行转帐支票"));
        QCOMPARE(headings.at(0).at(1).toString(), QStringLiteral("中国工商银行转帐支票存根"));

        bill->subKindChosen(QStringLiteral("现金"));
        QCOMPARE(bill->TemplateFile, QStringLiteral("中国工商银行\\现金支票.rmf"));
        QCOMPARE(bill->faceHeading(), QStringLiteral("中国工商银行现金支票"));

        // a stored bill of another bank and sub-kind
        folder->exec(QStringLiteral("Insert Into PiaoJu (BillID, PJTypeID, PJTypeName, State, ZhongHangName, "
                                    "PJChildName, XiaoxieJiner) Values ('ZP-2026-03-01-0007', '001', '支票', '1', "
                                    "' 中国银行 ', '转帐', 10)"));
        bill->open(QStringLiteral("ZP-2026-03-01-0007"));
        QCOMPARE(bill->HeadBankName, QStringLiteral(" 中国银行 "));
        QCOMPARE(bill->TemplateFile, QStringLiteral(" 中国银行 \\转帐支票.rmf"));
        QCOMPARE(bill->faceHeading(), QStringLiteral("中国银行转帐支票"));
        QCOMPARE(bill->stubHeading(), QStringLiteral("中国银行转帐支票存根"));
    }

    // The symbol of the bill's currency is known to the bill once it shows that
    // currency: the print asks the bill, not the currency list.
    void currencySymbol()
    {
        auto bill = newBill(QStringLiteral("001"));
        QSignalSpy symbols(bill.get(), &TBill::currencySymbolChanged);
        set(*bill, "BiZhongName", QStringLiteral("港币"));
        QCOMPARE(symbols.count(), 1);
        QCOMPARE(symbols.at(0).at(0).toString(), QStringLiteral("HK$"));
        // the currency list gone: the bill still knows the symbol of its currency
        folder->exec(QStringLiteral("Alter Table BiZhong Rename To BiZhongAway"));
        QCOMPARE(bill->currencySymbolFor(QStringLiteral("港币")), QStringLiteral("HK$"));
        // a picked currency brings its own symbol
        bill->setCurrency(QStringLiteral("欧元"), QStringLiteral("€"));
        QCOMPARE(bill->currencySymbolFor(QStringLiteral("欧元")), QStringLiteral("€"));
        QCOMPARE(text(*bill, "BiZhongName"), QStringLiteral("欧元"));
        folder->exec(QStringLiteral("Alter Table BiZhongAway Rename To BiZhong"));
        QCOMPARE(TBill::currencySymbolOf(QStringLiteral("美元")), QStringLiteral("$"));
        QCOMPARE(TBill::currencySymbolOf(QStringLiteral("人民币")), QStringLiteral("￥"));
        QCOMPARE(TBill::currencySymbolOf(QStringLiteral("不在列表中")), QString());
    }

    // The capital amount, with the currency name in front while it is shown.
    void capitalAmount()
    {
        auto bill = newBill(QStringLiteral("001"));
        set(*bill, "XiaoxieJiner", 1234.5);
        QCOMPARE(text(*bill, "DaxieJiner"), QStringLiteral("壹仟贰佰叁拾肆元伍角整"));
        bill->setShowCurrencyName(true);
        bill->updateDaxie();
        QCOMPARE(text(*bill, "DaxieJiner"), QStringLiteral("人民币壹仟贰佰叁拾肆元伍角整"));
        bill->setShowCurrencyName(false);
        bill->updateDaxie();
        QCOMPARE(text(*bill, "DaxieJiner"), QStringLiteral("壹仟贰佰叁拾肆元伍角整"));
    }

    // The acceptance draft is due 180 days ahead; its due date reads in capital
    // words, and an opened draft keeps the head-office bank it had.
    void acceptanceDraft()
    {
        auto bill = newBill(PJTypeHuiPiaoCD);
        QCOMPARE(bill->value(QStringLiteral("HPDaoQiRi")).toDate(), kToday.addDays(180));
        QCOMPARE(text(*bill, "HPDaoQiRiDX"), QStringLiteral("贰零贰陆年零玖月零壹日"));
        QCOMPARE(bill->displayText(QStringLiteral("HPDaoQiRi")), QStringLiteral("贰零贰陆年零玖月零壹日"));
        pickSampleDrawer(*bill);
        bill->open(QString());
        QCOMPARE(bill->HeadBankName, QStringLiteral("中国工商银行"));
    }

    // One operation of the bill is one change told to its view.
    void oneChangeTold()
    {
        auto bill = newBill(QStringLiteral("001"));
        QSignalSpy changed(bill.get(), &TBill::changed);
        bill->newBill();
        QCOMPARE(changed.count(), 1);
        changed.clear();
        pickSampleDrawer(*bill);
        QCOMPARE(changed.count(), 1);
        changed.clear();
        // an amount written into the row, as its box writes it: one change, the
        // capital words and the change log with it
        bill->dataSet()->edit();
        QCOMPARE(changed.count(), 0); // going into edit changes nothing shown
        bill->dataSet()->fieldByName(QStringLiteral("XiaoxieJiner"))->setAsFloat(66.0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(text(*bill, "DaxieJiner"), QStringLiteral("陆拾陆元整"));
        changed.clear();
        bill->copy();
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(TestBill)
#include "tst_bill.moc"
