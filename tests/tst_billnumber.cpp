// Bill numbers: prefix, day and the day's shared counter, failures that change
// nothing, and two programs drawing at once.
#include "core/QXPubFuncText.h"
#include "system/clock.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "system/apperror.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QSet>
#include <QtTest>
#include <memory>

namespace {
// Name of the environment variable that turns this binary into the second program. Its value is
// the database connection string, the draw count and an output file path, joined by '|'.
const char *ChildEnv = "QXPD_BILLNUMBER_CHILD";
// The fixed clock for every test. Each expected bill number carries this day as 2008-03-05.
const QDateTime Day1(QDate(2008, 3, 5), QTime(9, 30));

// Draws one number and returns the AppError's message. If the draw succeeds it returns "<no
// error>", so a comparison against an expected message still fails, and shows that text.
QString drawError(const QString &kind)
{
    try {
        GetNewBillID(kind);
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
} // namespace

class TestBillNumber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void kindsShareTheDaysCounter();
    void prefixMayBeMissing_data();
    void prefixMayBeMissing();
    void unknownKindChangesNothing();
    void counterIsNeverCut();
    void eachDayCountsFromOne();
    void brokenCounterFailsEveryDraw();
    void twoProgramsNeverShareANumber();
    void anotherProgramsCounterIsSeen();

private:
    std::unique_ptr<TestProgramFolder> m_folder;
};

// Each test gets a fresh program folder, so PubMaxID starts with no counter row. The clock goes
// back to Day1 because eachDayCountsFromOne moves it on.
void TestBillNumber::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
    Clock::setNow(Day1);
}

void TestBillNumber::cleanup()
{
    // Drops the folder before the next init builds a new one.
    m_folder.reset();
}

// Kinds 001 and 002 draw from one counter for the day. Their numbers run 1, 2, 3 across the kinds,
// padded to four digits behind the kind's prefix and the day.
void TestBillNumber::kindsShareTheDaysCounter()
{
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-05-0001"));
    QString id;
    GetNewBillID("002", id);
    QCOMPARE(id, QString("JZ-2008-03-05-0002"));
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-05-0003"));
    // One row only: the kinds keep no counters of their own. CurValue and ObjectValue come back as
    // text.
    const auto rows = m_folder->rows("SELECT TableName, FieldName, CurValue, ObjectValue FROM PubMaxID");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0], QVariantList({"PiaoJu", "BillID", "3", "2008-03-05"}));
}

void TestBillNumber::prefixMayBeMissing_data()
{
    // Two ways a kind can lack a prefix: an empty IDRule or a NULL one.
    QTest::addColumn<QString>("idRule");
    QTest::newRow("empty") << "''";
    QTest::newRow("null") << "NULL";
}

void TestBillNumber::prefixMayBeMissing()
{
    QFETCH(QString, idRule);
    // idRule is spliced in as a SQL literal, so the row ends up holding either '' or NULL.
    m_folder->exec("UPDATE BillClass SET IDRule = " + idRule + " WHERE BillClassSID = '003'");
    // Without a prefix the number starts at the day, with no leading dash. Kind 004 still
    // continues the shared counter and gets 0002.
    QCOMPARE(GetNewBillID("003"), QString("2008-03-05-0001"));
    QCOMPARE(GetNewBillID("004"), QString("DH-2008-03-05-0002"));
}

void TestBillNumber::unknownKindChangesNothing()
{
    // Draws one number first, so there is a counter row whose value the failed draws must leave at
    // 1.
    GetNewBillID("001");
    QCOMPARE(drawError("099"), QString("Error in NewBillID \r\nThe Bill Class: 099 not found in table:<BillClass>\r\n"));
    // A code with a quote in it is a value, never part of the statement.
    QCOMPARE(drawError("0' OR '1'='1"),
             QString("Error in NewBillID \r\nThe Bill Class: 0' OR '1'='1 not found in table:<BillClass>\r\n"));
    // Still one row holding 1: a failed draw neither adds a row nor advances the counter, so the
    // next number is 0002.
    QCOMPARE(m_folder->value("SELECT COUNT(*) FROM PubMaxID").toInt(), 1);
    QCOMPARE(m_folder->value("SELECT CurValue FROM PubMaxID").toString(), QString("1"));
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-05-0002"));
}

