// The condition builder: each comparison as text and as the readable status, and
// each condition run through the program's data layer against rows of a fixture
// database; quotes and non-numbers can not change the statement; the add/AND/OR
// state machine and its refusals; the field of the entry chosen, not of the first
// column with that caption.
#include "bills/Cha_WanNeng.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "system/clock.h"
#include "ui/datagrid.h"
#include "ui/modal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Captions of the bill columns the examples use.
const QList<QPair<QString, QString>> BillCaptions = {
    {"BillID", "流水号"},       {"SPSheng", "收票行所在省"}, {"SPName", "收票人全称"},
    {"XiaoxieJiner", "小写金额"}, {"State", "状态"},          {"CPDate", "出票日期"},
};

// Selects by position rather than by caption, so a test can pick either of two entries that share
// one caption. chooseField can only reach the first of them.
void chooseEntry(TCha_WanNeng_fm *d, int entry) { child<QComboBox>(d, "cmbField")->setCurrentIndex(entry); }
// Picks the first entry whose text equals the caption. If no entry matches, findText gives -1 and
// the combo is left with no field chosen.
void chooseField(TCha_WanNeng_fm *d, const QString &caption)
{
    auto *c = child<QComboBox>(d, "cmbField");
    c->setCurrentIndex(c->findText(caption));
}
// The match is on the exact item text, spaces included, so the like operator has to be passed as "
// like " with its padding.
void chooseOperator(TCha_WanNeng_fm *d, const QString &op)
{
    auto *c = child<QComboBox>(d, "cmbCdt");
    c->setCurrentIndex(c->findText(op));
}
void click(TCha_WanNeng_fm *d, const char *name) { child<QPushButton>(d, name)->click(); }

// Puts a value into the editor the chosen field shows: text, a date
// (yyyy-MM-dd), a time (hh:mm) or the index of the radio item ("#0", "#1").
void enterValue(TCha_WanNeng_fm *d, const QString &value)
{
    using K = TCha_WanNeng_fm::TFieldKind;
    // Kind() reports on the field already chosen, so the field must be chosen before the value is
    // entered. Otherwise the value lands in the wrong editor.
    switch (d->Kind()) {
    case K::Date:
    case K::DateTime:
        child<QDateEdit>(d, "dtpRQ")->setDate(QDate::fromString(value, "yyyy-MM-dd"));
        break;
    case K::Time:
        child<QTimeEdit>(d, "dtpTime")->setTime(QTime::fromString(value, "hh:mm"));
        break;
    case K::StateFlag:
    case K::Logical:
        // Only "#1" selects the second item. Any other text, including "#0", checks the first.
        child<QRadioButton>(d, value == "#1" ? "rgIsTrueFalseItem1" : "rgIsTrueFalseItem0")->setChecked(true);
        break;
    default:
        // Text, number and integer fields all share this one line edit.
        child<QLineEdit>(d, "cmbValue")->setText(value);
        break;
    }
}

} // namespace

