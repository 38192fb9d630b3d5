// The data-access service against real SQLite files: reading, applying deltas, the
// row-location rules, error texts, transactions, the table list and the translator.
#include "core/PubConstant.h"
#include "core/QXPubDataCenter.h"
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
#include <thread>

class TestDataAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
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

private:
    std::unique_ptr<TestProgramFolder> m_folder;
};

void TestDataAccess::init()
{
    m_folder = std::make_unique<TestProgramFolder>();
}

void TestDataAccess::cleanup()
{
    m_folder.reset();
}

static QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

static void insertBill(TestProgramFolder &f, const QString &id, double amount)
{
    f.exec(QStringLiteral("INSERT INTO PiaoJu (BillID, PJTypeID, State, CPDate, XiaoxieJiner, Remark) "
                          "VALUES ('%1', '001', '0', '2008-03-05', %2, 'r')")
               .arg(id)
               .arg(amount));
}

void TestDataAccess::queryTypesWidthsAndFlags()
{
    insertBill(*m_folder, QStringLiteral("ZP-2008-03-05-0001"), 12.5);
    std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral("Select * From PiaoJu")));
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(ds->fieldByName("BillID")->dataType(), FieldType::String);
    QCOMPARE(ds->fieldByName("BillID")->size(), 40);
    QCOMPARE(ds->fieldByName("PJTypeID")->size(), 3);
    QCOMPARE(ds->fieldByName("CPDate")->dataType(), FieldType::Date);
    QCOMPARE(ds->fieldByName("CPDate")->asDate(), QDate(2008, 3, 5));
    QCOMPARE(ds->fieldByName("XiaoxieJiner")->dataType(), FieldType::Float);
    QCOMPARE(ds->fieldByName("XiaoxieJiner")->asFloat(), 12.5);
    QCOMPARE(ds->fieldByName("ZSNum1")->dataType(), FieldType::Integer);
    QVERIFY(ds->fieldByName("ZSNum1")->isNull());
    QCOMPARE(ds->fieldByName("Remark")->providerFlags(), pfInUpdate | pfInWhere);
    QVERIFY(!ds->fieldByName("BillID")->isReadOnly());
    // Computed columns take their type from the value.
    std::unique_ptr<ClientDataSet> c(OpenQuery(QStringLiteral("Select Count(*) AS N, Max(SID) From KM")));
    QCOMPARE(c->field(0)->dataType(), FieldType::Integer);
    QCOMPARE(c->field(1)->dataType(), FieldType::String);
}

void TestDataAccess::billNumbersAreDrawnThroughTheModule()
{
    const QString first = GetNewBillID(QStringLiteral("001"));
    QVERIFY2(first.startsWith(QStringLiteral("ZP-")) && first.endsWith(QStringLiteral("-0001")), qPrintable(first));
    QVERIFY(GetNewBillID(QStringLiteral("002")).endsWith(QStringLiteral("-0002")));
}

