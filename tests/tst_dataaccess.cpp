// The data-access service against real SQLite files: reading, applying deltas, the
// row-location rules, error texts, transactions, the table list and the translator;
// the rows as they are kept in memory; the module's kept connection beside other
// programs.
#include "core/PubConstant.h"
#include "system/apperror.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "db/sqldialect.h"
#include "db/transaction.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"

#include <QtTest>
#include <memory>
#include <sqlite3.h>
#include <stdio.h>
#include <thread>

class TestDataAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test case: each case gets its own TestProgramFolder, and through it its
    // own database. routinesReachTheFoldersModule shows that the module frmDataAccess() returns
    // lives and dies with this folder.
    void init();
    // Drops the folder and puts the wait for a locked database back to its default.
    // lockHeldByAnotherProgram and busyTimeoutIsSettable lower it to 300 ms, and without this
    // reset every later case would give up on a lock after 300 ms instead of the default.
    void cleanup();

    void queryTypesWidthsAndFlags();
    void billNumbersAreDrawnThroughTheModule();
    void queryValueOnNoRowsIsNull();
    void saveFailingOnSecondTableKeepsFirst();
    void rowChangedBySomeoneElse();
    void billRowLocatedByBillIDAlone();
    void rowsWithNullsCanBeEditedAndDeleted();
    void updateErrorSkipsRowsWithoutChanges();
    void writeErrorsAreTranslated_data();
    void writeErrorsAreTranslated();
    void getDataForUpdate();
    void errorTextsCarryTheStatement();
    void execSQLIsOneTransaction();
    void textAfterTheFirstStatementIsRefused_data();
    void textAfterTheFirstStatementIsRefused();
    void rowChangeAppliedAtItsLastPlace();
    void applyReturnsFalseOnlyWithoutDelta();
    void emptyTableNameWithChangesRaises();
    void keyedApplyWithoutChangesDoesNothing();
    void keyedApplyFailingLeavesNothing();
    void tableListDropsBrokenViews();
    void dateLiteralsReachTheEngine();
    void translator_data();
    void translator();
    void translateDBError_data();
    void translateDBError();
    void missingDatabaseIsAnError();
    void lockedDatabaseIsWaitedFor();
    void transactionGuardKeepsOnlyWhatWasCommitted();
    void routinesReachTheFoldersModule();

    void rowsKeepEveryValue_data();
    void rowsKeepEveryValue();
    void repeatedTextsAndTheChangeLog();
    void nearlyAlikeTextsKeepTheirOwn_data();
    void nearlyAlikeTextsKeepTheirOwn();
    void anotherProgramsCommitsAreSeen();
    void noLockIsHeldBetweenCalls();
    void lockHeldByAnotherProgram_data();
    void lockHeldByAnotherProgram();
    void busyTimeoutIsSettable();
    void replacedOrRemovedDatabaseFile();

private:
    // Owned here so that init and cleanup bound its life to exactly one test case. Resetting it is
    // also how routinesReachTheFoldersModule removes the module.
    std::unique_ptr<TestProgramFolder> m_folder;
};

void TestDataAccess::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
}

void TestDataAccess::cleanup()
{
    m_folder.reset();
    DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs);
}

// Runs fn and returns the message of the AppError it throws, so tests can compare error texts as
// plain strings. Any other exception type is not caught and fails the case through QTest.
static QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AppError &e) {
        return e.message();
    }
    // Returned when fn throws nothing; tests compare against this exact marker to assert success.
    return QStringLiteral("<no error>");
}

// Fills the statement by QString::arg, so id must contain no quote and amount is written as
// arg(double) formats it (12.5 gives 12.5). Type '001', state '0', date 2008-03-05 and remark 'r'
// are fixed for every bill.
static void insertBill(TestProgramFolder &f, const QString &id, double amount)
{
    f.exec(QStringLiteral("INSERT INTO PiaoJu (BillID, PJTypeID, State, CPDate, XiaoxieJiner, Remark) "
                          "VALUES ('%1', '001', '0', '2008-03-05', %2, 'r')")
               .arg(id)
               .arg(amount));
}

void TestDataAccess::queryTypesWidthsAndFlags()
{
    // One bill with amount 12.5, so the dataset has a single row whose field types and values can
    // be checked directly.
    insertBill(*m_folder, QStringLiteral("ZP-2008-03-05-0001"), 12.5);
    std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral("Select * From PiaoJu")));
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->fieldByName("BillID")->dataType(), FieldType::String);
    // Field sizes follow the table's declared text widths; rowsKeepEveryValue shows VARCHAR(10)
    // giving 10 and TEXT giving 0.
    QCOMPARE(ds->fieldByName("BillID")->size(), 40);
    QCOMPARE(ds->fieldByName("PJTypeID")->size(), 3);
    QCOMPARE(ds->fieldByName("CPDate")->dataType(), FieldType::Date);
    QCOMPARE(ds->fieldByName("CPDate")->asDate(), QDate(2008, 3, 5));
    QCOMPARE(ds->fieldByName("XiaoxieJiner")->dataType(), FieldType::Float);
    QCOMPARE(ds->fieldByName("XiaoxieJiner")->asFloat(), 12.5);
    QCOMPARE(ds->fieldByName("ZSNum1")->dataType(), FieldType::Integer);
    QVERIFY(ds->fieldByName("ZSNum1")->isNull());
    // An ordinary table's field both is written and locates the row; compare the bill table in
    // billRowLocatedByBillIDAlone, where only BillID locates.
    QCOMPARE(ds->fieldByName("Remark")->providerFlags(), pfInUpdate | pfInWhere);
    QVERIFY(!ds->fieldByName("BillID")->isReadOnly());
    // Computed columns take their type from the value.
    std::unique_ptr<ClientDataSet> c(OpenQuery(QStringLiteral("Select Count(*) AS N, Max(SID) From KM")));
    // Count(*) yields an integer value, so the column is Integer. Max(SID) yields SID's text, so
    // it is String even though no declared column stands behind it.
    QCOMPARE(c->field(0)->dataType(), FieldType::Integer);
    QCOMPARE(c->field(1)->dataType(), FieldType::String);
}

void TestDataAccess::billNumbersAreDrawnThroughTheModule()
{
    // The first number drawn for type 001 in a fresh folder must start with ZP- and end with
    // -0001; the failure message prints the whole number.
    const QString first = GetNewBillID(QStringLiteral("001"));
    QVERIFY2(first.startsWith(QStringLiteral("ZP-")) && first.endsWith(QStringLiteral("-0001")), qPrintable(first));
    // A draw for type 002 straight after must end in -0002.
    QVERIFY(GetNewBillID(QStringLiteral("002")).endsWith(QStringLiteral("-0002")));
}

void TestDataAccess::queryValueOnNoRowsIsNull()
{
    const QVariant none = QueryValue(QStringLiteral("Select KMName From KM Where SID = 'none'"));
    // No row gives a Null result (dsIsNull), not an error and not an invalid variant.
    QVERIFY(dsIsNull(none));
    // The fresh database holds 11 BillClass rows, so this pins the count read through the module.
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From BillClass")).toInt(), 11);
}

