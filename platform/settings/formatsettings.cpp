/*
 * Formats dates and times as year-month-day text and parses such text back into QDate and
 * QDateTime. Parsing accepts dashes, slashes or dots, an optional time, or eight compact digits,
 * and places one- or two-digit years in the current century. sqlDate wraps the formatted date in
 * '#' characters.
 */
#include "settings/formatsettings.h"

#include "system/clock.h"

#include <QRegularExpression>

namespace FormatSettings {

QString formatDate(const QDate &d)
{
    if (!d.isValid())
        return QString();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // Years outside 1 to 9999 do not fit four digits, so they go through QDate's own formatting.
    if (y < 1 || y > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Written digit by digit: dates are shown in every cell of a list.
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),   u'-',
                               char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),
                               u'-',                      char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    // Each year digit is written out, so a year below 1000 gets leading zeros.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QString formatTime(const QTime &t) { return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString(); }

QString formatDateTime(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

// Today's year rounded down to its hundreds: 2031 gives 2000.
int centuryBase() { return (Clock::today().year() / 100) * 100; }

static QDate makeDate(int y, int m, int d, int yearDigits)
{
    // Only one- or two-digit years are shifted: 24 becomes 2024 while the clock is in the 2000s;
    // four-digit years stay as written.
    if (yearDigits <= 2)
        y += centuryBase();
    return QDate(y, m, d);
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression sep(
        QStringLiteral(R"(^(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T]\d{1,2}:\d{1,2}(?::\d{1,2}(?:\.\d+)?)?)?$)"));
    auto m = sep.match(t);
    if (m.hasMatch()) {
        const QString y = m.captured(1);
        // A three-digit year is rejected as ambiguous; a time after the date is matched but
        // ignored.
        if (y.size() == 3)
            return QDate();
        return makeDate(y.toInt(), m.captured(2).toInt(), m.captured(3).toInt(), y.size());
    }
    // Eight digits with no separators always need a full four-digit year; out-of-range months or
    // days give an invalid date.
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})$)"));
    m = compact.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return QDate();
}

QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression re(
        QStringLiteral(R"(^(\S+)(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d+)?)?$)"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return QDateTime();
    const QDate d = parseDate(m.captured(1));
    if (!d.isValid())
        return QDateTime();
    QTime tm(0, 0, 0);
    // The hour and minute groups are optional; without them the time stays midnight, and missing
    // seconds count as 0.
    if (m.lastCapturedIndex() >= 3 && !m.captured(2).isEmpty())
        tm = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
    // An out-of-range hour, minute or second makes the whole value invalid.
    if (!tm.isValid())
        return QDateTime();
    return QDateTime(d, tm);
}

QString sqlDate(const QDate &d) { return '#' + formatDate(d) + '#'; }

} // namespace FormatSettings
