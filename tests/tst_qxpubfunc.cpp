// Shared routines: null defaults, conversions, padding, state texts,
// hierarchical codes, next keys and the registry write.
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncSettings.h"
#include "core/QXPubFuncText.h"
#include "core/BaseToolFrm.h"
#include "core/PubConstant.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/apptitle.h"
#include "ui/application.h"
#include "ui/msgbox.h"
#include "settings/regstore.h"
#include "support/files.h"
#include "support/testfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

// Qt Test runs each private slot below as a test, and a slot named X_data supplies the rows that X
// then runs once each, reading the columns back with QFETCH by name.
class TestQXPubFunc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nvl();
    void strToIntZero_data();
    void strToIntZero();
    void strToIntIsStrict();
    void padLeft_data();
    void padLeft();
    void stateText_data();
    void stateText();
    void itemVisible();
    void codeLengths_data();
    void codeLengths();
    void nextChildCode_data();
    void nextChildCode();
    void nextChildCodeRaisesOnNonNumericSegment();
    void writeRegString_data();
    void writeRegString();
    void settingsFileMustBeARegularFile_data();
    void settingsFileMustBeARegularFile();
    void readOnlySettingsFileIsLeftAsItIs();
    void startUpRefusalIsTitledWithTheCaption();
    void programFolderWithALineBreakIsNamedAsTheCause();
    void gridLayoutsNeverWrittenThroughALink_data();
    void gridLayoutsNeverWrittenThroughALink();
    void gridLayoutsKeepTheirFormat();
};

void TestQXPubFunc::nvl()
{
    // A QVariant holding nullptr is valid but null. The checks below expect NVL to swap such a
    // value for the default, to keep a non-null one, and to pass an invalid QVariant() back
    // untouched.
    const QVariant null = QVariant::fromValue(nullptr);
    QCOMPARE(NVL(null, 0), QVariant(0));
    QCOMPARE(NVL(QVariant(QMetaType::fromType<double>()), 0.0), QVariant(0.0)); // a typed null from SQL
    // A non-null value comes back with its own type: the double 12.5 stays 12.5 even though the
    // default is the int 0.
    QCOMPARE(NVL(QVariant(12.5), 0), QVariant(12.5));
    QCOMPARE(NVL(QVariant(QString()), "x"), QVariant(QString())); // an empty text is a value
    QVERIFY(!NVL(QVariant(), 0).isValid());                       // not assigned is not Null
}

void TestQXPubFunc::strToIntZero_data()
{
    // Rows give the text and the number StrToIntZero must return. Blanks around the digits are
    // trimmed, and any other non-decimal text yields 0 instead of raising.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "42" << qint64(42);
    QTest::newRow("blanks around") << "  007 " << qint64(7);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("only blanks") << "   " << qint64(0);
    QTest::newRow("letter inside") << "12a3" << qint64(0);
    QTest::newRow("decimal point") << "1.5" << qint64(0);
    QTest::newRow("negative") << "-12" << qint64(-12);
    // Hierarchy codes of five 3-digit segments need 64 bits: 001002003004005 becomes
    // 1002003004005, far past the int limit 2147483647. The sibling row differs only in its last
    // segment and must stay a distinct number.
    QTest::newRow("15-digit code") << "001002003004005" << qint64(1002003004005LL);
    QTest::newRow("15-digit sibling") << "001002003004010" << qint64(1002003004010LL);
    // Twenty nines exceed the largest qint64 (9223372036854775807, 19 digits), so the expected
    // result is 0 rather than a wrapped value.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
    // Only base 10 is read: a 0x prefix makes the text invalid, so the result is 0.
    QTest::newRow("hex") << "0x1F" << qint64(0);
}

void TestQXPubFunc::strToIntZero()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(StrToIntZero(text), value);
}

void TestQXPubFunc::strToIntIsStrict()
{
    // The strict form trims and drops leading zeros as the lenient one does, but it returns an int
    // and raises on bad input.
    QCOMPARE(StrToInt(" 0012"), 12);
    // Each text must raise AppError, and QFAIL is reached only if none is thrown. "3000000000"
    // fails because it is past int's 2147483647, although StrToIntZero would take it.
    for (const QString bad : {"", "abc", "12x", "3000000000"}) {
        try {
            StrToInt(bad);
            QFAIL(qPrintable("accepted " + bad));
        } catch (const AppError &e) {
            // The message quotes the text exactly as given, e.g. '12x' is not a valid integer
            // value.
            QCOMPARE(e.message(), "'" + bad + "' is not a valid integer value");
        }
    }
}

