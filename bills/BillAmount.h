#pragma once
// The one decimal rule of a bill's amounts: an amount is a finite decimal number
// with at most two decimals, rounded half away from zero (on the typed decimal
// text for what is typed, on the stored value's exact decimal expansion for a
// stored double, as the capital words do). An amount so rounded is stored as the
// double nearest its two-decimal text, so that the stored value, the digit
// cells, the capital words and the print all read the same cents.
#include <QString>
#include <optional>

namespace BillAmount {

// Reads a typed amount: optional blanks, an optional "-" or "+", digits with
// optional "," thousands separators, an optional "." and decimals; the
// currency symbol 'symbol' may stand before the figures (after a minus sign).
// Rounded to two decimals half away from zero on the text: "1.005" gives 1.01,
// "-3" gives -3, "1,234.5" gives 1234.5. An empty text gives 0. Anything else
// ("inf", "nan", "1e5", "12abc", more than 15 integer digits) gives nothing.
std::optional<double> fromText(const QString &text, const QString &symbol = QString());

// A stored amount in cents, rounded half away from zero; nothing for a value
// that is not a finite number below 1e15.
std::optional<qint64> cents(double value);

// Cents as figures with thousands separators and two decimals: "1,234.50",
// "-3.00".
QString figures(qint64 cents);

// The largest amount, in cents, a row of digit cells holds (two of them for
// 角 and 分): 11 cells hold 99,999,999,999 cents (999,999,999.99).
qint64 maxCents(int cells);

} // namespace BillAmount
