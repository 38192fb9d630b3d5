/*
 * Implements the password cipher in layers. Text becomes GBK bytes, which are padded with zero
 * bytes to whole 8-byte blocks, enciphered block by block with Nettle's DES and written as
 * upper-case hexadecimal. Decryption runs the same path backwards and strips trailing zero bytes.
 * Encoding failures and malformed input are reported by throwing AppError.
 */
#include "core/EncodePsw.h"

#include "core/QXPubFuncSettings.h"
#include "system/apperror.h"

#include <QStringConverter>

#include <nettle/des.h>

namespace {

// Cuts the key to DES_KEY_SIZE bytes or pads it with zero bytes: "abcde" becomes "abcde" plus
// three zero bytes, and a 10-byte key loses its last two.
QByteArray normaliseKey(QByteArray key)
{
    key.truncate(DES_KEY_SIZE);
    while (key.size() < DES_KEY_SIZE)
        key.append('\0');
    return key;
}

// Builds a Nettle key schedule from the normalised key; each crypt call makes its own on the
// stack.
struct DesKey
{
    des_ctx ctx;
    explicit DesKey(const QByteArray &key)
    {
        const QByteArray k = normaliseKey(key);
        // Returns 0 for the weak and semi-weak keys, but the key schedule is set
        // up all the same: those keys encipher as the standard says.
        des_set_key(&ctx, reinterpret_cast<const uint8_t *>(k.constData()));
    }
};

QByteArray crypt(const QByteArray &data, const QByteArray &key, bool encrypt)
{
    const DesKey k(key);
    // Rounds down to whole blocks: 20 input bytes give 16, the last 4 are dropped, and input under
    // 8 bytes yields an empty result.
    const qsizetype whole = data.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    QByteArray out(whole, '\0');
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    const auto *src = reinterpret_cast<const uint8_t *>(data.constData());
    // Nettle's calls take a length that is a multiple of the block size and process each block on
    // its own.
    if (encrypt)
        des_encrypt(&k.ctx, size_t(whole), dst, src);
    else
        des_decrypt(&k.ctx, size_t(whole), dst, src);
    return out;
}

} // namespace

QByteArray TextToAnsi(const QString &Text)
{
    QStringEncoder enc("GBK");
    if (!enc.isValid())
        throw AppError(QStringLiteral("GBK code page not available"));
    return enc.encode(Text);
}

QString AnsiToText(const QByteArray &Bytes)
{
    QStringDecoder dec("GBK");
    if (!dec.isValid())
        throw AppError(QStringLiteral("GBK code page not available"));
    return dec.decode(Bytes);
}

QByteArray DesBlock(const QByteArray &Block, const QByteArray &Key, bool Encrypt)
{
    // Any size other than 8 is refused, so crypt cannot silently drop bytes here.
    if (Block.size() != DES_BLOCK_SIZE)
        throw AppError(QStringLiteral("DES block must be 8 bytes"));
    return crypt(Block, Key, Encrypt);
}

QByteArray DesEcbEncrypt(const QByteArray &Data, const QByteArray &Key)
{
    QByteArray padded = Data;
    // 5 bytes become 8, an exact 16 stays 16, and an empty array stays empty and enciphers to an
    // empty result.
    while (padded.size() % DES_BLOCK_SIZE != 0)
        padded.append('\0');
    return crypt(padded, Key, true);
}

QByteArray DesEcbDecrypt(const QByteArray &Data, const QByteArray &Key)
{
    return crypt(Data, Key, false); // bytes after the last whole block are ignored
}

QByteArray EncryptText(const QString &Text, const QString &Key)
{
    // DecryptText strips every trailing zero byte, so such a text would not come back unchanged.
    if (!Text.isEmpty() && Text.back() == QChar(0))
        throw AppError(QStringLiteral("Error: the last char is NULL char."));
    return DesEcbEncrypt(TextToAnsi(Text), TextToAnsi(Key));
}

QString DecryptText(const QByteArray &Data, const QString &Key)
{
    QByteArray plain = DesEcbDecrypt(Data, TextToAnsi(Key));
    // Padding and any zero bytes the plaintext itself ended with are removed alike.
    while (!plain.isEmpty() && plain.back() == '\0')
        plain.chop(1);
    return AnsiToText(plain);
}

int HexPairToByte(const QString &Pair)
{
    int value = 0;
    // Any length is accepted, not only two digits: "FF" gives 15*16+15 = 255, and an empty text
    // gives 0.
    for (const QChar c : Pair) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else
            throw AppError(QStringLiteral("Error: not a Hex String"));
        value = value * 16 + digit;
    }
    return value;
}

QString EncryptStrHex(const QString &Text, const QString &Key)
{
    // toHex yields lower case, and the upper-casing turns bytes 0xAB 0x01 into "AB01".
    return QString::fromLatin1(EncryptText(Text, Key).toHex().toUpper());
}

QString DecryptStrHex(const QString &HexText, const QString &Key)
{
    QByteArray data;
    data.reserve(HexText.size() / 2);
    // The condition stops before a lone last digit; a pair that is not hexadecimal throws from
    // HexPairToByte.
    for (qsizetype i = 0; i + 1 < HexText.size(); i += 2)
        data.append(char(HexPairToByte(HexText.mid(i, 2))));
    return DecryptText(data, Key);
}

QString PasswordKey()
{
    const QString key = ReadIniString(PswKeySection, PswKeyName);
    // An empty value read from the setting falls back to the default key.
    return key.isEmpty() ? PswKeyDefault : key;
}

QString EncryptPassword(const QString &Text) { return EncryptStrHex(Text, PasswordKey()); }

QString DecryptPassword(const QString &HexText) { return DecryptStrHex(HexText, PasswordKey()); }