void TestQXPubFunc::padLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("result");
    // PadLeft fills on the left up to the width and never cuts. For "7" at width 4 it adds three
    // '0's to give "0007", and any text already at or past the width comes back unchanged.
    QTest::newRow("pads") << "7" << "0" << 4 << "0007";
    QTest::newRow("exact") << "1234" << "0" << 4 << "1234";
    QTest::newRow("never cuts") << "12345" << "0" << 3 << "12345";
    QTest::newRow("empty") << "" << "0" << 3 << "000";
    QTest::newRow("other char") << "ab" << "*" << 5 << "***ab";
    QTest::newRow("zero width") << "9" << "0" << 0 << "9";
}

void TestQXPubFunc::padLeft()
{
    QFETCH(QString, text);
    QFETCH(QString, ch);
    QFETCH(int, width);
    QFETCH(QString, result);
    // Only the first character of ch is used. Every row gives exactly one, so at(0) is always in
    // range.
    QCOMPARE(PadLeft(text, ch.at(0), width), result);
}

void TestQXPubFunc::stateText_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    // Only the exact texts "0", "1" and "2" have a state text. "3", the empty text and " 1" (which
    // has a leading blank) all give a null QString, so no trimming takes place here.
    QTest::newRow("0") << "0" << QStringLiteral("未开");
    QTest::newRow("1") << "1" << QStringLiteral("已开");
    QTest::newRow("2") << "2" << QStringLiteral("作废");
    QTest::newRow("3") << "3" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("padded") << " 1" << QString();
}

void TestQXPubFunc::stateText()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QCOMPARE(GetStateText(state), text);
}

void TestQXPubFunc::itemVisible()
{
    // The bool maps straight onto the two visibility values: true to ivAlways and false to
    // ivNever.
    QCOMPARE(BoolToItemVisible(true), ivAlways);
    QCOMPARE(BoolToItemVisible(false), ivNever);
}

void TestQXPubFunc::codeLengths_data()
{
    // segments lists each level's width, and length is the length of a given code. deeper is the
    // length of codes one level down, capped at the total, and parent is the length of the level
    // above.
    QTest::addColumn<QList<int>>("segments");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("deeper");
    QTest::addColumn<int>("parent");
    const QList<int> five{3, 3, 3, 3, 3};
    // With five segments of 3 the boundaries are 3, 6, 9, 12 and 15. A root (length 0) has
    // children of length 3 and parent length 0.
    QTest::newRow("5x3 root") << five << 0 << 3 << 0;
    QTest::newRow("5x3 level 1") << five << 3 << 6 << 0;
    QTest::newRow("5x3 level 2") << five << 6 << 9 << 3;
    QTest::newRow("5x3 level 4") << five << 12 << 15 << 9;
    // At the deepest level, length 15, there is nothing deeper, so deeper stays 15 and the parent
    // is 12. Length 18 lies past the total and gets the same answer.
    QTest::newRow("5x3 level 5") << five << 15 << 15 << 12;
    QTest::newRow("5x3 beyond") << five << 18 << 15 << 12;
    // Length 4 falls between the boundaries 3 and 6 and is treated as the level ending at 6:
    // deeper 9, parent 3.
    QTest::newRow("5x3 ragged") << five << 4 << 9 << 3;
    QTest::newRow("1x3 root") << QList<int>{3} << 0 << 3 << 0;
    QTest::newRow("1x3 level 1") << QList<int>{3} << 3 << 3 << 0;
    // Uneven widths 2 and 4 give the boundaries 2 and 6. Length 2 has children of length 6, and
    // length 6 is the last level, with parent 2.
    QTest::newRow("2,4 level 1") << QList<int>{2, 4} << 2 << 6 << 0;
    QTest::newRow("2,4 level 2") << QList<int>{2, 4} << 6 << 6 << 2;
}

void TestQXPubFunc::codeLengths()
{
    QFETCH(QList<int>, segments);
    QFETCH(int, length);
    QFETCH(int, deeper);
    QFETCH(int, parent);
    QCOMPARE(GetCodeLevelLength(length, segments), deeper);
    QCOMPARE(GetParentCodeLength(length, segments), parent);
}

