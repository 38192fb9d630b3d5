// Settings file, date formats, the shipped database and the single-instance hand-over.
#include "core/QXPubFuncSettings.h"
#include "system/apperror.h"
#include "system/appdirs.h"
#include "system/clock.h"
#include "settings/formatsettings.h"
#include "settings/inifile.h"
#include "ui/msgbox.h"
#include "settings/regstore.h"
#include "system/safefile.h"
#include "system/singleinstance.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "ui/application.h"
#include "core/uPubVar.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// The slots are declared here and defined below; the test runner runs them in this order.
class TestFoundation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iniKeepsOrderAndOtherLines();
    void iniKeysIgnoreCase();
    void iniValuesAreTakenAsTheyStand();
    void iniValueCannotAddLines_data();
    void iniValueCannotAddLines();
    void iniSeveralKeysInOneRewrite_data();
    void iniSeveralKeysInOneRewrite();
    void iniSeveralKeysAllOrNone();
    void iniSeveralKeysAlreadyThereNotRewritten();
    void startupDefaultsAreWrittenBack();
    void resetConnectionStringReplacesValue();
    void registryStoreRoundTrip();
    void parseDate_data();
    void parseDate();
    void formatDate();
    void schemaHasFifteenTablesAndSeedRows();
    void schemaBehaviour_data();
    void schemaBehaviour();
    void blankBillRowsGetDistinctBillIDs();
    void handOverReachesTheRunningCopy();
    void handOverOnlyToACopyOfOurOwn();
    void secondCopyHandsOverToTheFirst();
    void unwritableSettingsFileDoesNotCrashTheStart();
    void messageBoxButtonsReadChinese();
    void messageBoxesShowTheirWholeTitle();
};

void TestFoundation::iniKeepsOrderAndOtherLines()
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/a.ini";
    // The file mixes a comment line, a blank line between sections and CRLF line ends, all of
    // which must come through the writes.
    QVERIFY(writeFile(p, "; kept comment\r\n[Zeta]\r\nb=2\r\n\r\n[Alpha]\r\na=1\r\n"));
    IniFile ini(p);
    ini.writeString("Alpha", "c", "3");
    ini.writeString("Zeta", "b", "20");
    ini.writeString("新节", "键", "值,带逗号");
    // A changed key is rewritten in place, and a new key in an existing section goes after its
    // last key, so c=3 follows a=1. A new section is appended after a blank line, and the comma in
    // the value stays as written.
    QCOMPARE(QString::fromUtf8(readFile(p)), QStringLiteral("; kept comment\r\n[Zeta]\r\nb=20\r\n\r\n[Alpha]\r\na=1\r\nc=3\r\n\r\n[新节]\r\n键=值,带逗号\r\n"));
    QCOMPARE(ini.sectionNames(), QStringList({"Zeta", "Alpha", "新节"}));
    // The section lookup ignores case, so "alpha" finds Alpha.
    QCOMPARE(ini.keys("alpha"), QStringList({"a", "c"}));
}

void TestFoundation::iniKeysIgnoreCase()
{
    QTemporaryDir dir;
    IniFile ini(dir.path() + "/b.ini");
    // A missing file reads as empty, or as the default when one is given.
    QCOMPARE(ini.readString("DBCN", "DBConnection"), QString());
    QCOMPARE(ini.readString("DBCN", "DBConnection", "def"), QString("def"));
    ini.writeString("DBCN", "DBConnection", "x");
    // Writing with another case replaces the same key, so a single key remains, and the read in a
    // third case finds it.
    ini.writeString("dbcn", "dbconnection", "y");
    QCOMPARE(ini.readString("DbCn", "DBCONNECTION"), QString("y"));
    QCOMPARE(ini.keys("DBCN").size(), 1);
    // deleteKey also matches without case, so after it the read falls back to the default.
    ini.deleteKey("DBCN", "DBCONNECTION");
    QCOMPARE(ini.readString("DBCN", "DBConnection", "gone"), QString("gone"));
}

void TestFoundation::iniValuesAreTakenAsTheyStand()
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/c.ini";
    // The file begins with a UTF-8 byte-order mark and uses LF line ends. The value holds '=',
    // ';', a backslash and a space.
    QVERIFY(writeFile(p, "\xEF\xBB\xBF[DBCN]\nDBConnection=Provider=SQLite;Data Source=C:\\a b\\PJMain.db\n"));
    IniFile ini(p);
    // The line is split at its first '=' only, and the mark does not become part of the section
    // name.
    QCOMPARE(ini.readString("DBCN", "DBConnection"), QString("Provider=SQLite;Data Source=C:\\a b\\PJMain.db"));
}