// Both datasets go to ApplyDataSets together; BiZhong's new row repeats an existing SID, so the
// second table fails. The check at the KM count proves the KM row already sent was rolled back
// with it.
void TestDataAccess::saveFailingOnSecondTableKeepsFirst()
{
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
    km->append();
    km->fieldByName("SID")->setAsString(QStringLiteral("900"));
    km->fieldByName("KMName")->setAsString(QStringLiteral("新科目"));
    km->post();
    std::unique_ptr<ClientDataSet> bz(OpenQuery(QStringLiteral("Select * From BiZhong")));
    const QString existing = bz->fieldByName("SID")->asString();
    bz->append();
    bz->fieldByName("SID")->setAsString(existing);
    bz->fieldByName("BZName")->setAsString(QStringLiteral("重复"));
    bz->post();
    const QString err = errorOf([&] { ApplyDataSets({km.get(), bz.get()}, {QStringLiteral("KM"), QStringLiteral("BiZhong")}); });
    // A save error is the translated engine text followed by the fixed ",不能保存!" suffix, the same
    // suffix asserted in the other save cases.
    QCOMPARE(err, QStringLiteral("字段值不能重复！,不能保存!"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '900'")).toInt(), 0);
    // The change logs stay, so the user can correct and save again.
    QCOMPARE(km->changeCount(), 1);
    QCOMPARE(bz->changeCount(), 1);
    // Removing the appended duplicate drops it from the change log, so the retry below carries
    // only the KM row and the BiZhong original rows stay untouched.
    bz->first();
    QVERIFY(bz->locate("BZName", QStringLiteral("重复")));
    bz->remove();
    ApplyDataSets({km.get(), bz.get()}, {QStringLiteral("KM"), QStringLiteral("BiZhong")});
    QCOMPARE(m_folder->value(QStringLiteral("Select KMName From KM Where SID = '900'")).toString(), QStringLiteral("新科目"));
}

// Another writer changes Tel behind the dataset's back. The row is then located with the values as
// read, so the update meets no row and must be reported as changed by someone else.
void TestDataAccess::rowChangedBySomeoneElse()
{
    std::unique_ptr<ClientDataSet> sp(OpenQuery(QStringLiteral("Select * From SPDanWei")));
    QVERIFY(!sp->isEmpty());
    const QString id = sp->fieldByName("CustomID")->asString();
    m_folder->exec(QStringLiteral("UPDATE SPDanWei SET Tel = '12345' WHERE CustomID = '%1'").arg(id));
    sp->edit();
    sp->fieldByName("CustomName")->setAsString(QStringLiteral("改名"));
    sp->post();
    const QString err = errorOf([&] { ApplyDataSet(sp.get(), QStringLiteral("SPDanWei")); });
    QCOMPARE(err, QStringLiteral("记录已被其他用户修改或删除,不能保存!"));
    // The failed save must not have renamed the row in the database.
    QVERIFY(m_folder->value(QStringLiteral("Select CustomName From SPDanWei Where CustomID = '%1'").arg(id)).toString()
            != QStringLiteral("改名"));
    // A delete of a changed row fails the same way.
    sp->cancelUpdates();
    // cancelUpdates undid the rename; the delete still locates by the stale Tel, so it too finds
    // no row and the row count stays 1.
    sp->remove();
    QVERIFY(errorOf([&] { ApplyDataSet(sp.get(), QStringLiteral("SPDanWei")); }).startsWith(QStringLiteral("记录已被其他用户修改或删除")));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From SPDanWei Where CustomID = '%1'").arg(id)).toInt(), 1);
}

// Two bills, the second untouched. Remark is then changed on both behind the dataset's back, which
// would fail a save that located rows by every value.
void TestDataAccess::billRowLocatedByBillIDAlone()
{
    insertBill(*m_folder, QStringLiteral("ZP-2008-03-05-0001"), 10);
    insertBill(*m_folder, QStringLiteral("ZP-2008-03-05-0002"), 20);
    std::unique_ptr<ClientDataSet> bill(OpenQuery(QStringLiteral("Select * From PiaoJu Where BillID = 'ZP-2008-03-05-0001'")));
    m_folder->exec(QStringLiteral("UPDATE PiaoJu SET Remark = 'changed elsewhere'"));
    bill->edit();
    bill->fieldByName("XiaoxieJiner")->setAsFloat(99.5);
    bill->fieldByName("CPDate")->setAsDate(QDate(2009, 1, 2));
    bill->post();
    // BillTableName is the bill table constant; this save succeeds only because the bill table is
    // located by BillID alone.
    ApplyDataSet(bill.get(), BillTableName);
    const auto rows = m_folder->rows(QStringLiteral("Select BillID, XiaoxieJiner, CPDate, Remark From PiaoJu Order By BillID"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toDouble(), 99.5);
    // The date is written as ISO text, as the test reads it back.
    QCOMPARE(rows[0][2].toString(), QStringLiteral("2009-01-02"));
    QCOMPARE(rows[0][3].toString(), QStringLiteral("changed elsewhere")); // only changed fields are written
    // The second bill keeps its 20, so the BillID condition matched only the edited bill.
    QCOMPARE(rows[1][1].toDouble(), 20.0);
    // The rule: every flagged field written, only BillID locates.
    DataPacket d = DataPacket::fromVariant([&] {
        bill->edit();
        bill->fieldByName("Remark")->setAsString(QStringLiteral("x"));
        bill->post();
        QVariant v;
        GetDelta(bill.get(), v);
        return v;
    }());
    // AProviderUpdateData rewrites the packet's flags for a bill-table statement. The loop then
    // asserts that every field keeps pfInUpdate and only BillID also gets pfInWhere.
    TfrmDataAccess::AProviderUpdateData(QStringLiteral("SELECT * FROM NewPiaoJu WHERE 1=2"), d);
    for (const FieldDef &f : d.fields())
        QCOMPARE(f.providerFlags, f.name == u"BillID" ? (pfInUpdate | pfInWhere) : ProviderFlags(pfInUpdate));
    // A bill table without BillID cannot be located.
    std::unique_ptr<ClientDataSet> np(OpenQuery(QStringLiteral("Select SID, PJSID From NewPiaoJu")));
    np->append();
    np->fieldByName("SID")->setAsString(QStringLiteral("000001"));
    np->post();
    QCOMPARE(errorOf([&] { ApplyDataSet(np.get(), QStringLiteral("NewPiaoJu")); }),
             QStringLiteral("Field 'BillID' not found,不能保存!"));
}

void TestDataAccess::rowsWithNullsCanBeEditedAndDeleted()
{
    // Three columns are NULL, so locating this row must match NULL values; edit and delete below
    // only succeed if they do.
    m_folder->exec(QStringLiteral("INSERT INTO KM (SID, KMName, KMZJM, Remark, KHTypeID) VALUES ('777', 'n', NULL, NULL, NULL)"));
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where SID = '777'")));
    km->edit();
    km->fieldByName("KMName")->setAsString(QStringLiteral("有空值"));
    km->post();
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    // Merging the log makes the later remove log a delete of the edited values, not a second
    // update.
    km->mergeChangeLog();
    QCOMPARE(m_folder->value(QStringLiteral("Select KMName From KM Where SID = '777'")).toString(), QStringLiteral("有空值"));
    km->remove();
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '777'")).toInt(), 0);
}

void TestDataAccess::updateErrorSkipsRowsWithoutChanges()
{
    // At least two KM rows are needed: the first gets a no-change edit, the second a real one.
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Order By SID")));
    QVERIFY(km->recordCount() >= 2);
    km->first();
    km->edit();
    // Writing the same value still logs the row, which is why changeCount below is 2 rather than
    // 1.
    km->fieldByName("KMName")->setAsString(km->fieldByName("KMName")->asString()); // logged, nothing changed
    km->post();
    km->next();
    const QString sid = km->fieldByName("SID")->asString();
    km->edit();
    km->fieldByName("Remark")->setAsString(QStringLiteral("applied"));
    km->post();
    QCOMPARE(km->changeCount(), 2);
    // The save goes through although one logged row changed nothing, and the real change reaches
    // the database.
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Remark From KM Where SID = '%1'").arg(sid)).toString(),
             QStringLiteral("applied"));
    // AProviderUpdateError sets the response from the error text: the localized text naming the
    // missing SET keyword gives Skip, while the upper-case English text leaves Abort.
    UpdateErrorResponse r = UpdateErrorResponse::Abort;
    TfrmDataAccess::AProviderUpdateError(QStringLiteral("语法错误 (缺少 SET 关键字)"), r);
    QCOMPARE(r, UpdateErrorResponse::Skip);
    r = UpdateErrorResponse::Skip;
    TfrmDataAccess::AProviderUpdateError(QStringLiteral("MISSING SET KEYWORD"), r);
    QCOMPARE(r, UpdateErrorResponse::Abort);
}

// Each row gives the field to set on a new KM row, its value, and the exact error expected from
// the save.
void TestDataAccess::writeErrorsAreTranslated_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // a missing value also names its column
    QTest::newRow("not null") << "SID" << QVariant(dsNull()) << "字段值不能为空！,不能保存!（字段：SID）";
    // SID '001' is guaranteed to exist by the insert at the start of the test.
    QTest::newRow("duplicate key") << "SID" << QVariant("001") << "字段值不能重复！,不能保存!";
    // A 51-character text into KMZJM. The expected text names the field but carries no engine
    // detail.
    QTest::newRow("too long") << "KMZJM" << QVariant(QString(51, QLatin1Char('x')))
                              << "字段 KMZJM 的值超出长度或格式不符,不能保存!";
}

void TestDataAccess::writeErrorsAreTranslated()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // ON CONFLICT DO NOTHING makes the insert succeed whether or not the fresh database already
    // holds SID '001'.
    m_folder->exec(QStringLiteral("INSERT INTO KM (SID, KMName) VALUES ('001', 'one') ON CONFLICT DO NOTHING"));
    // Where 1 = 2 gives an empty dataset that still has all of KM's fields, so rows can be
    // appended without reading any.
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where 1 = 2")));
    km->append();
    km->fieldByName("SID")->setAsString(QStringLiteral("555"));
    // setValue goes last, so for the SID case the row's key becomes the value under test.
    km->fieldByName(field)->setValue(value);
    km->post();
    QCOMPARE(errorOf([&] { ApplyDataSet(km.get(), QStringLiteral("KM")); }), expected);
}

