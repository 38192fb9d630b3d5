// The client dataset: change log and delta, filter, index, locate, clone, file
// save/load, hooks and Null handling.
#include "system/apperror.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "dataset/datasetloader.h"
#include "dataset/rowvalues_p.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// QtTest test case: each private slot runs as one test, and a slot ending in _data fills a table
// of rows that its namesake reads with QFETCH, running once per row; QTEST_MAIN at the end
// supplies main().
class TestDataSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeLog_data();
    void changeLog();
    void cancelUpdatesAndMerge();
    void nullIsNotEmpty();
    void rowValuesKeepEveryType();
    void fieldsByNameIgnoreCase();
    void conversions();
    void filter();
    void index_data();
    void index();
    void locate_data();
    void locate();
    void cloneSharesRowsWithOwnCursor();
    void fileRoundTripKeepsPendingChanges();
    void damagedFileIsRefused();
    void hooksAttachDetachAndStayQuietOnLoad();
    void beforePostCanAbort();
    void suspendedControlsAreNested();
    void controlsGuardResumesOnEveryWayOut();
    void navigation();
    void readOnlyRefusesEdits();
    void asStringContainsAgreesWithAsString();
    void loadedTextsOrderAsTextDoes();
    void loadedRowsInOrderOrNot_data();
    void loadedRowsInOrderOrNot();
    void loadedNumbersAndDatesOrderByValue();
    void keywordOverLoadedRows_data();
    void keywordOverLoadedRows();
    void keywordFindsAmountsAsWritten_data();
    void keywordFindsAmountsAsWritten();
    void reloadLetsGoOfTheOldRowsOnlyOnceTheNewComes();
};

namespace {

// Rows: ID (key), Name, Amount, D.
DataPacket samplePacket()
{
    DataPacket pk;
    // def builds one FieldDef; size only matters for the text fields here (ID 6, Name 20), which
    // fieldsByNameIgnoreCase and the file round trip read back.
    auto def = [](const char *n, FieldType t, int size = 0) {
        FieldDef f;
        f.name = QString::fromLatin1(n);
        f.type = t;
        f.size = size;
        return f;
    };
    const FieldDef id = def("ID", FieldType::String, 6), name = def("Name", FieldType::String, 20),
                   amount = def("Amount", FieldType::Float), d = def("D", FieldType::Date);
    // Fields are set before rows are added, so each row's values line up by position: ID, Name,
    // Amount, D.
    pk.setFields({id, name, amount, d});
    auto add = [&pk](const QVariantList &v) {
        PacketRow r;
        // Values are stored in field order. The tests rely on a freshly set sample logging no
        // changes, so these rows count as loaded data, not inserts.
        r.values = RowValues(QVector<QVariant>(v.begin(), v.end()));
        pk.rowsRef().append(r);
    };
    add({QStringLiteral("001"), QStringLiteral("a"), 1.5, QDate(2008, 3, 5)});
    // Row 002 holds Null in Amount and D; tests use it for Null ordering, Null locates and
    // Null-to-value edits.
    add({QStringLiteral("002"), QStringLiteral("b"), dsNull(), dsNull()});
    add({QStringLiteral("003"), QStringLiteral("c"), 3.0, QDate(2009, 1, 1)});
    return pk;
}

std::unique_ptr<ClientDataSet> sample()
{
    // Each test builds its own dataset, so no cursor position, filter, hook or change log carries
    // over; navigation shows that a fresh sample starts on its first row.
    auto ds = std::make_unique<ClientDataSet>();
    ds->setData(samplePacket());
    return ds;
}

QString showValue(const QVariant &v)
{
    // The validity check must come first: in Qt 6 a default QVariant also reports isNull(), so
    // testing isNull first would print not-assigned delta slots as NULL instead of <empty>.
    if (!v.isValid())
        return QStringLiteral("<empty>");
    if (v.isNull())
        return QStringLiteral("NULL");
    // Dates print in ISO form, so expected strings read as year-month-day with zero padding.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// A delta as text: "I 004", "U 002 Name=x(b)" (new value, original), "D 001".
QStringList describe(const DataPacket &delta)
{
    QStringList out;
    const QList<FieldDef> f = delta.fields();
    for (const PacketRow &r : delta.rows()) {
        // Each row status gets its own text; an unexpected status prints "?" so the comparison
        // fails instead of dropping the row.
        switch (r.status) {
        case RowStatus::Inserted: {
            QStringList vals;
            for (int i = 0; i < f.size(); ++i)
                vals << showValue(r.values.at(i));
            out << QStringLiteral("I ") + vals.join(QLatin1Char(','));
            break;
        }
        case RowStatus::Modified: {
            // The key is taken from field 0 of the original, which matches samplePacket, where ID
            // is the first field.
            QString s = QStringLiteral("U ") + r.original.at(0).toString();
            for (int i = 0; i < f.size(); ++i)
                if (r.values.at(i).isValid())
                    s += QStringLiteral(" %1=%2(%3)").arg(f.at(i).name, showValue(r.values.at(i)),
                                                         showValue(r.original.at(i)));
            out << s;
            break;
        }
        case RowStatus::Deleted:
            // A deleted row has no new values, so its key and second field come from the original,
            // for example "D 001 a".
            out << QStringLiteral("D ") + r.original.at(0).toString() + QLatin1Char(' ') + showValue(r.original.at(1));
            break;
        default:
            out << QStringLiteral("?");
        }
    }
    return out;
}

// Runs a small script: "e<row> Field=value ..." edits and posts, "a Field=value ..."
// appends and posts, "i<row> ..." inserts before a row, "d<row>" deletes,
// "c<row> Field=value" edits then cancels, "x" appends then cancels. "null" sets Null.
void run(ClientDataSet &ds, const QStringList &script)
{
    for (const QString &step : script) {
        // Skipping empty parts lets a step carry extra spaces; the first part is the operation and
        // the rest are Field=value pairs.
        const QStringList parts = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString op = parts.first();
        const QChar kind = op.at(0);
        // The digits after the letter are a visible row number: "e10" gives 10, while a bare "a"
        // or "x" gives -1 and leaves the cursor where it is.
        const int row = op.size() > 1 ? op.mid(1).toInt() : -1;
        if (row >= 0)
            ds.setRecNo(row);
        // A delete takes no field values, so it skips the assignment loop.
        if (kind == u'd') {
            ds.remove();
            continue;
        }
        // An append cancelled at once; changeLog expects it to leave no delta entry.
        if (kind == u'x') {
            ds.append();
            ds.cancel();
            continue;
        }
        // Any letter other than a, i, d and x falls through to edit, so both e and c start an edit
        // here.
        if (kind == u'a')
            ds.append();
        else if (kind == u'i')
            ds.insert();
        else
            ds.edit();
        for (int k = 1; k < parts.size(); ++k) {
            // The split is at the first '=' only: section from 1 with no end returns the rest of
            // the text, so a value may itself hold '='.
            const QString name = parts.at(k).section(QLatin1Char('='), 0, 0);
            const QString value = parts.at(k).section(QLatin1Char('='), 1);
            // The literal word null clears the field to Null instead of setting it as text.
            if (value == u"null")
                ds.fieldByName(name)->clear();
            else
                ds.fieldByName(name)->setAsString(value);
        }
        // c cancels after assigning; every other kind posts, so an append or insert step logs its
        // row at once.
        if (kind == u'c')
            ds.cancel();
        else
            ds.post();
    }
}

} // namespace

void TestDataSet::changeLog_data()
{
    // Each row holds a script for run, the delta as describe prints it, and the keys visible
    // afterwards in natural order.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("delta");
    QTest::addColumn<QStringList>("ids"); // visible keys afterwards

    const QStringList all{"001", "002", "003"};
    QTest::newRow("edit one field") << QStringList{"e1 Name=x"} << QStringList{"U 002 Name=x(b)"} << all;
    QTest::newRow("edit twice keeps first original")
        << QStringList{"e1 Name=x", "e1 Name=y Amount=2"} << QStringList{"U 002 Name=y(b) Amount=2(NULL)"} << all;
    // Editing Name away and back still logs the row, but no field counts as assigned, so only the
    // key is printed.
    QTest::newRow("edit back to original stays logged, nothing changed")
        << QStringList{"e0 Name=x", "e0 Name=a"} << QStringList{"U 001"} << all;
    QTest::newRow("set Null is a change") << QStringList{"e0 Amount=null"} << QStringList{"U 001 Amount=NULL(1.5)"} << all;
    QTest::newRow("Null to value") << QStringList{"e1 D=2010-02-03"} << QStringList{"U 002 D=2010-02-03(NULL)"} << all;
    QTest::newRow("append") << QStringList{"a ID=004 Name=d"} << QStringList{"I 004,d,NULL,NULL"}
                            << QStringList{"001", "002", "003", "004"};
    // The appended 004 is row 3 of four, so d3 removes it, and the insert and delete cancel out of
    // the log.
    QTest::newRow("insert then delete cancels out") << QStringList{"a ID=004", "d3"} << QStringList{} << all;
    // e3 edits the appended 004, so the edit folds into its insert row instead of adding a modify
    // entry.
    QTest::newRow("insert then edit is one insert")
        << QStringList{"a ID=004 Name=d", "e3 Amount=7"} << QStringList{"I 004,d,7,NULL"}
        << QStringList{"001", "002", "003", "004"};
    // i1 inserts before row 1 (002), so the new key shows in second place.
    QTest::newRow("insert before a row") << QStringList{"i1 ID=010"} << QStringList{"I 010,NULL,NULL,NULL"}
                                         << QStringList{"001", "010", "002", "003"};
    QTest::newRow("delete") << QStringList{"d0"} << QStringList{"D 001 a"} << QStringList{"002", "003"};
    // Deleting an edited row logs only the delete, carrying the values from before the edit (b,
    // not x).
    QTest::newRow("edit then delete deletes the original")
        << QStringList{"e1 Name=x", "d1"} << QStringList{"D 002 b"} << QStringList{"001", "003"};
    // Entries come out in the order the changes were made: delete, then insert, then modify.
    QTest::newRow("change-log order")
        << QStringList{"d0", "a ID=004", "e1 Name=z"} // after the delete, row 1 is 003
        << QStringList{"D 001 a", "I 004,NULL,NULL,NULL", "U 003 Name=z(c)"} << QStringList{"002", "003", "004"};
    QTest::newRow("cancelled edit and append leave nothing") << QStringList{"c1 Name=x", "x"} << QStringList{} << all;
}

void TestDataSet::changeLog()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, delta);
    QFETCH(QStringList, ids);
    auto ds = sample();
    run(*ds, script);
    // Each logged change is one delta row, so the counts must match.
    QCOMPARE(ds->changeCount(), delta.size());
    const DataPacket d = ds->delta();
    // With nothing logged, delta() gives a null packet rather than an empty one.
    QCOMPARE(d.isNull(), delta.isEmpty());
    QCOMPARE(describe(d), delta);
    QStringList seen;
    // The lowercase "id" also checks that field lookup ignores case; the loop walks the visible
    // rows from first to past last.
    for (ds->first(); !ds->eof(); ds->next())
        seen << ds->fieldByName("id")->asString();
    QCOMPARE(seen, ids);
}