// A value written back from the database or a typed box (an operator ID, a drawer's
// code, a sub-kind) stays one value: a line break in it must neither add a section
// or key (here the password key) nor change the file.
void TestFoundation::iniValueCannotAddLines_data()
{
    QTest::addColumn<QString>("value");
    // Each row tries a different line-break form to smuggle a [Security] section, or, in the last
    // row, a second key of the same section.
    QTest::newRow("LF") << "0001\n[Security]\nPswKey=12345678";
    QTest::newRow("CRLF") << "0001\r\n[Security]\r\nPswKey=12345678";
    QTest::newRow("CR") << "0001\r[Security]\rPswKey=12345678";
    QTest::newRow("into the same section") << "0001\r\nLoginName=x";
}

void TestFoundation::iniValueCannotAddLines()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString p = dir.path() + "/d.ini";
    QVERIFY(writeFile(p, "[DBCN]\r\nDBConnection=x\r\n[Login]\r\nLoginID=0002\r\n"));
    const QString before = QString::fromUtf8(readFile(p));
    IniFile ini(p);
    bool refused = false;
    try {
        // The write must throw AppError, and the checks below show that neither the object's view
        // nor the file changed.
        ini.writeString("Login", "LoginID", value);
    } catch (const AppError &) {
        refused = true;
    }
    // The in-memory sections are checked as well as the file, so a refused value leaves no trace
    // in the object either.
    QVERIFY(!ini.sectionExists("Security"));
    QCOMPARE(ini.readString("Security", "PswKey"), QString());
    QCOMPARE(ini.keys("Login"), QStringList{"LoginID"});
    QCOMPARE(ini.readString("Login", "LoginID"), QString("0002"));
    QCOMPARE(QString::fromUtf8(readFile(p)), before);
    QVERIFY(refused);
}

// A bill window's save remembers two keys: they are written in one rewrite of the
// file, which then reads exactly as after two writes one after the other.
void TestFoundation::iniSeveralKeysInOneRewrite_data()
{
    // An empty before means no file is written at all.
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file") << QByteArray() << QByteArray("[PJCreate]\r\nZhiPiaoEndCustomID=000007\r\nZhiPiaoType=转帐\r\n");
    QTest::newRow("no section")
        << QByteArray("[Login]\r\nLoginID=0001\r\n")
        << QByteArray("[Login]\r\nLoginID=0001\r\n\r\n[PJCreate]\r\nZhiPiaoEndCustomID=000007\r\nZhiPiaoType=转帐\r\n");
    // The section and keys are found without case and keep the case already in the file. Values
    // change in place, and DianHuiType and the following section are untouched.
    QTest::newRow("both keys there, another section after")
        << QByteArray("[pjcreate]\r\nzhipiaotype=现金\r\nZhiPiaoEndCustomID=000001\r\nDianHuiType=电汇\r\n\r\n[Login]\r\nLoginID=0001\r\n")
        << QByteArray("[pjcreate]\r\nzhipiaotype=转帐\r\nZhiPiaoEndCustomID=000007\r\nDianHuiType=电汇\r\n\r\n[Login]\r\nLoginID=0001\r\n");
    // The two blank lines after the section stay after the appended key, not before it.
    QTest::newRow("one key there, blank lines kept after the section")
        << QByteArray("[PJCreate]\r\nZhiPiaoEndCustomID=000001\r\n\r\n\r\n[Login]\r\nLoginID=0001\r\n")
        << QByteArray("[PJCreate]\r\nZhiPiaoEndCustomID=000007\r\nZhiPiaoType=转帐\r\n\r\n\r\n[Login]\r\nLoginID=0001\r\n");
}

void TestFoundation::iniSeveralKeysInOneRewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString p = dir.path() + "/QXPD.ini";
    if (!before.isEmpty())
        QVERIFY(writeFile(p, before));
    int rewrites = 0;
    // The handler is called once per write of QXPD.ini and returns the full size, so every write
    // goes through while the calls are counted.
    SafeFile::setDiskSpaceHandler([&](const QString &path, qint64 size) {
        if (QFileInfo(path).fileName() == QLatin1String("QXPD.ini"))
            ++rewrites;
        return size;
    });
    IniFile(p).writeStrings("PJCreate", {{"ZhiPiaoEndCustomID", "000007"}, {"ZhiPiaoType", QStringLiteral("转帐")}});
    SafeFile::setDiskSpaceHandler({});
    // Both keys went in a single rewrite, not in two.
    QCOMPARE(rewrites, 1);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromUtf8(after));
}

// A value with a line break anywhere in the batch, or a disk that takes nothing:
// no key of the batch is written, the file stays as it was.
void TestFoundation::iniSeveralKeysAllOrNone()
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/QXPD.ini";
    QVERIFY(writeFile(p, "[PJCreate]\r\nZhiPiaoEndCustomID=000001\r\nZhiPiaoType=现金\r\n"));
    const QString before = QString::fromUtf8(readFile(p));
    IniFile ini(p);
    bool refused = false;
    try {
        // The first pair is valid, but the second value holds a line break, so the whole batch is
        // refused and the first key is not written either.
        ini.writeStrings("PJCreate", {{"ZhiPiaoEndCustomID", "000007"}, {"ZhiPiaoType", "转帐\r\n[Security]"}});
    } catch (const AppError &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(QString::fromUtf8(readFile(p)), before);

    // Returning 0 means the disk takes nothing for any file, so the rewrite fails as a whole.
    SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(0); });
    refused = false;
    try {
        ini.writeStrings("PJCreate", {{"ZhiPiaoEndCustomID", "000007"}, {"ZhiPiaoType", QStringLiteral("转帐")}});
    } catch (const AppError &) {
        refused = true;
    }
    SafeFile::setDiskSpaceHandler({});
    QVERIFY(refused);
    QCOMPARE(QString::fromUtf8(readFile(p)), before);
    // The read goes through the same IniFile object, so its cached view also still holds the old
    // value.
    QCOMPARE(ini.readString("PJCreate", "ZhiPiaoEndCustomID"), QStringLiteral("000001"));
}

// A save that remembers the drawer and sub-kind the file holds already does not
// rewrite it (nor wait for the disk); one value changed makes one rewrite.
void TestFoundation::iniSeveralKeysAlreadyThereNotRewritten()
{
    QTemporaryDir dir;
    const QString p = dir.path() + "/QXPD.ini";
    // The file uses LF line ends and a lower-case key, which the unchanged-bytes check below
    // relies on.
    const QByteArray before("[Login]\nLoginID=0001\n[PJCreate]\nzhipiaoendcustomid=000007\nZhiPiaoType=转帐\n");
    QVERIFY(writeFile(p, before));
    int rewrites = 0;
    SafeFile::setDiskSpaceHandler([&](const QString &, qint64 size) {
        ++rewrites;
        return size;
    });
    IniFile ini(p);
    // The values equal what is stored, with keys matched without case, so the handler is never
    // called and the file stays byte for byte the same.
    ini.writeStrings("pjcreate", {{"ZhiPiaoEndCustomID", "000007"}, {"ZhiPiaoType", QStringLiteral("转帐")}});
    QCOMPARE(rewrites, 0);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    // One changed value makes exactly one rewrite. The whole file then comes out with CRLF line
    // ends, while the keys keep the case they had.
    ini.writeStrings("PJCreate", {{"ZhiPiaoEndCustomID", "000007"}, {"ZhiPiaoType", QStringLiteral("现金")}});
    SafeFile::setDiskSpaceHandler({});
    QCOMPARE(rewrites, 1);
    QCOMPARE(QString::fromUtf8(readFile(p)), QStringLiteral("[Login]\r\nLoginID=0001\r\n[PJCreate]\r\nzhipiaoendcustomid=000007\r\nZhiPiaoType=现金\r\n"));
}

