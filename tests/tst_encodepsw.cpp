// The password cipher against published DES vectors and the openssl tool.
#include "core/EncodePsw.h"
#include "core/QXPubFuncSettings.h"
#include "system/apperror.h"
#include "support/testfixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Each private slot is a QTest case, and each slot ending in _data supplies the named columns and
// rows that its partner slot reads with QFETCH.
class TestEncodePsw : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedVectors_data();
    void publishedVectors();
    void knownCipherTexts_data();
    void knownCipherTexts();
    void matchesOpenssl_data();
    void matchesOpenssl();
    void roundTrip_data();
    void roundTrip();
    void decipherAcceptsEitherCaseAndIgnoresTails();
    void errors_data();
    void errors();
    void keyIsPaddedOrCut();
    void passwordKeyComesFromTheSettingsFile();
};

// Turns a hex literal into raw bytes so the published vectors can be written as they appear in
// print.
static QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

void TestEncodePsw::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    // FIPS 81 appendix B ("Now is t") and the worked example of the standard's
    // usual walkthrough, and the first variable-plaintext entry of NBS SP 500-20.
    QTest::newRow("fips81") << hex("0123456789ABCDEF") << QByteArray("Now is t") << hex("3FA40E8A984D4815");
    QTest::newRow("walkthrough") << hex("133457799BBCDFF1") << hex("0123456789ABCDEF") << hex("85E813540F0AB405");
    QTest::newRow("sp500-20") << hex("0101010101010101") << hex("8000000000000000") << hex("95F8A5E5DD31D900");
}

void TestEncodePsw::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // Both sides are compared as upper-case hex, so a failing row prints readable digits instead
    // of raw bytes.
    QCOMPARE(DesBlock(plain, key, true).toHex().toUpper(), cipher.toHex().toUpper());
    QCOMPARE(DesBlock(cipher, key, false), plain);
    // ECB mode enciphers each 8-byte block on its own, so two equal plaintext blocks must give two
    // equal cipher blocks side by side.
    QCOMPARE(DesEcbEncrypt(plain + plain, key), cipher + cipher); // blocks are independent
}

void TestEncodePsw::knownCipherTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hexText");
    // Results of openssl enc -des-ecb -nopad on the #0-padded GBK bytes.
    QTest::newRow("empty") << QString() << PswKeyDefault << QString();
    QTest::newRow("short") << "abc" << PswKeyDefault << "B1F38FCF063D5331";
    QTest::newRow("8 bytes") << "12345678" << PswKeyDefault << "57862AD0663DEA95";
    // The ninth byte starts a second zero-padded block, while the first 16 digits equal the 8-byte
    // row because ECB leaves that first block unchanged.
    QTest::newRow("9 bytes") << "123456789" << PswKeyDefault << "57862AD0663DEA95C6352C19D8748980";
    // Each of the two characters is two GBK bytes, so four bytes padded to one block give 16 hex
    // digits.
    QTest::newRow("chinese") << QStringLiteral("密码") << PswKeyDefault << "6C5042FC8C42E268";
    QTest::newRow("empty key") << "abc" << QString() << "7E85D5EF386832C3";
    QTest::newRow("2-char key") << "abc" << "ab" << "EFECE46E37CDECAB";
}

void TestEncodePsw::knownCipherTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, hexText);
    QCOMPARE(EncryptStrHex(text, key), hexText);
    // Deciphering must drop the #0 padding to give back the exact text, which is why a text that
    // ends in #0 is refused in errors().
    QCOMPARE(DecryptStrHex(hexText, key), text);
}

void TestEncodePsw::matchesOpenssl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString() << PswKeyDefault;
    QTest::newRow("8 bytes") << "Pa55w0rd" << PswKeyDefault;
    QTest::newRow("9 bytes") << "Pa55w0rd!" << PswKeyDefault;
    QTest::newRow("16 bytes") << "0123456789abcdef" << PswKeyDefault;
    QTest::newRow("chinese") << QStringLiteral("财务室口令2008") << PswKeyDefault;
    QTest::newRow("zero key") << "secret" << QString();
    QTest::newRow("long key") << "secret" << "KeyLongerThanEight";
}

void TestEncodePsw::matchesOpenssl()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    // A missing tool skips the row instead of failing it, so the test still runs on machines
    // without openssl.
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        QSKIP("openssl is not installed");
    // The raw key is built the way the cipher is expected to build it: GBK bytes, cut to 8 and
    // padded with #0, so "KeyLongerThanEight" becomes "KeyLonge".
    QByteArray k = TextToAnsi(key).left(8);
    k.append(QByteArray(8 - k.size(), '\0'));
    QByteArray plain = TextToAnsi(text);
    // This pads to a whole number of blocks: 9 bytes get (8 - 1) % 8 = 7 zeros, 16 bytes get (8 -
    // 0) % 8 = 0, and empty input stays empty.
    plain.append(QByteArray((8 - plain.size() % 8) % 8, '\0'));

    QProcess p;
    // -nopad is needed because the padding was already added above; -K passes the key as hex, and
    // ECB needs no IV.
    p.start(openssl, {"enc", "-des-ecb", "-nopad", "-provider", "legacy", "-provider", "default", "-K",
                      QString::fromLatin1(k.toHex())});
    QVERIFY(p.waitForStarted());
    p.write(plain);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished());
    // A non-zero exit is taken to mean that this openssl build cannot load DES, so the row is
    // skipped instead of being counted as a mismatch.
    if (p.exitCode() != 0)
        QSKIP(qPrintable("openssl has no DES: " + QString::fromLocal8Bit(p.readAllStandardError())));
    const QByteArray expected = p.readAllStandardOutput();
    // An equal size shows that openssl added no padding of its own.
    QCOMPARE(expected.size(), plain.size());
    QCOMPARE(EncryptStrHex(text, key), QString::fromLatin1(expected.toHex().toUpper()));
}

