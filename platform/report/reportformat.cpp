/*
 * Turns row values into report text. formatValue checks the format with checkFormat and returns
 * empty text for a null or empty value. It then takes one of three paths: a date pattern printed
 * by formatDatePattern; a number pattern parsed into a NumberPattern and printed by formatNumber
 * from roundScaled's integer; or a plain conversion by type. Every failure is thrown as an
 * AppError led by the caller's context.
 */
#include "report/reportformat.h"

#include "system/apperror.h"
#include "settings/formatsettings.h"

#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cmath>

namespace ReportFormat {

namespace {

// The value rounded to 'decimals' places, half away from zero, on the exact
// decimal expansion of the double, scaled by 10^decimals.
std::optional<qint64> roundScaled(double value, int decimals)
{
    // Non-finite values, magnitudes of 1e15 or more, and place counts outside 0 to 6 give nullopt.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15 || decimals < 0 || decimals > 6)
        return std::nullopt;
    // Rounding works on the magnitude and the sign is put back last, so halves go away from zero:
    // at 0 places 1.5 gives 2 and -1.5 gives -2.
    const bool negative = std::signbit(value);
    // A double below 1e15 has at most 52 binary fraction digits, so 60 decimal
    // places write it out exactly: no rounding happens in the conversion.
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 60);
    if (r.ec != std::errc())
        return std::nullopt;
    const std::string_view text(buf, r.ptr - buf);
    const auto point = text.find('.');
    const std::string_view intPart = text.substr(0, point);
    const std::string_view frac = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    qint64 scaled = 0;
    for (char c : intPart)
        scaled = scaled * 10 + (c - '0');
    for (int i = 0; i < decimals; ++i)
        scaled = scaled * 10 + (i < int(frac.size()) ? frac[i] - '0' : 0);
    // Only the next digit decides: 5 or more rounds up, whatever digits follow it.
    if (int(frac.size()) > decimals && frac[decimals] >= '5')
        ++scaled;
    return negative ? -scaled : scaled;
}

struct NumberPattern
{
    QString prefix, suffix;
    bool grouping = false;
    int decimals = 0;
};

// The prefix is everything before the first '#' or '0'. The integer run of '#', '0' and ',' must
// end in '0', an optional '.' needs one to six '0's, and the suffix may hold no '#' or '0'.
// "¤#,##0.00" gives prefix "¤", grouping and two places; "#.##" fails.
bool parseNumberPattern(const QString &p, NumberPattern *out)
{
    int i = 0;
    while (i < p.size() && p[i] != u'#' && p[i] != u'0')
        ++i;
    if (i == p.size())
        return false;
    out->prefix = p.left(i);
    int j = i;
    while (j < p.size() && (p[j] == u'#' || p[j] == u'0' || p[j] == u','))
        ++j;
    const QString core = p.mid(i, j - i);
    if (!core.endsWith(u'0'))
        return false;
    out->grouping = core.contains(u',');
    out->decimals = 0;
    if (j < p.size() && p[j] == u'.') {
        ++j;
        while (j < p.size() && p[j] == u'0') {
            ++out->decimals;
            ++j;
        }
        if (out->decimals == 0 || out->decimals > 6)
            return false;
    }
    out->suffix = p.mid(j);
    if (out->suffix.contains(u'#') || out->suffix.contains(u'0'))
        return false;
    return true;
}

QString formatNumber(double v, const NumberPattern &np, bool *ok)
{
    const auto scaled = roundScaled(v, np.decimals);
    *ok = scaled.has_value();
    if (!scaled)
        return {};
    // The sign comes from the rounded integer, so -0.001 at two places prints "0.00" with no
    // minus.
    const bool negative = *scaled < 0;
    QString digits = QString::number(negative ? -*scaled : *scaled);
    // Keeps at least one integer digit: 5 at two places becomes "005" and prints 0.05.
    if (digits.size() <= np.decimals)
        digits = QString(np.decimals + 1 - digits.size(), u'0') + digits;
    QString intPart = digits.left(digits.size() - np.decimals);
    const QString fracPart = digits.right(np.decimals);
    if (np.grouping) {
        // Any comma in the pattern groups by threes from the right, wherever it stood: "1234567"
        // becomes "1,234,567".
        for (int k = intPart.size() - 3; k > 0; k -= 3)
            intPart.insert(k, u',');
    }
    QString s = np.prefix + intPart;
    if (np.decimals > 0)
        s += u'.' + fracPart;
    s += np.suffix;
    // The minus goes before the prefix: -1234.5 with "¤#,##0.00" and sign "￥" gives "-￥1,234.50".
    return negative ? u'-' + s : s;
}

// Four or more y print the full year and two or three print its last two digits, with any surplus
// y left as literal letters. One M or d prints the number unpadded, two print it zero-padded, and
// a longer run is read two at a time. Every other character is copied as it stands.
QString formatDatePattern(const QDate &d, const QString &p)
{
    QString out;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        return n;
    };
    while (i < p.size()) {
        const QChar c = p[i];
        if (c == u'y') {
            const int n = run(c);
            if (n >= 4) {
                out += QString::number(d.year()) + QString(n - 4, u'y');
                i += n;
            } else if (n >= 2) {
                out += QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) + QString(n - 2, u'y');
                i += n;
            } else {
                out += c;
                ++i;
            }
        } else if (c == u'M' || c == u'd') {
            const int n = run(c);
            const int v = c == u'M' ? d.month() : d.day();
            const int take = qMin(n, 2);
            out += take == 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += take;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Dates and date-times are used directly; anything else goes through FormatSettings::parseDate,
// and the caller rejects an invalid result.
QDate toDate(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        return FormatSettings::parseDate(v.toString());
    }
}

// Zero and false are not empty, so they still print.
bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

} // namespace