void TestFoundation::startupDefaultsAreWrittenBack()
{
    TestProgramFolder folder;
    // The fresh folder has no settings file, so both reads below fall back to defaults and write
    // them back.
    QVERIFY(!QFile::exists(folder.iniPath()));
    QCOMPARE(ReadAppCaption(false), QStringLiteral("管理系统"));
    QCOMPARE(AppCaptionText, QStringLiteral("管理系统"));
    const QString cs = GetConnectionString();
    // The default connection string points at Data/PJMain.db under the program folder.
    QCOMPARE(cs, "Provider=SQLite;Data Source=" + folder.path() + "Data/PJMain.db");
    IniFile ini(folder.iniPath());
    QCOMPARE(ini.readString("AppCaption", "AppCaptionName"), QStringLiteral("管理系统"));
    QCOMPARE(ini.readString("DBCN", "DBConnection"), cs);

    // A caption of the operator's own is kept and not overwritten.
    ini.writeString("AppCaption", "AppCaptionName", "票据打印");
    // Once a caption of the operator's own is in the file, it is read back as it stands and
    // becomes the program's title.
    QCOMPARE(ReadAppCaption(true), QStringLiteral("票据打印"));
    QCOMPARE(Application::title(), QStringLiteral("票据打印"));
    // Not Qt's display name: Qt would append it to every window's caption.
    QVERIFY(QGuiApplication::applicationDisplayName() != QStringLiteral("票据打印"));
    // A stored connection string is returned as it stands, not rebuilt from the folder.
    ini.writeString("DBCN", "DBConnection", "Provider=SQLite;Data Source=/elsewhere.db");
    QCOMPARE(GetConnectionString(), QString("Provider=SQLite;Data Source=/elsewhere.db"));
}

void TestFoundation::resetConnectionStringReplacesValue()
{
    TestProgramFolder folder;
    // The broken value is replaced by the built default, both in the file and in the global
    // DBConnectionString.
    WriteIniString("DBCN", "DBConnection", "broken");
    ResetConnectionString();
    const QString own = "Provider=SQLite;Data Source=" + folder.path() + "Data/PJMain.db";
    QCOMPARE(ReadIniString("DBCN", "DBConnection"), own);
    QCOMPARE(DBConnectionString, own);
}

void TestFoundation::registryStoreRoundTrip()
{
    TestProgramFolder folder;
    using RegStore::Root;
    RegStore::writeString(Root::LocalMachine, "SoftWare\\QXERP\\PJ", "Path", "/opt/qxpd/");
    RegStore::writeString(Root::CurrentUser, "SoftWare\\QXERP\\PJ\\Column", "TfrmX", "layout");
    QCOMPARE(RegStore::readString(Root::LocalMachine, "SoftWare\\QXERP\\PJ", "Path"), QString("/opt/qxpd/"));
    // LocalMachine and CurrentUser are kept apart: a value under one is not found under the other,
    // so the default comes back.
    QCOMPARE(RegStore::readString(Root::CurrentUser, "SoftWare\\QXERP\\PJ", "Path", "none"), QString("none"));
    QVERIFY(RegStore::valueExists(Root::CurrentUser, "SoftWare\\QXERP\\PJ\\Column", "TfrmX"));
    // The store lives in the test's folder, not in the user's real settings.
    QVERIFY(QDir(folder.path() + "registry").exists());
}

void TestFoundation::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("iso") << "2026-12-05" << QDate(2026, 12, 5);
    QTest::newRow("single digits") << "2026-1-5" << QDate(2026, 1, 5);
    // A two-digit year is placed in the century of the clock set in parseDate.
    QTest::newRow("two-digit year is this century") << "99-01-02" << QDate(2099, 1, 2);
    QTest::newRow("two-digit year 05") << "05-3-4" << QDate(2005, 3, 4);
    QTest::newRow("slashes") << "2026/02/28" << QDate(2026, 2, 28);
    QTest::newRow("with time") << "2026-02-28 13:45:10" << QDate(2026, 2, 28);
    QTest::newRow("compact") << "20260228" << QDate(2026, 2, 28);
    QTest::newRow("blanks around") << "  2026-02-28 " << QDate(2026, 2, 28);
    QTest::newRow("no such day") << "2026-02-30" << QDate();
    QTest::newRow("month 13") << "2026-13-01" << QDate();
    QTest::newRow("text") << "yesterday" << QDate();
    QTest::newRow("empty") << "" << QDate();
    // A three-digit year is not accepted.
    QTest::newRow("three-digit year") << "026-01-01" << QDate();
}

void TestFoundation::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // Two-digit years depend on the current century, so the clock is fixed for the parse and
    // cleared after it.
    Clock::setNow(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    QCOMPARE(FormatSettings::parseDate(text), expected);
    Clock::setNow(QDateTime());
}