void TestDataAccess::queryValueOnNoRowsIsNull()
{
    const QVariant none = QueryValue(QStringLiteral("Select KMName From KM Where SID = 'none'"));
    QVERIFY(dsIsNull(none));
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From BillClass")).toInt(), 11);
}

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
    QCOMPARE(err, QStringLiteral("字段值不能重复！,不能保存!"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '900'")).toInt(), 0);
    // The change logs stay, so the user can correct and save again.
    QCOMPARE(km->changeCount(), 1);
    QCOMPARE(bz->changeCount(), 1);
    bz->first();
    QVERIFY(bz->locate("BZName", QStringLiteral("重复")));
    bz->remove();
    ApplyDataSets({km.get(), bz.get()}, {QStringLiteral("KM"), QStringLiteral("BiZhong")});
    QCOMPARE(m_folder->value(QStringLiteral("Select KMName From KM Where SID = '900'")).toString(), QStringLiteral("新科目"));
}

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
    QCOMPARE(err, QStringLiteral("Record not found or changed by another user,不能保存!"));
    QVERIFY(m_folder->value(QStringLiteral("Select CustomName From SPDanWei Where CustomID = '%1'").arg(id)).toString()
            != QStringLiteral("改名"));
    // A delete of a changed row fails the same way.
    sp->cancelUpdates();
    sp->remove();
    QVERIFY(errorOf([&] { ApplyDataSet(sp.get(), QStringLiteral("SPDanWei")); }).startsWith(QStringLiteral("Record not found")));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From SPDanWei Where CustomID = '%1'").arg(id)).toInt(), 1);
}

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
    ApplyDataSet(bill.get(), BillTableName);
    const auto rows = m_folder->rows(QStringLiteral("Select BillID, XiaoxieJiner, CPDate, Remark From PiaoJu Order By BillID"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toDouble(), 99.5);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("2009-01-02"));
    QCOMPARE(rows[0][3].toString(), QStringLiteral("changed elsewhere")); // only changed fields are written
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
    m_folder->exec(QStringLiteral("INSERT INTO KM (SID, KMName, KMZJM, Remark, KHTypeID) VALUES ('777', 'n', NULL, NULL, NULL)"));
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where SID = '777'")));
    km->edit();
    km->fieldByName("KMName")->setAsString(QStringLiteral("有空值"));
    km->post();
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    km->mergeChangeLog();
    QCOMPARE(m_folder->value(QStringLiteral("Select KMName From KM Where SID = '777'")).toString(), QStringLiteral("有空值"));
    km->remove();
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '777'")).toInt(), 0);
}

void TestDataAccess::updateErrorSkipsRowsWithoutChanges()
{
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Order By SID")));
    QVERIFY(km->recordCount() >= 2);
    km->first();
    km->edit();
    km->fieldByName("KMName")->setAsString(km->fieldByName("KMName")->asString()); // logged, nothing changed
    km->post();
    km->next();
    const QString sid = km->fieldByName("SID")->asString();
    km->edit();
    km->fieldByName("Remark")->setAsString(QStringLiteral("applied"));
    km->post();
    QCOMPARE(km->changeCount(), 2);
    ApplyDataSet(km.get(), QStringLiteral("KM"));
    QCOMPARE(m_folder->value(QStringLiteral("Select Remark From KM Where SID = '%1'").arg(sid)).toString(),
             QStringLiteral("applied"));
    UpdateErrorResponse r = UpdateErrorResponse::Abort;
    TfrmDataAccess::AProviderUpdateError(QStringLiteral("语法错误 (缺少 SET 关键字)"), r);
    QCOMPARE(r, UpdateErrorResponse::Skip);
    r = UpdateErrorResponse::Skip;
    TfrmDataAccess::AProviderUpdateError(QStringLiteral("MISSING SET KEYWORD"), r);
    QCOMPARE(r, UpdateErrorResponse::Abort);
}

void TestDataAccess::writeErrorsAreTranslated_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // a missing value also names its column
    QTest::newRow("not null") << "SID" << QVariant(dsNull()) << "字段值不能为空！,不能保存!（字段：SID）";
    QTest::newRow("duplicate key") << "SID" << QVariant("001") << "字段值不能重复！,不能保存!";
    QTest::newRow("too long") << "KMZJM" << QVariant(QString(51, QLatin1Char('x')))
                              << "字段 KMZJM 的值超出长度或格式不符,不能保存!";
}

void TestDataAccess::writeErrorsAreTranslated()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    m_folder->exec(QStringLiteral("INSERT INTO KM (SID, KMName) VALUES ('001', 'one') ON CONFLICT DO NOTHING"));
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where 1 = 2")));
    km->append();
    km->fieldByName("SID")->setAsString(QStringLiteral("555"));
    km->fieldByName(field)->setValue(value);
    km->post();
    QCOMPARE(errorOf([&] { ApplyDataSet(km.get(), QStringLiteral("KM")); }), expected);
}

