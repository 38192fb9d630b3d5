/*
 * Checks each value read from a backup against the column it is to be restored into.
 * ColumnRule::of turns a declared type into a Kind by testing substrings in a fixed order, and
 * takes a width only for text types. maxFileBytes caps the bytes one value may take in the file.
 * refusal tests one QVariant: an empty result accepts it, and any other text gives the reason. The
 * helpers parse widths, count code points, check date and time texts, and format a value with its
 * kind for that reason.
 */
#include "core/dmConnectionBackupValues.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace {

// The width of a declared type such as "VARCHAR(40)"; -1 without one.
int widthOf(const QString &declared)
{
    // Only a single bare number in parentheses matches: "VARCHAR(40)" gives 40, while
    // "DECIMAL(10,2)", or a number too large for toInt, gives -1.
    static const QRegularExpression width(QStringLiteral(R"(\(\s*(\d+)\s*\))"));
    const QRegularExpressionMatch m = width.match(declared);
    bool ok = false;
    const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
    return ok ? n : -1;
}

// Characters as the engine counts them (length()): code points.
qsizetype characters(const QString &s)
{
    qsizetype n = 0;
    // A low surrogate directly after a high surrogate is not counted, so a pair counts once: "a😀"
    // has size 3 but gives 2. A lone surrogate counts as one.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s.at(i).isLowSurrogate() || i == 0 || !s.at(i - 1).isHighSurrogate())
            ++n;
    return n;
}

bool isTime(const QString &s)
{
    // As the engine's date functions and Qt write it: an offset (Z, +08:00) may follow.
    static const QRegularExpression time(
        QStringLiteral(R"(^(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?(?:Z|[+-]\d{2}:\d{2})?$)"));
    const QRegularExpressionMatch m = time.match(s);
    // Seconds and fraction are optional, and a missing capture reads as 0. The fraction is padded
    // on the right, so ".5" is 500 ms. An hour of 24 fails QTime::isValid. The offset is matched
    // but not checked.
    return m.hasMatch()
           && QTime::isValid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                             m.captured(4).leftJustified(3, QLatin1Char('0')).toInt());
}

// yyyy-mm-dd of a real day, followed by a time (after a blank or "T") when
// withTime allows one.
bool isDate(const QString &s, bool withTime)
{
    static const QRegularExpression date(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](.*))?$)"));
    const QRegularExpressionMatch m = date.match(s);
    if (!m.hasMatch() || !QDate::isValid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
        return false;
    // A date with nothing after it is accepted whatever withTime is.
    if (!m.hasCaptured(4))
        return true;
    return withTime && isTime(m.captured(4));
}

// A date stored as yyyy-mm-dd: a valid one of a year of four digits.
bool storable(const QDate &d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }

bool isNumber(const QVariant &v)
{
    // A Bool counts as a number. A Double counts only when finite, so NaN and infinities are
    // refused.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Bool: return true;
    case QMetaType::Double: return std::isfinite(v.toDouble());
    default: return false;
    }
}

// The value as the operator is shown it, with its kind: 文本“abc”.
QString shown(const QVariant &v)
{
    // Texts longer than 20 UTF-16 units are cut to 20 and get an ellipsis.
    auto cut = [](const QString &s) { return s.size() > 20 ? s.left(20) + QStringLiteral("…") : s; };
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("文本“%1”").arg(cut(v.toString()));
    case QMetaType::QByteArray: return QStringLiteral("二进制数据");
    case QMetaType::Double: return QStringLiteral("小数“%1”").arg(QString::number(v.toDouble(), 'g', 17));
    case QMetaType::LongLong: return QStringLiteral("整数“%1”").arg(v.toLongLong());
    case QMetaType::Bool: return QStringLiteral("逻辑值“%1”").arg(v.toBool() ? 1 : 0);
    case QMetaType::QDate: return QStringLiteral("日期“%1”").arg(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime: return QStringLiteral("日期时间“%1”").arg(v.toDateTime().toString(Qt::ISODateWithMs));
    default: return QStringLiteral("不能识别的值");
    }
}

} // namespace

