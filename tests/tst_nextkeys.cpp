// Next keys of flat lists and the largest code of a coded list, over client
// datasets and over the database.
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "system/apperror.h"
#include "dataset/clientdataset.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"

#include <QtTest>
#include <memory>

namespace {
// A dataset with one text key of the given width, holding the given values.
std::unique_ptr<ClientDataSet> keys(const QStringList &values, int width = 3)
{
    // Each row gets a Name of "n" plus its key, so a test can order or filter on a second column
    // without touching the keys.
    auto ds = std::make_unique<ClientDataSet>();
    // The declared width of SID is what NextIDInDataSet pads to. A value longer than it, as in the
    // 32-bit row, is still read back whole.
    ds->addFieldDef("SID", FieldType::String, width);
    ds->addFieldDef("Name", FieldType::String, 20);
    ds->createDataSet();
    for (const QString &v : values) {
        ds->append();
        ds->fieldByName("SID")->setAsString(v);
        ds->fieldByName("Name")->setAsString("n" + v);
        ds->post();
    }
    // Merging the change log turns the appended rows into the dataset's base rows, so rows a test
    // appends or removes afterwards are its only pending changes.
    ds->mergeChangeLog();
    // Every dataset is handed back on its first row.
    ds->first();
    return ds;
}
} // namespace

// Each slot with a _data twin runs once per row the twin adds, and QFETCH reads that row's columns
// by name.
class TestNextKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void maxFieldValue_data();
    void maxFieldValue();
    void nextIDInDataSet_data();
    void nextIDInDataSet();
    void allRowsCountWhateverTheFilter();
    void keepFilterCountsOnlyPassingRows();
    void pendingRowsCount();
    void errors();
    void maxVisibleCode();
    void fieldNVL();
    void nextIDFromTheDatabase();
};

// The expected results show the largest is not simply taken by number: among 1, 200 and 30 the
// answer is 30, while among 9 and 10 it is 10. An empty dataset yields an empty text.
void TestNextKeys::maxFieldValue_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("max");
    QTest::newRow("empty") << QStringList() << "";
    QTest::newRow("padded") << QStringList{"002", "010", "007"} << "010";
    QTest::newRow("unpadded 9 and 10") << QStringList{"9", "10"} << "10";
    QTest::newRow("first or last in text order") << QStringList{"1", "200", "30"} << "30";
    QTest::newRow("one row") << QStringList{"005"} << "005";
}

void TestNextKeys::maxFieldValue()
{
    QFETCH(QStringList, values);
    QFETCH(QString, max);
    auto ds = keys(values);
    // Starting from "stale" proves the result is written even when there are no rows, not left as
    // the caller had it.
    QString value = "stale";
    // Both flags are false here; keepFilterCountsOnlyPassingRows shows what each one does under a
    // filter.
    GetMaxFieldValue(ds.get(), "SID", false, false, value);
    QCOMPARE(value, max);
}

// The next key is the largest key read as a number, plus one, padded with zeros to the field's
// width. Among 002, 010 and 007 this gives 011. After 999 it gives 1000, wider than the width of 3
// rather than cut. With no numeric key at all it starts from 1, so width 4 gives 0001.
void TestNextKeys::nextIDInDataSet_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty, width 4") << QStringList() << 4 << "0001";
    QTest::newRow("padded to width") << QStringList{"002", "010", "007"} << 3 << "011";
    QTest::newRow("past the width") << QStringList{"998", "999"} << 3 << "1000";
    QTest::newRow("width 6") << QStringList{"000001", "000002"} << 6 << "000003";
    // An empty key counts as no number, as in an empty dataset: width 3 gives 001.
    QTest::newRow("empty value") << QStringList{""} << 3 << "001";
    QTest::newRow("largest by number, not by text") << QStringList{"1", "200", "30"} << 3 << "201";
    // Were " 7" with its leading blank read as 7, the answer would be 008; 006 proves it is passed
    // over like 0A2 and zz.
    QTest::newRow("keys that are no numbers passed over") << QStringList{"005", "0A2", "zz", " 7"} << 3 << "006";
    QTest::newRow("no key is a number") << QStringList{"0A2", "zz"} << 6 << "000001";
    // The row's key is already past 32 bits, and the expected 4294967297 proves the count goes on
    // without wrapping.
    QTest::newRow("beyond 32 bits") << QStringList{"4294967296"} << 6 << "4294967297";
}