void TestFoundation::formatDate()
{
    QCOMPARE(FormatSettings::formatDate(QDate(2026, 3, 7)), QString("2026-03-07"));
    QCOMPARE(FormatSettings::formatDate(QDate(2008, 12, 31)), QString("2008-12-31"));
    QCOMPARE(FormatSettings::formatDate(QDate(1, 1, 1)), QString("0001-01-01"));
    // Years below 1000 are padded to four digits.
    QCOMPARE(FormatSettings::formatDate(QDate(999, 10, 9)), QString("0999-10-09"));
    QCOMPARE(FormatSettings::formatDate(QDate(9999, 12, 31)), QString("9999-12-31"));
    // Years past 9999 follow Qt's own yyyy output.
    QCOMPARE(FormatSettings::formatDate(QDate(12345, 6, 7)), QDate(12345, 6, 7).toString("yyyy-MM-dd"));
    // An invalid date formats as an empty string.
    QCOMPARE(FormatSettings::formatDate(QDate()), QString());
    QCOMPARE(FormatSettings::formatDateTime(QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9))), QString("2026-03-07 08:05:09"));
    // The SQL form wraps the date in '#'.
    QCOMPARE(FormatSettings::sqlDate(QDate(2026, 3, 7)), QString("#2026-03-07#"));
    QCOMPARE(FormatSettings::parseDateTime("2026-03-07 08:05:09"), QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)));
}

void TestFoundation::schemaHasFifteenTablesAndSeedRows()
{
    TestProgramFolder folder;
    // The names are sorted, so the list below is alphabetical, not in the order the tables were
    // created.
    const auto tables = folder.rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    QStringList names;
    for (const auto &r : tables)
        names << r.first().toString();
    QCOMPARE(names, QStringList({"Banks", "BiZhong", "BillClass", "CPDanWei", "DQType", "KM", "MainMenuRight", "NewPiaoJu",
                                 "PUBOperVsGroup", "PUBOperator", "PUBOperatorGroup", "PiaoJu", "PubMaxID", "SPDanWei",
                                 "ZhaiYao"}));
    // BillClass is seeded with 11 bill rows. min || max concatenates the lowest and highest SIDs,
    // so 001 and 011 give "001011".
    QCOMPARE(folder.value("SELECT count(*) FROM BillClass WHERE TableName='PiaoJu' AND FieldName='BillID'").toInt(), 11);
    QCOMPARE(folder.value("SELECT min(BillClassSID) || max(BillClassSID) FROM BillClass").toString(), QString("001011"));
    QCOMPARE(folder.value("SELECT OperatorName FROM PUBOperator WHERE IsAdmin='1'").toString(), QStringLiteral("系统管理员"));
    QCOMPARE(folder.value("SELECT Pswd FROM PUBOperator WHERE OperatorID='0001'").toString(), QString(""));
    QCOMPARE(folder.value("SELECT count(*) FROM PUBOperVsGroup WHERE GroupID='G001'").toInt(), 1);
    QCOMPARE(folder.value("SELECT BZFuHao FROM BiZhong WHERE BZName='人民币'").toString(), QStringLiteral("￥"));
    QVERIFY(folder.value("SELECT count(*) FROM Banks").toInt() >= 4);
}

void TestFoundation::schemaBehaviour_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("ok");
    // The insert adds a row only if the subquery finds exactly one row with IDRule 'zp'. The KM
    // check in schemaBehaviour shows that the condition held.
    QTest::newRow("text compares without case")
        << "INSERT INTO KM(SID,KMName) SELECT '9','x' WHERE (SELECT count(*) FROM BillClass WHERE IDRule='zp')=1" << true;
    QTest::newRow("duplicate key") << "INSERT INTO BillClass(BillClassSID) VALUES('001')" << false;
    QTest::newRow("duplicate key in other case") << "INSERT INTO PUBOperator(OperatorID) VALUES('0001')" << false;
    // OperatorID holds 8 characters: 9 are refused and 8 accepted.
    QTest::newRow("over-long text") << "INSERT INTO PUBOperator(OperatorID) VALUES('123456789')" << false;
    QTest::newRow("text at its width") << "INSERT INTO PUBOperator(OperatorID) VALUES('12345678')" << true;
    // These 21 characters are over GroupName's width.
    QTest::newRow("over-long chinese text")
        << "INSERT INTO PUBOperatorGroup(GroupID,GroupName) VALUES('G9','一二三四五六七八九十一二三四五六七八九十一')" << false;
    QTest::newRow("date as text") << "INSERT INTO PiaoJu(BillID,CPDate) VALUES('B1','2026-12-12')" << true;
    QTest::newRow("date not in format") << "INSERT INTO PiaoJu(BillID,CPDate) VALUES('B2','12/12/2026')" << false;
    QTest::newRow("key is required") << "INSERT INTO PiaoJu(BillID) VALUES(NULL)" << false;
    // The second row differs from the first only in the case of the table name. Its refusal shows
    // that the counter's unique key compares text without case.
    QTest::newRow("counter row twice a day")
        << "INSERT INTO PubMaxID VALUES('PiaoJu','BillID','1','2026-12-12'); INSERT INTO PubMaxID VALUES('piaoju','BillID','2','2026-12-12')"
        << false;
}

