// The .xls writer, checked by reading its files back with xlrd.
#include "system/apperror.h"
#include "support/xlsreader.h"
#include "export/xlswriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each slot is run as a separate test case; the files go in a QTemporaryDir that is removed when
// the case ends, and each file is read back through readXlsFirstSheet, which reports success with
// an empty error text.
class TestXls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsReadBackWithTheirTypes();
    void largeStringTableSpansContinueRecords();
    void emptyWorkbookIsValid();
    void replacesAnExistingFile();
    void unwritablePathFailsAndLeavesNothing();
    void outOfRangeCellIsRefused();
};

void TestXls::cellsReadBackWithTheirTypes()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/cells.xls";
    // The sheet name holds a slash, and the read-back below expects "票据_查询", so the writer must
    // put an underscore in its place.
    XlsWriter w(QStringLiteral("票据/查询"));
    w.setHeaderCell(0, 0, QStringLiteral("流水号"));
    w.setHeaderCell(0, 1, QStringLiteral("金额"));
    w.setHeaderCell(0, 2, QStringLiteral("日期"));
    w.setHeaderCell(0, 3, QStringLiteral("备注"));
    // The width set here is not compared exactly; at the end it is only required to lie between 15
    // and 25 as read back.
    w.setColumnWidth(0, 140);
    w.setCell(1, 0, QStringLiteral("001-2026-12-12-0001"));
    w.setCell(1, 1, 1234.56);
    // A QDate is stored as a date cell and comes back as a QDateTime at midnight.
    w.setCell(1, 2, QDate(2026, 12, 12));
    w.setCell(1, 3, QVariant()); // empty
    w.setCell(2, 0, QStringLiteral("6222020200112233445")); // digits stay text
    w.setCell(2, 1, qlonglong(-42));
    // 2000 was a leap year, so 29 February is a valid date and the time of day must survive with
    // the date.
    w.setCell(2, 2, QDateTime(QDate(2000, 2, 29), QTime(13, 5, 9)));
    w.setCell(2, 3, true);
    w.setCell(3, 0, QStringLiteral("流水号")); // repeated string shares the table entry
    w.setCell(3, 1, 0.1 + 0.2);
    w.setCell(3, 3, QString()); // empty text is still a text cell
    w.save(path);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(8).toHex(), QByteArray("d0cf11e0a1b11ae1")); // compound file signature

    // Row 0 holds the header cells, which must read back bold, while data cells such as (1, 0)
    // must not.
    const XlsSheet s = readXlsFirstSheet(path);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.sheetCount, 1);
    QCOMPARE(s.name, QStringLiteral("票据_查询"));
    // Four rows means the header plus rows 1 to 3; cell (3, 2) is never set, yet row 3 is still
    // counted.
    QCOMPARE(s.rows.size(), 4);
    QCOMPARE(s.cell(0, 0).type, int(XlsCell::Text));
    QCOMPARE(s.cell(0, 0).value.toString(), QStringLiteral("流水号"));
    QVERIFY(s.cell(0, 0).bold);
    QVERIFY(!s.cell(1, 0).bold);
    QCOMPARE(s.cell(0, 3).value.toString(), QStringLiteral("备注"));
    QCOMPARE(s.cell(1, 0).value.toString(), QStringLiteral("001-2026-12-12-0001"));
    QCOMPARE(s.cell(1, 1).type, int(XlsCell::Number));
    QCOMPARE(s.cell(1, 1).value.toDouble(), 1234.56);
    QCOMPARE(s.cell(1, 2).type, int(XlsCell::Date));
    QCOMPARE(s.cell(1, 2).value.toDateTime(), QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    QCOMPARE(s.cell(1, 3).type, int(XlsCell::Empty));
    QCOMPARE(s.cell(2, 0).type, int(XlsCell::Text));
    QCOMPARE(s.cell(2, 0).value.toString(), QStringLiteral("6222020200112233445"));
    QCOMPARE(s.cell(2, 1).value.toDouble(), -42.0);
    QCOMPARE(s.cell(2, 2).value.toDateTime(), QDateTime(QDate(2000, 2, 29), QTime(13, 5, 9)));
    QCOMPARE(s.cell(2, 3).type, int(XlsCell::Bool));
    QCOMPARE(s.cell(2, 3).value.toBool(), true);
    QCOMPARE(s.cell(3, 0).value.toString(), QStringLiteral("流水号"));
    QCOMPARE(s.cell(3, 1).value.toDouble(), 0.1 + 0.2); // the full double, not a rounded text
    QCOMPARE(s.cell(3, 3).type, int(XlsCell::Text));
    QVERIFY(s.columnWidths.value(0) > 15.0 && s.columnWidths.value(0) < 25.0);
}