void TestEncodePsw::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hexLength"); // 16 hex digits for each started 8 bytes of GBK
    QTest::newRow("ascii") << "admin" << 16;
    QTest::newRow("blanks inside") << "a b  c" << 16;
    QTest::newRow("chinese 8 bytes") << QStringLiteral("中文口令") << 16;
    // Four GBK characters make 8 bytes and "a" makes 9, so a second block is started: 32 digits.
    QTest::newRow("chinese 9 bytes") << QStringLiteral("中文口令a") << 32;
    QTest::newRow("17 chars") << "abcdefghijklmnopq" << 48;
    // A #0 inside the text is kept after the round trip, because only the trailing #0 bytes are
    // treated as padding.
    QTest::newRow("inner zero") << QString("ab") + QChar(0) + "cd" << 16;
}

void TestEncodePsw::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, hexLength);
    // The folder stays alive for the whole test, as EncryptPassword takes its key from the
    // settings file.
    TestProgramFolder folder;
    const QString h = EncryptPassword(text);
    QCOMPARE(h.size(), hexLength);
    // Only upper-case hex digits may appear in the output.
    QVERIFY(QRegularExpression("^[0-9A-F]*$").match(h).hasMatch());
    QCOMPARE(DecryptPassword(h), text);
}

void TestEncodePsw::decipherAcceptsEitherCaseAndIgnoresTails()
{
    const QString h = "57862AD0663DEA95C6352C19D8748980";
    QCOMPARE(DecryptStrHex(h.toLower(), PswKeyDefault), QString("123456789"));
    // An odd last digit is dropped; a partial last block is ignored.
    QCOMPARE(DecryptStrHex(h + "7", PswKeyDefault), QString("123456789"));
    // "C6352C" is only three bytes, less than a block, so it is ignored and just the first block
    // "12345678" is deciphered.
    QCOMPARE(DecryptStrHex(h.left(16) + "C6352C", PswKeyDefault), QString("12345678"));
    QCOMPARE(DecryptStrHex(QString(), PswKeyDefault), QString());
    QCOMPARE(HexPairToByte("fF"), 255);
    QCOMPARE(HexPairToByte("0a"), 10);
    // An empty pair gives 0 instead of raising an error.
    QCOMPARE(HexPairToByte(QString()), 0);
}

void TestEncodePsw::errors_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("message");
    QTest::newRow("trailing #0") << 0 << (QString("abc") + QChar(0)) << "Error: the last char is NULL char.";
    QTest::newRow("only #0") << 0 << QString(QChar(0)) << "Error: the last char is NULL char.";
    // 'G' is not a hex digit, and a blank in row "blank in hex" is rejected just the same.
    QTest::newRow("bad hex digit") << 1 << "57862AD0663DEA9G" << "Error: not a Hex String";
    QTest::newRow("blank in hex") << 1 << "57 62AD0663DEA95" << "Error: not a Hex String";
}

void TestEncodePsw::errors()
{
    QFETCH(int, which);
    QFETCH(QString, arg);
    QFETCH(QString, message);
    try {
        if (which == 0)
            EncryptStrHex(arg, PswKeyDefault);
        else
            DecryptStrHex(arg, PswKeyDefault);
        // This is reached only when no exception is thrown; an exception of a type other than
        // AppError would leave the slot and fail the test.
        QFAIL("no error raised");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestEncodePsw::keyIsPaddedOrCut()
{
    const QString zero8 = QString(8, QChar(0));
    QCOMPARE(EncryptStrHex("abc", "ab"), EncryptStrHex("abc", QString("ab") + QString(6, QChar(0))));
    QCOMPARE(EncryptStrHex("abc", QString()), EncryptStrHex("abc", zero8));
    // Only the first 8 key characters count, so the extra "XYZ" changes nothing.
    QCOMPARE(EncryptStrHex("abc", "QvTrwkPdXYZ"), EncryptStrHex("abc", "QvTrwkPd"));
    // Parity bits (the last bit of each key byte) play no part, as in DES.
    QCOMPARE(EncryptStrHex("abc", "QvTrwkPd"), EncryptStrHex("abc", "PwUsvjQe"));
    // 'Q' and 'R' differ in a bit other than the last, so the two cipher texts must differ.
    QVERIFY(EncryptStrHex("abc", "QvTrwkPd") != EncryptStrHex("abc", "RvTrwkPd"));
}

void TestEncodePsw::passwordKeyComesFromTheSettingsFile()
{
    TestProgramFolder folder;
    // With no key written to the settings file yet, PasswordKey falls back to PswKeyDefault.
    QCOMPARE(PasswordKey(), PswKeyDefault);
    QCOMPARE(EncryptPassword("abc"), QString("B1F38FCF063D5331"));
    WriteIniString(PswKeySection, PswKeyName, "ab");
    // After key "ab" is written, the result must equal the "2-char key" row, which shows that the
    // key is read again on each call.
    QCOMPARE(EncryptPassword("abc"), QString("EFECE46E37CDECAB"));
    QCOMPARE(DecryptPassword("EFECE46E37CDECAB"), QString("abc"));
}

// QTEST_MAIN provides main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestEncodePsw)
#include "tst_encodepsw.moc"