void TestNextKeys::nextIDInDataSet()
{
    QFETCH(QStringList, values);
    QFETCH(int, width);
    QFETCH(QString, next);
    auto ds = keys(values, width);
    // The field is named "sid" here but defined as "SID": the lookup does not depend on letter
    // case.
    QCOMPARE(NextIDInDataSet(ds.get(), "sid"), next);
}

void TestNextKeys::allRowsCountWhateverTheFilter()
{
    // The filter hides 010, yet the next key is still 011, so hidden rows count.
    auto ds = keys({"002", "010", "007"});
    ds->setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName("SID")->asString() != "010"; });
    ds->setFiltered(true);
    // Ordering by Name and moving to the last row puts the cursor on 007, because n010 is hidden.
    // The call must give this position back.
    ds->setIndexFieldNames("Name");
    ds->last();
    const QString current = ds->fieldByName("SID")->asString();
    QCOMPARE(NextIDInDataSet(ds.get(), "SID"), QString("011"));
    // The caller's cursor, order and filter are as they were.
    QCOMPARE(ds->fieldByName("SID")->asString(), current);
    QCOMPARE(ds->indexFieldNames(), QString("Name"));
    QVERIFY(ds->filtered());
    // Two rows again means the filter is still applied after the call.
    QCOMPARE(ds->recordCount(), 2);
}

void TestNextKeys::keepFilterCountsOnlyPassingRows()
{
    auto ds = keys({"002", "010", "007"});
    ds->setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName("SID")->asString() != "010"; });
    ds->setFiltered(true);
    QString value;
    // With the fourth argument true, only rows passing the filter count, so 007 wins over the
    // hidden 010.
    GetMaxFieldValue(ds.get(), "SID", false, true, value);
    QCOMPARE(value, QString("007"));
    // With the third argument true and the fourth false, the hidden 010 counts.
    GetMaxFieldValue(ds.get(), "SID", true, false, value);
    QCOMPARE(value, QString("010"));
}

void TestNextKeys::pendingRowsCount()
{
    // 005 is appended and posted but not merged, and 001 is then deleted. Pending rows count as
    // they stand, giving 005 plus one, 006.
    auto ds = keys({"001", "002"});
    ds->append();
    ds->fieldByName("SID")->setAsString("005");
    ds->post();
    ds->first();
    ds->remove(); // a deleted row no longer counts
    QCOMPARE(NextIDInDataSet(ds.get(), "SID"), QString("006"));
    // Deleting the largest key 009 leaves 001, so the next is 002: a deleted row is not read back.
    auto del = keys({"001", "009"});
    del->last();
    del->remove();
    QCOMPARE(NextIDInDataSet(del.get(), "SID"), QString("002"));
}

void TestNextKeys::errors()
{
    auto ds = keys({"0A2"});
    // A largest key handed in that is no number is refused in words the clerk reads.
    try {
        // A largest key that is no number raises AppError, and the message quotes that key.
        NextKeyAfter(QStringLiteral("0A2"), 3);
        QFAIL("no error");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("编号“0A2”不是数字，无法编出下一个编号"));
    }
    QString value;
    // An unknown field name raises AppError in both functions rather than giving an empty result.
    QVERIFY_THROWS_EXCEPTION(AppError, GetMaxFieldValue(ds.get(), "NoSuchField", false, false, value));
    QVERIFY_THROWS_EXCEPTION(AppError, GetMaxVisibleCode(ds.get(), "NoSuchField"));
}