// Each test slot runs against a fresh program folder, message-box recorder, dataset and grid. init
// and cleanup rebuild them around every slot.
class TestWanNeng : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    // Records message boxes instead of showing them. Tests read boxes and texts() to see which
    // refusals fired and in what order.
    std::unique_ptr<MsgBoxRecorder> boxes;
    std::unique_ptr<ClientDataSet> rows;
    // The grid is handed a raw pointer to rows, so it must never outlive the dataset it shows.
    std::unique_ptr<DataGrid> grid;

    // A grid over a table, captioned like the bill query where it shows bills.
    void showTable(const QString &table)
    {
        // The old grid is replaced before the old dataset is freed, so no grid is left pointing at
        // a freed dataset.
        grid.reset(new DataGrid);
        // Only columns named in BillCaptions get a caption. Probe columns keep their field names
        // as captions, for example "DT" and "N".
        rows.reset(OpenQuery("SELECT * FROM " + table));
        for (const auto &c : BillCaptions)
            if (Field *f = rows->findField(c.first))
                f->setDisplayLabel(c.second);
        // The builder reads its field list from this grid, so captions and visibility must be set
        // on the grid before runBuilder.
        grid->setDataSet(rows.get());
    }

    // Runs the builder over the grid; the handler plays the operator. Returns
    // whether Execute returned true; where and the dialog's texts are filled.
    bool runBuilder(const std::function<void(TCha_WanNeng_fm *)> &operatorActs, QString &where,
                    QString *status = nullptr, QString *valueAfter = nullptr)
    {
        // The builder lives on the stack for one run. Each call therefore starts with an empty
        // condition and default editors.
        TCha_WanNeng_fm builder;
        // The handler runs while the dialog is open and modal. Its return value becomes the
        // dialog's result.
        ModalHandler modal([&](QDialog *d) {
            auto *b = qobject_cast<TCha_WanNeng_fm *>(d);
            // A modal dialog that is not the builder is rejected unhandled, so a stray dialog
            // cannot hang the test.
            if (!b)
                return int(QDialog::Rejected);
            operatorActs(b);
            // Status and edit text are read inside the handler, while the dialog still holds them.
            // After Execute returns they are no longer reachable.
            if (status)
                *status = b->StatusText();
            if (valueAfter)
                *valueAfter = child<QLineEdit>(b, "cmbValue")->text();
            // result() reflects whichever of OK or cancel the actions clicked last.
            return b->result();
        });
        // Execute writes the finished condition into where only on success. Tests seed where with
        // "unchanged" to detect a write on refusal.
        return builder.Execute(grid.get(), where);
    }

    // The keys of the rows a condition selects, through the program's data layer.
    QStringList select(const QString &table, const QString &key, const QString &where)
    {
        // The builder's condition is pasted after Where unchanged. So the database itself shows
        // whether quotes and odd values stayed inside their literals.
        std::unique_ptr<ClientDataSet> ds(OpenQuery("SELECT " + key + " FROM " + table + " Where " + where));
        QStringList keys;
        for (ds->first(); !ds->eof(); ds->next())
            keys << ds->field(0)->asString();
        // Sorting makes the comparison independent of the order rows come back in. Expected key
        // lists are therefore written sorted.
        keys.sort();
        return keys;
    }

