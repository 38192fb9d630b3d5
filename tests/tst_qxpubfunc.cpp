// Shared routines: null defaults, conversions, padding, state texts,
// hierarchical codes, next keys and the registry write.
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncSettings.h"
#include "core/QXPubFuncText.h"
#include "system/apperror.h"
#include "settings/regstore.h"
#include "support/testfixture.h"

#include <QtTest>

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
};

void TestQXPubFunc::nvl()
{
    const QVariant null = QVariant::fromValue(nullptr);
    QCOMPARE(NVL(null, 0), QVariant(0));
    QCOMPARE(NVL(QVariant(QMetaType::fromType<double>()), 0.0), QVariant(0.0)); // a typed null from SQL
    QCOMPARE(NVL(QVariant(12.5), 0), QVariant(12.5));
    QCOMPARE(NVL(QVariant(QString()), "x"), QVariant(QString())); // an empty text is a value
    QVERIFY(!NVL(QVariant(), 0).isValid());                       // not assigned is not Null
}

void TestQXPubFunc::strToIntZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "42" << qint64(42);
    QTest::newRow("blanks around") << "  007 " << qint64(7);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("only blanks") << "   " << qint64(0);
    QTest::newRow("letter inside") << "12a3" << qint64(0);
    QTest::newRow("decimal point") << "1.5" << qint64(0);
    QTest::newRow("negative") << "-12" << qint64(-12);
    QTest::newRow("15-digit code") << "001002003004005" << qint64(1002003004005LL);
    QTest::newRow("15-digit sibling") << "001002003004010" << qint64(1002003004010LL);
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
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
    QCOMPARE(StrToInt(" 0012"), 12);
    for (const QString bad : {"", "abc", "12x", "3000000000"}) {
        try {
            StrToInt(bad);
            QFAIL(qPrintable("accepted " + bad));
        } catch (const AppError &e) {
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
    QCOMPARE(PadLeft(text, ch.at(0), width), result);
}

void TestQXPubFunc::stateText_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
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
    QCOMPARE(BoolToItemVisible(true), ivAlways);
    QCOMPARE(BoolToItemVisible(false), ivNever);
}

void TestQXPubFunc::codeLengths_data()
{
    QTest::addColumn<QList<int>>("segments");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("deeper");
    QTest::addColumn<int>("parent");
    const QList<int> five{3, 3, 3, 3, 3};
    QTest::newRow("5x3 root") << five << 0 << 3 << 0;
    QTest::newRow("5x3 level 1") << five << 3 << 6 << 0;
    QTest::newRow("5x3 level 2") << five << 6 << 9 << 3;
    QTest::newRow("5x3 level 4") << five << 12 << 15 << 9;
    QTest::newRow("5x3 level 5") << five << 15 << 15 << 12;
    QTest::newRow("5x3 beyond") << five << 18 << 15 << 12;
    QTest::newRow("5x3 ragged") << five << 4 << 9 << 3;
    QTest::newRow("1x3 root") << QList<int>{3} << 0 << 3 << 0;
    QTest::newRow("1x3 level 1") << QList<int>{3} << 3 << 3 << 0;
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
    QTest::newRow("empty tree") << five << "" << "" << "001" << "";
    QTest::newRow("after sibling") << five << "001002" << "" << "001003" << "";
    QTest::newRow("sibling wins over parent") << five << "001002" << "001" << "001003" << "";
    QTest::newRow("first child") << five << "" << "001" << "001001" << "";
    QTest::newRow("first grandchild") << five << "" << "001002" << "001002001" << "";
    QTest::newRow("carry into tens") << five << "009" << "" << "010" << "";
    QTest::newRow("998 -> 999") << five << "001998" << "" << "001999" << "";
    QTest::newRow("sibling full") << five << "001999" << "" << "" << overflow;
    QTest::newRow("top level full") << five << "999" << "" << "" << overflow;
    QTest::newRow("child of deepest") << five << "" << "001001001001001" << "" << overflow;
    QTest::newRow("deepest sibling") << five << "001001001001009" << "" << "001001001001010" << "";
    QTest::newRow("one level") << QList<int>{3} << "041" << "" << "042" << "";
    QTest::newRow("one level first") << QList<int>{3} << "" << "" << "001" << "";
    QTest::newRow("one level child") << QList<int>{3} << "" << "001" << "" << overflow;
}

void TestQXPubFunc::nextChildCode()
{
    QFETCH(QList<int>, segments);
    QFETCH(QString, maxSibling);
    QFETCH(QString, parentCode);
    QFETCH(QString, code);
    QFETCH(QString, error);
    QString gotCode = "stale", gotError = "stale";
    NextChildCode(maxSibling, parentCode, segments, gotCode, gotError);
    QCOMPARE(gotCode, code);
    QCOMPARE(gotError, error);
}

void TestQXPubFunc::nextChildCodeRaisesOnNonNumericSegment()
{
    QString code, error;
    QVERIFY_THROWS_EXCEPTION(AppError, NextChildCode("0010A2", "", {3, 3, 3, 3, 3}, code, error));
}

void TestQXPubFunc::writeRegString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("valueName");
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
    WriteRegString(name, "/opt/qxpd/");
    QCOMPARE(RegStore::readString(RegStore::Root::LocalMachine, keyPath, valueName), QString("/opt/qxpd/"));
    QVERIFY(!RegStore::valueExists(RegStore::Root::CurrentUser, keyPath, valueName));
    if (name.contains('\\')) // split into key and value, not one value of that name
        QVERIFY(!RegStore::valueExists(RegStore::Root::LocalMachine, "SoftWare\\QXERP\\PJ", name));
}

QTEST_MAIN(TestQXPubFunc)
#include "tst_qxpubfunc.moc"
