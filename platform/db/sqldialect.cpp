/*
 * Rewrites statement text written in another SQL dialect into SQLite's. toSqlite scans one
 * character at a time: string literals, double-quoted identifiers and -- comments are copied
 * unchanged. [name] becomes "name", a #...# date becomes a quoted text date through dateLiteral,
 * and EXTRACT(unit FROM expr) becomes a strftime cast. The result then passes whole through
 * translateDdl for the ALTER TABLE constraint forms. quote makes string literals, and onlyBlanks
 * backs requireOneStatement, which raises AppError for any text after the one statement a call
 * runs.
 */
#include "db/sqldialect.h"

#include "settings/formatsettings.h"
#include "system/apperror.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

namespace {

// A date literal's content ("2008-03-05", "3/5/2008", optionally with a time) as
// SQLite text; empty when it is no date.
QString dateLiteral(const QString &body)
{
    // The ISO form reads year-month-day and the slash form reads month/day/year, so 3/5/2008 is 5
    // March; either may end in hh:mm or hh:mm:ss.
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch mt = iso.match(body);
    if (mt.hasMatch()) {
        y = mt.captured(1).toInt();
        m = mt.captured(2).toInt();
        d = mt.captured(3).toInt();
    } else {
        mt = us.match(body);
        if (!mt.hasMatch())
            return {};
        m = mt.captured(1).toInt();
        d = mt.captured(2).toInt();
        y = mt.captured(3).toInt();
    }
    // An impossible day such as 2008-02-30 gives an empty result, and the caller then leaves the
    // #...# text as written.
    const QDate date(y, m, d);
    if (!date.isValid())
        return {};
    QString out = FormatSettings::formatDate(date);
    if (!mt.captured(4).isEmpty()) {
        // Absent seconds read as 0; an hour of 25 makes the time invalid, and the literal is left
        // untranslated.
        const QTime t(mt.captured(4).toInt(), mt.captured(5).toInt(), mt.captured(6).toInt());
        if (!t.isValid())
            return {};
        out += QLatin1Char(' ') + FormatSettings::formatTime(t);
    }
    return out;
}

// Rewrites the statement forms SQLite lacks. Works on the whole statement, whose
// literals were already checked not to matter for these forms.
QString translateDdl(const QString &sql)
{
    // Names match only word characters, optionally in double quotes.
    static const QRegularExpression addPk(QStringLiteral(
        R"(^\s*ALTER\s+TABLE\s+("?[\w]+"?)\s+ADD\s+CONSTRAINT\s+("?[\w]+"?)\s+PRIMARY\s+KEY\s*\(([^)]*)\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dropC(QStringLiteral(
        R"(^\s*ALTER\s+TABLE\s+("?[\w]+"?)\s+DROP\s+CONSTRAINT\s+("?[\w]+"?)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    auto bare = [](QString s) { return s.remove(QLatin1Char('"')); };
    QRegularExpressionMatch m = addPk.match(sql);
    if (m.hasMatch()) {
        // A named primary key becomes a unique index of that name on the same columns.
        const QString table = bare(m.captured(1));
        // ALTER TABLE "T" ADD CONSTRAINT PK PRIMARY KEY (a, b) gives CREATE UNIQUE INDEX "T_PK" ON
        // "T" (a, b); the DROP CONSTRAINT form drops that same T_PK index.
        return QStringLiteral("CREATE UNIQUE INDEX \"%1_%2\" ON \"%1\" (%3)")
            .arg(table, bare(m.captured(2)), m.captured(3).trimmed());
    }
    m = dropC.match(sql);
    if (m.hasMatch())
        return QStringLiteral("DROP INDEX \"%1_%2\"").arg(bare(m.captured(1)), bare(m.captured(2)));
    return sql;
}

} // namespace

namespace SqlDialect {

QString toSqlite(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // String literal, copied untouched ('' is a quote inside it).
            qsizetype j = i + 1;
            // An unterminated literal runs to the end: j reaches n, the copy stops at n, and i
            // passes n, which ends the loop.
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, qMin(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype j = sql.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = j < 0 ? n : j + 1;
            out += sql.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype j = sql.indexOf(QLatin1Char(']'), i + 1);
            // A [ without a closing ] falls through and is copied as an ordinary character.
            if (j > i) {
                out += QLatin1Char('"') + sql.mid(i + 1, j - i - 1) + QLatin1Char('"');
                i = j + 1;
                continue;
            }
        }
        if (c == QLatin1Char('#')) {
            const qsizetype j = sql.indexOf(QLatin1Char('#'), i + 1);
            // The closing # must come within 32 characters. Otherwise, or when the text between is
            // no date, the # is copied and scanning resumes after it.
            if (j > i && j - i <= 32) {
                const QString lit = dateLiteral(sql.mid(i + 1, j - i - 1));
                if (!lit.isEmpty()) {
                    out += QLatin1Char('\'') + lit + QLatin1Char('\'');
                    i = j + 1;
                    continue;
                }
            }
        }
        // Tried only where E starts a word, so an E inside a name such as MY_EXTRACT is never
        // taken for EXTRACT.
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')))) {
            // EXTRACT(unit FROM column): the part of a date or time as a number.
            static const QRegularExpression extract(
                QStringLiteral(R"(EXTRACT\s*\(\s*(YEAR|MONTH|DAY|HOUR|MINUTE|SECOND)\s+FROM\s+([^()']+?)\s*\))"),
                QRegularExpression::CaseInsensitiveOption);
            // The match is anchored at i, and the operand cannot hold parentheses or quotes. So
            // EXTRACT(YEAR FROM date(x)) is copied unchanged, while EXTRACT(HOUR FROM t.Start)
            // becomes CAST(strftime('%H', t.Start) AS INTEGER).
            const auto m = extract.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                static const QHash<QString, QString> units{
                    {QStringLiteral("YEAR"), QStringLiteral("%Y")},   {QStringLiteral("MONTH"), QStringLiteral("%m")},
                    {QStringLiteral("DAY"), QStringLiteral("%d")},    {QStringLiteral("HOUR"), QStringLiteral("%H")},
                    {QStringLiteral("MINUTE"), QStringLiteral("%M")}, {QStringLiteral("SECOND"), QStringLiteral("%S")}};
                out += QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)")
                           .arg(units.value(m.captured(1).toUpper()), m.captured(2).trimmed());
                i += m.capturedLength();
                continue;
            }
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The comment is copied up to its newline without parsing, so quotes or brackets
            // inside it change nothing.
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = j < 0 ? n : j;
            out += sql.mid(i, end - i);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    // translateDdl matches whole statements, so it runs on the finished text, after each [name]
    // has become "name".
    return translateDdl(out);
}

QString quote(const QString &text)
{
    // O'Hara becomes 'O''Hara'; a, NUL, b becomes ('a' || char(0) || 'b').
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!t.contains(QChar(0)))
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    // The engine reads a statement only up to a NUL character, so a NUL cannot
    // stand inside a literal: it is joined in as char(0), the value unchanged.
    return QStringLiteral("('") + t.split(QChar(0)).join(QStringLiteral("' || char(0) || '")) + QStringLiteral("')");
}

} // namespace SqlDialect

bool SqlDialect::onlyBlanks(QStringView rest)
{
    qsizetype i = 0;
    const qsizetype n = rest.size();
    while (i < n) {
        const QChar c = rest.at(i);
        if (c.isSpace() || c == u';') {
            ++i;
        } else if (c == u'-' && i + 1 < n && rest.at(i + 1) == u'-') {
            while (i < n && rest.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && rest.at(i + 1) == u'*') {
            const qsizetype close = rest.indexOf(u"*/", i + 2);
            if (close < 0)
                return false;
            i = close + 2;
        } else {
            return false;
        }
    }
    return true;
}

// One call runs one statement: text after it is refused before anything runs,
// so that a second statement is never run (nor silently left out).
void SqlDialect::requireOneStatement(QStringView rest)
{
    if (onlyBlanks(rest))
        return;
    // The refused text is shown trimmed and cut to 60 characters plus an ellipsis.
    QString shown = rest.trimmed().toString();
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("…");
    throw AppError(QStringLiteral("SQL 文本只能包含一条语句，第一条语句之后的内容不予执行：%1").arg(shown));
}