void TestNextKeys::maxVisibleCode()
{
    // Codes are built level by level, three characters each. The filter shows only the direct
    // children of parent, so 002001 stays hidden.
    auto ds = keys({"001001", "001002", "001010", "002001"}, 15);
    QString parent = "001";
    // parent is captured by reference, so changing it and calling refilter shows another parent's
    // children.
    ds->setOnFilterRecord([&parent](ClientDataSet &d) {
        const QString code = d.fieldByName("SID")->asString();
        return code.startsWith(parent) && code.size() == parent.size() + 3;
    });
    ds->setFiltered(true);
    ds->first();
    // The bookmark taken before must equal the one after: the search leaves the cursor where it
    // was.
    const qint64 mark = ds->bookmark();
    QCOMPARE(GetMaxVisibleCode(ds.get(), "SID"), QString("001010"));
    QCOMPARE(ds->bookmark(), mark);

    QString code, error;
    // NextChildCode takes the largest visible child, the parent and the width of each level. It
    // writes the code and any error text to its last two arguments: 001010 plus one at the child
    // level gives 001011.
    NextChildCode(GetMaxVisibleCode(ds.get(), "SID"), parent, {3, 3, 3, 3, 3}, code, error);
    QCOMPARE(code, QString("001011"));

    parent = "003"; // no child yet: the parent's first child
    ds->refilter();
    // With no visible child the largest code is empty. NextChildCode then gives the parent's first
    // child, 003 followed by 001, and leaves the error empty.
    QCOMPARE(GetMaxVisibleCode(ds.get(), "SID"), QString());
    NextChildCode(GetMaxVisibleCode(ds.get(), "SID"), parent, {3, 3, 3, 3, 3}, code, error);
    QCOMPARE(code, QString("003001"));
    QCOMPARE(error, QString());
}

void TestNextKeys::fieldNVL()
{
    auto ds = keys({"001"});
    // Edit mode lets Name be cleared to null without posting; cancel at the end drops the change.
    ds->edit();
    ds->fieldByName("Name")->clear();
    // A null field gives the fallback; a field with a value gives its own value.
    QCOMPARE(FieldNVL(ds->fieldByName("Name"), "none"), QVariant("none"));
    QCOMPARE(FieldNVL(ds->fieldByName("SID"), "none"), QVariant("001"));
    ds->cancel();
}

void TestNextKeys::nextIDFromTheDatabase()
{
    // The folder holds the program's database and its stored rows, on which these expectations
    // rest: ZhaiYao's SID gives 004 and SPDanWei's CustomID gives 000003.
    TestProgramFolder folder;

    QCOMPARE(NextID("ZhaiYao", "SID", 3), QString("004"));
    std::unique_ptr<ClientDataSet> ds(OpenQuery("SELECT * FROM SPDanWei"));
    QCOMPARE(NextIDForField(ds.get(), "SPDanWei", "CustomID"), QString("000003"));
    // The column's declared width of 6 makes the first customer's key 000001.
    folder.exec("DELETE FROM CPDanWei");
    std::unique_ptr<ClientDataSet> own(OpenQuery("SELECT * FROM CPDanWei"));
    // On an empty table the dataset path and the database path agree on 000001, padded to the
    // width of 6.
    QCOMPARE(NextIDInDataSet(own.get(), "CustomID"), QString("000001"));
    QCOMPARE(NextIDForField(own.get(), "CPDanWei", "CustomID"), QString("000001"));
    folder.exec("DELETE FROM ZhaiYao");
    // An emptied table gives 001 for the width of 3 passed in.
    QCOMPARE(NextID("ZhaiYao", "SID", 3), QString("001"));
    // Stored keys that are no numbers are passed over; the largest counts by number.
    folder.exec("INSERT INTO ZhaiYao (SID, ZYName) VALUES ('X1', 'bad'), ('9', 'a'), ('12', 'b'), ('', 'c')");
    // Of X1, 9, 12 and the empty key, only 9 and 12 are numbers; 12 is the larger, so the result
    // is 013.
    QCOMPARE(NextID("ZhaiYao", "SID", 3), QString("013"));
    folder.exec("INSERT INTO SPDanWei (CustomID, CustomName) VALUES ('zz', 'bad'), ('00001a', 'bad')");
    // zz and 00001a are not numbers and leave the result at 000003.
    QCOMPARE(NextIDForField(ds.get(), "SPDanWei", "CustomID"), QString("000003"));
    folder.exec("DELETE FROM KM");
    folder.exec("INSERT INTO KM (SID, KMName) VALUES ('zz', 'bad')");
    // A table whose only key is no number counts as empty: 000001 for width 6.
    QCOMPARE(NextID("KM", "SID", 6), QString("000001"));
}

QTEST_MAIN(TestNextKeys)
#include "tst_nextkeys.moc"