void TestDataSet::cancelUpdatesAndMerge()
{
    auto ds = sample();
    // One change of each kind: modify 001, delete 002, insert 004.
    run(*ds, {"e0 Name=x", "d1", "a ID=004"});
    QCOMPARE(ds->changeCount(), 3);
    // cancelUpdates drops all three: 004 goes, 002 comes back and 001 regains its Name.
    ds->cancelUpdates();
    QCOMPARE(ds->changeCount(), 0);
    QCOMPARE(ds->recordCount(), 3);
    ds->first();
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("a"));
    ds->next();
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("b"));

    run(*ds, {"e0 Name=x", "d1", "a ID=004"});
    // Merging makes the changes the new base: 002 stays deleted and 004 stays, so three rows
    // remain with an empty log.
    ds->mergeChangeLog();
    QCOMPARE(ds->changeCount(), 0);
    QVERIFY(ds->delta().isNull());
    QCOMPARE(ds->recordCount(), 3);
    ds->first();
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("x"));
    // After a merge, the old value of a field is its merged current value.
    QCOMPARE(ds->fieldByName("Name")->oldValue().toString(), QStringLiteral("x"));
    // After a merge an edit logs the merged values as original.
    run(*ds, {"e0 Name=y"});
    QCOMPARE(describe(ds->delta()), QStringList{"U 001 Name=y(x)"});
}

void TestDataSet::nullIsNotEmpty()
{
    // dsNull and an invalid QVariant are told apart: dsIsNull holds only for the first, dsIsEmpty
    // only for the second.
    QVERIFY(dsIsNull(dsNull()));
    QVERIFY(!dsIsEmpty(dsNull()));
    QVERIFY(dsIsEmpty(QVariant()));
    QVERIFY(!dsIsNull(QVariant()));
    // One slot each for not assigned, Null, empty text and zero; the last two are values, not
    // Null.
    RowValues rv(QVector<QVariant>{QVariant(), dsNull(), QStringLiteral(""), 0});
    QVERIFY(dsIsEmpty(rv.at(0)));
    QVERIFY(dsIsNull(rv.at(1)));
    QVERIFY(!rv.at(2).isNull());
    QCOMPARE(rv.at(2).toString(), QString());
    QCOMPARE(rv.at(3).toLongLong(), 0);

    auto ds = sample();
    // Row 1 is 002, whose Amount is Null.
    ds->setRecNo(1);
    QVERIFY(ds->fieldByName("Amount")->isNull());
    QVERIFY(dsIsNull(ds->fieldByName("Amount")->value()));
    // A Null reads as 0 and as empty text, so isNull is the only way here to tell Null from zero
    // or blank.
    QCOMPARE(ds->fieldByName("Amount")->asFloat(), 0.0);
    QCOMPARE(ds->fieldByName("Amount")->asString(), QString());
    // An empty text is a value in a text field, Null elsewhere.
    ds->edit();
    ds->fieldByName("Name")->setAsString(QString());
    QVERIFY(!ds->fieldByName("Name")->isNull());
    // Blank text in a Float field is taken as Null rather than refused.
    ds->fieldByName("Amount")->setAsString(QStringLiteral("  "));
    QVERIFY(ds->fieldByName("Amount")->isNull());
    ds->post();
    // Unchanged fields of a modified row are "not assigned" in the delta, not Null.
    const PacketRow r = ds->delta().rows().first();
    QVERIFY(dsIsEmpty(r.values.at(0)));
    QCOMPARE(r.values.at(1).toString(), QString());
    QVERIFY(!r.values.at(1).isNull());
}

void TestDataSet::rowValuesKeepEveryType()
{
    // One of each stored kind, including non-Latin text, bytes with a zero byte, and an empty
    // string last so the copy check below can change it.
    const QVector<QVariant> small{QVariant(), dsNull(), qlonglong(-5), 2.5, true, false, QDate(1999, 12, 31),
                                  QDateTime(QDate(2008, 3, 5), QTime(8, 5, 9)), QStringLiteral("人民币"),
                                  QByteArray("\x00\x01", 2), QString()};
    // A row past 64 KB of values is kept without offsets and read by walking it.
    QVector<QVariant> large = small;
    // The 40000-character text goes in at position 3, so every value after it must be read past
    // it.
    large.insert(3, QString(40000, QLatin1Char('x')));
    for (const QVector<QVariant> &in : {small, large}) {
        const RowValues rv(in);
        QCOMPARE(rv.size(), in.size());
        for (int i = 0; i < in.size(); ++i) {
            // Validity and Null status must both come back unchanged; values are compared only
            // where they are not Null.
            QCOMPARE(rv.at(i).isValid(), in.at(i).isValid());
            QCOMPARE(rv.at(i).isNull(), in.at(i).isNull());
            if (!in.at(i).isNull())
                QCOMPARE(rv.at(i), in.at(i));
        }
        // set on a copy must not show through the row it was copied from.
        RowValues changed = rv;
        changed.set(in.size() - 1, QStringLiteral("最后"));
        QCOMPARE(changed.at(in.size() - 1).toString(), QStringLiteral("最后"));
        QCOMPARE(rv.at(in.size() - 1).toString(), QString()); // the copy it came from is untouched
        // Reading one slot past the last gives an invalid QVariant instead of failing.
        QVERIFY(!rv.at(in.size()).isValid());
    }
}

