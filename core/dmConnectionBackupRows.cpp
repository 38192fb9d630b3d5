#include "core/dmConnectionBackupRows.h"

#include "db/dberror.h"
#include "db/dbconnection.h"
#include "system/apperror.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <optional>

namespace {

constexpr qint64 FirstRowNumber = std::numeric_limits<qint64>::min();
constexpr qint64 LastRowNumber = std::numeric_limits<qint64>::max();

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Raises a failure of q as the connection's own, except the file's damage: false then.
bool unlessDamaged(DbConnection &conn, const QSqlQuery &q)
{
    if (!q.lastError().isValid())
        return true;
    try {
        conn.raise(q.lastError());
    } catch (const DbUnavailable &e) {
        if (e.reason() != DbUnavailable::Reason::Damaged)
            throw;
    }
    return false;
}

// The values of q's current row, the first count of them.
PacketRow rowOf(const QSqlQuery &q, int count)
{
    RowValues::Builder b(count);
    for (int c = 0; c < count; ++c) {
        const QVariant v = q.value(c);
        if (v.isNull())
            b.addNull();
        else
            b.add(v);
    }
    PacketRow row;
    row.values = b.finish();
    return row;
}

class DamagedTableReader
{
public:
    DamagedTableReader(DbConnection &conn, const QString &table, int count)
        : m_conn(conn), m_count(count)
    {
        m_from = QStringLiteral("SELECT *, rowid FROM %1 WHERE rowid >= ? ORDER BY rowid").arg(quoteIdentifier(table));
    }

    // Appends the rows from row number first on, in order, until the last or the
    // damage; *last receives the row number of the last one appended. True when the
    // end was reached.
    bool scan(qint64 first, DataPacket &pk, std::optional<qint64> *last)
    {
        QSqlQuery q(m_conn.database());
        q.setForwardOnly(true);
        if (!q.prepare(m_from))
            m_conn.raise(q.lastError());
        q.addBindValue(first);
        if (q.exec()) {
            if (q.record().count() != m_count + 1)
                throw AppError(QStringLiteral("表的字段在读取时改变了"));
            while (q.next()) {
                pk.rowsRef().append(rowOf(q, m_count));
                *last = q.value(m_count).toLongLong();
            }
        }
        return unlessDamaged(m_conn, q);
    }

    // Whether the first row from row number first on can be read (also when there is none).
    bool readableFrom(qint64 first)
    {
        QSqlQuery q(m_conn.database());
        q.setForwardOnly(true);
        if (!q.prepare(m_from + QStringLiteral(" LIMIT 1")))
            m_conn.raise(q.lastError());
        q.addBindValue(first);
        if (q.exec() && q.next())
            rowOf(q, m_count);
        return unlessDamaged(m_conn, q);
    }

    // The first row number after bad (a row number from which no row can be read)
    // from which reading goes on; std::nullopt when none.
    std::optional<qint64> nextReadable(qint64 bad)
    {
        qint64 step = 1;
        qint64 good = 0;
        for (;;) {
            const qint64 x = LastRowNumber - bad <= step ? LastRowNumber : bad + step;
            if (readableFrom(x)) {
                good = x;
                break;
            }
            if (x == LastRowNumber)
                return std::nullopt;
            bad = x;
            if (step < LastRowNumber / 2)
                step *= 2;
        }
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            if (readableFrom(mid))
                good = mid;
            else
                bad = mid;
        }
        return good;
    }

private:
    DbConnection &m_conn;
    int m_count;
    QString m_from;
};

bool hasRowNumbers(DbConnection &conn, const QString &table)
{
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    return q.exec(QStringLiteral("SELECT rowid FROM %1 WHERE 1 = 2").arg(quoteIdentifier(table)));
}

// The table's rows as an index counts them; -1 when that cannot be read.
qint64 countOf(DbConnection &conn, const QString &table)
{
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table))) && q.next())
        return q.value(0).toLongLong();
    return -1;
}

} // namespace

TableRead readTableAroundDamage(DbConnection &conn, const QString &table)
{
    const QString from = QStringLiteral("SELECT * FROM ") + quoteIdentifier(table);
    TableRead out;
    out.rows.setFields(conn.query(from + QStringLiteral(" WHERE 1 = 2")).fields());
    const int count = int(out.rows.fields().size());
    {
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        if (q.exec(from)) {
            if (q.record().count() != count)
                throw AppError(QStringLiteral("表 %1 的字段在读取时改变了").arg(table));
            while (q.next())
                out.rows.rowsRef().append(rowOf(q, count));
        }
        if (!q.lastError().isValid())
            return out;
        // The damage: raised as it is where the table cannot be read by row numbers.
        try {
            conn.raise(q.lastError());
        } catch (const DbUnavailable &e) {
            if (e.reason() != DbUnavailable::Reason::Damaged || !hasRowNumbers(conn, table))
                throw;
        }
    }

    // Read again in the order of the row numbers, around what cannot be read.
    out.damaged = true;
    out.rows.rowsRef().clear();
    DamagedTableReader reader(conn, table, count);
    qint64 next = FirstRowNumber;
    std::optional<qint64> lastRead; // the row number of the last row read so far
    for (;;) {
        std::optional<qint64> last;
        if (reader.scan(next, out.rows, &last))
            break;
        if (last)
            lastRead = last;
        const qint64 failedAt = !last ? next : *last == LastRowNumber ? LastRowNumber : *last + 1;
        const std::optional<qint64> good = failedAt == LastRowNumber ? std::nullopt : reader.nextReadable(failedAt);
        const std::pair<qint64, qint64> gap{lastRead.value_or(FirstRowNumber), good.value_or(LastRowNumber)};
        // Nothing read since the last gap: it only grows.
        if (!last && !out.gaps.isEmpty() && out.gaps.last().first == gap.first)
            out.gaps.last() = gap;
        else
            out.gaps.append(gap);
        if (!good)
            break;
        next = *good;
    }
    if (out.rows.rows().isEmpty())
        throw DbUnavailable(DbUnavailable::Reason::Damaged, conn.fileName(),
                            QStringLiteral("database disk image is malformed"));
    const qint64 total = countOf(conn, table);
    if (total >= out.rows.rows().size())
        out.lost = total - out.rows.rows().size();
    return out;
}

QString tableReadText(const QString &table, const TableRead &read)
{
    QStringList where;
    for (const auto &[after, before] : read.gaps) {
        if (after == FirstRowNumber)
            where << QStringLiteral("行号 %1 之前").arg(before);
        else if (before == LastRowNumber)
            where << QStringLiteral("行号 %1 之后").arg(after);
        else
            where << QStringLiteral("行号 %1 与 %2 之间").arg(after).arg(before);
    }
    const QString lost = read.lost >= 0 ? QStringLiteral("%1 行未能读出").arg(read.lost)
                                        : QStringLiteral("有些行未能读出（行数不明）");
    return QStringLiteral("%1：备份了 %2 行，%3（%4）")
        .arg(table)
        .arg(read.rows.rows().size())
        .arg(lost, where.join(QStringLiteral("、")));
}
