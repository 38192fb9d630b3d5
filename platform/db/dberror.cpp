#include "db/dberror.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {
// The column a CHECK expression is about: its first identifier that is not a function
// name or keyword.
QString checkedColumn(const QString &expr)
{
    static const QRegularExpression ident(QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*)(\s*\()?)"));
    static const QStringList keywords{QStringLiteral("IS"), QStringLiteral("NOT"), QStringLiteral("NULL"),
                                      QStringLiteral("OR"), QStringLiteral("AND"), QStringLiteral("GLOB"),
                                      QStringLiteral("LIKE"), QStringLiteral("IN"), QStringLiteral("BETWEEN")};
    auto it = ident.globalMatch(expr);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!m.captured(2).isEmpty())
            continue; // a function
        if (keywords.contains(m.captured(1).toUpper()))
            continue;
        return m.captured(1);
    }
    return {};
}

QString afterColon(const QString &msg)
{
    const qsizetype i = msg.indexOf(QLatin1Char(':'));
    return i < 0 ? QString() : msg.mid(i + 1).trimmed();
}
} // namespace

namespace DbError {

QString reword(int code, const QString &msg)
{
    switch (code) {
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("字段 %1 的值不能为 NULL").arg(afterColon(msg));
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("违反唯一约束, 出现重复键: %1").arg(afterColon(msg));
    case SQLITE_CONSTRAINT_CHECK: {
        const QString col = checkedColumn(afterColon(msg));
        return QStringLiteral("字段 %1 的值超出长度或格式不符").arg(col.isEmpty() ? afterColon(msg) : col);
    }
    case SQLITE_BUSY:
    case SQLITE_BUSY_SNAPSHOT:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序使用, 请稍后再试 (%1)").arg(msg);
    default:
        return msg;
    }
}

} // namespace DbError