void TestQXPubFunc::nextChildCode_data()
{
    QTest::addColumn<QList<int>>("segments");
    QTest::addColumn<QString>("maxSibling");
    QTest::addColumn<QString>("parentCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    const QList<int> five{3, 3, 3, 3, 3};
    const QString overflow = QStringLiteral("超出编码最大范围！");
    // With a non-empty maxSibling, its last segment is raised by one at the same width and
    // parentCode is ignored. Otherwise the parent gets a first child "001" in the next segment. On
    // overflow the code is empty and the error holds the overflow text.
    QTest::newRow("empty tree") << five << "" << "" << "001" << "";
    QTest::newRow("after sibling") << five << "001002" << "" << "001003" << "";
    QTest::newRow("sibling wins over parent") << five << "001002" << "001" << "001003" << "";
    QTest::newRow("first child") << five << "" << "001" << "001001" << "";
    QTest::newRow("first grandchild") << five << "" << "001002" << "001002001" << "";
    // The increment is numeric and zero-padded to the segment width: 009 becomes 010, not a
    // character-wise successor.
    QTest::newRow("carry into tens") << five << "009" << "" << "010" << "";
    QTest::newRow("998 -> 999") << five << "001998" << "" << "001999" << "";
    // 999 is the last value a 3-digit segment holds, so a sibling after it overflows, at any
    // depth.
    QTest::newRow("sibling full") << five << "001999" << "" << "" << overflow;
    QTest::newRow("top level full") << five << "999" << "" << "" << overflow;
    // A parent already 15 characters long has no deeper segment, so even a first child overflows.
    // A sibling at that same depth (next row) is still allowed.
    QTest::newRow("child of deepest") << five << "" << "001001001001001" << "" << overflow;
    QTest::newRow("deepest sibling") << five << "001001001001009" << "" << "001001001001010" << "";
    QTest::newRow("one level") << QList<int>{3} << "041" << "" << "042" << "";
    QTest::newRow("one level first") << QList<int>{3} << "" << "" << "001" << "";
    // With a single segment, any parent code is already at the deepest level.
    QTest::newRow("one level child") << QList<int>{3} << "" << "001" << "" << overflow;
}

void TestQXPubFunc::nextChildCode()
{
    QFETCH(QList<int>, segments);
    QFETCH(QString, maxSibling);
    QFETCH(QString, parentCode);
    QFETCH(QString, code);
    QFETCH(QString, error);
    // Both outputs start as "stale", so the comparisons prove NextChildCode sets both on every
    // path: it clears the error on success and the code on overflow.
    QString gotCode = "stale", gotError = "stale";
    NextChildCode(maxSibling, parentCode, segments, gotCode, gotError);
    QCOMPARE(gotCode, code);
    QCOMPARE(gotError, error);
}

void TestQXPubFunc::nextChildCodeRaisesOnNonNumericSegment()
{
    QString code, error;
    // The last segment "0A2" is not a number, so the strict conversion raises AppError instead of
    // producing an overflow message.
    QVERIFY_THROWS_EXCEPTION(AppError, NextChildCode("0010A2", "", {3, 3, 3, 3, 3}, code, error));
}

void TestQXPubFunc::writeRegString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("valueName");
    // The name is split at its last backslash. Everything before it is appended to the key
    // SoftWare\QXERP\PJ and the rest is the value name: A\B\C is written as value C under the key
    // ...\PJ\A\B.
    QTest::newRow("plain") << "Path" << "SoftWare\\QXERP\\PJ" << "Path";
    QTest::newRow("one subkey") << "Sub\\Value" << "SoftWare\\QXERP\\PJ\\Sub" << "Value";
    QTest::newRow("two subkeys") << "A\\B\\C" << "SoftWare\\QXERP\\PJ\\A\\B" << "C";
}

void TestQXPubFunc::writeRegString()
{
    QFETCH(QString, name);
    QFETCH(QString, keyPath);
    QFETCH(QString, valueName);
    TestProgramFolder folder;
    // The value must land under LocalMachine at the split key, and the next check makes sure
    // nothing is written under CurrentUser.
    WriteRegString(name, "/opt/qxpd/");
    QCOMPARE(RegStore::readString(RegStore::Root::LocalMachine, keyPath, valueName), QString("/opt/qxpd/"));
    QVERIFY(!RegStore::valueExists(RegStore::Root::CurrentUser, keyPath, valueName));
    if (name.contains('\\')) // split into key and value, not one value of that name
        QVERIFY(!RegStore::valueExists(RegStore::Root::LocalMachine, "SoftWare\\QXERP\\PJ", name));
}