void TestFoundation::schemaBehaviour()
{
    QFETCH(QString, sql);
    QFETCH(bool, ok);
    TestProgramFolder folder;
    bool succeeded = true;
    try {
        // Rows with two statements are split at "; ". Any exception marks the row as failed, even
        // when the first statement went through.
        for (const QString &s : sql.split("; "))
            folder.exec(s);
    } catch (const std::exception &) {
        succeeded = false;
    }
    QCOMPARE(succeeded, ok);
    if (QTest::currentDataTag() == QByteArray("text compares without case"))
        QCOMPARE(folder.value("SELECT count(*) FROM KM WHERE SID='9'").toInt(), 1);
}

void TestFoundation::blankBillRowsGetDistinctBillIDs()
{
    TestProgramFolder folder;
    // The first row leaves BillID out, the second gives an empty one, and the last two repeat 'X'.
    folder.exec("INSERT INTO NewPiaoJu(SID,PJSID) VALUES('000001','A1')");
    folder.exec("INSERT INTO NewPiaoJu(SID,PJSID,BillID) VALUES('000002','A2','')");
    folder.exec("INSERT INTO NewPiaoJu(SID,PJSID,BillID) VALUES('000003','A3','X')");
    folder.exec("INSERT INTO NewPiaoJu(SID,PJSID,BillID) VALUES('000004','A4','X')");
    // Four distinct non-blank IDs across four rows means each blank row got an ID and the repeated
    // 'X' got one of its own. The next check shows that the first 'X' stayed.
    QCOMPARE(folder.value("SELECT count(DISTINCT BillID) FROM NewPiaoJu WHERE BillID IS NOT NULL AND BillID<>''").toInt(), 4);
    QCOMPARE(folder.value("SELECT BillID FROM NewPiaoJu WHERE SID='000003'").toString(), QString("X"));
}

void TestFoundation::handOverReachesTheRunningCopy()
{
    // The random part keeps this run's name from meeting any other copy or run.
    const QString caption = QStringLiteral("票据测试 ") + QUuid::createUuid().toString();
    QVERIFY(!SingleInstance::handOver(caption, 200)); // nobody runs yet
    {
        SingleInstance first;
        QVERIFY(first.listen(caption));
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        QVERIFY(SingleInstance::handOver(caption, 200));
        // QTRY waits for the signal, because the request arrives through the event loop.
        QTRY_COMPARE(shown.count(), 1); // the running copy is asked to show itself
        QVERIFY(!SingleInstance::handOver(caption + QStringLiteral("x"), 200)); // another caption
        QCOMPARE(shown.count(), 1);
    }
    // Once the first copy has ended, a new start takes the name again.
    SingleInstance next;
    // After the first object is destroyed, its name is free, and listening on it succeeds again.
    QVERIFY(next.listen(caption));
}