void TestDataAccess::getDataForUpdate()
{
    // The statement joins three tables, so only some of its columns belong to the table the rows
    // are saved to.
    const QString sql = QStringLiteral(
        " Select A.GROUPID,A.OPERATORID,B.GroupName,C.OperatorName  From PUBOPERVSGROUP  A,PUBOPERATORGROUP B, "
        "PUBOperator C  Where A.GROUPID = B.GROUPID   and  A.OperatorID = C.OperatorID    and  A.GROUPID = 'G001'");
    DataPacket data;
    // The excluded list is given as GroupName and operatorname; both are checked below, so names
    // match without regard to case.
    QueryDataForUpdate(sql, {QStringLiteral("GroupName"), QStringLiteral("operatorname")}, data);
    ClientDataSet ds;
    ds.setData(data);
    // Excluded fields lose every provider flag, so they are neither written nor used to locate.
    QCOMPARE(ds.fieldByName("GroupName")->providerFlags(), ProviderFlags());
    QCOMPARE(ds.fieldByName("OperatorName")->providerFlags(), ProviderFlags());
    // A field not excluded keeps both flags.
    QCOMPARE(ds.fieldByName("GROUPID")->providerFlags(), pfInUpdate | pfInWhere);
    // Joined rows are written to their own table without the excluded columns.
    ds.edit();
    ds.fieldByName("GroupName")->setAsString(QStringLiteral("ignored"));
    ds.post();
    ds.append();
    ds.fieldByName("GROUPID")->setAsString(QStringLiteral("G001"));
    ds.fieldByName("OPERATORID")->setAsString(QStringLiteral("0002"));
    ds.fieldByName("OperatorName")->setAsString(QStringLiteral("not a column"));
    ds.post();
    ApplyDataSets({&ds}, {QStringLiteral("PUBOPERVSGROUP")});
    // The table name is spelled in other case than in the save; SQLite table names ignore case.
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From PUBOperVsGroup Where OperatorID = '0002'")).toInt(), 1);
    QVERIFY(m_folder->value(QStringLiteral("Select GroupName From PUBOperatorGroup Where GroupID = 'G001'")).toString()
            != QStringLiteral("ignored"));

    // An excluded name the statement lacks is an error: the fixed prefix, CRLF, the field message,
    // CRLF, then the whole statement.
    QCOMPARE(errorOf([&] { QueryDataForUpdate(sql, {QStringLiteral("Nope")}, data); }),
             QStringLiteral("Error in GetDataForUpdate \r\nField 'Nope' not found\r\n") + sql);
}

void TestDataAccess::errorTextsCarryTheStatement()
{
    const QString bad = QStringLiteral("Select * From NoSuchTable");
    // A read error is the prefix, CRLF, the engine's text, CRLF and the statement, in that order.
    const QString readErr = errorOf([&] { QueryData(bad); });
    QVERIFY2(readErr.startsWith(QStringLiteral("Error in GetDataSet\r\n")), qPrintable(readErr));
    QVERIFY(readErr.endsWith(QStringLiteral("\r\n") + bad));
    QVERIFY(readErr.contains(QStringLiteral("no such table")));
    const QString execErr = errorOf([&] { RunSQL(QStringLiteral("Update NoSuchTable Set A = 1")); });
    // An exec error puts the statement before the engine text, the reverse of the read error's
    // order.
    QVERIFY2(execErr.startsWith(QStringLiteral("Error in ExecSQL:\r\nUpdate NoSuchTable Set A = 1\r\n")), qPrintable(execErr));
    QVERIFY(execErr.contains(QStringLiteral("no such table")));
    // No dataset is handed out when the query fails.
    QVERIFY_THROWS_EXCEPTION(AppError, OpenQuery(bad));
    QVERIFY_THROWS_EXCEPTION(AppError, frmDataAccess()->OpenClientDataSet(DBConnectionString, bad));
}

