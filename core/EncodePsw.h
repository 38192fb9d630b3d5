#pragma once
// The operator-password cipher: DES (FIPS 46-3) in ECB mode, #0 padding,
// hexadecimal text out. Text is turned into bytes with the GBK code page, the
// code page the stored passwords were made with.
#include <QByteArray>
#include <QString>

// Section and key of QXPD.ini holding the password key, and its default.
inline const QString PswKeySection = QStringLiteral("Security");
inline const QString PswKeyName = QStringLiteral("PswKey");
inline const QString PswKeyDefault = QStringLiteral("QvTrwkPd");

// The longest operator password the editors accept, in bytes of the GBK code
// page (a Chinese character takes two). Its cipher, two hexadecimal digits a
// byte in whole 8-byte blocks, is 128 digits: the width of PUBOperator.Pswd.
inline constexpr int MaxPasswordBytes = 64;

// The key used for operator passwords: the setting above, or its default.
QString PasswordKey();

// EncryptStrHex / DecryptStrHex with the password key.
QString EncryptPassword(const QString &Text);
QString DecryptPassword(const QString &HexText);

// EncryptText, then every byte as two upper-case hexadecimal digits.
QString EncryptStrHex(const QString &Text, const QString &Key);
// Every pair of hexadecimal digits (either case) to a byte, then DecryptText;
// an odd last digit is ignored.
QString DecryptStrHex(const QString &HexText, const QString &Key);

// DES-ECB encipherment of the text's bytes, padded with #0 to whole blocks.
// A text ending in #0 is refused with "Error: the last char is NULL char.".
QByteArray EncryptText(const QString &Text, const QString &Key);
// DES-ECB decipherment of the whole blocks of Data, trailing #0 removed.
QString DecryptText(const QByteArray &Data, const QString &Key);

// Value of a text of hexadecimal digits; "Error: not a Hex String" otherwise.
int HexPairToByte(const QString &Pair);

// The byte level below the text routines. The key is padded with #0 or cut to
// 8 bytes (parity bits ignored, so weak keys such as all zeros work as well).
QByteArray DesEcbEncrypt(const QByteArray &Data, const QByteArray &Key);
QByteArray DesEcbDecrypt(const QByteArray &Data, const QByteArray &Key);
// One 8-byte block.
QByteArray DesBlock(const QByteArray &Block, const QByteArray &Key, bool Encrypt);

// Text to and from bytes in the GBK code page; characters outside it become '?'.
QByteArray TextToAnsi(const QString &Text);
QString AnsiToText(const QByteArray &Bytes);