void TestDataAccess::getDataForUpdate()
{
    const QString sql = QStringLiteral(
        " Select A.GROUPID,A.OPERATORID,B.GroupName,C.OperatorName  From PUBOPERVSGROUP  A,PUBOPERATORGROUP B, "
        "PUBOperator C  Where A.GROUPID = B.GROUPID   and  A.OperatorID = C.OperatorID    and  A.GROUPID = 'G001'");
    DataPacket data;
    QueryDataForUpdate(sql, {QStringLiteral("GroupName"), QStringLiteral("operatorname")}, data);
    ClientDataSet ds;
    ds.setData(data);
    QCOMPARE(ds.fieldByName("GroupName")->providerFlags(), ProviderFlags());
    QCOMPARE(ds.fieldByName("OperatorName")->providerFlags(), ProviderFlags());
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
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From PUBOperVsGroup Where OperatorID = '0002'")).toInt(), 1);
    QVERIFY(m_folder->value(QStringLiteral("Select GroupName From PUBOperatorGroup Where GroupID = 'G001'")).toString()
            != QStringLiteral("ignored"));

    QCOMPARE(errorOf([&] { QueryDataForUpdate(sql, {QStringLiteral("Nope")}, data); }),
             QStringLiteral("Error in GetDataForUpdate \r\nField 'Nope' not found\r\n") + sql);
}

void TestDataAccess::errorTextsCarryTheStatement()
{
    const QString bad = QStringLiteral("Select * From NoSuchTable");
    const QString readErr = errorOf([&] { QueryData(bad); });
    QVERIFY2(readErr.startsWith(QStringLiteral("Error in GetDataSet\r\n")), qPrintable(readErr));
    QVERIFY(readErr.endsWith(QStringLiteral("\r\n") + bad));
    QVERIFY(readErr.contains(QStringLiteral("no such table")));
    const QString execErr = errorOf([&] { RunSQL(QStringLiteral("Update NoSuchTable Set A = 1")); });
    QVERIFY2(execErr.startsWith(QStringLiteral("Error in ExecSQL:\r\nUpdate NoSuchTable Set A = 1\r\n")), qPrintable(execErr));
    QVERIFY(execErr.contains(QStringLiteral("no such table")));
    // No dataset is handed out when the query fails.
    QVERIFY_THROWS_EXCEPTION(AppError, OpenQuery(bad));
    QVERIFY_THROWS_EXCEPTION(AppError, frmDataAccess()->OpenClientDataSet(DBConnectionString, bad));
}