void TestDataAccess::execSQLIsOneTransaction()
{
    // The second row fails the statement: the first is not kept either.
    const QString sql = QStringLiteral(
        "Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Select '901','a','0',1 "
        "Union All Select '901','b','0',1");
    // The INSERT ... SELECT yields two rows with SID 901; the second breaks the key, so the whole
    // statement fails.
    const QString err = errorOf([&] { RunSQL(sql); });
    QVERIFY(err.startsWith(QStringLiteral("Error in ExecSQL:\r\n") + sql + QStringLiteral("\r\n")));
    // The engine text is kept in the message, here the localized duplicate-key wording that
    // TranslateDBError also matches.
    QVERIFY(err.contains(QStringLiteral("重复键")));
    // Zero rows proves the first row of the statement was not kept.
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao Where SID = '901'")).toInt(), 0);
    // A doubled quote inside a literal is passed through and stored as one quote.
    RunSQL(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values( '902','it''s','0',1)"));
    QCOMPARE(m_folder->value(QStringLiteral("Select ZYName From ZhaiYao Where SID = '902'")).toString(), QStringLiteral("it's"));
}

void TestDataAccess::textAfterTheFirstStatementIsRefused_data()
{
    // query picks QueryData when true and RunSQL when false. refused says whether the text must be
    // rejected as more than one statement.
    QTest::addColumn<bool>("query"); // QueryData, else RunSQL
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");
    QTest::newRow("two inserts") << false
                                 << "Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('901','a','0',1); "
                                    "Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('902','b','0',1)"
                                 << true;
    QTest::newRow("update then delete") << false << "Update KM Set KMZJM = 'X'; Delete From KM" << true;
    QTest::newRow("query then delete") << true << "Select * From KM; Delete From KM" << true;
    QTest::newRow("query then garbage") << true << "Select * From KM where 1=1; xyz" << true;
    QTest::newRow("trailing semicolon and comments") << false
                                                     << "Update KM Set KMZJM = 'X' Where SID = '000001' ;  -- note\n"
                                                        "/* done */ ;"
                                                     << false;
    QTest::newRow("query with trailing semicolon") << true << "Select * From KM ;  " << false;
    // A semicolon inside a quoted literal does not end the statement.
    QTest::newRow("semicolon inside a literal") << false << "Update KM Set Remark = 'a; Delete From KM' Where SID = '000001'"
                                                << false;
}

void TestDataAccess::textAfterTheFirstStatementIsRefused()
{
    QFETCH(bool, query);
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    // Both tables are snapshotted first, so the checks below show that not even the first
    // statement of a refused text ran.
    const auto before = m_folder->rows(QStringLiteral("Select * From KM Order By SID"));
    const int lists = m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt();
    const QString err = errorOf([&] {
        if (query)
            QueryData(sql);
        else
            RunSQL(sql);
    });
    if (!refused) {
        QCOMPARE(err, QStringLiteral("<no error>"));
        return;
    }
    // contains is used because the prefix differs between the read and the exec path; the prefix
    // is checked on the next line.
    QVERIFY2(err.contains(QStringLiteral("SQL 文本只能包含一条语句，第一条语句之后的内容不予执行：")), qPrintable(err));
    QVERIFY(err.startsWith(query ? QStringLiteral("Error in GetDataSet\r\n") : QStringLiteral("Error in ExecSQL:\r\n")));
    // Nothing of the text ran.
    QCOMPARE(m_folder->rows(QStringLiteral("Select * From KM Order By SID")), before);
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao")).toInt(), lists);
}

void TestDataAccess::rowChangeAppliedAtItsLastPlace()
{
    // Edit row A, delete row B, edit A again to take B's key: the end state is
    // valid, and the save applies A's change after B's delete.
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Order By SID")));
    QVERIFY(km->locate("SID", QStringLiteral("000001")));
    km->edit();
    km->fieldByName("KMName")->setAsString(QStringLiteral("银行存款（改）"));
    km->post();
    QVERIFY(km->locate("SID", QStringLiteral("000002")));
    km->remove();
    QVERIFY(km->locate("SID", QStringLiteral("000001")));
    km->edit();
    // Row A now takes 000002, the key of the row just deleted. Were the update applied before the
    // delete, the key would still be taken.
    km->fieldByName("SID")->setAsString(QStringLiteral("000002"));
    km->post();
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    // Only two rows remain: the renamed row under 000002 with its new name, and 000003 unchanged.
    QCOMPARE(m_folder->rows(QStringLiteral("Select SID, KMName From KM Order By SID")),
             (QList<QVariantList>{{QStringLiteral("000002"), QStringLiteral("银行存款（改）")},
                                  {QStringLiteral("000003"), QStringLiteral("库存现金")}}));
}

void TestDataAccess::applyReturnsFalseOnlyWithoutDelta()
{
    // A Null delta and an invalid QVariant both make ApplyDelta return false rather than throw;
    // the same holds for ApplyDeltas below.
    QVERIFY(!frmDataAccess()->ApplyDelta(DBConnectionString, dsNull(), QString(), QStringLiteral("KM")));
    QVERIFY(!frmDataAccess()->ApplyDelta(DBConnectionString, QVariant(), QString(), QStringLiteral("KM")));
    QVERIFY(!frmDataAccess()->ApplyDeltas(DBConnectionString, dsNull(), {QStringLiteral("KM")}));
    QVERIFY(!frmDataAccess()->ApplyDeltas(DBConnectionString, QVariant(), {QStringLiteral("KM")}));
    // A list of Null and Empty elements commits an empty transaction.
    QVERIFY(frmDataAccess()->ApplyDeltas(DBConnectionString, QVariantList{dsNull(), QVariant()}, {QStringLiteral("KM"), QString()}));
    // Connection errors come with their own text.
    const QString err = errorOf([&] {
        // The connection string points to a file that does not exist. The error must name the file
        // and lack the save suffix, so failing to connect reads differently from failing to save.
        frmDataAccess()->ApplyDeltas(QStringLiteral("Provider=SQLite;Data Source=") + m_folder->path() + QStringLiteral("none.db"),
                          QVariantList{dsNull()}, {QStringLiteral("KM")});
    });
    QVERIFY2(err.contains(QStringLiteral("none.db")) && !err.endsWith(QStringLiteral(",不能保存!")), qPrintable(err));
}

void TestDataAccess::emptyTableNameWithChangesRaises()
{
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
    km->append();
    km->fieldByName("SID")->setAsString(QStringLiteral("950"));
    km->post();
    QVariant delta;
    // GetDelta gives a packet variant holding the one appended row.
    GetDelta(km.get(), delta);
    QVERIFY(DataPacket::isPacket(delta));
    // With changes present, an empty table name throws a save error instead of returning false,
    // both here and through ApplyDataSets.
    const QString err = errorOf([&] { frmDataAccess()->ApplyDelta(DBConnectionString, delta, QStringLiteral("SID"), QString()); });
    QVERIFY(err.endsWith(QStringLiteral(",不能保存!")));
    QVERIFY(errorOf([&] { ApplyDataSets({km.get()}, {QString()}); }).endsWith(QStringLiteral(",不能保存!")));
    // The same delta then succeeds with the table name KM and stores row 950.
    QVERIFY(frmDataAccess()->ApplyDelta(DBConnectionString, delta, QStringLiteral("SID"), QStringLiteral("KM")));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '950'")).toInt(), 1);
}

void TestDataAccess::keyedApplyWithoutChangesDoesNothing()
{
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
    // A pending edit without a change is cancelled, so there is nothing to apply.
    km->edit();
    // NoSuchTable would fail any write, so passing here proves nothing was written; the unchanged
    // edit is only cancelled.
    ApplyDataSetKeyed(km.get(), QStringLiteral("NoSuchTable"), QStringLiteral("SID"));
    QCOMPARE(km->state(), DataSetState::Browse);
    // A pending edit with a change is posted and applied.
    km->edit();
    // There is no post: ApplyDataSetKeyed posts the pending edit itself, leaving the dataset in
    // Browse.
    km->fieldByName("Remark")->setAsString(QStringLiteral("keyed"));
    ApplyDataSetKeyed(km.get(), QStringLiteral("KM"), QStringLiteral("SID"));
    QCOMPARE(km->state(), DataSetState::Browse);
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where Remark = 'keyed'")).toInt(), 1);
}

void TestDataAccess::keyedApplyFailingLeavesNothing()
{
    // Two new rows on the module's own connection, the second a duplicate key: the
    // first is not stored either, and the connection serves the next call.
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where 1 = 2")));
    // 960 is new, but 000001 exists in the fresh database, so the second insert breaks the key.
    for (const QString &sid : {QStringLiteral("960"), QStringLiteral("000001")}) {
        km->append();
        km->fieldByName("SID")->setAsString(sid);
        km->fieldByName("KMName")->setAsString(QStringLiteral("新"));
        km->post();
    }
    QCOMPARE(errorOf([&] { ApplyDataSetKeyed(km.get(), QStringLiteral("KM"), QStringLiteral("SID")); }),
             QStringLiteral("字段值不能重复！,不能保存!"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '960'")).toInt(), 0);
    QCOMPARE(km->changeCount(), 2);
    // The failed save must not leave the module's connection inside a transaction, otherwise the
    // next save would fail or join it.
    QVERIFY(!frmDataAccess()->adocnConnection().inTransaction());
    // The last appended row is the duplicate; removing it leaves only 960 for the retry.
    km->last();
    km->remove();
    ApplyDataSetKeyed(km.get(), QStringLiteral("KM"), QStringLiteral("SID"));
    QCOMPARE(m_folder->value(QStringLiteral("Select KMName From KM Where SID = '960'")).toString(), QStringLiteral("新"));
}

void TestDataAccess::tableListDropsBrokenViews()
{
    m_folder->exec(QStringLiteral("CREATE TABLE Scratch (A TEXT)"));
    m_folder->exec(QStringLiteral("CREATE VIEW GoodView AS SELECT SID FROM KM"));
    // BadView reads from Scratch, which is dropped next, so the view stays defined but can no
    // longer be read.
    m_folder->exec(QStringLiteral("CREATE VIEW BadView AS SELECT A FROM Scratch"));
    m_folder->exec(QStringLiteral("DROP TABLE Scratch"));
    const QStringList tables = frmDataAccess()->GetTableList(DBConnectionString).split(QLatin1Char(','));
    QVERIFY(tables.contains(QStringLiteral("PiaoJu")));
    QVERIFY(tables.contains(QStringLiteral("MainMenuRight")));
    QVERIFY(tables.contains(QStringLiteral("GoodView")));
    QVERIFY(!tables.contains(QStringLiteral("BadView")));
    // The count is 16 for the fresh database plus GoodView, and PiaoJu comes first, so the list
    // keeps the database's order, not alphabetical order.
    QCOMPARE(tables.size(), 16);
    QCOMPARE(tables.first(), QStringLiteral("PiaoJu")); // the database's order
    // A missing SQLite file and a non-SQLite provider both give an empty string rather than an
    // error.
    QCOMPARE(frmDataAccess()->GetTableList(QStringLiteral("Provider=SQLite;Data Source=/no/such/file.db")), QString());
    QCOMPARE(frmDataAccess()->GetTableList(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb")), QString());
}

void TestDataAccess::dateLiteralsReachTheEngine()
{
    insertBill(*m_folder, QStringLiteral("A"), 1);
    m_folder->exec(QStringLiteral("UPDATE PiaoJu SET CPDate = '2008-12-31' WHERE BillID = 'A'"));
    // The # literals are turned into quoted ISO text by SqlDialect (see translator), so they
    // compare as text with the stored '2008-12-31'.
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where CPDate >= #2008-12-01# and CPDate <= #2008-12-31#")).toInt(), 1);
    // The mm/dd/yyyy form is read month first: #12/01/2008# becomes 2008-12-01.
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where CPDate >= #12/01/2008# and CPDate <= #12/31/2008#")).toInt(), 1);
    // #2009-1-1# is padded to 2009-01-01, which is later than the only date, so no row counts.
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where CPDate > #2009-1-1#")).toInt(), 0);
    // The one-time key fix of the counter table runs on this engine.
    RunSQL(QStringLiteral("Delete From PubMaxID Where TableName IS NULL or TableName = '' "));
    // SqlDialect turns this Alter Table into CREATE UNIQUE INDEX "PubMaxID_PrimaryKey", and the
    // drop below into DROP INDEX of the same name (see the translator rows).
    RunSQL(QStringLiteral("Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "));
    RunSQL(QStringLiteral("Alter Table PubMaxID Drop Constraint PrimaryKey "));
}

void TestDataAccess::translator_data()
{
    // in is the statement as written for the other dialect, out the exact text
    // SqlDialect::toSqlite must return.
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("iso date") << "Where D = #2008-03-05#" << "Where D = '2008-03-05'";
    // Short month and day are zero-padded: 3 and 5 become 03 and 05.
    QTest::newRow("short iso date") << "Where D = #2008-3-5#" << "Where D = '2008-03-05'";
    QTest::newRow("us date") << "Where D >= #03/05/2008#" << "Where D >= '2008-03-05'";
    // A time part is padded the same way: 8:05:09 becomes 08:05:09.
    QTest::newRow("date and time") << "Where D < #2008-03-05 8:05:09#" << "Where D < '2008-03-05 08:05:09'";
    QTest::newRow("quoted text untouched") << "Where A = '#2008-03-05#' and B = #2008-03-05#"
                                           << "Where A = '#2008-03-05#' and B = '2008-03-05'";
    // A doubled quote does not end the literal, so the date and [x] inside it stay. The bracketed
    // name outside becomes "B".
    QTest::newRow("doubled quotes") << "Where A = 'it''s #1/2/2003# [x]' and [B] = 1"
                                    << "Where A = 'it''s #1/2/2003# [x]' and \"B\" = 1";
    // Text between # that is not a date, or a date that does not exist such as 2008-02-30, is left
    // exactly as written.
    QTest::newRow("not a date") << "Where A = #abc#" << "Where A = #abc#";
    QTest::newRow("invalid date") << "Where A = #2008-02-30#" << "Where A = #2008-02-30#";
    QTest::newRow("add primary key")
        << "Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "
        << "CREATE UNIQUE INDEX \"PubMaxID_PrimaryKey\" ON \"PubMaxID\" (TableName,ObjectValue)";
    QTest::newRow("drop constraint") << "Alter Table PubMaxID Drop Constraint PrimaryKey "
                                     << "DROP INDEX \"PubMaxID_PrimaryKey\"";
    QTest::newRow("like pattern kept") << "Where A LIKE '%#%'" << "Where A LIKE '%#%'";
    // EXTRACT(HOUR From x) becomes an integer cast of strftime('%H', x), and MINUTE uses '%M'.
    QTest::newRow("extract") << "Where EXTRACT(HOUR From CPDate)>8 and EXTRACT(MINUTE From CPDate)>5"
                             << "Where CAST(strftime('%H', CPDate) AS INTEGER)>8 and CAST(strftime('%M', CPDate) AS INTEGER)>5";
    // EXTRACT is only rewritten outside literals and as a word of its own, not as the end of a
    // longer name.
    QTest::newRow("extract inside text kept") << "Where A = 'EXTRACT(HOUR From B)'" << "Where A = 'EXTRACT(HOUR From B)'";
    QTest::newRow("word ending in extract kept") << "Where MyEXTRACT(HOUR From B)" << "Where MyEXTRACT(HOUR From B)";
}

void TestDataAccess::translator()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(SqlDialect::toSqlite(in), out);
}

void TestDataAccess::translateDBError_data()
{
    // msg is an engine text and out what TranslateDBError returns for it.
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("out");
    // Surrounding spaces are trimmed, and a text naming NULL in capitals maps to the fixed
    // not-null message.
    QTest::newRow("null") << "  字段 T.A 的值不能为 NULL " << "字段值不能为空！";
    // Lower-case null does not match, so the text is only passed through.
    QTest::newRow("null is case-sensitive") << "value is null" << "value is null";
    QTest::newRow("duplicate") << "出现重复键: T.A" << "字段值不能重复！";
    // An unknown text is returned as is, trimmed of spaces and the trailing CRLF.
    QTest::newRow("other, trimmed") << "  other error\r\n" << "other error";
}

void TestDataAccess::translateDBError()
{
    QFETCH(QString, msg);
    QFETCH(QString, out);
    QCOMPARE(TfrmDataAccess::TranslateDBError(msg), out);
}

void TestDataAccess::missingDatabaseIsAnError()
{
    // The file lies in the folder's Data directory but was never made.
    const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + m_folder->path() + QStringLiteral("Data/none.db");
    DataPacket d;
    const QString err = errorOf([&] { frmDataAccess()->GetDataSet(cs, QStringLiteral("Select 1"), d); });
    QVERIFY(err.startsWith(QStringLiteral("Error in GetDataSet\r\n")));
    // The failed open must not create an empty database file.
    QVERIFY(!QFile::exists(m_folder->path() + QStringLiteral("Data/none.db")));
}

void TestDataAccess::lockedDatabaseIsWaitedFor()
{
    // Another program holds the write lock for a moment: the save waits for it.
    sqlite3 *other = nullptr;
    // A second connection to the same file, opened outside the module.
    QCOMPARE(sqlite3_open(m_folder->dbPath().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock and keeps it, since the transaction stays open.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE KM SET Remark = 'other'", nullptr, nullptr, nullptr), SQLITE_OK);
    // The thread commits after 400 ms and so releases the lock while RunSQL is waiting.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    QElapsedTimer t;
    t.start();
    QString err;
    // The error is caught here instead of in errorOf so that join below always runs; a std::thread
    // destroyed while still joinable calls std::terminate.
    try {
        RunSQL(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('903','wait','0',1)"));
    } catch (const AppError &e) {
        err = e.message();
    }
    release.join();
    sqlite3_close(other);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // At least 300 ms, somewhat under the 400 ms hold, so the insert must have waited instead of
    // failing at once.
    QVERIFY(t.elapsed() >= 300);
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao Where SID = '903'")).toInt(), 1);
}

void TestDataAccess::transactionGuardKeepsOnlyWhatWasCommitted()
{
    // A separate DbConnection, so the module's own connection plays no part in these transactions.
    DbConnection cn;
    cn.open(DBConnectionString);
    // Counts rows through the folder's helper, so only committed data is checked.
    auto km = [&](const QString &sid) {
        return m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '%1'").arg(sid)).toInt();
    };
    const QString insert = QStringLiteral("Insert Into KM (SID, KMName) Values ('%1', '试')");

    // Committed: stays.
    {
        Transaction tr(cn);
        cn.exec(insert.arg(QStringLiteral("971")));
        tr.commit();
        // After commit the guard is no longer active, so leaving the scope does nothing more.
        QVERIFY(!tr.isActive());
    }
    QCOMPARE(km(QStringLiteral("971")), 1);

    // Left without a commit: rolled back.
    {
        // No commit: leaving the scope must roll the insert back, which the two checks after the
        // scope confirm.
        Transaction tr(cn);
        cn.exec(insert.arg(QStringLiteral("972")));
        QVERIFY(cn.inTransaction());
    }
    QVERIFY(!cn.inTransaction());
    QCOMPARE(km(QStringLiteral("972")), 0);

    // Left by an exception after part of the work: nothing of it stays.
    const QString err = errorOf([&] {
        Transaction tr(cn);
        cn.exec(insert.arg(QStringLiteral("973")));
        // 971 was committed above, so this throws. The guard's destruction during unwinding must
        // roll back 973 too.
        cn.exec(insert.arg(QStringLiteral("971"))); // duplicate key
        tr.commit();
    });
    QVERIFY(err != QStringLiteral("<no error>"));
    QVERIFY(!cn.inTransaction());
    QCOMPARE(km(QStringLiteral("973")), 0);

    // Rolled back early: the connection takes the next transaction at once.
    {
        Transaction tr(cn);
        cn.exec(insert.arg(QStringLiteral("974")));
        // After an early rollback the guard's destruction has nothing left to do, and a new
        // Transaction on the same connection starts at once.
        tr.rollback();
        QVERIFY(!cn.inTransaction());
        Transaction next(cn);
        cn.exec(insert.arg(QStringLiteral("975")));
        next.commit();
    }
    QCOMPARE(km(QStringLiteral("974")), 0);
    QCOMPARE(km(QStringLiteral("975")), 1);
}

void TestDataAccess::routinesReachTheFoldersModule()
{
    // The data routines work on the module the program folder made; once it is gone
    // they say so instead of reaching a freed module.
    QVERIFY(frmDataAccess());
    QCOMPARE(QueryValue(QStringLiteral("Select OperatorName From PUBOperator Where OperatorID = '0001'")).toString(),
             QStringLiteral("系统管理员"));
    // Destroying the folder destroys its module. The calls below must then see a null module and
    // throw a fixed message instead of using freed memory; the reset in cleanup then finds an
    // empty pointer, which unique_ptr allows.
    m_folder.reset();
    QCOMPARE(frmDataAccess(), nullptr);
    QCOMPARE(errorOf([] { QueryValue(QStringLiteral("Select 1")); }), QStringLiteral("数据访问模块未创建"));
}

// ---------------------------------------------------------------- rows in memory

namespace {

// A table with a column of every kind, more than two groups of eight columns.
const char *ScratchTable =
    "CREATE TABLE Scratch (K VARCHAR(10) PRIMARY KEY, W TEXT, T VARCHAR(10), I INTEGER, R REAL, D DATE, "
    "DT DATETIME, B BLOB, F BIT, T2 VARCHAR(20), I2 INTEGER, R2 REAL, D2 DATE, T3 VARCHAR(5), T4 VARCHAR(5), "
    "T5 VARCHAR(5), T6 VARCHAR(5), Last VARCHAR(10))";
// The column names of ScratchTable in declared order; rowsKeepEveryValue compares them with the
// dataset's field names.
const QStringList ScratchColumns{"K", "W", "T", "I", "R", "D", "DT", "B", "F", "T2",
                                 "I2", "R2", "D2", "T3", "T4", "T5", "T6", "Last"};

// Renders a variant as its type name plus value, so a comparison fails when either differs;
// QString "42" and qlonglong 42 read differently. Invalid gives <empty> and Null gives NULL, both
// checked before the type so a Null of any type reads the same. Bytes are shown in hex, date-times
// in a fixed format. A text over 40 characters is cut to its first 20 plus its length, so a
// 70,000-character text shows as 20 characters and ...(70000).
QString shown(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("<empty>");
    if (v.isNull())
        return QStringLiteral("NULL");
    const QString type = QString::fromLatin1(v.typeName());
    if (v.typeId() == QMetaType::QByteArray)
        return type + QStringLiteral(" 0x") + QString::fromLatin1(v.toByteArray().toHex());
    if (v.typeId() == QMetaType::QDateTime)
        return type + QLatin1Char(' ') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString text = v.toString();
    return type + QLatin1Char(' ') + (text.size() > 40 ? text.left(20) + QStringLiteral("...(%1)").arg(text.size()) : text);
}

// A second program on the same database file.
struct OtherProgram
{
    // A raw SQLite handle outside the module. The open's result is not checked; the tests check
    // each exec's return code.
    sqlite3 *db = nullptr;
    // It waits for a lock as a program does (the check of the whole file that every
    // start runs may be reading the file for a moment).
    explicit OtherProgram(const QString &file)
    {
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
    }
    ~OtherProgram() { sqlite3_close(db); }
    // Returns the SQLite result code. sqlite3_exec runs every statement in the text, so "BEGIN;
    // UPDATE ..." leaves a transaction open on this handle.
    int exec(const QString &sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
};

} // namespace

void TestDataAccess::rowsKeepEveryValue_data()
{
    // values is spliced after 'k' into one INSERT, so it must hold exactly 17 SQL values.
    QTest::addColumn<QString>("values");        // SQL values of the columns after K
    QTest::addColumn<QVariantList>("expected"); // the values read, column by column after K
    const QVariant null = dsNull();
    QTest::newRow("all null") << "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL"
                              << QVariantList{null, null, null, null, null, null, null, null, null,
                                              null, null, null, null, null, null, null, null};
    // Empty texts and the empty blob X'' must read back as empty values, not as Null.
    QTest::newRow("empty texts are not null")
        << "'','',NULL,NULL,NULL,NULL,X'',NULL,'',NULL,NULL,NULL,'',NULL,'',NULL,''"
        << QVariantList{QString(""), QString(""), null, null, null, null, QByteArray(""), null, QString(""),
                        null, null, null, QString(""), null, QString(""), null, QString("")};
    // INTEGER reads as qlonglong, up to the largest 64-bit value, REAL as double, DATE text as
    // QDate, DATETIME as QDateTime, and BIT 1 as true.
    QTest::newRow("every type")
        << "'人民币','ab',-5,2.5,'2008-03-05','2008-03-05 08:05:09',X'00FF01',1,'工商银行',"
           "9223372036854775807,1e300,'1999-12-31 23:59:59','x','yz','票据',NULL,'end'"
        << QVariantList{QString("人民币"), QString("ab"), qlonglong(-5), 2.5, QDate(2008, 3, 5),
                        QDateTime(QDate(2008, 3, 5), QTime(8, 5, 9)), QByteArray("\x00\xff\x01", 3), true,
                        QString("工商银行"), qlonglong(9223372036854775807LL), 1e300, QDate(1999, 12, 31),
                        QString("x"), QString("yz"), QString("票据"), null, QString("end")};
    QTest::newRow("values of another type than their column's")
        << "42,1.5,'abc','x1','not a date','garbage',X'41',0,X'4243',2.5,'n/a','2008-3-5',7,NULL,-1,NULL,'z'"
        << QVariantList{QString("42"), QString("1.5"), QString("abc"), QString("x1"), QString("not a date"),
                        QString("garbage"), QByteArray("A"), false, QByteArray("BC"), 2.5, QString("n/a"),
                        QString("2008-3-5"), QString("7"), null, QString("-1"), null, QString("z")};
    // 70,000 characters of three bytes each: the row passes 64 KB before its later groups.
    QTest::newRow("wide texts")
        << "replace(hex(zeroblob(70000)),'00','票'),replace(hex(zeroblob(32)),'0','t'),NULL,NULL,NULL,NULL,"
           "zeroblob(70000),NULL,replace(hex(zeroblob(64)),'0','w'),NULL,NULL,NULL,NULL,NULL,NULL,NULL,'end'"
        << QVariantList{QString(70000, QChar(0x7968)), QString(64, QLatin1Char('t')), null, null, null, null,
                        QByteArray(70000, '\0'), null, QString(128, QLatin1Char('w')), null, null, null, null,
                        null, null, null, QString("end")};
}

void TestDataAccess::rowsKeepEveryValue()
{
    QFETCH(QString, values);
    QFETCH(QVariantList, expected);
    m_folder->exec(QString::fromLatin1(ScratchTable));
    // The first row holds the case's values.
    m_folder->exec(QStringLiteral("INSERT INTO Scratch VALUES ('k', %1)").arg(values));
    // The second row sets only K and Last, so reading it checks that a wide or odd first row does
    // not shift the next row's values.
    m_folder->exec(QStringLiteral("INSERT INTO Scratch (K, Last) VALUES ('k2', 'second')"));
    const QString sql = QStringLiteral("Select * From Scratch Order By K");
    // Straight into a dataset, and through a packet.
    std::unique_ptr<ClientDataSet> direct(OpenQuery(sql));
    ClientDataSet viaPacket;
    viaPacket.setData(QueryData(sql));
    for (ClientDataSet *ds : {direct.get(), &viaPacket}) {
        QCOMPARE(ds->fieldNames(), ScratchColumns);
        const QList<FieldType> types{FieldType::String, FieldType::String, FieldType::String, FieldType::Integer,
                                     FieldType::Float, FieldType::Date, FieldType::DateTime, FieldType::Blob,
                                     FieldType::Boolean, FieldType::String, FieldType::Integer, FieldType::Float,
                                     FieldType::Date, FieldType::String, FieldType::String, FieldType::String,
                                     FieldType::String, FieldType::String};
        // Declared VARCHAR widths give the size; TEXT and every non-text type give 0.
        const QList<int> sizes{10, 0, 10, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 5, 5, 5, 5, 10};
        for (int i = 0; i < ds->fieldCount(); ++i) {
            QCOMPARE(ds->field(i)->dataType(), types.at(i));
            QCOMPARE(ds->field(i)->size(), sizes.at(i));
        }
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->fieldByName("K")->asString(), QStringLiteral("k"));
        // i + 1 skips K, which the case's lists leave out.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(shown(ds->field(i + 1)->value()), shown(expected.at(i)));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(ds->field(i + 1)->isNull(), expected.at(i).isNull());
        // The whole row at once (as an edit takes it) reads the same.
        ds->edit();
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(shown(ds->field(i + 1)->value()), shown(expected.at(i)));
        ds->cancel();
        ds->next();
        QCOMPARE(ds->fieldByName("Last")->asString(), QStringLiteral("second"));
        QVERIFY(ds->fieldByName("W")->isNull());
    }
    // Written to a file and read back, the values stay the same.
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("scratch.cds"));
    // A save to file and a load back from it must keep every value and type.
    direct->saveToFile(file);
    ClientDataSet back;
    back.loadFromFile(file);
    QCOMPARE(back.recordCount(), 2);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(shown(back.field(i + 1)->value()), shown(expected.at(i)));
}

// Texts that differ in one character only, where it sits at the start, in the
// middle or at the end, of every length a shared text is compared in (a few bytes,
// eight at a time, past sixteen), each read back as stored; the rows take them in
// turn (no row repeats the one before it) or in runs (each repeats the one before).
void TestDataAccess::nearlyAlikeTextsKeepTheirOwn_data()
{
    // texts holds the base text followed by its three variants; runs picks how the 400 rows take
    // them.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("runs");
    // Builds the base plus three copies, each with one character flipped, at the start, the middle
    // and the end. The character becomes x, or y if it already was x; for "abc" that gives abc,
    // xbc, axc and abx.
    auto variants = [](const QString &base) {
        QStringList out{base};
        for (qsizetype at : {qsizetype(0), base.size() / 2, base.size() - 1}) {
            QString t = base;
            t[at] = t.at(at) == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
            out << t;
        }
        return out;
    };
    // The base is a, b, c... repeating after z, so the 33-character base wraps around.
    for (int length : {3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 33}) {
        QString base;
        for (int i = 0; i < length; ++i)
            base += QLatin1Char(char('a' + i % 26));
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes, in turn").arg(length))) << variants(base) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes, in runs").arg(length))) << variants(base) << true;
    }
    // Three bytes a character: the same length, another character.
    QTest::newRow("Chinese, in turn") << QStringList{QStringLiteral("中国工商银行上海分行"),
                                                     QStringLiteral("中国工商银行北海分行"),
                                                     QStringLiteral("中国工商银行上海分社"),
                                                     QStringLiteral("甲国工商银行上海分行")}
                                      << false;
    // Texts that share a start but differ in length, so a comparison that stopped at the shorter
    // length would take one for another.
    QTest::newRow("lengths apart, alike at the start")
        << QStringList{QStringLiteral("abcdefghij"), QStringLiteral("abcdefghijk"), QStringLiteral("abcdefgh"),
                       QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefghijklmnop")}
        << false;
}

void TestDataAccess::nearlyAlikeTextsKeepTheirOwn()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, runs);
    m_folder->exec(QStringLiteral("CREATE TABLE Alike (ID INTEGER PRIMARY KEY, T VARCHAR(40))"));
    // 400 rows: every text comes a hundred times, so that the column keeps sharing them.
    QStringList stored;
    // In runs each text fills five rows in a row (i / 5); in turn the texts rotate one row at a
    // time (i % size).
    for (int i = 0; i < 400; ++i)
        stored << texts.at(runs ? i / 5 % texts.size() : i % texts.size());
    // One statement for all rows: a connection and a commit per row made this case slow.
    QStringList values;
    for (int i = 0; i < stored.size(); ++i)
        values << QStringLiteral("(%1, '%2')").arg(i).arg(stored.at(i));
    m_folder->exec(QStringLiteral("INSERT INTO Alike VALUES ") + values.join(QLatin1Char(',')));
    std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral("Select * From Alike Order By ID")));
    QCOMPARE(ds->recordCount(), int(stored.size()));
    for (int r = 0; r < stored.size(); ++r)
        QCOMPARE(ds->valueAt(r, 1).toString(), stored.at(r));
}

