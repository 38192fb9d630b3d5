#pragma once
// Value formatting of the report engine, shared with the amount converters:
// rounding to cents on the decimal text of a double, date and number patterns.

#include <QString>
#include <QVariant>
#include <optional>

namespace ReportFormat {

// The value rounded to hundredths, half away from zero, decided on the exact
// decimal expansion of the stored double (2.675 is stored as 2.67499.. and gives
// 267; 0.005 is stored as 0.005000..01 and gives 1). Returns std::nullopt for
// NaN, infinities and magnitudes of 1e15 or more.
std::optional<qint64> roundToCents(double value);

// The mark that stands for the report's currency sign in a number pattern and in
// a digits item's "currency": "number:¤#,##0.00" prints "￥1,234.50" for a bill
// in 人民币 and "HK$1,234.50" for one in 港币.
inline constexpr QChar kCurrencyMark = QChar(u'\u00A4'); // ¤

// Applies a format ("", "date:<pattern>", "number:<pattern>", see reporttemplate.h)
// to a value. A NULL or empty value gives the empty text. Throws AppError when
// the value does not fit the format (text that is no date, no number) or the
// format is malformed; 'context' is put in front of the message. A "¤" in a
// number pattern's prefix or suffix prints 'currencySign'.
QString formatValue(const QVariant &value, const QString &format, const QString &context,
                    const QString &currencySign = QString());

// Checks a format string; returns an error text or an empty string.
QString checkFormat(const QString &format);

} // namespace ReportFormat