void TestDataSet::fieldsByNameIgnoreCase()
{
    auto ds = sample();
    // Lookups in either case return the same Field pointer.
    QCOMPARE(ds->fieldByName("amount"), ds->fieldByName("AMOUNT"));
    // findField also ignores surrounding spaces, and it returns nullptr where fieldByName throws.
    QCOMPARE(ds->findField(" name "), ds->field(1));
    QVERIFY(!ds->findField("Nope"));
    try {
        ds->fieldByName("Nope");
        QFAIL("no error");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("Field 'Nope' not found"));
    }
    QCOMPARE(ds->fieldByName("ID")->size(), 6);
    // The display label is the field name until one is set.
    QCOMPARE(ds->fieldByName("Name")->displayLabel(), QStringLiteral("Name"));
    ds->fieldByName("Name")->setDisplayLabel(QStringLiteral("名称"));
    QCOMPARE(ds->fieldByName("Name")->displayLabel(), QStringLiteral("名称"));
}

void TestDataSet::conversions()
{
    auto ds = sample();
    ds->first();
    // Dates read as ISO text and floats in their short form, 1.5.
    QCOMPARE(ds->fieldByName("D")->asString(), QStringLiteral("2008-03-05"));
    QCOMPARE(ds->fieldByName("Amount")->asString(), QStringLiteral("1.5"));
    ds->edit();
    // An eight-digit amount with two decimals must come back as the same double.
    ds->fieldByName("Amount")->setAsString(QStringLiteral("12345678.91"));
    QCOMPARE(ds->fieldByName("Amount")->asFloat(), 12345678.91);
    // Unpadded month and day are accepted.
    ds->fieldByName("D")->setAsString(QStringLiteral("2010-1-2"));
    QCOMPARE(ds->fieldByName("D")->asDate(), QDate(2010, 1, 2));
    // Text that is no number and an impossible month and day both throw AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, ds->fieldByName("Amount")->setAsString(QStringLiteral("abc")));
    QVERIFY_THROWS_EXCEPTION(AppError, ds->fieldByName("D")->setAsString(QStringLiteral("2010-13-40")));
    // A refused value leaves the field as it was.
    QCOMPARE(ds->fieldByName("Amount")->asFloat(), 12345678.91);
    // Text fields are not cut to their width: the database refuses what is too long.
    ds->fieldByName("ID")->setAsString(QStringLiteral("12345678"));
    // ID was declared with size 6, yet all eight characters are kept.
    QCOMPARE(ds->fieldByName("ID")->asString(), QStringLiteral("12345678"));
}

void TestDataSet::filter()
{
    auto ds = sample();
    double threshold = 1.0;
    // threshold is captured by reference, so the test can change it without the dataset being
    // told.
    ds->setOnFilterRecord([&threshold](ClientDataSet &d) { return d.fieldByName("Amount")->asFloat() > threshold; });
    QCOMPARE(ds->recordCount(), 3); // not filtered yet
    ds->setFiltered(true);
    // With threshold 1.0, 001 (1.5) and 003 (3.0) pass; 002's Null amount reads as 0 and fails.
    QCOMPARE(ds->recordCount(), 2);
    threshold = 2.0;
    // At 2.0 only 003 would pass, but the count stays 2 until the filter runs again.
    QCOMPARE(ds->recordCount(), 2); // unchanged until re-evaluated
    ds->setFiltered(false);
    ds->setFiltered(true); // off and on again: every row is evaluated anew
    // Now only 003 (3.0) passes, and the cursor sits on it.
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->fieldByName("ID")->asString(), QStringLiteral("003"));
    // A posted row that fails the filter leaves the view; the change is kept.
    ds->edit();
    ds->fieldByName("Amount")->setAsFloat(0.5);
    ds->post();
    // 003 now holds 0.5, below 2.0: it leaves the view, though its edit is logged.
    QCOMPARE(ds->recordCount(), 0);
    QCOMPARE(ds->changeCount(), 1);
    // A new row is visible while being inserted, hidden after posting when rejected.
    ds->append();
    QCOMPARE(ds->recordCount(), 1);
    ds->fieldByName("ID")->setAsString(QStringLiteral("009"));
    ds->post();
    // 009 was given no Amount, so its Null reads as 0 and fails the 2.0 test once posted.
    QCOMPARE(ds->recordCount(), 0);
    ds->setFiltered(false);
    // The three sample rows plus 009.
    QCOMPARE(ds->recordCount(), 4);
    // The filter callback sees each row's own values.
    QStringList seen;
    ds->setOnFilterRecord([&seen](ClientDataSet &d) {
        seen << d.fieldByName("ID")->asString();
        return true;
    });
    ds->setFiltered(true);
    // Each row is tested once, in natural order, with the fields showing that row's values.
    QCOMPARE(seen, (QStringList{"001", "002", "003", "009"}));
}

void TestDataSet::index_data()
{
    // fields is the string given to setIndexFieldNames, empty for natural order; order is the
    // expected keys.
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("natural") << QString() << QStringList{"001", "002", "003", "004", "005"};
    // By UTF-16 code units, uppercase sorts before lowercase: A (002), B (005), a (004), then the
    // two c rows as read.
    QTest::newRow("text is case-sensitive") << "Name" << QStringList{"002", "005", "004", "001", "003"};
    // Null (002) first, then -2 (004), 1.5 (001), 2 (005), 3 (003).
    QTest::newRow("Null first, numbers by value") << "Amount" << QStringList{"002", "004", "001", "005", "003"};
    // All amounts differ, so Name never decides and the order matches Amount alone.
    QTest::newRow("two fields") << "Amount;Name" << QStringList{"002", "004", "001", "005", "003"};
    // 002's Null day comes first, then 003, 005, 001, 004 by day; no two days are equal, so ID
    // never breaks a tie.
    QTest::newRow("dates") << "D;ID" << QStringList{"002", "003", "005", "001", "004"};
}

void TestDataSet::index()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, order);
    auto ds = sample();
    // 001 gets Name c, equal to 003's, and a day later than 003's, so ties and date order are both
    // exercised.
    ds->setRecNo(0);
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("c"));
    ds->fieldByName("D")->setAsString(QStringLiteral("2010-01-01"));
    ds->post();
    // 001 c 1.5 2010-01-01 | 002 b NULL NULL | 003 c 3 2009-01-01
    run(*ds, {"a ID=004 Name=a Amount=-2 D=2011-05-05", "a ID=005 Name=B Amount=2 D=2009-06-01"});
    ds->setRecNo(1); // 002
    ds->edit();
    // 002 gets an uppercase A so that case ordering shows up in the Name index.
    ds->fieldByName("Name")->setAsString(QStringLiteral("A"));
    ds->post();
    // names: 001 c, 002 A, 003 c, 004 a, 005 B
    ds->setIndexFieldNames(fields);
    QStringList seen;
    for (ds->first(); !ds->eof(); ds->next())
        seen << ds->fieldByName("ID")->asString();
    QCOMPARE(seen, order);
    QCOMPARE(ds->indexFieldNames(), fields);
}