void TestDataAccess::repeatedTextsAndTheChangeLog()
{
    // 300 customers whose names and banks repeat; every fifth note Null, the next one empty.
    m_folder->exec(QStringLiteral("CREATE TABLE Cust (ID VARCHAR(6) PRIMARY KEY, Name VARCHAR(40), Bank VARCHAR(60), "
                                  "Note VARCHAR(20))"));
    // The recursive CTE numbers 0 to 299. IDs are zero-padded to six digits, names cycle by i % 3
    // and banks by i % 2. Notes are Null when i % 5 is 0, empty when it is 1, and 'n' plus i
    // otherwise.
    m_folder->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
        "INSERT INTO Cust SELECT printf('%06d', i), "
        "CASE i % 3 WHEN 0 THEN '上海东方国际贸易有限公司' WHEN 1 THEN '北京华联商厦股份有限公司' ELSE '广州白云山制药厂' END, "
        "CASE i % 2 WHEN 0 THEN '中国工商银行上海市分行浦东支行' ELSE '中国建设银行北京分行西城支行' END, "
        "CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE 'n' || i END FROM n"));
    const QString sql = QStringLiteral("Select * From Cust Order By ID");
    // Compares every cell with the database, for Null-ness and for text, so an empty note and a
    // Null note must stay apart.
    auto sameAsDatabase = [&](ClientDataSet &ds) {
        const auto rows = m_folder->rows(sql);
        QCOMPARE(ds.recordCount(), int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 4; ++c) {
                const QVariant v = ds.valueAt(r, c);
                QCOMPARE(v.isNull(), rows[r][c].isNull());
                QCOMPARE(v.toString(), rows[r][c].toString());
            }
    };
    std::unique_ptr<ClientDataSet> ds(OpenQuery(sql));
    sameAsDatabase(*ds);
    // 299 % 3 is 2, so the last row carries the third name.
    QCOMPARE(ds->valueAt(299, 1).toString(), QStringLiteral("广州白云山制药厂"));
    QVERIFY(ds->valueAt(0, 3).isNull());
    QVERIFY(!ds->valueAt(1, 3).isNull());

    // setRecNo counts from 0 here, as the notes on rows 0 and 1 show. Row 1 gets a new name, row 0
    // a Null bank, row 5 (000005) is deleted, and 999999 is appended with an empty note.
    auto edit = [&] {
        ds->setRecNo(1); // Note ''
        ds->edit();
        ds->fieldByName("Name")->setAsString(QStringLiteral("新名称"));
        ds->post();
        ds->setRecNo(0); // Note Null
        ds->edit();
        ds->fieldByName("Bank")->clear();
        ds->post();
        ds->setRecNo(5);
        ds->remove();
        ds->append();
        ds->fieldByName("ID")->setAsString(QStringLiteral("999999"));
        ds->fieldByName("Name")->setAsString(QStringLiteral("北京华联商厦股份有限公司"));
        ds->fieldByName("Note")->setAsString(QString());
        ds->post();
    };
    edit();
    ds->setRecNo(1);
    // Row 1 (1 % 3 = 1) had the second name; oldValue keeps it after the edit.
    QCOMPARE(ds->fieldByName("Name")->oldValue().toString(), QStringLiteral("北京华联商厦股份有限公司"));
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("新名称"));
    const DataPacket delta = ds->delta();
    QStringList described;
    // Writes each delta row as its status number and key: current values for an inserted row,
    // original values otherwise. Changed columns follow, which are those holding a valid value.
    for (const PacketRow &r : delta.rows()) {
        QString line = QString::number(int(r.status)) + QLatin1Char(' ') +
                       (r.status == RowStatus::Inserted ? r.values.at(0) : r.original.at(0)).toString();
        for (int c = 1; c < 4; ++c)
            if (r.status != RowStatus::Deleted && r.values.at(c).isValid())
                line += QStringLiteral(" %1=%2").arg(delta.fields().at(c).name, shown(r.values.at(c)));
        described << line;
    }
    // Statuses 2, 3 and 1 appear in the order the edits were made. The inserted row lists all its
    // columns, with the unset Bank as NULL.
    QCOMPARE(described, QStringList({"2 000001 Name=QString 新名称", "2 000000 Bank=NULL", "3 000005",
                                     "1 999999 Name=QString 北京华联商厦股份有限公司 Bank=NULL Note=QString "}));
    // Cancelled, every row is as read again.
    ds->cancelUpdates();
    sameAsDatabase(*ds);
    // Saved: the rows are located by all their values as read, empty notes as empty, Null as Null.
    edit();
    ApplyDataSet(ds.get(), QStringLiteral("Cust"));
    ds->mergeChangeLog();
    QCOMPARE(m_folder->value(QStringLiteral("Select Name From Cust Where ID = '000001'")).toString(), QStringLiteral("新名称"));
    QVERIFY(m_folder->value(QStringLiteral("Select Bank From Cust Where ID = '000000'")).isNull());
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From Cust Where ID = '000005'")).toInt(), 0);
    // The empty note is stored as empty text, not Null, which the next line checks.
    QCOMPARE(m_folder->value(QStringLiteral("Select Note From Cust Where ID = '999999'")).toString(), QString(""));
    QVERIFY(!m_folder->value(QStringLiteral("Select Note From Cust Where ID = '999999'")).isNull());
    std::unique_ptr<ClientDataSet> again(OpenQuery(sql));
    sameAsDatabase(*again);
    // After the merge the kept dataset, and a fresh read, both match the database.
    sameAsDatabase(*ds);
}