void TestXls::largeStringTableSpansContinueRecords()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.xls";
    XlsWriter w;
    // About 60 KB of distinct strings, one of them longer than a record, so the
    // string table is continued several times and a string is split.
    QStringList expected;
    for (int r = 0; r < 3000; ++r) {
        // The number is zero-padded to five digits, so r = 7 gives "收款人00007号" and every string is
        // distinct.
        const QString s = QStringLiteral("收款人%1号").arg(r, 5, 10, QLatin1Char('0'));
        expected << s;
        w.setCell(r, 0, s);
        w.setCell(r, 1, r * 1.5);
    }
    QString longText;
    // The text is 9000 characters taken in turn from the 2000 code points starting at U+4E00,
    // which makes it longer than one record.
    for (int i = 0; i < 9000; ++i)
        longText += QChar(0x4E00 + i % 2000);
    w.setCell(3000, 0, longText);
    expected << longText;
    // A text past MaxTextLength is cut to exactly MaxTextLength rather than refused.
    QString tooLong(XlsWriter::MaxTextLength + 10, QLatin1Char('x'));
    w.setCell(3001, 0, tooLong);
    w.save(path);

    const XlsSheet s = readXlsFirstSheet(path);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.rows.size(), 3002);
    // The expected list holds 3001 strings, rows 0 to 2999 plus the long text; row 3001 is checked
    // on its own below.
    for (int r = 0; r < expected.size(); ++r) {
        QCOMPARE(s.cell(r, 0).value.toString(), expected.at(r));
        if (r < 3000)
            QCOMPARE(s.cell(r, 1).value.toDouble(), r * 1.5);
    }
    QCOMPARE(s.cell(3001, 0).value.toString().size(), XlsWriter::MaxTextLength);
}

void TestXls::emptyWorkbookIsValid()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/empty.xls";
    // A writer with no cells must still give a readable workbook with one sheet, named "Sheet1".
    XlsWriter().save(path);
    const XlsSheet s = readXlsFirstSheet(path);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.sheetCount, 1);
    QCOMPARE(s.name, QStringLiteral("Sheet1"));
    QCOMPARE(s.rows.size(), 0);
}

void TestXls::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.xls";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The old file is 100000 bytes of 'z', so the new workbook must take its place rather than
        // be written over its start.
        f.write(QByteArray(100000, 'z'));
    }
    XlsWriter w;
    w.setCell(0, 0, QStringLiteral("新"));
    w.save(path);
    const XlsSheet s = readXlsFirstSheet(path);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.cell(0, 0).value.toString(), QStringLiteral("新"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.xls"})); // no temporary left
}

void TestXls::unwritablePathFailsAndLeavesNothing()
{
    QTemporaryDir dir;
    // The path runs through two folders that do not exist, so save must throw.
    const QString path = dir.path() + "/missing/folder/a.xls";
    XlsWriter w;
    w.setCell(0, 0, 1);
    // The flag is set only if an AppError is caught; any other exception leaves the case and fails
    // it.
    bool raised = false;
    try {
        w.save(path);
    } catch (const AppError &e) {
        raised = true;
        QVERIFY2(e.message().contains(QStringLiteral("a.xls")), qPrintable(e.message()));
    }
    QVERIFY(raised);
    // A failed save must leave no file, not even a partial one.
    QVERIFY(!QFile::exists(path));
}

void TestXls::outOfRangeCellIsRefused()
{
    XlsWriter w;
    // MaxRows and MaxColumns are exclusive bounds: an index equal to either is refused, as is a
    // negative row, while the last cell at (MaxRows - 1, MaxColumns - 1) must be accepted.
    QVERIFY_THROWS_EXCEPTION(AppError, w.setCell(XlsWriter::MaxRows, 0, 1));
    QVERIFY_THROWS_EXCEPTION(AppError, w.setCell(0, XlsWriter::MaxColumns, 1));
    QVERIFY_THROWS_EXCEPTION(AppError, w.setCell(-1, 0, 1));
    w.setCell(XlsWriter::MaxRows - 1, XlsWriter::MaxColumns - 1, 1);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestXls)
#include "tst_xls.moc"