// Another account listening under the name a clerk's copy would listen on (the
// name is made of the caption and the user name, both known to everyone): the
// clerk's start must not take it for a running copy of his own and end without a
// window, as if handed over.
void TestFoundation::handOverOnlyToACopyOfOurOwn()
{
#ifdef Q_OS_WIN
    QSKIP("local sockets are per session on Windows");
#else
    // Making a socket as another account requires root to change uid in the child.
    if (::geteuid() != 0)
        QSKIP("listening as another account needs root");
    // The other account must reach the folder the name lies in: one open to all,
    // as /tmp is, made the temporary folder for this test (the suite's own may
    // be private).
    QTemporaryDir shared(QStringLiteral("/tmp/qxpd-handover-XXXXXX"));
    QVERIFY(shared.isValid());
    // 01777 lets the child, running under another uid, create its socket in the folder, as in
    // /tmp.
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const auto restoreTmp = qScopeGuard([&] {
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });
    const QString caption = QStringLiteral("票据测试 ") + QUuid::createUuid().toString();
    // The path is computed after TMPDIR is changed, so QDir::tempPath points into the shared
    // folder.
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + SingleInstance::serverName(caption));
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    // setgid comes before setuid because after setuid the child could no longer change its group.
    if (pid == 0) {
        // The other account's program: it takes the name, lets anyone connect and
        // answers what a copy answers.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // sun_path was zeroed by the {} initialiser, and copying at most its size minus one keeps
        // a terminating zero.
        std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
        // chmod 0777 lets any account connect, as a copy's socket would.
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::chmod(path.constData(), 0777) != 0
            || ::listen(s, 8) != 0)
            ::_exit(2);
        // A byte on the pipe tells the parent that the socket is listening.
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(3);
        // The loop answers every connection as a copy would and ends only when the child is
        // killed.
        for (;;) {
            const int c = ::accept(s, nullptr, nullptr);
            if (c < 0)
                continue;
            char buffer[64];
            if (::read(c, buffer, sizeof buffer) > 0 && ::write(c, "OK\n", 3) != 3)
                ::_exit(4);
            ::close(c);
        }
    }
    // Reap's destructor kills and reaps the child and removes its socket on every way out of the
    // test, failures included.
    struct Reap
    {
        pid_t pid;
        QByteArray path;
        ~Reap()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::unlink(path.constData());
        }
    } reap{pid, path};
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    // The parent waits up to 10 s for the child's ready byte.
    const bool listening = ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    QVERIFY2(listening, "the other account's program did not start");
    struct stat st{};
    QCOMPARE(::lstat(path.constData(), &st), 0);
    // The socket at the name must belong to the other uid, so handOver faces a listener that is
    // not ours.
    QCOMPARE(st.st_uid, uid_t(65534));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!SingleInstance::handOver(caption, 200));
    // With a 200 ms timeout, under 1000 ms shows that handOver refused without waiting on the
    // other account's listener.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // Our own copy still goes on (a later copy of ours then cannot reach it: the
    // name is taken, which costs the hand-over only).
    SingleInstance own;
    // The return value is not checked, because the name is held by the other account.
    own.listen(caption);
#endif
}