void TestBillNumber::counterIsNeverCut()
{
    // Seeds the day's counter just below the four-digit limit.
    m_folder->exec("INSERT INTO PubMaxID (TableName, FieldName, CurValue, ObjectValue) "
                   "VALUES ('PiaoJu', 'BillID', '9998', '2008-03-05')");
    // 9998 + 1 = 9999 still fits in four digits.
    QCOMPARE(GetNewBillID("010"), QString("XJ-2008-03-05-9999"));
    // 10000 is printed with all five digits; the padding to four is a minimum, not a width.
    QCOMPARE(GetNewBillID("010"), QString("XJ-2008-03-05-10000"));
    QCOMPARE(m_folder->value("SELECT CurValue FROM PubMaxID").toString(), QString("10000"));
}

void TestBillNumber::eachDayCountsFromOne()
{
    // Two draws leave the 2008-03-05 row at 2 before the day changes.
    GetNewBillID("001");
    GetNewBillID("001");
    // One day later the counter row is a new one, keyed by ObjectValue. It starts at 1, and the
    // old day's row is kept at 2.
    Clock::setNow(Day1.addDays(1));
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-06-0001"));
    const auto rows = m_folder->rows("SELECT ObjectValue, CurValue FROM PubMaxID ORDER BY ObjectValue");
    QCOMPARE(rows, QList<QVariantList>({{"2008-03-05", "2"}, {"2008-03-06", "1"}}));
}

void TestBillNumber::brokenCounterFailsEveryDraw()
{
    // CurValue '12a' is not a number, so every draw on this day must fail.
    m_folder->exec("INSERT INTO PubMaxID (TableName, FieldName, CurValue, ObjectValue) "
                   "VALUES ('PiaoJu', 'BillID', '12a', '2008-03-05')");
    // The module's query text, spaces included. The error message must end with it, after a CRLF.
    const QString statement = " Select * From PubMaxID  Where TableName = 'PiaoJu' and ObjectValue = '2008-03-05'";
    // Two rounds show that the failure repeats instead of leaving the connection unusable after
    // the first one.
    for (int i = 0; i < 2; ++i) {
        const QString msg = drawError("001");
        QVERIFY2(msg.startsWith("Error in NewBillID \r\n"), qPrintable(msg));
        QVERIFY2(msg.contains("12a"), qPrintable(msg));
        QVERIFY2(msg.endsWith("\r\n" + statement), qPrintable(msg));
    }
    // The failed draws wrote nothing back; the broken value stays as it was.
    QCOMPARE(m_folder->value("SELECT CurValue FROM PubMaxID").toString(), QString("12a"));
    // The module's connection is usable again after the rollback.
    m_folder->exec("UPDATE PubMaxID SET CurValue = '7'");
    // With the counter repaired to 7, the next draw gives 7 + 1 = 8.
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-05-0008"));
}

