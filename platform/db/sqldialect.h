#pragma once
// Translation of the Access dialect the program writes into SQLite's. Quote-aware:
// text inside string literals ('...', with doubled quotes) is never touched.
#include <QString>
#include <QStringView>

namespace SqlDialect {
// Date literals #yyyy-mm-dd# and #mm/dd/yyyy# (optionally with a time) become
// 'yyyy-MM-dd' text; ALTER TABLE ... ADD CONSTRAINT PrimaryKey PRIMARY KEY (...) and
// ALTER TABLE ... ALTER COLUMN become the equivalent SQLite statements; [name] quoting
// becomes "name"; EXTRACT(HOUR FROM col) and the other units become strftime() parts.
QString toSqlite(const QString &accessSql);
// A text value as an SQL string literal (quotes doubled); a text holding a NUL
// character becomes an expression that gives it unchanged.
QString quote(const QString &text);
// The text after a statement holds nothing but blanks, ";" and comments.
bool onlyBlanks(QStringView rest);
// Raises the refusal of text after the one statement a call runs (nothing runs).
void requireOneStatement(QStringView rest);
} // namespace SqlDialect
