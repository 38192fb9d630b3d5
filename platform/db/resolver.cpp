/*
 * Applies each changed row of a delta as one INSERT, UPDATE or DELETE with bound parameters on the
 * table named after FROM in the command text. applyUpdates copies the delta, lets onUpdateData
 * adjust it, orders the changed rows by changeOrder and asks StatementTexts for each row's text
 * and parameters. requireOneRow then checks that an UPDATE or DELETE changed exactly one row. An
 * AppError from a row goes to onUpdateError, which may skip the row; otherwise it counts against
 * maxErrors.
 */
#include "db/resolver.h"

#include "system/apperror.h"
#include "db/dbconnection.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Doubles each double quote inside the name, so a"b becomes "a""b".
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Column of the table a field writes to: its origin column when the query named one.
QString columnOf(const FieldDef &f)
{
    return f.originColumn.isEmpty() ? f.name : f.originColumn;
}

// The statements of a delta's rows. Rows alike in which fields they write and how they
// are located (a Null original is matched with IS NULL) share one statement text, built
// once, so that the connection runs its kept statement again with the row's values.
class StatementTexts
{
public:
    // fields is held by reference and must outlive this object; the quoted column names are kept
    // in field order for build().
    StatementTexts(const QList<FieldDef> &fields, const QString &table) : m_fields(fields), m_table(table)
    {
        for (const FieldDef &f : fields)
            m_columns << quoteIdent(columnOf(f));
    }