void TestDataSet::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<int>("options");
    // found is the key the cursor should reach; empty means locate returns false.
    QTest::addColumn<QString>("found"); // empty = not found
    QTest::newRow("exact") << "ID" << QVariant("002") << 0 << "002";
    // B differs from b by case, so without loCaseInsensitive nothing matches.
    QTest::newRow("exact is case-sensitive") << "Name" << QVariant("B") << 0 << "";
    QTest::newRow("case-insensitive") << "Name" << QVariant("B") << int(loCaseInsensitive) << "002";
    // loPartialKey matches a prefix; 00 fits all three keys and the first row, 001, wins.
    QTest::newRow("partial") << "ID" << QVariant("00") << int(loPartialKey) << "001";
    // An integer 3 matches the Float 3.0, and the text 1.5 below matches 1.5.
    QTest::newRow("number") << "Amount" << QVariant(3) << 0 << "003";
    QTest::newRow("number as text") << "Amount" << QVariant("1.5") << 0 << "001";
    // dsNull as the search value finds the row whose Amount is Null.
    QTest::newRow("Null matches Null") << "Amount" << QVariant(dsNull()) << 0 << "002";
    // Several fields joined by ';' take a QVariantList with one value each, and all must match.
    QTest::newRow("two fields") << "ID;Name" << QVariant(QVariantList{"003", "c"}) << 0 << "003";
    QTest::newRow("two fields, one differs") << "ID;Name" << QVariant(QVariantList{"003", "b"}) << 0 << "";
    QTest::newRow("date") << "D" << QVariant(QDate(2009, 1, 1)) << 0 << "003";
    // Text that is no number matches no Float instead of throwing.
    QTest::newRow("bad number matches nothing") << "Amount" << QVariant("x") << 0 << "";
}

void TestDataSet::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    auto ds = sample();
    // The cursor starts on the last row, 003, so a failed locate shows as the cursor not moving.
    ds->last();
    const bool ok = ds->locate(fields, values, LocateOptions::fromInt(options));
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(ds->fieldByName("ID")->asString(), found.isEmpty() ? QStringLiteral("003") : found);
}

void TestDataSet::cloneSharesRowsWithOwnCursor()
{
    auto ds = sample();
    // The source hides 002 and sorts by Amount, so it shows 001 (1.5) then 003 (3.0); last() puts
    // it on 003.
    ds->setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName("ID")->asString() != u"002"; });
    ds->setFiltered(true);
    ds->setIndexFieldNames(QStringLiteral("Amount"));
    ds->last();

    ClientDataSet plain, kept;
    // Without the second argument the clone takes the rows only, with no filter and no index, and
    // starts on row 0; with true it also keeps the source's filter and index.
    plain.cloneCursor(ds.get());
    kept.cloneCursor(ds.get(), true);
    QCOMPARE(plain.recordCount(), 3);
    QCOMPARE(plain.indexFieldNames(), QString());
    QCOMPARE(kept.recordCount(), 2);
    QCOMPARE(kept.indexFieldNames(), QStringLiteral("Amount"));
    QCOMPARE(plain.recNo(), 0);
    QCOMPARE(ds->fieldByName("ID")->asString(), QStringLiteral("003")); // source did not move

    // Changes through one cursor are seen by the others, with one change log.
    plain.setRecNo(1);
    plain.edit();
    plain.fieldByName("Name")->setAsString(QStringLiteral("zz"));
    plain.post();
    plain.append();
    plain.fieldByName("ID")->setAsString(QStringLiteral("004"));
    plain.fieldByName("Amount")->setAsFloat(0.1);
    plain.post();
    // Both changes land in the one change log that the source reports.
    QCOMPARE(ds->changeCount(), 2);
    // 004 passes the ID filter, so the source shows 001, 003 and 004.
    QCOMPARE(ds->recordCount(), 3); // 004 passes the source's filter
    QVERIFY(ds->locate("ID", "004"));
    // 0.1 is the smallest amount, so under the Amount index 004 comes first.
    QCOMPARE(ds->recNo(), 0); // index on Amount
    QCOMPARE(describe(ds->delta()), (QStringList{"U 002 Name=zz(b)", "I 004,NULL,0.1,NULL"}));

    // The clone also sees what only the change log holds, and a delete through it.
    kept.first();
    plain.locate("ID", "004");
    plain.edit(); // the other cursor is editing the row that goes away
    kept.remove();
    // plain's pending edit is dropped, it returns to Browse, and it shows 001, 002 and 003.
    QCOMPARE(plain.state(), DataSetState::Browse);
    QCOMPARE(plain.recordCount(), 3);
    QCOMPARE(ds->changeCount(), 1); // the insert of 004 was cancelled out by its delete
    QCOMPARE(describe(ds->delta()), QStringList{"U 002 Name=zz(b)"});
}

void TestDataSet::fileRoundTripKeepsPendingChanges()
{
    QTemporaryDir dir;
    auto ds = sample();
    // Three kinds of pending change with non-Latin text: modify 001, delete 002, insert 004.
    run(*ds, {"e0 Name=中文", "d1", "a ID=004 Amount=2.25 D=2012-12-12"});
    ds->fieldByName("Name")->setDisplayLabel(QStringLiteral("名称"));
    // Field 2 is Amount; its provider flags must come back from the file too.
    ds->field(2)->setProviderFlags(pfInUpdate);
    const QString file = dir.filePath(QStringLiteral("20120101_T.cds"));
    ds->saveToFile(file);

    ClientDataSet back;
    back.loadFromFile(file);
    // Rows and change log are both restored: three visible rows and three logged changes.
    QCOMPARE(back.recordCount(), 3);
    QCOMPARE(back.changeCount(), 3);
    QCOMPARE(describe(back.delta()), describe(ds->delta()));
    QCOMPARE(back.fieldByName("Name")->displayLabel(), QStringLiteral("名称"));
    QCOMPARE(back.field(2)->providerFlags(), ProviderFlags(pfInUpdate));
    QCOMPARE(back.fieldByName("ID")->size(), 6);
    QVERIFY(back.locate("ID", "004"));
    QCOMPARE(back.fieldByName("D")->asDate(), QDate(2012, 12, 12));
    QCOMPARE(back.fieldByName("Amount")->asFloat(), 2.25);
    // 004 was appended without a Name, so it loads as Null, not empty text.
    QVERIFY(back.fieldByName("Name")->isNull());
    // Cancelling the loaded log brings back 001, 002 and 003, which shows that the file also holds
    // the originals.
    back.cancelUpdates();
    QCOMPARE(back.recordCount(), 3);
    // A copy taken during an edit holds the edit when a field was set.
    back.first();
    back.edit();
    back.fieldByName("Name")->setAsString(QStringLiteral("pending"));
    ClientDataSet copy;
    // copyFrom takes the open edit as if posted, as a modify of 001, while back itself stays in
    // Edit.
    copy.copyFrom(back);
    QCOMPARE(copy.fieldByName("Name")->asString(), QStringLiteral("pending"));
    QCOMPARE(describe(copy.delta()), QStringList{"U 001 Name=pending(a)"});
    QCOMPARE(back.state(), DataSetState::Edit); // the source keeps its edit
    back.cancel();
    back.append();
    // An appended row with no field set is left out of the copy.
    copy.copyFrom(back);
    QCOMPARE(copy.recordCount(), 3); // an untouched new row is not taken
    back.cancel();
    back.first();
    QCOMPARE(back.fieldByName("Name")->asString(), QStringLiteral("a"));
}