// ---------------------------------------------------------------- the kept connection

void TestDataAccess::anotherProgramsCommitsAreSeen()
{
    // Reads once first, so the module's connection is open before the other program writes.
    QCOMPARE(QueryValue(QStringLiteral("Select KMName From KM Where SID = '000001'")).toString(), QStringLiteral("银行存款"));
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
    OtherProgram other(m_folder->dbPath());
    // Committed at once, since no BEGIN is given; the next read through the module must see it.
    QCOMPARE(other.exec(QStringLiteral("UPDATE KM SET KMName = '别处改的' WHERE SID = '000001'")), SQLITE_OK);
    QCOMPARE(QueryValue(QStringLiteral("Select KMName From KM Where SID = '000001'")).toString(), QStringLiteral("别处改的"));
    // A change of the table's columns: the same statement returns them as they are now.
    QCOMPARE(other.exec(QStringLiteral("ALTER TABLE KM ADD COLUMN Extra VARCHAR(7)")), SQLITE_OK);
    QCOMPARE(other.exec(QStringLiteral("UPDATE KM SET Extra = 'e' WHERE SID = '000001'")), SQLITE_OK);
    // The same statement, now run after the table got a column, returns the new column with its
    // declared width 7.
    std::unique_ptr<ClientDataSet> after(OpenQuery(QStringLiteral("Select * From KM")));
    QCOMPARE(after->fieldCount(), km->fieldCount() + 1);
    QCOMPARE(after->fieldByName("Extra")->size(), 7);
    QVERIFY(after->locate(QStringLiteral("SID"), QStringLiteral("000001")));
    QCOMPARE(after->fieldByName("Extra")->asString(), QStringLiteral("e"));
    // Rows another program added and removed.
    QCOMPARE(other.exec(QStringLiteral("INSERT INTO KM (SID, KMName) VALUES ('8888', '新增')")), SQLITE_OK);
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From KM Where SID = '8888'")).toInt(), 1);
    QCOMPARE(other.exec(QStringLiteral("DELETE FROM KM WHERE SID = '8888'")), SQLITE_OK);
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From KM Where SID = '8888'")).toInt(), 0);
    // What another program's transaction has not committed yet is not seen.
    QCOMPARE(other.exec(QStringLiteral("BEGIN; UPDATE KM SET KMName = '未提交' WHERE SID = '000001'")), SQLITE_OK);
    QCOMPARE(QueryValue(QStringLiteral("Select KMName From KM Where SID = '000001'")).toString(), QStringLiteral("别处改的"));
    QCOMPARE(other.exec(QStringLiteral("COMMIT")), SQLITE_OK);
    QCOMPARE(QueryValue(QStringLiteral("Select KMName From KM Where SID = '000001'")).toString(), QStringLiteral("未提交"));
}

