#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Process-wide date and time formatting: date separator "-", time separator ":",
// short and long date "yyyy-MM-dd", two-digit years taken in the current century.
// Every date the program shows, parses, writes into SQL or prints goes through here.
namespace FormatSettings {

QString formatDate(const QDate &d);                 // "2026-12-12"; empty for an invalid date
QString formatDateTime(const QDateTime &dt);        // "2026-12-12 08:05:09"
QString formatTime(const QTime &t);                 // "08:05:09"

// Parses "yyyy-M-d", "yy-M-d" (current century), also with "/" or "." separators,
// and "yyyyMMdd"; an optional time part " h:m[:s]" is accepted and ignored.
// Returns an invalid date when the text is no date.
QDate parseDate(const QString &text);
QDateTime parseDateTime(const QString &text);

// A date as an Access-dialect SQL literal: #yyyy-mm-dd#.
QString sqlDate(const QDate &d);

// The century applied to two-digit years (the current one, from the clock seam).
int centuryBase();

} // namespace FormatSettings