void TestDataSet::damagedFileIsRefused()
{
    QTemporaryDir dir;
    auto ds = sample();
    const QString file = dir.filePath(QStringLiteral("t.cds"));
    ds->saveToFile(file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    // Cutting the file to half its length leaves a damaged file to load.
    f.resize(all.size() / 2);
    f.close();
    ClientDataSet back;
    QVERIFY_THROWS_EXCEPTION(AppError, back.loadFromFile(file));
    // A missing file is refused the same way.
    QVERIFY_THROWS_EXCEPTION(AppError, back.loadFromFile(dir.filePath(QStringLiteral("missing.cds"))));
    QFile other(dir.filePath(QStringLiteral("x.cds")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not a dataset file at all");
    other.close();
    // A file whose content is not a saved dataset is refused too.
    QVERIFY_THROWS_EXCEPTION(AppError, back.loadFromFile(other.fileName()));
    // After the failed loads, back has no data open.
    QVERIFY(!back.isActive());
    // Saving into a folder that does not exist throws AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, ds->saveToFile(dir.filePath(QStringLiteral("no/such/folder/t.cds"))));
}

void TestDataSet::hooksAttachDetachAndStayQuietOnLoad()
{
    ClientDataSet ds;
    ds.setData(samplePacket());
    QStringList changes;
    // The hook records the field's text at each change, so setAsFloat(4) logs "4".
    ds.fieldByName("Amount")->setOnChange([&changes](Field &f) { changes << f.asString(); });
    // The get-text hook alters only the display text: text() still gives the raw value, while
    // displayText() wraps it in angle brackets.
    ds.fieldByName("Name")->setOnGetText([](Field &f, QString &text, bool display) {
        if (display)
            text = QStringLiteral("<") + f.asString() + QStringLiteral(">");
    });
    ds.first();
    QCOMPARE(ds.fieldByName("Name")->displayText(), QStringLiteral("<a>"));
    QCOMPARE(ds.fieldByName("Name")->text(), QStringLiteral("a"));
    // displayTextAt reads row 2, column 1 (003's Name) through the same hook.
    QCOMPARE(ds.displayTextAt(2, 1), QStringLiteral("<c>"));
    ds.edit();
    ds.fieldByName("Amount")->setAsFloat(4);
    QCOMPARE(changes, QStringList{"4"});
    // A hook may set another field; detached hooks stay quiet.
    ds.fieldByName("Amount")->setOnChange([](Field &f) { f.dataSet()->fieldByName("Name")->setAsString(f.asString()); });
    ds.fieldByName("Amount")->setAsFloat(5);
    QCOMPARE(ds.fieldByName("Name")->asString(), QStringLiteral("5"));
    // An empty function detaches the hook, and hasOnChange reports that.
    ds.fieldByName("Amount")->setOnChange({});
    QVERIFY(!ds.fieldByName("Amount")->hasOnChange());
    ds.fieldByName("Amount")->setAsFloat(6);
    QCOMPARE(ds.fieldByName("Name")->asString(), QStringLiteral("5"));
    ds.post();
    // Loading makes new fields: no hook runs, none stays attached.
    ds.fieldByName("Amount")->setOnChange([&changes](Field &) { changes << QStringLiteral("load"); });
    // setData builds fresh fields: the Amount hook set just before neither runs nor carries over,
    // so changes still holds only "4".
    ds.setData(samplePacket());
    QCOMPARE(changes, QStringList{"4"});
    QVERIFY(!ds.fieldByName("Amount")->hasOnChange());
    QVERIFY(!ds.fieldByName("Name")->hasOnGetText());
}

void TestDataSet::beforePostCanAbort()
{
    auto ds = sample();
    QStringList events;
    // Each hook appends its event name, so the full order can be compared at the end.
    ds->setHook(DataSetEvent::BeforeEdit, [&](ClientDataSet &) { events << "BeforeEdit"; });
    ds->setHook(DataSetEvent::AfterEdit, [&](ClientDataSet &) { events << "AfterEdit"; });
    // Throwing from BeforePost aborts the post.
    ds->setHook(DataSetEvent::BeforePost, [&](ClientDataSet &d) {
        events << "BeforePost";
        if (d.fieldByName("Name")->asString() == u"bad")
            throw AppError(QStringLiteral("refused"));
    });
    ds->setHook(DataSetEvent::AfterPost, [&](ClientDataSet &) { events << "AfterPost"; });
    ds->setHook(DataSetEvent::OnNewRecord, [&](ClientDataSet &d) {
        events << "OnNewRecord";
        d.fieldByName("Name")->setAsString(QStringLiteral("new"));
    });
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("bad"));
    QVERIFY_THROWS_EXCEPTION(AppError, ds->post());
    // The failed post leaves the edit open and logs nothing, so the value can be fixed and posted
    // again.
    QCOMPARE(ds->state(), DataSetState::Edit);
    QCOMPARE(ds->changeCount(), 0);
    ds->fieldByName("Name")->setAsString(QStringLiteral("good"));
    // BeforePost runs again and passes, and AfterPost follows; BeforeEdit and AfterEdit ran once,
    // because the edit was never left.
    ds->post();
    QCOMPARE(ds->changeCount(), 1);
    ds->append();
    // OnNewRecord fills Name on append, but values set there do not count as an edit, so
    // isModified is false.
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("new"));
    QVERIFY(!ds->isModified()); // defaults alone are no edit
    ds->cancel();
    // The append added only OnNewRecord, with no edit events.
    QCOMPARE(events, (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "BeforePost", "AfterPost", "OnNewRecord"}));
}

void TestDataSet::suspendedControlsAreNested()
{
    auto ds = sample();
    QSignalSpy reset(ds.get(), &ClientDataSet::dataReset);
    QSignalSpy moved(ds.get(), &ClientDataSet::currentRowChanged);
    // Two disables need two enables before controls resume.
    ds->disableControls();
    ds->disableControls();
    ds->last();
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("x"));
    ds->post();
    // The first enable undoes only one of the two disables.
    ds->enableControls();
    QVERIFY(ds->controlsDisabled());
    QCOMPARE(reset.count(), 0);
    QCOMPARE(moved.count(), 0);
    ds->enableControls();
    QVERIFY(!ds->controlsDisabled());
    // Resuming sends a single dataReset covering everything done while suspended, with no signal
    // per move or edit.
    QCOMPARE(reset.count(), 1);
    // An extra enable sends nothing more.
    ds->enableControls(); // one too many is harmless
    QCOMPARE(reset.count(), 1);
    ds->first();
    // Two currentRowChanged signals are counted in all once controls have resumed and first() has
    // moved the cursor.
    QCOMPARE(moved.count(), 2);
}

void TestDataSet::controlsGuardResumesOnEveryWayOut()
{
    auto ds = sample();
    QSignalSpy reset(ds.get(), &ClientDataSet::dataReset);
    bool raised = false;
    try {
        // Guards disable controls when built and resume them when destroyed, nesting like paired
        // calls.
        ControlsGuard outer(ds.get());
        {
            ControlsGuard inner(ds.get());
            ds->last();
        }
        // The inner guard's end leaves the outer one holding controls.
        QVERIFY(ds->controlsDisabled()); // the outer guard still holds them
        QCOMPARE(reset.count(), 0);
        // fieldByName of an unknown name throws AppError, so the outer guard is destroyed while
        // the stack unwinds.
        ds->fieldByName("Nope"); // raises: the scope is left by an exception
    } catch (const AppError &) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(!ds->controlsDisabled());
    // Unwinding resumed controls, and the one dataReset was sent.
    QCOMPARE(reset.count(), 1);

    // A guard built with nullptr has no dataset to suspend.
    ControlsGuard none(nullptr); // a guard without a dataset does nothing
}