void TestDataAccess::noLockIsHeldBetweenCalls()
{
    // After each kind of call another program can take the database for itself at once.
    OtherProgram other(m_folder->dbPath());
    // BEGIN EXCLUSIVE only succeeds when no other connection holds any lock on the file. Each
    // check after a call therefore proves the module kept none, even while its connection stays
    // open.
    auto otherCanWrite = [&] {
        if (other.exec(QStringLiteral("BEGIN EXCLUSIVE")) != SQLITE_OK)
            return false;
        return other.exec(QStringLiteral("COMMIT")) == SQLITE_OK;
    };
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Order By SID")));
    QVERIFY(otherCanWrite());
    QueryData(QStringLiteral("Select * From KM Where 1 = 2"));
    QVERIFY(otherCanWrite());
    RunSQL(QStringLiteral("Update KM Set Remark = 'r' Where SID = '000003'"));
    QVERIFY(otherCanWrite());
    GetNewBillID(QStringLiteral("001"));
    QVERIFY(otherCanWrite());
    km->edit();
    km->fieldByName("Remark")->setAsString(QStringLiteral("saved"));
    km->post();
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    QVERIFY(otherCanWrite());
    // Merging first makes the keyed save below carry only the new Remark.
    km->mergeChangeLog();
    km->edit();
    km->fieldByName("Remark")->setAsString(QStringLiteral("keyed"));
    km->post();
    ApplyDataSetKeyed(km.get(), QStringLiteral("KM"), QStringLiteral("SID"));
    QVERIFY(otherCanWrite());
    // A failing read must not leave a lock behind either.
    QVERIFY(errorOf([] { QueryData(QStringLiteral("Select * From NoSuchTable")); }).startsWith(QStringLiteral("Error in GetDataSet")));
    QVERIFY(otherCanWrite());
    QVERIFY(!frmDataAccess()->GetTableList(DBConnectionString).isEmpty());
    QVERIFY(otherCanWrite());
}

