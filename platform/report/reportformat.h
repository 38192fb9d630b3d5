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

// Applies a format ("", "date:<pattern>", "number:<pattern>", see reporttemplate.h)
// to a value. A NULL or empty value gives the empty text. Throws AppError when
// the value does not fit the format (text that is no date, no number) or the
// format is malformed; 'context' is put in front of the message.
QString formatValue(const QVariant &value, const QString &format, const QString &context);

// Checks a format string; returns an error text or an empty string.
QString checkFormat(const QString &format);

} // namespace ReportFormat