void TestDataSet::navigation()
{
    auto ds = sample();
    // A freshly loaded dataset sits on its first row with bof set.
    QVERIFY(ds->bof());
    QVERIFY(!ds->eof());
    int n = 0;
    for (ds->first(); !ds->eof(); ds->next())
        ++n;
    QCOMPARE(n, 3);
    // After walking past the end, eof is set while recNo stays on the last row, 2.
    QCOMPARE(ds->recNo(), 2);
    ds->prior();
    ds->prior();
    // Two priors reach row 0, but bof is set only by the third, which tries to go before it.
    QVERIFY(!ds->bof());
    ds->prior();
    QVERIFY(ds->bof());
    QCOMPARE(ds->recNo(), 0);
    // Moving ends a pending edit: posted when changed, cancelled otherwise.
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("moved"));
    // next() posts the changed edit, adding one change.
    ds->next();
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->changeCount(), 1);
    ds->edit();
    // An edit with no change is cancelled by the move, so the count stays 1.
    ds->next();
    QCOMPARE(ds->changeCount(), 1);
    const qint64 bm = ds->bookmark();
    ds->first();
    QVERIFY(ds->gotoBookmark(bm));
    QCOMPARE(ds->recNo(), 2);
    ClientDataSet empty;
    // A dataset made from a field definition alone, with no rows.
    empty.addFieldDef(QStringLiteral("A"), FieldType::String, 3);
    empty.createDataSet();
    QVERIFY(empty.isEmpty());
    QVERIFY(empty.eof() && empty.bof());
    // With no rows, recNo is -1 and both bof and eof are set.
    QCOMPARE(empty.recNo(), -1);
    QVERIFY(empty.fieldByName("a")->isNull());
    // An edit on an empty dataset switches it to Insert instead.
    empty.edit(); // an edit of an empty dataset appends
    QCOMPARE(empty.state(), DataSetState::Insert);
}

void TestDataSet::readOnlyRefusesEdits()
{
    auto ds = sample();
    // A read-only dataset refuses each of edit, append and remove.
    ds->setReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(AppError, ds->edit());
    QVERIFY_THROWS_EXCEPTION(AppError, ds->append());
    QVERIFY_THROWS_EXCEPTION(AppError, ds->remove());
    ds->setReadOnly(false);
    // A read-only field refuses only its own assignments; the rest of the row can still be edited
    // and posted.
    ds->fieldByName("ID")->setReadOnly(true);
    ds->edit();
    QVERIFY_THROWS_EXCEPTION(AppError, ds->fieldByName("ID")->setAsString(QStringLiteral("x")));
    ds->fieldByName("Name")->setAsString(QStringLiteral("ok"));
    ds->post();
    // After post the dataset is in Browse, so assigning without edit() throws.
    QVERIFY_THROWS_EXCEPTION(AppError, ds->fieldByName("Name")->setAsString(QStringLiteral("browse")));
}

// The search a keyword filter runs: the same answer as searching asString(), on
// the current row, the row under the filter's test, a pending edit, Null, numbers
// and dates, and a row too long for the quick offsets.
void TestDataSet::asStringContainsAgreesWithAsString()
{
    ClientDataSet ds;
    ds.addFieldDef(QStringLiteral("Name"), FieldType::String, 0);
    ds.addFieldDef(QStringLiteral("Amount"), FieldType::Float);
    ds.addFieldDef(QStringLiteral("Day"), FieldType::Date);
    ds.createDataSet();
    // The match sits after 40000 characters, at the very end of the text.
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("尾");
    const QList<QVariantList> rows = {{QStringLiteral("甲Abc公司"), 1234.5, QDate(2024, 5, 20)},
                                      {dsNull(), dsNull(), dsNull()},
                                      {longText, 7.0, QDate(2024, 6, 1)}};
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.field(i)->setValue(r.at(i));
        ds.post();
    }
    // Needles cover case, non-Latin text, part of a float, part of a date, text at the end of the
    // long value, and an empty needle, which QString::contains finds in any text, Null's empty
    // text included.
    const QStringList needles{QStringLiteral("Abc"), QStringLiteral("abc"), QStringLiteral("甲"), QStringLiteral("34.5"),
                              QStringLiteral("2024-05"), QStringLiteral("尾"), QStringLiteral("x"), QString()};
    for (ds.first(); !ds.eof(); ds.next())
        for (Field *f : ds.fields())
            for (const QString &n : needles)
                QCOMPARE(f->asStringContains(n), f->asString().contains(n));
    ds.first();
    QVERIFY(ds.fieldByName("Name")->asStringContains(QStringLiteral("Abc")));
    QVERIFY(!ds.fieldByName("Name")->asStringContains(QStringLiteral("abc")));
    // The search is case-sensitive unless Qt::CaseInsensitive is passed.
    QVERIFY(ds.fieldByName("Name")->asStringContains(QStringLiteral("abc"), Qt::CaseInsensitive));
    QVERIFY(ds.fieldByName("Amount")->asStringContains(QStringLiteral("1234.5")));
    QVERIFY(ds.fieldByName("Day")->asStringContains(QStringLiteral("2024-05-20")));
    // A pending edit is searched as typed.
    ds.edit();
    ds.fieldByName("Name")->setAsString(QStringLiteral("乙公司"));
    // An open edit is searched with its new value, not the stored one.
    QVERIFY(ds.fieldByName("Name")->asStringContains(QStringLiteral("乙")));
    QVERIFY(!ds.fieldByName("Name")->asStringContains(QStringLiteral("甲")));
    ds.cancel();
    // Under a filter, each row is searched as it is tested.
    ds.setOnFilterRecord([](ClientDataSet &d) { return d.fieldByName(QStringLiteral("Name"))->asStringContains(QStringLiteral("尾")); });
    ds.setFiltered(true);
    QCOMPARE(ds.recordCount(), 1);
    // The cursor lands on that row, whose Amount is 7.
    QCOMPARE(ds.fieldByName("Amount")->asFloat(), 7.0);
}

namespace {

FieldDef fieldDef(const char *name, FieldType type)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    return f;
}

// Rows loaded as a query result is: one column layout, texts as UTF-8, the
// repeated ones shared (a column stops sharing after its first 32 distinct texts).
void loadRows(ClientDataSet &ds, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    // The loader frames the whole load: begin takes the field list before any row, and finish ends
    // it.
    DataSetLoader loader(ds);
    loader.begin(fields);
    auto *layout = new rowstore::RowLayout(fields);
    {
        // One builder serves every row: finish() hands each built row to the loader after that
        // row's values are added.
        RowValues::Builder b(int(fields.size()), layout);
        for (const QVariantList &r : rows) {
            for (const QVariant &v : r) {
                // Texts go in as UTF-8 bytes, which lets the layout share repeated ones; other
                // types go in as QVariants.
                if (v.typeId() == QMetaType::QString) {
                    const QByteArray u = v.toString().toUtf8();
                    b.addUtf8(u.constData(), u.size());
                } else {
                    b.add(v);
                }
            }
            loader.addRow(b.finish());
        }
    }
    // The builder is out of scope before the layout is frozen and the load finished.
    layout->freeze();
    loader.finish();
}

QStringList column(ClientDataSet &ds, const char *name)
{
    QStringList out;
    // The walk runs from first to past last, so the cursor ends at eof.
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(QString::fromLatin1(name))->asString();
    return out;
}

} // namespace