void TestDataAccess::lockHeldByAnotherProgram_data()
{
    // lock is the statement the other program holds the file with, call the module routine to try,
    // and expected the exact error text.
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    // One wording, what was not done on a line of its own; the statement is not shown.
    const QString locked = QStringLiteral("数据库正被其他程序使用，请稍后再试 (database is locked)");
    // The read case takes an exclusive lock so the read itself is shut out; the other cases need
    // only the write lock that BEGIN IMMEDIATE holds.
    QTest::newRow("reading") << "BEGIN EXCLUSIVE" << "read" << locked + "\n数据未能读取。";
    QTest::newRow("a statement") << "BEGIN IMMEDIATE" << "statement" << locked + "\n数据未能写入。";
    QTest::newRow("a bill number") << "BEGIN IMMEDIATE" << "number" << locked + "\n未能取得票据编号。";
    // A save uses the save suffix, not a line of its own.
    QTest::newRow("a save") << "BEGIN IMMEDIATE" << "save" << locked + ",不能保存!";
}

void TestDataAccess::lockHeldByAnotherProgram()
{
    QFETCH(QString, lock);
    QFETCH(QString, call);
    QFETCH(QString, expected);
    // A change is logged before the lock is taken, so the save case has something to write.
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where SID = '000001'")));
    km->edit();
    km->fieldByName("Remark")->setAsString(QStringLiteral("saved"));
    km->post();
    // Picks the routine by the row's call name; anything other than read, statement or number
    // saves.
    auto run = [&] {
        if (call == u"read")
            QueryData(QStringLiteral("Select * From KM"));
        else if (call == u"statement")
            RunSQL(QStringLiteral("Update KM Set Remark = 'x'"));
        else if (call == u"number")
            GetNewBillID(QStringLiteral("001"));
        else
            ApplyDataSet(km.get(), QStringLiteral("KM"));
    };
    // 300 ms makes each case give up quickly; cleanup puts the default back.
    DbConnection::setBusyTimeout(300);
    OtherProgram other(m_folder->dbPath());
    QCOMPARE(other.exec(lock), SQLITE_OK);
    QElapsedTimer t;
    t.start();
    QCOMPARE(errorOf(run), expected);
    QVERIFY(t.elapsed() >= 300); // waited for the lock before giving up
    // A failed call must end any transaction it opened and keep the change log, so the same call
    // can be retried.
    QVERIFY(!frmDataAccess()->adocnConnection().inTransaction());
    QCOMPARE(km->changeCount(), 1);
    // Once the other program lets go, the same call goes through.
    QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    QCOMPARE(errorOf(run), QStringLiteral("<no error>"));
}

void TestDataAccess::busyTimeoutIsSettable()
{
    // The program waits 5 s for a locked database; a value set later reaches the
    // module's connection that is already open, and 0 gives the 5 s back.
    QCOMPARE(DbConnection::busyTimeout(), 5000);
    // Reads once so the module's connection is already open before the timeout is changed.
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From KM Where SID = '000001'")).toInt(), 1);
    DbConnection::setBusyTimeout(300);
    QCOMPARE(DbConnection::busyTimeout(), 300);
    OtherProgram other(m_folder->dbPath());
    QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
    QElapsedTimer t;
    t.start();
    QVERIFY(errorOf([] { QueryValue(QStringLiteral("Select Count(*) From KM")); })
                .startsWith(QStringLiteral("数据库正被其他程序使用")));
    const qint64 took = t.elapsed();
    // At least 300 ms shows it waited; under 3000 shows the new 300 ms reached the open connection
    // rather than the 5000 ms default.
    QVERIFY2(took >= 300 && took < 3000, qPrintable(QString::number(took)));
    QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    // Setting 0 returns the default 5000, as the next line checks.
    DbConnection::setBusyTimeout(0);
    QCOMPARE(DbConnection::busyTimeout(), 5000);
}

void TestDataAccess::replacedOrRemovedDatabaseFile()
{
    // 7777 is absent from the current database, so finding it later proves the replaced file was
    // read.
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From KM Where SID = '7777'")).toInt(), 0);
    // Another copy of the database put in its place (as a restore does): the next call reads it.
    const QString copy = m_folder->path() + QStringLiteral("Data/copy.db");
    QVERIFY(QFile::copy(freshDatabasePath(), copy));
    // The copy is made readable and writable for its owner so the write after the swap can
    // succeed.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        // Scoped so the other program's handle is closed before the file is moved.
        OtherProgram other(copy);
        QCOMPARE(other.exec(QStringLiteral("INSERT INTO KM (SID, KMName) VALUES ('7777', '恢复的')")), SQLITE_OK);
    }
    // ::rename replaces the existing file; QFile::rename refuses when the target already exists.
    QVERIFY(::rename(copy.toUtf8().constData(), m_folder->dbPath().toUtf8().constData()) == 0);
    QCOMPARE(QueryValue(QStringLiteral("Select KMName From KM Where SID = '7777'")).toString(), QStringLiteral("恢复的"));
    RunSQL(QStringLiteral("Update KM Set Remark = 'written' Where SID = '7777'"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Remark From KM Where SID = '7777'")).toString(), QStringLiteral("written"));
    // The file gone: the call fails as on a missing database, and no file is made.
    QVERIFY(QFile::rename(m_folder->dbPath(), m_folder->path() + QStringLiteral("Data/away.db")));
    const QString err = errorOf([] { QueryValue(QStringLiteral("Select Count(*) From KM")); });
    // The message carries the missing file's path in quotes between the read prefix and the
    // statement.
    QCOMPARE(err, QStringLiteral("Error in GetDataSet\r\n无法打开数据库: 文件 \"%1\" 不存在\r\nSelect Count(*) From KM")
                      .arg(m_folder->dbPath()));
    // The failed call must not have created an empty file at the old path.
    QVERIFY(!QFile::exists(m_folder->dbPath()));
    // Moved back, the next call reads the file again, with the Remark written earlier.
    QVERIFY(QFile::rename(m_folder->path() + QStringLiteral("Data/away.db"), m_folder->dbPath()));
    QCOMPARE(QueryValue(QStringLiteral("Select Remark From KM Where SID = '7777'")).toString(), QStringLiteral("written"));
}

QTEST_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