// The settings file is read only when it is a regular file of at most 4 MB,
// never through a link and never waiting on a named pipe; otherwise the
// program says in Chinese why (the start-up shows it and ends) instead of
// never showing a window or running out of memory.
void TestQXPubFunc::settingsFileMustBeARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Each kind of refused file has its own reason text, which ends the message after the file's
    // path. A link is refused whatever it points to, so the link to a good file gets the same
    // reason as the link to /dev/zero.
    QTest::newRow("a named pipe") << "fifo" << QStringLiteral("它不是一个普通文件");
    QTest::newRow("a link to /dev/zero") << "zero" << QStringLiteral("它是一个符号链接");
    QTest::newRow("a link to a good file") << "link" << QStringLiteral("它是一个符号链接");
    QTest::newRow("100 MB") << "big" << QStringLiteral("文件过大（超过 4 MB）");
    QTest::newRow("a folder") << "folder" << QStringLiteral("它是一个文件夹");
}

void TestQXPubFunc::settingsFileMustBeARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestProgramFolder folder;
    QTemporaryDir elsewhere;
    const QString ini = folder.iniPath();
    if (kind == "fifo") {
        if (!makePipe(ini))
            QSKIP("no named pipes here");
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), ini));
    } else if (kind == "link") {
        QVERIFY(writeFile(elsewhere.path() + QStringLiteral("/QXPD.ini"), "[AppCaption]\r\nAppCaptionName=票据\r\n"));
        QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/QXPD.ini"), ini));
    } else if (kind == "big") {
        QFile big(ini);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.write("[AppCaption]\r\nAppCaptionName=票据\r\n") > 0);
        // The caption text is valid and only the size is wrong: the file is grown to 100 × 1024 ×
        // 1024 bytes, 25 times the 4 MB limit.
        QVERIFY(big.resize(100 * 1024 * 1024));
    } else {
        QVERIFY(QDir().mkpath(ini));
    }
    PipeWatch watch({ini});
    // The refusal must come within 2 s. A read that blocked on the pipe or went on through
    // /dev/zero would run past that.
    QElapsedTimer clock;
    clock.start();
    QString error;
    try {
        ReadAppCaption(false);
    } catch (const std::exception &e) {
        error = exceptionMessage(e);
    }
    QVERIFY(!watch.waited());
    // The expected message gives the path in native separators, then the reason for this row.
    QCOMPARE(error, QStringLiteral("设置文件 %1 不能使用：%2").arg(QDir::toNativeSeparators(ini), reason));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // Writing is refused the same way, and changes nothing.
    QVERIFY_THROWS_EXCEPTION(AppError, WriteIniString(QStringLiteral("Login"), QStringLiteral("LoginID"), QStringLiteral("0001")));
    QVERIFY(!watch.waited());
    // For the link row, the file it points to must still hold its original bytes after the refused
    // write.
    if (kind == "link")
        QCOMPARE(readFile(elsewhere.path() + QStringLiteral("/QXPD.ini")), QByteArray("[AppCaption]\r\nAppCaptionName=票据\r\n"));
}

// A settings file made read-only is not replaced (as the template copy leaves a
// read-only template): the write is refused naming it, and the file keeps its
// text and its mode. It is still read.
void TestQXPubFunc::readOnlySettingsFileIsLeftAsItIs()
{
#ifdef Q_OS_WIN
    QSKIP("modes differ on Windows");
#else
    TestProgramFolder folder;
    const QString ini = folder.iniPath();
    const QByteArray text = "[AppCaption]\r\nAppCaptionName=票据\r\n";
    QVERIFY(writeFile(ini, text));
    // Mode 0444 lets everyone read and no one write, so reading the caption must still work while
    // writing is refused.
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0444) == 0);
    QCOMPARE(ReadIniString(QStringLiteral("AppCaption"), QStringLiteral("AppCaptionName")), QStringLiteral("票据"));
    QString error;
    try {
        WriteIniString(QStringLiteral("Login"), QStringLiteral("LoginID"), QStringLiteral("0001"));
    } catch (const std::exception &e) {
        error = exceptionMessage(e);
    }
    // The write error names the file in native separators and says it is read-only and cannot be
    // overwritten.
    QCOMPARE(error, QStringLiteral("无法写入文件 %1：文件是只读的，不能覆盖").arg(QDir::toNativeSeparators(ini)));
    QCOMPARE(readFile(ini), text);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &st) == 0);
    // The 07777 mask also takes in the setuid, setgid and sticky bits, so any change to the mode
    // at all fails the check.
    QCOMPARE(int(st.st_mode & 07777), 0444);