void TestDataSet::loadedTextsOrderAsTextDoes()
{
    // 40 fillers first, so that the texts after them are kept as UTF-8 and the
    // ones before them shared: both are ordered alike.
    QList<QVariantList> rows;
    QStringList fillers;
    for (int i = 0; i < 40; ++i) {
        // Fillers are "~00" to "~39": '~' sorts after every ASCII letter used here and before the
        // non-ASCII texts.
        fillers << QStringLiteral("~%1").arg(i, 2, 10, QLatin1Char('0'));
        rows << QVariantList{QStringLiteral("F%1").arg(i), fillers.last()};
    }
    // U+1F600 lies outside the Basic Multilingual Plane, so in a QString it is a surrogate pair.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    rows << QVariantList{QStringLiteral("W1"), QStringLiteral("\uFF21")}      // fullwidth A, above the surrogates
         << QVariantList{QStringLiteral("W2"), emoji}                          // a surrogate pair
         << QVariantList{QStringLiteral("W3"), QStringLiteral("a")}
         << QVariantList{QStringLiteral("W4"), QStringLiteral("中")}
         << QVariantList{QStringLiteral("W5"), QVariant(dsNull())}
         << QVariantList{QStringLiteral("W6"), QStringLiteral("B")}
         << QVariantList{QStringLiteral("W7"), QStringLiteral("é")}
         << QVariantList{QStringLiteral("W8"), QStringLiteral("ab")}
         << QVariantList{QStringLiteral("W9"), QStringLiteral("a")}
         << QVariantList{QStringLiteral("WA"), QString()};
    ClientDataSet ds;
    // The index is set before loading, so rows are ordered as they arrive.
    ds.setIndexFieldNames(QStringLiteral("T"));
    loadRows(ds, {fieldDef("ID", FieldType::String), fieldDef("T", FieldType::String)}, rows);
    // Null first; then by UTF-16 code units as QString compares; equal texts in
    // the order read.
    const QStringList expected = QStringList{"W5", "WA", "W6", "W3", "W9", "W8"}
                                 + [] {
                                       QStringList f;
                                       for (int i = 0; i < 40; ++i)
                                           f << QStringLiteral("F%1").arg(i);
                                       return f;
                                   }()
                                 + QStringList{"W7", "W4", "W2", "W1"};
    QCOMPARE(column(ds, "ID"), expected);

    // Filtered and cleared, the order stays; an edit takes its new place.
    ds.setOnFilterRecord([](ClientDataSet &d) { return !d.fieldByName(QStringLiteral("ID"))->asString().startsWith('F'); });
    ds.setFiltered(true);
    QCOMPARE(column(ds, "ID"), (QStringList{"W5", "WA", "W6", "W3", "W9", "W8", "W7", "W4", "W2", "W1"}));
    QVERIFY(ds.locate(QStringLiteral("ID"), QStringLiteral("W6")));
    ds.edit();
    // zz sorts after ab and before é, so W6 moves from third place to just after W8, and the
    // cursor stays on it.
    ds.fieldByName(QStringLiteral("T"))->setAsString(QStringLiteral("zz"));
    ds.post();
    QCOMPARE(ds.fieldByName(QStringLiteral("ID"))->asString(), QStringLiteral("W6"));
    QCOMPARE(column(ds, "ID"), (QStringList{"W5", "WA", "W3", "W9", "W8", "W6", "W7", "W4", "W2", "W1"}));
    ds.setFiltered(false);
    // The 40 filler rows plus 10 W rows.
    QCOMPARE(ds.recordCount(), 50);
    ds.last();
    QCOMPARE(ds.fieldByName(QStringLiteral("ID"))->asString(), QStringLiteral("W1"));
}

// Texts kept as UTF-8 (too short to be shared), read in the order of the key or
// not quite: the rows end up in the key's order, Null first, equal keys as read.
void TestDataSet::loadedRowsInOrderOrNot_data()
{
    QTest::addColumn<QVariantList>("keys"); // of the rows R1, R2, ... as read
    QTest::addColumn<QStringList>("order");
    const QVariant null = dsNull();
    QTest::newRow("in order") << QVariantList{"a0", "a1", "b0", "b1", "c0"}
                              << QStringList{"R1", "R2", "R3", "R4", "R5"};
    // a5 sorts between a1 and b0, so the last row read moves to third place.
    QTest::newRow("the last out of order") << QVariantList{"a0", "a1", "b0", "b1", "a5"}
                                           << QStringList{"R1", "R2", "R5", "R3", "R4"};
    // c0, read first, moves to the end.
    QTest::newRow("the first out of order") << QVariantList{"c0", "a0", "a1", "b0"}
                                            << QStringList{"R2", "R3", "R4", "R1"};
    QTest::newRow("nulls first, in order") << QVariantList{null, null, "a0", "b0"}
                                           << QStringList{"R1", "R2", "R3", "R4"};
    // Null sorts before texts even when read after one.
    QTest::newRow("a null after texts") << QVariantList{"a0", null, "b0"} << QStringList{"R2", "R1", "R3"};
    QTest::newRow("equal keys as read") << QVariantList{"a0", "a0", "b0", "b0"}
                                        << QStringList{"R1", "R2", "R3", "R4"};
    // a0 moves to the front; the two equal a1 rows keep their read order.
    QTest::newRow("equal keys, then a smaller one") << QVariantList{"a1", "a1", "a0"}
                                                    << QStringList{"R3", "R1", "R2"};
}

void TestDataSet::loadedRowsInOrderOrNot()
{
    QFETCH(QVariantList, keys);
    QFETCH(QStringList, order);
    QList<QVariantList> rows;
    for (int i = 0; i < keys.size(); ++i)
        rows << QVariantList{QStringLiteral("R%1").arg(i + 1), keys.at(i)};
    ClientDataSet ds;
    ds.setIndexFieldNames(QStringLiteral("T"));
    loadRows(ds, {fieldDef("ID", FieldType::String), fieldDef("T", FieldType::String)}, rows);
    QCOMPARE(column(ds, "ID"), order);
}

void TestDataSet::loadedNumbersAndDatesOrderByValue()
{
    // B's Amount is an integer in a Float column, yet it still sorts by value.
    const QList<QVariantList> rows = {{QStringLiteral("A"), 10.5, QDate(2024, 3, 1), qlonglong(7)},
                                      {QStringLiteral("B"), qlonglong(-3), QDate(2023, 12, 31), qlonglong(-1)},
                                      {QStringLiteral("C"), dsNull(), dsNull(), dsNull()},
                                      {QStringLiteral("D"), 2.0, QDate(2024, 3, 1), qlonglong(100)},
                                      {QStringLiteral("E"), 10.5, QDate(2000, 1, 1), qlonglong(7)}};
    const QList<FieldDef> fields{fieldDef("ID", FieldType::String), fieldDef("Amount", FieldType::Float),
                                 fieldDef("Day", FieldType::Date), fieldDef("N", FieldType::Integer)};
    ClientDataSet ds;
    ds.setIndexFieldNames(QStringLiteral("Amount"));
    loadRows(ds, fields, rows);
    // Amount: Null C, -3 B, 2 D, then A and E with 10.5 in read order.
    QCOMPARE(column(ds, "ID"), (QStringList{"C", "B", "D", "A", "E"}));
    ds.setIndexFieldNames(QStringLiteral("Day"));
    // Day: Null C, E with the earliest day, B, then A and D, which share a day, in read order.
    QCOMPARE(column(ds, "ID"), (QStringList{"C", "E", "B", "A", "D"}));
    ds.setIndexFieldNames(QStringLiteral("N"));
    // N: Null C, -1 B, A and E with 7, then 100 D.
    QCOMPARE(column(ds, "ID"), (QStringList{"C", "B", "A", "E", "D"}));
    ds.setIndexFieldNames(QStringLiteral("Day;ID"));
    // ID breaks the A and D tie with A first, so the order matches Day alone.
    QCOMPARE(column(ds, "ID"), (QStringList{"C", "E", "B", "A", "D"}));
}

void TestDataSet::keywordOverLoadedRows_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    // Payee 7 lies within the column's first 32 distinct texts and is shared; payee 36 below lies
    // past them and is kept as UTF-8, and both must be found.
    QTest::newRow("a payee, shared") << "客户7号" << QStringList{"B07"};
    QTest::newRow("a payee, kept as UTF-8") << "客户36号" << QStringList{"B36"};
    // This text appears in payees 3 and 30 to 39.
    QTest::newRow("part of a name") << "户3" << QStringList{"B03", "B30", "B31", "B32", "B33", "B34", "B35", "B36", "B37", "B38", "B39"};
    // The search is case-sensitive, so lowercase b matches no key.
    QTest::newRow("mixed case") << "b3" << QStringList{};
    QTest::newRow("key") << "B4" << QStringList{"B40"};
    QTest::newRow("an amount") << "1017.5" << QStringList{"B17"};
    // 40.5 appears only in B40's amount, 1040.5.
    QTest::newRow("part of amounts") << "40.5" << QStringList{"B40"};
    // Days wrap every 28 rows, so rows 5 and 33 share a day.
    QTest::newRow("a date") << "2023-03-05" << QStringList{"B05", "B33"};
    // B12 by its key, amount and name, B20 by its count, B40 by its day (03-12).
    QTest::newRow("a count") << "12" << QStringList{"B12", "B20", "B40"};
    // -7 appears as text only in B07's count.
    QTest::newRow("a negative count") << "-7" << QStringList{"B07"};
    QTest::newRow("a day's end and the next month") << "28" << QStringList{"B28"};
    // Days 20 to 28 belong to rows 20 to 28; rows 29 to 40 wrap to days 1 to 12.
    QTest::newRow("month and day") << "03-2" << QStringList{"B20", "B21", "B22", "B23", "B24", "B25", "B26", "B27", "B28"};
    // No key, payee, amount or day holds these five digits in a row.
    QTest::newRow("a year and more digits than a date has") << "20230" << QStringList{};
    QTest::newRow("a sign inside is no number") << "1-5" << QStringList{};
    // Every row's Hidden field holds this text, but hidden fields are skipped.
    QTest::newRow("a hidden field is not searched") << "secret" << QStringList{};
    // The flag is true for even rows, and its text contains Tru.
    QTest::newRow("a flag") << "Tru" << QStringList{"B02", "B04", "B06", "B08", "B10", "B12", "B14", "B16", "B18", "B20",
                                                    "B22", "B24", "B26", "B28", "B30", "B32", "B34", "B36", "B38", "B40"};
    QTest::newRow("nothing") << "无此内容" << QStringList{};
}