    // The statement for a changed row; params receive its values in the statement's order.
    const QString &forRow(const PacketRow &row, QVariantList &params)
    {
        const int n = int(m_fields.size());
        // The shape: byte 0 is the status digit, bytes 1..n mark written fields with 'v', and
        // bytes n+1..2n mark how key fields are matched ('n' IS NULL, 'd' by day, '=' by value),
        // with '-' elsewhere. With two fields, a Modified row writing field 0 and matching field 1
        // by value gives the digit followed by "v--=".
        QByteArray shape(2 * n + 1, '-');
        shape[0] = char('0' + int(row.status));
        if (row.status == RowStatus::Inserted || row.status == RowStatus::Modified)
            for (int i = 0; i < n; ++i) {
                if (!(m_fields.at(i).providerFlags & pfInUpdate))
                    continue;
                QVariant v = row.values.at(i);
                if (!v.isValid())
                    continue; // not assigned
                shape[1 + i] = 'v';
                // SET values come before WHERE values, in field order, which matches the
                // placeholders build() lays out.
                params << std::move(v);
            }
        if (row.status == RowStatus::Modified || row.status == RowStatus::Deleted)
            for (int i = 0; i < n; ++i) {
                const FieldDef &f = m_fields.at(i);
                if (!(f.providerFlags & pfInWhere))
                    continue;
                QVariant v = row.original.at(i);
                // No parameter is bound here, because = ? never matches NULL in SQL.
                if (v.isNull()) {
                    shape[1 + n + i] = 'n';
                    continue;
                }
                // Stored dates may carry a time part; the day is what was read.
                shape[1 + n + i] = f.type == FieldType::Date ? 'd' : '=';
                params << std::move(v);
            }
        const auto found = m_texts.constFind(shape);
        if (found != m_texts.constEnd())
            return found.value();
        return *m_texts.insert(shape, build(row.status, shape));
    }

private:
    // Rebuilds the SQL from the shape alone. Raises AppError when an INSERT or UPDATE writes no
    // field, or when an UPDATE or DELETE has no key to match.
    QString build(RowStatus status, const QByteArray &shape) const
    {
        const int n = int(m_fields.size());
        QStringList written;
        for (int i = 0; i < n; ++i)
            if (shape[1 + i] == 'v')
                written << m_columns.at(i);
        if (status == RowStatus::Inserted) {
            if (written.isEmpty())
                throw AppError(QStringLiteral("Insert without fields: missing SET keyword"));
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(m_table, written.join(QStringLiteral(", ")),
                     QStringList(written.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        }
        QStringList where;
        for (int i = 0; i < n; ++i) {
            const char c = shape[1 + n + i];
            if (c == 'n')
                where << m_columns.at(i) + QStringLiteral(" IS NULL");
            else if (c == 'd')
                where << QStringLiteral("date(%1) = ?").arg(m_columns.at(i));
            else if (c == '=')
                where << m_columns.at(i) + QStringLiteral(" = ?");
        }
        if (status == RowStatus::Modified) {
            if (written.isEmpty())
                throw AppError(QStringLiteral("Update without changed fields: missing SET keyword"));
            if (where.isEmpty())
                throw AppError(QStringLiteral("Unable to find record. No key specified."));
            for (QString &w : written)
                w += QStringLiteral(" = ?");
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(m_table, written.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
        }
        if (where.isEmpty())
            throw AppError(QStringLiteral("Unable to find record. No key specified."));
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where.join(QStringLiteral(" AND ")));
    }

    const QList<FieldDef> &m_fields;
    QString m_table;
    QStringList m_columns;
    QHash<QByteArray, QString> m_texts;
};

// Zero changed rows and more than one changed row each raise AppError; the second case names the
// count.
void requireOneRow(int changed)
{
    if (changed == 0)
        throw AppError(QStringLiteral("记录已被其他用户修改或删除"));
    if (changed > 1)
        throw AppError(QStringLiteral("有%1条记录与要修改的记录相符").arg(changed));
}

} // namespace

void DataSetProvider::setCommandText(const QString &sql) { m_commandText = sql; }
QString DataSetProvider::commandText() const { return m_commandText; }

QString DataSetProvider::targetTable() const
{
    // Takes the first FROM followed by a double-quoted, bracketed or plain dotted name, then
    // strips the quotes or brackets: "SELECT * FROM [Order Lines]" gives Order Lines. No match
    // gives an empty string.
    static const QRegularExpression from(QStringLiteral(R"(\bFROM\s+("[^"]+"|\[[^\]]+\]|[\w.]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(m_commandText);
    if (!m.hasMatch())
        return {};
    QString t = m.captured(1);
    if (t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('[')))
        t = t.mid(1, t.size() - 2);
    return t;
}

int DataSetProvider::applyUpdates(DbConnection &conn, const DataPacket &deltaIn, int maxErrors)
{
    // A copy, so onUpdateData leaves the caller's packet untouched; the row pointers below point
    // into this copy.
    DataPacket delta = deltaIn;
    if (onUpdateData)
        onUpdateData(m_commandText, delta);
    const QString table = targetTable();
    if (table.isEmpty())
        throw AppError(QStringLiteral("Unable to resolve records. Table name not found."));
    const QList<FieldDef> fields = delta.fields();
    const QString qtable = quoteIdent(table);

    QList<const PacketRow *> rows;
    for (const PacketRow &r : delta.rows())
        if (r.status != RowStatus::Unmodified)
            rows << &r;
    // stable_sort keeps rows with equal changeOrder in their packet order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PacketRow *a, const PacketRow *b) { return a->changeOrder < b->changeOrder; });

    StatementTexts statements(fields, qtable);
    int skipped = 0;
    int errors = 0;
    for (const PacketRow *row : rows) {
        try {
            QVariantList params;
            const QString &sql = statements.forRow(*row, params);
            const int changed = conn.execNative(sql, params);
            // Inserts are not checked for the count of changed rows.
            if (row->status != RowStatus::Inserted)
                requireOneRow(changed);
        } catch (const AppError &e) {
            UpdateErrorResponse response = UpdateErrorResponse::Abort;
            if (onUpdateError)
                onUpdateError(e.message(), response);
            if (response == UpdateErrorResponse::Skip) {
                ++skipped;
                continue;
            }
            // Unskipped errors up to maxErrors are swallowed and leave the row unapplied; with
            // maxErrors 2, the third one is rethrown. Only AppError is caught here.
            if (++errors > maxErrors)
                throw;
        }
    }
    // Swallowed errors are not counted; only rows the hook skipped are.
    return skipped;
}