#endif
}

// The start-up reads the caption first; a settings file it refuses is said in a
// box titled with the default caption, not the executable's name "QXPD".
void TestQXPubFunc::startUpRefusalIsTitledWithTheCaption()
{
    TestProgramFolder folder;
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(elsewhere.path() + QStringLiteral("/QXPD.ini"), "[AppCaption]\r\nAppCaptionName=票据\r\n"));
    QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/QXPD.ini"), folder.iniPath()));
    // The title is emptied so the box's title has to come from the default caption. The scope
    // guard puts the old title back even when a failed check returns early.
    const QString before = AppTitle::get();
    const auto restore = qScopeGuard([before] { AppTitle::set(before); });
    AppTitle::set(QString());
    // With the application name set to QXPD, a box titled with the executable's name would show as
    // a mismatch against the caption.
    QCoreApplication::setApplicationName(QStringLiteral("QXPD"));
    MsgBoxRecorder boxes;
    // ErrorBox::guard runs the start-up read, and the recorder must hold exactly one box, titled
    // with the default caption and naming the refused link.
    ErrorBox::guard([] { ReadStartUpCaption(); });
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(MsgBox::titleOf(boxes.boxes.first()), QStringLiteral("管理系统"));
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral("设置文件 %1 不能使用：它是一个符号链接").arg(QDir::toNativeSeparators(folder.iniPath())));
}

// A program folder whose name holds a line break cannot be written into the
// settings file as the database's place: the message names the folder as the
// cause, not a setting the operator never typed.
void TestQXPubFunc::programFolderWithALineBreakIsNamedAsTheCause()
{
    TestProgramFolder folder;
    QTemporaryDir parent;
    // The folder name has a newline inside it and ends in a slash. The expected message repeats
    // the path exactly as given, in native separators.
    const QString odd = parent.path() + QStringLiteral("/票据\n系统/");
    QVERIFY(QDir().mkpath(odd));
    AppDirs::setProgramDir(odd);
    // Restores the program folder when the test leaves, including through a failed check.
    const auto restore = qScopeGuard([&folder] { AppDirs::setProgramDir(folder.path()); });
    QString error;
    try {
        GetConnectionString();
    } catch (const std::exception &e) {
        error = exceptionMessage(e);
    }
    QCOMPARE(error, QStringLiteral("程序文件夹 %1 的名称中有换行符，数据库的位置不能写入设置文件。请把程序放到名称中没有换行符的文件夹中。")
                        .arg(QDir::toNativeSeparators(odd)));
}

// The grid layouts (and the program folder written at every start) live in
// <config>/QXERP/PJ.conf. A link there, or a QXERP folder that is a link, is
// never written through: the file it points to stays as it was. A named pipe
// there is never waited on.
void TestQXPubFunc::gridLayoutsNeverWrittenThroughALink_data()
{
    QTest::addColumn<QString>("kind");
    // Each row makes the store something other than a regular file within the size limit. In every
    // case writes must fail and must not reach the file outside.
    QTest::newRow("the store a link to a file") << "file";
    QTest::newRow("the store's folder a link") << "folder";
    QTest::newRow("the store a named pipe") << "fifo";
    QTest::newRow("the store a device") << "device";
    QTest::newRow("the store a folder") << "dir";
    QTest::newRow("the store over 4 MB") << "large";
}