void TestDataAccess::execSQLIsOneTransaction()
{
    const QString sql = QStringLiteral(
        "Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('901','a','0',1); "
        "Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('901','b','0',1)");
    const QString err = errorOf([&] { RunSQL(sql); });
    QVERIFY(err.startsWith(QStringLiteral("Error in ExecSQL:\r\n") + sql + QStringLiteral("\r\n")));
    QVERIFY(err.contains(QStringLiteral("重复键")));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao Where SID = '901'")).toInt(), 0);
    RunSQL(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values( '902','it''s','0',1)"));
    QCOMPARE(m_folder->value(QStringLiteral("Select ZYName From ZhaiYao Where SID = '902'")).toString(), QStringLiteral("it's"));
}

void TestDataAccess::applyReturnsFalseOnlyWithoutDelta()
{
    QVERIFY(!frmDataAccess()->ApplyDelta(DBConnectionString, dsNull(), QString(), QStringLiteral("KM")));
    QVERIFY(!frmDataAccess()->ApplyDelta(DBConnectionString, QVariant(), QString(), QStringLiteral("KM")));
    QVERIFY(!frmDataAccess()->ApplyDeltas(DBConnectionString, dsNull(), {QStringLiteral("KM")}));
    QVERIFY(!frmDataAccess()->ApplyDeltas(DBConnectionString, QVariant(), {QStringLiteral("KM")}));
    // A list of Null and Empty elements commits an empty transaction.
    QVERIFY(frmDataAccess()->ApplyDeltas(DBConnectionString, QVariantList{dsNull(), QVariant()}, {QStringLiteral("KM"), QString()}));
    // Connection errors come with their own text.
    const QString err = errorOf([&] {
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
    GetDelta(km.get(), delta);
    QVERIFY(DataPacket::isPacket(delta));
    const QString err = errorOf([&] { frmDataAccess()->ApplyDelta(DBConnectionString, delta, QStringLiteral("SID"), QString()); });
    QVERIFY(err.endsWith(QStringLiteral(",不能保存!")));
    QVERIFY(errorOf([&] { ApplyDataSets({km.get()}, {QString()}); }).endsWith(QStringLiteral(",不能保存!")));
    QVERIFY(frmDataAccess()->ApplyDelta(DBConnectionString, delta, QStringLiteral("SID"), QStringLiteral("KM")));
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '950'")).toInt(), 1);
}

void TestDataAccess::keyedApplyWithoutChangesDoesNothing()
{
    std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
    // A pending edit without a change is cancelled, so there is nothing to apply.
    km->edit();
    ApplyDataSetKeyed(km.get(), QStringLiteral("NoSuchTable"), QStringLiteral("SID"));
    QCOMPARE(km->state(), DataSetState::Browse);
    // A pending edit with a change is posted and applied.
    km->edit();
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
    QVERIFY(!frmDataAccess()->adocnConnection().inTransaction());
    km->last();
    km->remove();
    ApplyDataSetKeyed(km.get(), QStringLiteral("KM"), QStringLiteral("SID"));
    QCOMPARE(m_folder->value(QStringLiteral("Select KMName From KM Where SID = '960'")).toString(), QStringLiteral("新"));
}

void TestDataAccess::tableListDropsBrokenViews()
{
    m_folder->exec(QStringLiteral("CREATE TABLE Scratch (A TEXT)"));
    m_folder->exec(QStringLiteral("CREATE VIEW GoodView AS SELECT SID FROM KM"));
    m_folder->exec(QStringLiteral("CREATE VIEW BadView AS SELECT A FROM Scratch"));
    m_folder->exec(QStringLiteral("DROP TABLE Scratch"));
    const QStringList tables = frmDataAccess()->GetTableList(DBConnectionString).split(QLatin1Char(','));
    QVERIFY(tables.contains(QStringLiteral("PiaoJu")));
    QVERIFY(tables.contains(QStringLiteral("MainMenuRight")));
    QVERIFY(tables.contains(QStringLiteral("GoodView")));
    QVERIFY(!tables.contains(QStringLiteral("BadView")));
    QCOMPARE(tables.size(), 16);
    QCOMPARE(tables.first(), QStringLiteral("PiaoJu")); // the database's order
    QCOMPARE(frmDataAccess()->GetTableList(QStringLiteral("Provider=SQLite;Data Source=/no/such/file.db")), QString());
    QCOMPARE(frmDataAccess()->GetTableList(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb")), QString());
}

void TestDataAccess::dateLiteralsReachTheEngine()
{
    insertBill(*m_folder, QStringLiteral("A"), 1);
    m_folder->exec(QStringLiteral("UPDATE PiaoJu SET CPDate = '2008-12-31' WHERE BillID = 'A'"));
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where CPDate >= #2008-12-01# and CPDate <= #2008-12-31#")).toInt(), 1);
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where CPDate >= #12/01/2008# and CPDate <= #12/31/2008#")).toInt(), 1);
    QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where CPDate > #2009-1-1#")).toInt(), 0);
    // The one-time key fix of the counter table runs on this engine.
    RunSQL(QStringLiteral("Delete From PubMaxID Where TableName IS NULL or TableName = '' "));
    RunSQL(QStringLiteral("Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "));
    RunSQL(QStringLiteral("Alter Table PubMaxID Drop Constraint PrimaryKey "));
}

void TestDataAccess::translator_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("iso date") << "Where D = #2008-03-05#" << "Where D = '2008-03-05'";
    QTest::newRow("short iso date") << "Where D = #2008-3-5#" << "Where D = '2008-03-05'";
    QTest::newRow("us date") << "Where D >= #03/05/2008#" << "Where D >= '2008-03-05'";
    QTest::newRow("date and time") << "Where D < #2008-03-05 8:05:09#" << "Where D < '2008-03-05 08:05:09'";
    QTest::newRow("quoted text untouched") << "Where A = '#2008-03-05#' and B = #2008-03-05#"
                                           << "Where A = '#2008-03-05#' and B = '2008-03-05'";
    QTest::newRow("doubled quotes") << "Where A = 'it''s #1/2/2003# [x]' and [B] = 1"
                                    << "Where A = 'it''s #1/2/2003# [x]' and \"B\" = 1";
    QTest::newRow("not a date") << "Where A = #abc#" << "Where A = #abc#";
    QTest::newRow("invalid date") << "Where A = #2008-02-30#" << "Where A = #2008-02-30#";
    QTest::newRow("add primary key")
        << "Alter Table PubMaxID Add Constraint PrimaryKey Primary Key (TableName,ObjectValue) "
        << "CREATE UNIQUE INDEX \"PubMaxID_PrimaryKey\" ON \"PubMaxID\" (TableName,ObjectValue)";
    QTest::newRow("drop constraint") << "Alter Table PubMaxID Drop Constraint PrimaryKey "
                                     << "DROP INDEX \"PubMaxID_PrimaryKey\"";
    QTest::newRow("like pattern kept") << "Where A LIKE '%#%'" << "Where A LIKE '%#%'";
    QTest::newRow("extract") << "Where EXTRACT(HOUR From CPDate)>8 and EXTRACT(MINUTE From CPDate)>5"
                             << "Where CAST(strftime('%H', CPDate) AS INTEGER)>8 and CAST(strftime('%M', CPDate) AS INTEGER)>5";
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
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("out");
    QTest::newRow("null") << "  字段 T.A 的值不能为 NULL " << "字段值不能为空！";
    QTest::newRow("null is case-sensitive") << "value is null" << "value is null";
    QTest::newRow("duplicate") << "出现重复键: T.A" << "字段值不能重复！";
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
    const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + m_folder->path() + QStringLiteral("Data/none.db");
    DataPacket d;
    const QString err = errorOf([&] { frmDataAccess()->GetDataSet(cs, QStringLiteral("Select 1"), d); });
    QVERIFY(err.startsWith(QStringLiteral("Error in GetDataSet\r\n")));
    QVERIFY(!QFile::exists(m_folder->path() + QStringLiteral("Data/none.db")));
}

void TestDataAccess::lockedDatabaseIsWaitedFor()
{
    // Another program holds the write lock for a moment: the save waits for it.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(m_folder->dbPath().toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE KM SET Remark = 'other'", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    QElapsedTimer t;
    t.start();
    QString err;
    try {
        RunSQL(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values('903','wait','0',1)"));
    } catch (const AppError &e) {
        err = e.message();
    }
    release.join();
    sqlite3_close(other);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(t.elapsed() >= 300);
    QCOMPARE(m_folder->value(QStringLiteral("Select Count(*) From ZhaiYao Where SID = '903'")).toInt(), 1);
}

void TestDataAccess::transactionGuardKeepsOnlyWhatWasCommitted()
{
    DbConnection cn;
    cn.open(DBConnectionString);
    auto km = [&](const QString &sid) {
        return m_folder->value(QStringLiteral("Select Count(*) From KM Where SID = '%1'").arg(sid)).toInt();
    };
    const QString insert = QStringLiteral("Insert Into KM (SID, KMName) Values ('%1', '试')");

    // Committed: stays.
    {
        Transaction tr(cn);
        cn.exec(insert.arg(QStringLiteral("971")));
        tr.commit();
        QVERIFY(!tr.isActive());
    }
    QCOMPARE(km(QStringLiteral("971")), 1);

    // Left without a commit: rolled back.
    {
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
    m_folder.reset();
    QCOMPARE(frmDataAccess(), nullptr);
    QCOMPARE(errorOf([] { QueryValue(QStringLiteral("Select 1")); }), QStringLiteral("数据访问模块未创建"));
}

QTEST_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