void TestBillNumber::twoProgramsNeverShareANumber()
{
    // Each child draws this many numbers, so 500 are drawn in all.
    const int perProcess = 250;
    QTemporaryDir out;
    QList<QProcess *> children;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The spec is split on '|' into exactly three parts, so the connection string and the path
        // must not contain '|'. If they do, the child exits with 2.
        env.insert(ChildEnv, m_folder->connectionString() + '|' + QString::number(perProcess) + '|' +
                                 out.path() + "/numbers" + QString::number(i) + ".txt");
        // The children build a QApplication, and have no display to open.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        // The children's stderr goes straight to this process; stdout is kept for the failure text
        // read after they finish.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children << p;
    }
    // Both children are started before either is awaited, so their draws overlap on the same
    // database.
    for (QProcess *p : children)
        p->start(QCoreApplication::applicationFilePath(), QStringList());
    for (QProcess *p : children) {
        // Allows each child up to 120 seconds.
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardOutput().constData());
    }

    // Keeps only the counter, the part after the last '-'. Kinds 001 and 009 share it, so the
    // prefix does not matter.
    QSet<QString> numbers;
    int drawn = 0;
    for (int i = 0; i < 2; ++i) {
        QFile f(out.path() + "/numbers" + QString::number(i) + ".txt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), perProcess);
        drawn += lines.size();
        for (const QString &l : lines)
            numbers.insert(l.section('-', -1)); // the counter, whatever the kind
    }
    // The set is as large as the number of lines, so no counter value was handed out twice.
    QCOMPARE(numbers.size(), drawn);
    // Every value from 1 to 500 is present, padded to four digits, so there is no gap either.
    for (int n = 1; n <= drawn; ++n)
        QVERIFY2(numbers.contains(PadLeft(QString::number(n), '0', 4)), qPrintable(QString::number(n)));
    // The stored counter ends at the number of draws, 500.
    QCOMPARE(m_folder->value("SELECT CurValue FROM PubMaxID").toString(), QString::number(drawn));
}

void TestBillNumber::anotherProgramsCounterIsSeen()
{
    // Between two draws of this program, another one raises and then removes the counter.
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-05-0001"));
    // Each draw reads the stored row afresh: 41 + 1 gives 0042.
    m_folder->exec("UPDATE PubMaxID SET CurValue = '41'");
    QCOMPARE(GetNewBillID("001"), QString("ZP-2008-03-05-0042"));
    // With the row deleted, the next draw starts again at 1, whatever the kind.
    m_folder->exec("DELETE FROM PubMaxID");
    QCOMPARE(GetNewBillID("002"), QString("JZ-2008-03-05-0001"));
    // A prefix changed in BillClass is used at the next draw; the counter goes on to 2.
    m_folder->exec("UPDATE BillClass SET IDRule = 'NEW' WHERE BillClassSID = '001'");
    QCOMPARE(GetNewBillID("001"), QString("NEW-2008-03-05-0002"));
    QCOMPARE(m_folder->value("SELECT CurValue FROM PubMaxID").toString(), QString("2"));
}

namespace {

// The second program of twoProgramsNeverShareANumber: this test binary started
// again with the database, a count and an output file in its environment. It
// draws the numbers into the file and returns the exit code; a failure is
// written to the standard output for the first program to show.
int drawAsSecondProgram(const QString &spec)
{
    // Exit codes: 2 for bad settings or an output file that cannot be opened, 1 for a failed draw,
    // 0 when all draws succeed.
    QTextStream out(stdout);
    const QStringList parts = spec.split('|');
    if (parts.size() != 3) {
        out << "bad child settings: " << spec << Qt::endl;
        return 2;
    }
    // Needs its own folder for the data-access module. The connection string set next points it at
    // the first program's database.
    TestProgramFolder folder; // the data-access module of this program
    Clock::setNow(Day1);
    DBConnectionString = parts[0];
    QFile f(parts[2]);
    if (!f.open(QIODevice::WriteOnly)) {
        out << "cannot write " << parts[2] << Qt::endl;
        return 2;
    }
    // A count that is not a number gives 0. The file then stays empty, and the parent's line count
    // fails.
    const int count = parts[1].toInt();
    for (int i = 0; i < count; ++i) {
        try {
            // Even i draws kind 009 and odd i draws kind 001, so 250 draws give 125 of each. One
            // number is written per line.
            f.write(GetNewBillID(i % 2 ? "001" : "009").toUtf8() + '\n');
        } catch (const AppError &e) {
            out << "draw " << i << ": " << e.message() << Qt::endl;
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Checked before any test object is built: a child never runs the test slots.
    const QString childSpec = qEnvironmentVariable(ChildEnv);
    if (!childSpec.isEmpty())
        return drawAsSecondProgram(childSpec);
    // The 96 dpi attribute is set only when the tests run.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBillNumber tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_billnumber.moc"