void TestQXPubFunc::gridLayoutsNeverWrittenThroughALink()
{
#ifdef Q_OS_WIN
    QSKIP("the store is the registry on Windows");
#else
    QFETCH(QString, kind);
    TestProgramFolder folder;
    QTemporaryDir elsewhere;
    // The file outside is named PJ.conf, so a store whose folder is a link to elsewhere would
    // resolve to this very file.
    const QString victim = elsewhere.path() + QStringLiteral("/PJ.conf");
    const QByteArray victimText = "another user's file\n";
    QVERIFY(writeFile(victim, victimText));
    const QString store = RegStore::filePath();
    const QString storeFolder = QFileInfo(store).absolutePath();
    if (kind == "file") {
        QVERIFY(QDir().mkpath(storeFolder));
        QVERIFY(QFile::link(victim, store));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(QFileInfo(storeFolder).absolutePath()));
        // The store's folder itself becomes a link to elsewhere, so the store path resolves to the
        // file outside.
        QVERIFY(QFile::link(elsewhere.path(), storeFolder));
    } else if (kind == "fifo") {
        if (!makePipe(store))
            QSKIP("no named pipes here");
    } else if (kind == "device") {
        QVERIFY(QDir().mkpath(storeFolder));
        if (::mknod(QFile::encodeName(store).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("devices need root to make");
    } else if (kind == "dir") {
        QVERIFY(QDir().mkpath(store));
    } else {
        // The header is followed by MaxFileSize + 1 filler bytes, so the file is over the limit
        // whatever that limit is.
        QVERIFY(writeFile(store, "[HKCU]\n" + QByteArray(RegStore::MaxFileSize + 1, ';')));
    }
    PipeWatch watch({store});
    MsgBoxRecorder boxes;
    TfrmBaseTool::ForgetLayoutNotice();
    // Two layout writes with a registry write between them all go to the refused store. Afterwards
    // nothing reads back, and the file outside keeps its text.
    TfrmBaseTool::StoreLayout(QStringLiteral("TfrmPJQuery"), QStringLiteral("layout of the bill query"));
    WriteRegString(QStringLiteral("Path"), folder.path());
    TfrmBaseTool::StoreLayout(QStringLiteral("TfrmPJQuery"), QStringLiteral("another layout"));
    QCOMPARE(TfrmBaseTool::StoredLayout(QStringLiteral("TfrmPJQuery")), QString());
    QVERIFY(!watch.waited());
    QCOMPARE(readFile(victim), victimText);
    // elsewhere must still hold only PJ.conf: nothing new was created through the folder link.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("PJ.conf")});
    // The layouts of the run are lost: said once, naming the store, not at every change.
    QCOMPARE(boxes.boxes.size(), 1);
    // The one notice is a warning with an empty title. Its text starts with the store's path and
    // ends with the line saying layout changes of this run are not kept.
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes.first().title, QString());
    const QString text = boxes.boxes.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("设置文件 %1 不能使用：").arg(QDir::toNativeSeparators(store))), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n本次运行中表格布局的更改都不会保存。")), qPrintable(text));
#endif
}

// The store keeps the format the settings files of Qt programs have: a store
// written before is read, and what is written reads the same through QSettings.
void TestQXPubFunc::gridLayoutsKeepTheirFormat()
{
#ifdef Q_OS_WIN
    QSKIP("the store is the registry on Windows");
#else
    TestProgramFolder folder;
    const QString store = RegStore::filePath();
    QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
    {
        // The QSettings lives in its own block, so it is destroyed, and its data written to disk,
        // before the program reads the store.
        QSettings before(store, QSettings::IniFormat);
        // The value holds '=', ',', quotes and ';', which INI files treat specially. The program
        // must read back what QSettings wrote, unchanged.
        before.setValue(QStringLiteral("HKCU/SoftWare/QXERP/PJ/Column/TfrmPJQuery"), QStringLiteral("列=宽,\"引号\"; 100"));
    }
    QCOMPARE(TfrmBaseTool::StoredLayout(QStringLiteral("TfrmPJQuery")), QStringLiteral("列=宽,\"引号\"; 100"));
    // A backslash in the value must also survive the program's writer and read back the same
    // through QSettings.
    TfrmBaseTool::StoreLayout(QStringLiteral("TfrmBillQuery2"), QStringLiteral("第二个\\窗口"));
    QSettings after(store, QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("HKCU/SoftWare/QXERP/PJ/Column/TfrmPJQuery")).toString(),
             QStringLiteral("列=宽,\"引号\"; 100"));
    QCOMPARE(after.value(QStringLiteral("HKCU/SoftWare/QXERP/PJ/Column/TfrmBillQuery2")).toString(),
             QStringLiteral("第二个\\窗口"));
    // Written by the program's own writer: only the store itself is there.
    QCOMPARE(QDir(QFileInfo(store).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PJ.conf")});
#endif
}

// QTEST_MAIN supplies main(): it creates the application object and runs every test slot of
// TestQXPubFunc.
QTEST_MAIN(TestQXPubFunc)
#include "tst_qxpubfunc.moc"