std::optional<qint64> roundToCents(double value) { return roundScaled(value, 2); }

// Only the shape is checked: any non-empty text after "date:" passes, while a number pattern must
// parse.
QString checkFormat(const QString &format)
{
    if (format.isEmpty())
        return {};
    if (format.startsWith(QLatin1String("date:"))) {
        if (format.size() == 5)
            return QStringLiteral("日期格式为空");
        return {};
    }
    if (format.startsWith(QLatin1String("number:"))) {
        NumberPattern np;
        if (!parseNumberPattern(format.mid(7), &np))
            return QStringLiteral("数字格式 \"%1\" 无效").arg(format);
        return {};
    }
    return QStringLiteral("格式 \"%1\" 无效（应以 date: 或 number: 开头）").arg(format);
}

QString formatValue(const QVariant &value, const QString &format, const QString &context,
                    const QString &currencySign)
{
    const auto fail = [&](const QString &why) -> QString {
        throw AppError(context.isEmpty() ? why : context + QStringLiteral("：") + why);
    };
    // The format is checked before the value, so a malformed format throws even for an empty
    // value.
    if (const QString err = checkFormat(format); !err.isEmpty())
        return fail(err);
    if (isEmptyValue(value))
        return {};
    if (format.startsWith(QLatin1String("date:"))) {
        const QDate d = toDate(value);
        if (!d.isValid())
            return fail(QStringLiteral("\"%1\" 不是日期").arg(value.toString()));
        return formatDatePattern(d, format.mid(5));
    }
    if (format.startsWith(QLatin1String("number:"))) {
        bool ok = false;
        const double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                              : value.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" 不是数字").arg(value.toString()));
        NumberPattern np;
        // checkFormat has already accepted this pattern. The mark is replaced only after parsing,
        // so a sign containing digits is never read as placeholders, and an empty sign just
        // removes the mark.
        parseNumberPattern(format.mid(7), &np);
        np.prefix.replace(kCurrencyMark, currencySign);
        np.suffix.replace(kCurrencyMark, currencySign);
        const QString s = formatNumber(v, np, &ok);
        if (!ok)
            return fail(QStringLiteral("数字 %1 超出范围").arg(value.toString()));
        return s;
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return FormatSettings::formatDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? FormatSettings::formatDate(dt.date()) : FormatSettings::formatDateTime(dt);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace ReportFormat