void TestDataSet::keywordOverLoadedRows()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    // 40 bills: key, payee (distinct: shared for the first 32, UTF-8 after),
    // amount, day, a count (12 for B20, -7 for B07), a flag, and a hidden field.
    QList<QVariantList> rows;
    // Row i has key Bii, a payee with i, amount 1000+i+0.5 (B17 gives 1017.5), day (i-1)%28+1 of
    // one month (i=33 gives 5), count 12 for 20, -7 for 7 and 0 otherwise, flag true for even i,
    // and the hidden text.
    for (int i = 1; i <= 40; ++i)
        rows << QVariantList{QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户%1号").arg(i),
                             1000 + i + 0.5, QDate(2023, 3, (i - 1) % 28 + 1), qlonglong(i == 20 ? 12 : i == 7 ? -7 : 0),
                             i % 2 == 0, QStringLiteral("secret")};
    ClientDataSet ds;
    ds.setIndexFieldNames(QStringLiteral("ID"));
    loadRows(ds,
             {fieldDef("ID", FieldType::String), fieldDef("Payee", FieldType::String), fieldDef("Amount", FieldType::Float),
              fieldDef("Day", FieldType::Date), fieldDef("N", FieldType::Integer), fieldDef("Flag", FieldType::Boolean),
              fieldDef("Hidden", FieldType::String)},
             rows);
    // Hiding the field takes it out of anyVisibleFieldContains.
    ds.fieldByName(QStringLiteral("Hidden"))->setVisible(false);
    // The keyword is captured by value, so the filter keeps its own copy.
    ds.setOnFilterRecord([keyword](ClientDataSet &d) { return d.anyVisibleFieldContains(keyword); });
    ds.setFiltered(true);
    QCOMPARE(column(ds, "ID"), found);
    // Row by row, outside a pass, the same answer as the fields give.
    ds.setFiltered(false);
    // Without the filter, each row is checked against a direct search of its visible fields'
    // asString.
    for (ds.first(); !ds.eof(); ds.next()) {
        bool any = false;
        for (Field *f : ds.fields())
            any = any || (f->isVisible() && f->asString().contains(keyword));
        QCOMPARE(ds.anyVisibleFieldContains(keyword), any);
    }
}

void TestDataSet::keywordFindsAmountsAsWritten_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    // The amounts below are written as the grid writes them: A 0, B -0 as "0",
    // C 0.05, D 0.5, E 1234.5, F 100000, G 99999999999.99, H 10^15 as "1e+15",
    // I 0.1 + 0.2 as "0.3", J 0.00001 as "1e-05", K -12.34, L 64226300323.28125
    // as "64226300323.2813", M 2050, N 1234.56.
    QTest::newRow("zero") << "0" << QStringList{"A", "B", "C", "D", "F", "I", "J", "L", "M"};
    // -0 is written as 0, so only J's "1e-05" holds "-0".
    QTest::newRow("minus zero written as zero") << "-0" << QStringList{"J"};
    QTest::newRow("cents") << "0.05" << QStringList{"C"};
    QTest::newRow("a half") << ".5" << QStringList{"D", "E", "N"};
    // 1234.5 is written without a trailing zero, so this finds nothing.
    QTest::newRow("no trailing zero") << "1234.50" << QStringList{};
    QTest::newRow("whole") << "100000" << QStringList{"F"};
    QTest::newRow("largest on a form") << "99999999999.99" << QStringList{"G"};
    QTest::newRow("beyond, in powers") << "1e+15" << QStringList{"H"};
    QTest::newRow("a sum's text") << "0.3" << QStringList{"I"};
    // 0.1 + 0.2 is not exactly 0.3 as a double, but its written text is "0.3", so the longer
    // digits are not found.
    QTest::newRow("not the sum's last digits") << "0004" << QStringList{};
    QTest::newRow("small, in powers") << "1e-05" << QStringList{"J"};
    QTest::newRow("negative") << "-12.3" << QStringList{"K"};
    // L has 11 integer digits, so 15 significant digits leave 4 decimals, written .2813.
    QTest::newRow("fifteen digits, rounded up") << "323.2813" << QStringList{"L"};
    QTest::newRow("a date's digits") << "2050" << QStringList{"M"};
    QTest::newRow("two decimals") << "4.56" << QStringList{"N"};
}

void TestDataSet::keywordFindsAmountsAsWritten()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    const QList<QPair<QString, double>> amounts = {
        {"A", 0.0}, {"B", -0.0}, {"C", 0.05}, {"D", 0.5}, {"E", 1234.5}, {"F", 100000.0},
        {"G", 99999999999.99}, {"H", 1e15}, {"I", 0.1 + 0.2}, {"J", 0.00001}, {"K", -12.34},
        {"L", 64226300323.28125}, {"M", 2050.0}, {"N", 1234.56}};
    QList<QVariantList> rows;
    for (const auto &a : amounts)
        rows << QVariantList{a.first, a.second};
    ClientDataSet ds;
    loadRows(ds, {fieldDef("ID", FieldType::String), fieldDef("Amount", FieldType::Float)}, rows);
    // With ID hidden only the amount text is searched, so keys such as A or J cannot match.
    ds.fieldByName(QStringLiteral("ID"))->setVisible(false);
    ds.setOnFilterRecord([keyword](ClientDataSet &d) { return d.anyVisibleFieldContains(keyword); });
    ds.setFiltered(true);
    QCOMPARE(column(ds, "ID"), found);
}

void TestDataSet::reloadLetsGoOfTheOldRowsOnlyOnceTheNewComes()
{
    ClientDataSet ds;
    loadRows(ds, {fieldDef("ID", FieldType::String)}, {{QStringLiteral("old1")}, {QStringLiteral("old2")}});
    {
        // A statement refused before its first row: the loader never begins.
        DataSetLoader refused(ds, true);
    }
    // A loader made and dropped without begin leaves the old rows and fields in place.
    QCOMPARE(column(ds, "ID"), (QStringList{"old1", "old2"}));

    DataSetLoader loader(ds, true);
    // begin drops the old rows and switches to the new fields at once.
    loader.begin({fieldDef("ID", FieldType::String), fieldDef("N", FieldType::Integer)});
    // The old rows are gone before the first new one is added.
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.fieldNames(), (QStringList{"ID", "N"}));
    // A builder made without a layout, for two values.
    RowValues::Builder b(2);
    b.add(QStringLiteral("new"));
    b.add(qlonglong(1));
    loader.addRow(b.finish());
    // Added rows stay hidden until finish.
    QCOMPARE(ds.recordCount(), 0);
    loader.finish();
    QCOMPARE(column(ds, "ID"), QStringList{"new"});
}

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