ColumnRule ColumnRule::of(const QString &name, const QString &declared)
{
    ColumnRule r;
    r.name = name;
    r.declared = declared;
    // The order of the tests decides the kind. "FLOATING POINT" contains "INT" and becomes
    // Integer. DATETIME and TIMESTAMP are tested before DATE and TIME, which would otherwise catch
    // them by prefix. The upper-casing lets "varchar(40)" match.
    const QString d = declared.trimmed().toUpper();
    // The engine's affinity first (INT, then text), then the date kinds of a numeric one.
    if (d.contains(QLatin1String("INT")))
        r.kind = Kind::Integer;
    else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT"))) {
        r.kind = Kind::Text;
        r.width = widthOf(d);
    } else if (d.isEmpty() || d.contains(QLatin1String("BLOB")))
        r.kind = Kind::Any;
    else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        r.kind = Kind::Real;
    else if (d.startsWith(QLatin1String("DATETIME")) || d.startsWith(QLatin1String("TIMESTAMP")))
        r.kind = Kind::DateTime;
    else if (d.startsWith(QLatin1String("DATE")))
        r.kind = Kind::Date;
    else if (d.startsWith(QLatin1String("TIME")))
        r.kind = Kind::Time;
    else
        r.kind = Kind::Numeric;
    return r;
}

qint64 ColumnRule::maxFileBytes() const
{
    switch (kind) {
    // The cap is four bytes a character, because a code point may take two UTF-16 units of two
    // bytes each: VARCHAR(40) allows 160 bytes.
    case Kind::Text: return width >= 0 ? qint64(width) * 4 : MaxUntypedValueBytes;
    case Kind::Any: return MaxUntypedValueBytes;
    // A text in a column of numbers or dates is refused anyway; one of a date's
    // length is read, so that the refusal can show it.
    default: return 256;
    }
}

QString ColumnRule::refusal(const QVariant &v) const
{
    // A null of a valid type is accepted by every kind. Only an invalid QVariant is refused here.
    if (!v.isValid() || v.isNull())
        return v.isValid() ? QString() : QStringLiteral("的值不能识别");
    const int type = v.typeId();
    auto wrong = [&](const QString &want) { return QStringLiteral("应为%1，文件中是%2").arg(want, shown(v)); };
    switch (kind) {
    case Kind::Text: {
        QString text;
        if (type == QMetaType::QString)
            text = v.toString();
        else if (type == QMetaType::QDate)
            text = v.toDate().toString(Qt::ISODate);
        else if (type == QMetaType::QDateTime && v.toDateTime().isValid())
            text = v.toDateTime().toString(Qt::ISODateWithMs);
        else
            return wrong(QStringLiteral("文本"));
        // A date or date-time outside the years 1 to 9999 is refused even for a text column.
        if ((type == QMetaType::QDate && !storable(v.toDate()))
            || (type == QMetaType::QDateTime && !storable(v.toDateTime().date())))
            return wrong(QStringLiteral("文本"));
        // The width is compared in code points, so "😀😀" fits a width of 2 though it is four UTF-16
        // units.
        const qsizetype n = characters(text);
        if (width >= 0 && n > width)
            return QStringLiteral("长于它能存放的 %1 个字符（文件中有 %2 个）").arg(width).arg(n);
        return {};
    }
    case Kind::Integer:
        // A Bool is accepted as an integer.
        return type == QMetaType::LongLong || type == QMetaType::Bool ? QString() : wrong(QStringLiteral("整数"));
    case Kind::Real: return isNumber(v) ? QString() : wrong(QStringLiteral("数值"));
    case Kind::Numeric:
        // The engine keeps a whole REAL that an INTEGER holds as that INTEGER.
        if (type == QMetaType::Double && std::floor(v.toDouble()) == v.toDouble()
            && std::fabs(v.toDouble()) < 9223372036854775808.0)
            return wrong(QStringLiteral("整数或带小数的数值"));
        return isNumber(v) ? QString() : wrong(QStringLiteral("数值"));
    case Kind::Date:
    case Kind::DateTime: {
        const QString want = kind == Kind::Date ? QStringLiteral("日期（如 2026-03-05）")
                                                : QStringLiteral("日期时间（如 2026-03-05 09:30:00）");
        if (type == QMetaType::QDate)
            return storable(v.toDate()) ? QString() : wrong(want);
        if (type == QMetaType::QDateTime)
            return v.toDateTime().isValid() && storable(v.toDateTime().date()) ? QString() : wrong(want);
        // A text is checked by isDate with withTime true, so a DATE column also accepts
        // "2026-03-05 09:30".
        return type == QMetaType::QString && isDate(v.toString(), true) ? QString() : wrong(want);
    }
    case Kind::Time:
        return type == QMetaType::QString && isTime(v.toString()) ? QString() : wrong(QStringLiteral("时间（如 09:30:00）"));
    case Kind::Any:
        switch (type) {
        // Among numbers only a Double is tested further, and it must be finite. The other listed
        // types are kept as they are.
        case QMetaType::Double: return std::isfinite(v.toDouble()) ? QString() : wrong(QStringLiteral("有限的数值"));
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::LongLong:
        case QMetaType::Bool:
        case QMetaType::QDate:
        case QMetaType::QDateTime: return {};
        default: return QStringLiteral("的值不能识别");
        }
    }
    return {};
}
