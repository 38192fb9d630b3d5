/*
 * Parses typed amounts into the double nearest their two-decimal value, formats cents as grouped
 * figures, and gives how many cents a row of digit cells holds. fromText keeps the amount in
 * integer cents and only at the end builds the text with figures and reads it back, so the stored
 * double comes from the same two-decimal text the print shows.
 */
#include "bills/BillAmount.h"

#include "report/reportformat.h"

namespace BillAmount {

std::optional<double> fromText(const QString &text, const QString &symbol)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool negative = false;
    // The sign is taken before the symbol: "-￥3" and "+3" both pass here, and "+" leaves the
    // amount positive.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1).trimmed();
    }
    if (!symbol.isEmpty() && t.startsWith(symbol))
        t = t.mid(symbol.size()).trimmed();
    // A minus sign may also stand after the symbol ("￥-3.00").
    if (!negative && t.startsWith(u'-')) {
        negative = true;
        t = t.mid(1).trimmed();
    }
    const qsizetype dot = t.indexOf(u'.');
    QString integer = dot < 0 ? t : t.left(dot);
    const QString decimals = dot < 0 ? QString() : t.mid(dot + 1);
    // Thousands separators only between digits of the integer part.
    if (integer.startsWith(u',') || integer.endsWith(u',') || integer.contains(QStringLiteral(",,")))
        return std::nullopt;
    integer.remove(u',');
    // A lone "." or a lone sign is refused; an empty text already gave 0 above.
    if (integer.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    for (const QString &part : {integer, decimals})
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
    // Fifteen digits times 100 stays far inside qint64.
    if (integer.size() > 15)
        return std::nullopt;
    // Cents, rounded half away from zero on the third decimal of the text.
    qint64 value = integer.isEmpty() ? 0 : integer.toLongLong();
    // "1.005": value starts at 1, becomes 10 and then 100, and the third decimal '5' makes it 101;
    // later digits are ignored, so "1.0049" gives 100.
    for (int i = 0; i < 2; ++i)
        value = value * 10 + (i < decimals.size() ? decimals.at(i).digitValue() : 0);
    if (decimals.size() > 2 && decimals.at(2) >= u'5')
        ++value;
    if (negative)
        value = -value;
    // The double nearest the two-decimal text.
    return figures(value).remove(u',').toDouble();
}

std::optional<qint64> cents(double value)
{
    return ReportFormat::roundToCents(value);
}

QString figures(qint64 cents)
{
    const bool negative = cents < 0;
    QString digits = QString::number(negative ? -cents : cents);
    // 5 cents is padded to "005", which gives integer "0" and decimals "05", so the result is
    // "0.05".
    if (digits.size() < 3)
        digits = QString(3 - digits.size(), u'0') + digits;
    QString integer = digits.left(digits.size() - 2);
    // Groups from the right: "1234567" becomes "1234,567" at i=4 and then "1,234,567" at i=1.
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + integer + u'.' + digits.right(2);
}

qint64 maxCents(int cells)
{
    qint64 max = 0;
    // Each cell adds a 9. The count stops at 18 digits so the result fits qint64, and zero or
    // negative cells give 0.
    for (int i = 0; i < cells && i < 18; ++i)
        max = max * 10 + 9;
    return max;
}

} // namespace BillAmount