private Q_SLOTS:
    void init()
    {
        // A new folder per slot means every test starts from the same fixture database.
        folder = std::make_unique<TestProgramFolder>();
        boxes = std::make_unique<MsgBoxRecorder>();
        // Fixing the clock gives the date and time editors a known default.
        // offersVisibleColumnsInScreenOrder expects 2024-06-03 and 14:30:15.
        Clock::setNow(QDateTime(QDate(2024, 6, 3), QTime(14, 30, 15)));
        folder->exec("INSERT INTO PiaoJu (BillID, PJTypeID, State, CPDate, XiaoxieJiner, SPSheng, SPName) VALUES "
                     "('B1', '001', '1', '2024-05-19', 999.99, '北京', '北京有限公司'),"
                     "('B2', '001', '2', '2024-05-20', 1000, '上海', '有限责任公司甲'),"
                     "('B3', '002', '0', '2024-05-21', 2500.5, '北京', 'O''Brien 有限'),"
                     "('B4', '003', '1', '2024-06-01', 10, '广东', '有限公司乙')");
        // Kinds the bill table lacks: yes/no, date and time, integer, time of day.
        folder->exec("CREATE TABLE Probe (K VARCHAR(10), B BOOLEAN, DT DATETIME, N INTEGER, T VARCHAR(8))");
        // Chosen so boundaries can be checked. P2 sits exactly on midnight of 2024-05-20, P1 one
        // second before it, and T values differ from 09:05 in only the hour or only the minute.
        folder->exec("INSERT INTO Probe VALUES "
                     "('P1', 1, '2024-05-19 23:59:59', 5, '09:05:30'),"
                     "('P2', 0, '2024-05-20 00:00:00', 12, '10:00:00'),"
                     "('P3', 1, '2024-05-20 08:30:00', -3, '09:59:00'),"
                     "('P4', 0, '2024-05-21 07:00:00', 5, '10:05:00'),"
                     "('P5', 1, '2024-05-22 12:00:00', 0, '09:10:00')");
    }
    // The grid goes before the dataset it points at, and the folder goes last because the dataset
    // came from its database.
    void cleanup()
    {
        grid.reset();
        rows.reset();
        boxes.reset();
        folder.reset();
    }

    // Each row lists the caption and operator chosen, the value typed, the comparison expected in
    // where, the status line and the sorted keys the comparison selects.
    void examples_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("keys");

        // Text values are wrapped in single quotes in both the condition and the status.
        QTest::newRow("text =") << "PiaoJu" << "收票行所在省" << "=" << "北京" << "SPSheng='北京'"
                                << "条件:收票行所在省='北京'" << QStringList{"B1", "B3"};
        // The condition adds % after the value, so only names starting with the value match: B2
        // and B4, not B1, whose text has it in the middle. The status shows the value without %.
        QTest::newRow("text like") << "PiaoJu" << "收票人全称" << "  like " << "有限" << "SPName  like '有限%'"
                                   << "条件:收票人全称  like '有限'" << QStringList{"B2", "B4"};
        QTest::newRow("text <>") << "PiaoJu" << "收票行所在省" << "<>" << "北京" << "SPSheng<>'北京'"
                                 << "条件:收票行所在省<>'北京'" << QStringList{"B2", "B4"};
        // Numbers go in unquoted. 1000 picks B2 (1000) and B3 (2500.5) but not B1 (999.99).
        QTest::newRow("number >=") << "PiaoJu" << "小写金额" << ">=" << "1000" << "XiaoxieJiner>=1000"
                                   << "条件:小写金额>=1000" << QStringList{"B2", "B3"};
        QTest::newRow("number < decimal") << "PiaoJu" << "小写金额" << "<" << "999.99" << "XiaoxieJiner<999.99"
                                          << "条件:小写金额<999.99" << QStringList{"B4"};
        QTest::newRow("number > negative") << "PiaoJu" << "小写金额" << ">" << "-12.5" << "XiaoxieJiner>-12.5"
                                           << "条件:小写金额>-12.5" << QStringList{"B1", "B2", "B3", "B4"};
        // The radio value is turned into the stored code: the second item gives State='2'. The
        // status shows the item's text instead of the code.
        QTest::newRow("state = 作废") << "PiaoJu" << "状态" << "=" << "#1" << "State='2'" << "条件:状态=作废"
                                     << QStringList{"B2"};
        QTest::newRow("state <> 已开") << "PiaoJu" << "状态" << "<>" << "#0" << "State<>'1'"
                                      << "条件:状态<>已开" << QStringList{"B2", "B3"};
        // The condition writes the date as #MM/dd/yyyy#, while the status keeps the yyyy-MM-dd
        // text in quotes.
        QTest::newRow("date <") << "PiaoJu" << "出票日期" << "<" << "2024-05-20" << "CPDate<#05/20/2024#"
                                << "条件:出票日期<'2024-05-20'" << QStringList{"B1"};
        QTest::newRow("date =") << "PiaoJu" << "出票日期" << "=" << "2024-05-20" << "CPDate=#05/20/2024#"
                                << "条件:出票日期='2024-05-20'" << QStringList{"B2"};
        QTest::newRow("date <=") << "PiaoJu" << "出票日期" << "<=" << "2024-05-20" << "CPDate<=#05/20/2024#"
                                 << "条件:出票日期<='2024-05-20'" << QStringList{"B1", "B2"};
        QTest::newRow("date >") << "PiaoJu" << "出票日期" << ">" << "2024-05-20" << "CPDate>#05/20/2024#"
                                << "条件:出票日期>'2024-05-20'" << QStringList{"B3", "B4"};
        QTest::newRow("date >= across a month") << "PiaoJu" << "出票日期" << ">=" << "2024-06-01"
                                                << "CPDate>=#06/01/2024#" << "条件:出票日期>='2024-06-01'"
                                                << QStringList{"B4"};
        QTest::newRow("date <>") << "PiaoJu" << "出票日期" << "<>" << "2024-05-20" << "CPDate<>#05/20/2024#"
                                 << "条件:出票日期<>'2024-05-20'" << QStringList{"B1", "B3", "B4"};
        // Only the date is compared. P2 at exactly 2024-05-20 00:00:00 is not before it, so only
        // P1 (the 19th at 23:59:59) is selected.
        QTest::newRow("date and time <") << "Probe" << "DT" << "<" << "2024-05-20" << "DT<#05/20/2024#"
                                         << "条件:DT<'2024-05-20'" << QStringList{"P1"};
        QTest::newRow("date and time >=") << "Probe" << "DT" << ">=" << "2024-05-21" << "DT>=#05/21/2024#"
                                          << "条件:DT>='2024-05-21'" << QStringList{"P4", "P5"};
        // For a logical field the first item stands for true and the second for false. So "<>
        // second item" and "= first item" select the same rows.
        QTest::newRow("logical <> second item") << "Probe" << "B" << "<>" << "#1" << "B<>false" << "条件:B<>false"
                                                << QStringList{"P1", "P3", "P5"};
        QTest::newRow("logical = first item") << "Probe" << "B" << "=" << "#0" << "B=true" << "条件:B=true"
                                              << QStringList{"P1", "P3", "P5"};
        QTest::newRow("integer =") << "Probe" << "N" << "=" << "5" << "N=5" << "条件:N=5" << QStringList{"P1", "P4"};
        QTest::newRow("integer < negative") << "Probe" << "N" << "<" << "-1" << "N<-1" << "条件:N<-1"
                                            << QStringList{"P3"};
        // A quote is part of the value, never the end of the literal.
        QTest::newRow("quote in text") << "PiaoJu" << "收票人全称" << "=" << "O'Brien 有限" << "SPName='O''Brien 有限'"
                                       << "条件:收票人全称='O'Brien 有限'" << QStringList{"B3"};
        // Every quote in the value is doubled, so the whole text stays one literal. It matches no
        // province, and no row is selected.
        QTest::newRow("injection in text") << "PiaoJu" << "收票行所在省" << "=" << "北京' OR '1'='1"
                                           << "SPSheng='北京'' OR ''1''=''1'" << "条件:收票行所在省='北京' OR '1'='1'"
                                           << QStringList{};
        QTest::newRow("injection in like") << "PiaoJu" << "收票人全称" << "  like "
                                           << "x' UNION SELECT Pswd FROM PUBOperator --"
                                           << "SPName  like 'x'' UNION SELECT Pswd FROM PUBOperator --%'"
                                           << "条件:收票人全称  like 'x' UNION SELECT Pswd FROM PUBOperator --'"
                                           << QStringList{};
        // A text field keeps a #…# value as plain quoted text. It is not turned into a date.
        QTest::newRow("date literal inside text") << "PiaoJu" << "收票行所在省" << "=" << "#05/20/2024#"
                                                  << "SPSheng='#05/20/2024#'" << "条件:收票行所在省='#05/20/2024#'"
                                                  << QStringList{};
    }

    void examples()
    {
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, comparison);
        QFETCH(QString, status);
        QFETCH(QStringList, keys);

        showTable(table);
        // Seeded so a condition Execute never wrote would show up in the comparison below.
        QString where = "unchanged";
        QString shown;
        QString valueAfter;
        const bool ok = runBuilder(
            [&](TCha_WanNeng_fm *d) {
                chooseField(d, caption);
                chooseOperator(d, op);
                enterValue(d, value);
                click(d, "spbtnADD");
                click(d, "btnOK");
            },
            where, &shown, &valueAfter);
        // Any message box means a refusal. The recorded texts are printed to tell which one.
        QVERIFY2(boxes->boxes.isEmpty(), qPrintable(boxes->texts().join('|')));
        QVERIFY(ok);
        // Execute pads the comparison with one space on each side.
        QCOMPARE(where, " " + comparison + " ");
        QCOMPARE(shown, status);
        // After adding a like comparison, the edit shows the value again without the %.
        if (op == "  like ")
            QCOMPARE(valueAfter, value); // the edit shows the value again, without %
        const QString key = table == "PiaoJu" ? "BillID" : "K";
        // The table is Probe in all other rows, keyed by K.
        QCOMPARE(select(table, key, where), keys);
        // The table is still there, whatever the value said.
        QCOMPARE(folder->value("SELECT COUNT(*) FROM PiaoJu").toInt(), 4);
    }

    // The editor the field's kind asks for.
    void editors_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        // Exactly this editor must be visible, and the other three hidden.
        QTest::addColumn<QString>("shown"); // the one value editor on screen
        QTest::addColumn<bool>("halfWidth");
        QTest::newRow("text") << "PiaoJu" << "收票人全称" << "cmbValue" << false;
        QTest::newRow("number") << "PiaoJu" << "小写金额" << "cmbValue" << false;
        QTest::newRow("state") << "PiaoJu" << "状态" << "rgIsTrueFalse" << false;
        QTest::newRow("date") << "PiaoJu" << "出票日期" << "dtpRQ" << false;
        QTest::newRow("date and time") << "Probe" << "DT" << "dtpRQ" << true;
        QTest::newRow("logical") << "Probe" << "B" << "rgIsTrueFalse" << false;
        QTest::newRow("integer") << "Probe" << "N" << "cmbValue" << false;
    }

    void editors()
    {
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(bool, halfWidth);
        showTable(table);
        QString where;
        runBuilder(
            [&](TCha_WanNeng_fm *d) {
                // Measured before any field is chosen, so these are the widths and places from the
                // form's design.
                const int designWidth = child<QDateEdit>(d, "dtpRQ")->width();
                const QPoint place = child<QLineEdit>(d, "cmbValue")->pos();
                chooseField(d, caption);
                QStringList onScreen;
                for (const char *name : {"cmbValue", "dtpRQ", "dtpTime", "rgIsTrueFalse"})
                    if (child<QWidget>(d, name)->isVisible())
                        onScreen << QString::fromLatin1(name);
                QCOMPARE(onScreen, QStringList{shown});
                QWidget *editor = child<QWidget>(d, qPrintable(shown));
                // The radio group sits 18 pixels right of and 6 up from the line edit's place.
                // Every other editor takes the line edit's exact place.
                if (shown == "rgIsTrueFalse")
                    QCOMPARE(editor->pos(), place + QPoint(18, -6));
                else
                    QCOMPARE(editor->pos(), place);
                // A date-and-time field shows the date picker at half its design width. A plain
                // date field keeps the full width.
                if (shown == "dtpRQ")
                    QCOMPARE(editor->width(), halfWidth ? designWidth / 2 : designWidth);
                // Back to a text field: the date picker gets its width back.
                chooseField(d, table == "PiaoJu" ? "收票人全称" : "K");
                QVERIFY(child<QLineEdit>(d, "cmbValue")->isVisible());
                QCOMPARE(child<QDateEdit>(d, "dtpRQ")->width(), designWidth);
            },
            where);
    }

    // The time of day is compared as a whole: 9:05 is before 10:00.
    void timeComparison_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QStringList>("keys");
        // The time becomes minutes since midnight, hour*60+minute. For example, 10:00 gives 600,
        // which P1 (545), P3 (599) and P5 (550) are below.
        QTest::newRow("<") << "<" << QTime(10, 0)
                           << "(EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))<600" << QStringList{"P1", "P3", "P5"};
        // 9:59 is 9*60+59 = 599. P3 at 09:59:00 equals it and is included by <=.
        QTest::newRow("<=") << "<=" << QTime(9, 59) << "(EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))<=599"
                            << QStringList{"P1", "P3", "P5"};
        QTest::newRow(">") << ">" << QTime(9, 5) << "(EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))>545"
                           << QStringList{"P2", "P3", "P4", "P5"};
        QTest::newRow(">=") << ">=" << QTime(10, 0) << "(EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))>=600"
                            << QStringList{"P2", "P4"};
        // Seconds are dropped on both sides. P1 at 09:05:30 still counts as 545 and equals 9:05.
        QTest::newRow("= to the minute") << "=" << QTime(9, 5)
                                         << "(EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))=545" << QStringList{"P1"};
        // 9:10 and 10:05 share the hour or the minute of 9:05 and still differ from it.
        QTest::newRow("<>") << "<>" << QTime(9, 5) << "(EXTRACT(HOUR From T)*60+EXTRACT(MINUTE From T))<>545"
                            << QStringList{"P2", "P3", "P4", "P5"};
    }

    void timeComparison()
    {
        QFETCH(QString, op);
        QFETCH(QTime, time);
        QFETCH(QString, comparison);
        QFETCH(QStringList, keys);
        // TimeComparison is called statically with the column name. No dialog or grid is needed.
        QCOMPARE(TCha_WanNeng_fm::TimeComparison("T", op, time), comparison);
        QCOMPARE(select("Probe", "K", comparison), keys);
        // The same on the time part of a date-and-time column.
        const QString onDateTime = TCha_WanNeng_fm::TimeComparison("DT", "<", QTime(8, 30));
        // 8:30 is 510. Of the DT values, only P2 (00:00, 0) and P4 (07:00, 420) fall below it; P3
        // at exactly 08:30 does not.
        QCOMPARE(select("Probe", "K", onDateTime), (QStringList{"P2", "P4"}));
    }

    // A number field takes only a number; nothing else reaches the condition.
    void numbersChecked_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Number and integer fields each refuse with their own message, so the message tells which
        // check caught the value.
        QTest::newRow("sql after a number") << "PiaoJu" << "小写金额" << "1000 OR 1=1" << "  数值字段的值必须是数字！  ";
        QTest::newRow("statement end") << "PiaoJu" << "小写金额" << "0; DELETE FROM PiaoJu" << "  数值字段的值必须是数字！  ";
        QTest::newRow("text") << "PiaoJu" << "小写金额" << "一千" << "  数值字段的值必须是数字！  ";
        QTest::newRow("two points") << "PiaoJu" << "小写金额" << "1.2.3" << "  数值字段的值必须是数字！  ";
        QTest::newRow("decimal for integer") << "Probe" << "N" << "5.5" << "  整数字段的值必须是整数！  ";
        QTest::newRow("subquery for integer") << "Probe" << "N" << "(SELECT 5)" << "  整数字段的值必须是整数！  ";
    }

    void numbersChecked()
    {
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QString, message);
        showTable(table);
        QString where = "unchanged";
        bool addEnabled = false, okEnabled = true;
        QString condition = "?";
        QString shown;
        const bool ok = runBuilder(
            [&](TCha_WanNeng_fm *d) {
                chooseField(d, caption);
                chooseOperator(d, "=");
                enterValue(d, value);
                click(d, "spbtnADD");
                // Read after the refused add. ADD stays usable and OK stays off, because no
                // comparison was taken.
                addEnabled = child<QPushButton>(d, "spbtnADD")->isEnabled();
                okEnabled = child<QPushButton>(d, "btnOK")->isEnabled();
                condition = d->ConditionText();
                // This is the cancel button. Execute then returns false and leaves where alone.
                click(d, "SpeedButton2");
            },
            where, &shown);
        QCOMPARE(boxes->texts(), QStringList{message});
        QVERIFY(!ok);
        QCOMPARE(where, QString("unchanged"));
        QVERIFY(addEnabled);
        QVERIFY(!okEnabled);
        QCOMPARE(condition, QString());
        QCOMPARE(shown, QString("条件:"));
    }

    void joinedWithAndOr()
    {
        showTable("PiaoJu");
        QString where, shown;
        bool ok = runBuilder(
            [&](TCha_WanNeng_fm *d) {
                chooseField(d, "收票行所在省");
                chooseOperator(d, "=");
                enterValue(d, "北京");
                click(d, "spbtnADD");
                // After AND a second comparison is required: OK is off and ADD is back on until
                // one is added.
                click(d, "spbtnAND");
                QVERIFY(!child<QPushButton>(d, "btnOK")->isEnabled());
                QVERIFY(child<QPushButton>(d, "spbtnADD")->isEnabled());
                chooseField(d, "小写金额");
                chooseOperator(d, ">=");
                enterValue(d, "1000");
                click(d, "spbtnADD");
                click(d, "btnOK");
            },
            where, &shown);
        QVERIFY(ok);
        // Each padded comparison plus the padded joiner gives two spaces on each side of "and".
        // The status uses single spaces. Only B3 is both in the province and at least 1000.
        QCOMPARE(where, QString(" SPSheng='北京'  and  XiaoxieJiner>=1000 "));
        QCOMPARE(shown, QString("条件:收票行所在省='北京' and 小写金额>=1000"));
        QCOMPARE(select("PiaoJu", "BillID", where), QStringList{"B3"});

        ok = runBuilder(
            [&](TCha_WanNeng_fm *d) {
                chooseField(d, "状态");
                chooseOperator(d, "=");
                enterValue(d, "#1");
                click(d, "spbtnADD");
                click(d, "spbtnOR");
                chooseField(d, "出票日期");
                chooseOperator(d, ">");
                enterValue(d, "2024-05-31");
                click(d, "spbtnADD");
                click(d, "btnOK");
            },
            where, &shown);
        QVERIFY(ok);
        // B2 has State '2' and B4's date of 2024-06-01 is after 05/31, so the OR selects both.
        QCOMPARE(where, QString(" State='2'  or  CPDate>#05/31/2024# "));
        QCOMPARE(shown, QString("条件:状态=作废 or 出票日期>'2024-05-31'"));
        QCOMPARE(select("PiaoJu", "BillID", where), (QStringList{"B2", "B4"}));
        QVERIFY(boxes->boxes.isEmpty());
    }

    // Refusals leave everything as it was; OK is possible only after a comparison.
    void refusals()
    {
        showTable("PiaoJu");
        QString where = "unchanged";
        const bool ok = runBuilder(
            [&](TCha_WanNeng_fm *d) {
                // With nothing added yet, OK and AND start disabled.
                QVERIFY(!child<QPushButton>(d, "btnOK")->isEnabled());
                QVERIFY(!child<QPushButton>(d, "spbtnAND")->isEnabled());
                // AND and OR before any comparison (called as their keys would).
                d->spbtnANDClick();
                d->spbtnORClick();
                // No field, then no value.
                click(d, "spbtnADD");
                chooseField(d, "收票人全称");
                // A value of only spaces counts as empty.
                child<QLineEdit>(d, "cmbValue")->setText("   ");
                click(d, "spbtnADD");
                // like on a number field.
                chooseField(d, "小写金额");
                // like is accepted only on text fields. A number field refuses it with its own
                // message.
                chooseOperator(d, "  like ");
                enterValue(d, "100");
                click(d, "spbtnADD");
                QCOMPARE(d->ConditionText(), QString());
                QCOMPARE(d->StatusText(), QString("条件:"));
                QVERIFY(child<QPushButton>(d, "spbtnADD")->isEnabled());
                QVERIFY(!child<QPushButton>(d, "btnOK")->isEnabled());
                // A comparison, then Clear.
                chooseOperator(d, ">");
                click(d, "spbtnADD");
                QVERIFY(child<QPushButton>(d, "btnOK")->isEnabled());
                QVERIFY(!child<QPushButton>(d, "spbtnADD")->isEnabled());
                // Clear returns both texts and both buttons to the state before any comparison.
                click(d, "spbtnClear");
                QCOMPARE(d->ConditionText(), QString());
                QCOMPARE(d->StatusText(), QString("条件:"));
                QVERIFY(!child<QPushButton>(d, "btnOK")->isEnabled());
                QVERIFY(child<QPushButton>(d, "spbtnADD")->isEnabled());
                click(d, "SpeedButton2");
            },
            where);
        // The five messages come in call order: AND, OR, no field, blank value, like on a number.
        // The empty-condition messages differ only in their spaces, so this list shows which check
        // gave each one.
        QCOMPARE(boxes->texts(), (QStringList{"   条件不能为空！   ", "   条件不能为空！  ", "  条件不能为空！  ",
                                              "  条件不能为空！  ", "  必须是字符型字段！  "}));
        QVERIFY(!ok);
        QCOMPARE(where, QString("unchanged"));
    }

    // Two columns with one caption: each entry gives its own column's field.
    void sharedCaptionTakesTheEntryChosen()
    {
        showTable("PiaoJu");
        // CPSheng gets the shared caption too but is hidden, so it must not appear as a third
        // entry.
        const int hidden = grid->columnForField("CPSheng");
        grid->setColumnCaption(hidden, "所在省");
        grid->setColumnVisible(hidden, false);
        grid->setColumnCaption(grid->columnForField("SPSheng"), "所在省");
        grid->setColumnCaption(grid->columnForField("SPName"), "所在省");
        QString where;
        runBuilder(
            [&](TCha_WanNeng_fm *d) {
                auto *fields = child<QComboBox>(d, "cmbField");
                const int first = fields->findText("所在省");
                QVERIFY(first >= 0);
                // Both visible columns with the caption appear as adjacent entries.
                QCOMPARE(fields->itemText(first + 1), QString("所在省"));
                chooseEntry(d, first);
                // The test expects the first of the two entries to give SPName and the second
                // SPSheng. The field comes from the entry's position, not from a caption lookup.
                QCOMPARE(d->ChosenField(), QString("SPName"));
                chooseEntry(d, first + 1);
                QCOMPARE(d->ChosenField(), QString("SPSheng"));
                chooseOperator(d, "=");
                enterValue(d, "广东");
                click(d, "spbtnADD");
                click(d, "btnOK");
            },
            where);
        // B4 is the only Guangdong row, which confirms the condition used SPSheng.
        QCOMPARE(where, QString(" SPSheng='广东' "));
        QCOMPARE(select("PiaoJu", "BillID", where), QStringList{"B4"});
    }

    // Only visible columns are offered, in the order the grid shows them.
    void offersVisibleColumnsInScreenOrder()
    {
        showTable("Probe");
        // Probe's columns are K, B, DT, N, T. Hiding T and moving N to the front should give N, K,
        // B, DT.
        grid->setColumnVisible(grid->columnForField("T"), false);
        grid->moveColumn(grid->columnForField("N"), 0);
        QString where;
        runBuilder(
            [&](TCha_WanNeng_fm *d) {
                auto *fields = child<QComboBox>(d, "cmbField");
                QStringList items;
                for (int i = 0; i < fields->count(); ++i)
                    items << fields->itemText(i);
                QCOMPARE(items, (QStringList{"N", "K", "B", "DT"}));
                // No field is chosen at the start, which is why an immediate add is refused in
                // refusals.
                QCOMPARE(fields->currentIndex(), -1);
                auto *ops = child<QComboBox>(d, "cmbCdt");
                // Seven operators. "  like " is last and keeps its padding, and "=" is
                // preselected.
                QCOMPARE(ops->count(), 7);
                QCOMPARE(ops->itemText(6), QString("  like "));
                QCOMPARE(ops->currentText(), QString("="));
                QCOMPARE(d->windowTitle(), QString("万能组合查询条件"));
                // The date and time editors start at the clock's now, set in init.
                QCOMPARE(child<QDateEdit>(d, "dtpRQ")->date(), QDate(2024, 6, 3));
                QCOMPARE(child<QTimeEdit>(d, "dtpTime")->time(), QTime(14, 30, 15));
                click(d, "SpeedButton2");
            },
            where);
    }
};

// QTEST_MAIN creates the application object that these widget tests need, then runs each private
// slot with init and cleanup around it.
QTEST_MAIN(TestWanNeng)
#include "tst_wanneng.moc"
