/*
 * Value helpers. NVL and FieldNVL replace Null with a default. The StrToInt family parses trimmed
 * text through one shared sign-and-digits check: the lenient form returns 0 on bad text and the
 * strict forms raise AppError. PadLeft widens keys, and GetStateText maps the state constants to
 * display words.
 */
#include "core/QXPubFuncText.h"

#include "core/PubConstant.h"
#include "dataset/clientdataset.h"
#include "system/apperror.h"

QVariant NVL(const QVariant &Value, const QVariant &Default)
{
    return (Value.isValid() && Value.isNull()) ? Default : Value;
}

QVariant FieldNVL(const Field *Field, const QVariant &Default)
{
    return Field->isNull() ? Default : Field->value();
}

namespace {
// Optional sign followed by decimal digits only.
bool isDecimal(const QString &t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // Empty text and a lone sign such as "-" are rejected here.
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}
} // namespace

qint64 StrToIntZero(const QString &Text)
{
    const QString t = Text.trimmed();
    // The check comes first, so "12abc" or "0x1F" give 0; after it, toLongLong fails only when the
    // value overflows 64 bits, which also gives 0.
    if (!isDecimal(t))
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? v : 0;
}

int StrToInt(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    // Text that fails the check leaves ok false, so it raises just like an out-of-range value such
    // as "3000000000"; the message quotes the untrimmed text.
    const int v = isDecimal(t) ? t.toInt(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

qint64 StrToInt64(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    const qint64 v = isDecimal(t) ? t.toLongLong(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

QString PadLeft(const QString &Text, QChar Ch, int Width)
{
    // Longer text is returned whole: PadLeft("12345", '0', 3) stays "12345", while PadLeft("7",
    // '0', 3) gives "007".
    if (Text.size() >= Width)
        return Text;
    return QString(Width - Text.size(), Ch) + Text;
}

TdxBarItemVisible BoolToItemVisible(bool Flag) { return Flag ? ivAlways : ivNever; }

QString GetStateText(const QString &State)
{
    if (State == StateDraft)
        return QStringLiteral("未开");
    if (State == StateIssued)
        return QStringLiteral("已开");
    if (State == StateVoid)
        return QStringLiteral("作废");
    return QString();
}