void TestFoundation::secondCopyHandsOverToTheFirst()
{
    // Two real copies of the program in an empty program folder of their own, under
    // a user name of their own, so that a copy running elsewhere on the machine for
    // the same user does not take the hand-over.
    const QByteArray oldUser = qgetenv("USER");
    // A unique USER keeps a copy running elsewhere for the real user from taking the hand-over.
    qputenv("USER", "qxpd-test-" + QUuid::createUuid().toByteArray(QUuid::Id128));
    struct RestoreUser
    {
        QByteArray user;
        ~RestoreUser() { qputenv("USER", user); }
    } restoreUser{oldUser};
    QTemporaryDir dir;
    const QString exe = dir.path() + "/QXPD";
    QVERIFY(QFile::copy(stagedProgramDir() + "QXPD", exe));
    QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(dir.path() + "/Data");
    QVERIFY(QFile::copy(freshDatabasePath(), dir.path() + "/Data/PJMain.db"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform needs no display, and a private XDG_CONFIG_HOME keeps the copies out
    // of the user's settings.
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(dir.path());
    first.start(exe, {});
    QVERIFY(first.waitForStarted());
    // The connection string appearing in the settings file shows that the first copy got through
    // its start-up writes.
    QTRY_VERIFY_WITH_TIMEOUT(IniFile(dir.path() + "/QXPD.ini").readString("DBCN", "DBConnection").size() > 0, 10000);
    IniFile ini(dir.path() + "/QXPD.ini");
    QCOMPARE(ini.readString("AppCaption", "AppCaptionName"), QStringLiteral("管理系统"));
    QCOMPARE(ini.readString("DBCN", "DBConnection"), "Provider=SQLite;Data Source=" + dir.path() + "/Data/PJMain.db");
    // Wait until the first copy listens for later ones (it may be slow on a loaded machine).
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            QLocalSocket probe;
            probe.connectToServer(SingleInstance::serverName(QStringLiteral("管理系统"), QStringLiteral("QXPD")));
            return probe.waitForConnected(200);
        }(),
        20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second copy exits normally with code 0 while the first keeps running.
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

void TestFoundation::unwritableSettingsFileDoesNotCrashTheStart()
{
    // A folder stands where QXPD.ini belongs, so the caption's default cannot be
    // written back: the start reports the failure in the error box (and waits for it
    // to be answered) instead of aborting.
    QTemporaryDir dir;
    const QString exe = dir.path() + "/QXPD";
    QVERIFY(QFile::copy(stagedProgramDir() + "QXPD", exe));
    QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(dir.path() + "/Data");
    QVERIFY(QFile::copy(freshDatabasePath(), dir.path() + "/Data/PJMain.db"));
    // A folder stands at the settings file's path, so any write to it fails.
    QVERIFY(QDir().mkpath(dir.path() + "/QXPD.ini"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");

    QProcess copy;
    copy.setProcessEnvironment(env);
    copy.start(exe, {});
    QVERIFY(copy.waitForStarted());
    // A copy still running after 3 s is waiting on its error box; one that ended would report its
    // status and code in the failure text.
    const bool ended = copy.waitForFinished(3000);
    QVERIFY2(!ended, qPrintable(QString("ended with status %1, code %2").arg(copy.exitStatus()).arg(copy.exitCode())));
    QCOMPARE(copy.state(), QProcess::Running);
    copy.kill();
    copy.waitForFinished();
}

void TestFoundation::messageBoxButtonsReadChinese()
{
    // Shown for real (no test handler): read the buttons of the open box, then answer No.
    MsgBox::setHandler({});
    QStringList texts;
    // A zero-delay timer fires once the box's modal loop is running, so the active modal widget is
    // the box.
    QTimer::singleShot(0, this, [&texts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A QVERIFY inside the lambda returns only from the lambda, but the failure is still
        // recorded.
        QVERIFY(box);
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << box->button(b)->text();
        box->button(QMessageBox::No)->click();
    });
    const auto answer = MsgBox::question(nullptr, QStringLiteral("提示"), QStringLiteral("数据已经修改，是否要保存?"),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    QCOMPARE(answer, QMessageBox::No);
    // The Yes and No buttons carry accelerator marks, and Cancel has none.
    QCOMPARE(texts, (QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消")}));
    QTimer::singleShot(0, this, [&texts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        texts = {box->button(QMessageBox::Ok)->text()};
        box->button(QMessageBox::Ok)->click();
    });
    MsgBox::error(nullptr, QString(), QStringLiteral("报表模板文件不存在！"));
    QCOMPARE(texts, QStringList{QStringLiteral("确定")});
}

// QTEST_MAIN only needs the class declaration, so the last slot can be defined after it.
QTEST_MAIN(TestFoundation)
// A small box is as wide as its title needs (a window manager would cut
// "管理系统V1.49" short otherwise); a box the program gives no title shows an
// empty title bar, not the program's name.
void TestFoundation::messageBoxesShowTheirWholeTitle()
{
    // The title is saved here and set back at the end, because Application::title is shared by the
    // whole program.
    const QString before = Application::title();
    Application::setTitle(QStringLiteral("管理系统V1.49"));
    QString title;
    int width = 0, needed = 0;
    // Each singleShot fires once, so readAndClose must be called again before each box is shown.
    auto readAndClose = [&] {
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            width = box->width();
            // The needed width is worked out with the box's own font, and the box must be at least
            // that wide.
            needed = MsgBox::widthForTitle(QStringLiteral("管理系统V1.49"), box->font());
            box->button(QMessageBox::Ok)->click();
        });
    };
    readAndClose();
    MsgBox::plain(nullptr, QStringLiteral("x"));
    QCOMPARE(title, QStringLiteral("管理系统V1.49"));
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    // The width asked covers the title's text with room for the bar's buttons.
    QVERIFY(needed > QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("管理系统V1.49")) + 60);

    readAndClose();
    // The message keeps its surrounding spaces, and the title must come out blank, not the
    // program's title.
    MsgBox::show(nullptr, MsgBox::untitledError(QStringLiteral("  请输入组编号!  ")));
    QCOMPARE(title.trimmed(), QString());
    Application::setTitle(before);
}

#include "tst_foundation.moc"
