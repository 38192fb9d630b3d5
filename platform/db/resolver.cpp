#include "db/resolver.h"

#include "system/apperror.h"
#include "db/dbconnection.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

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

// The WHERE clause locating a row by the original values of its pfInWhere fields.
QString whereClause(const QList<FieldDef> &fields, const RowValues &original, QVariantList &params)
{
    QStringList parts;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        if (!(f.providerFlags & pfInWhere))
            continue;
        const QVariant v = original.at(i);
        const QString col = quoteIdent(columnOf(f));
        if (v.isNull()) {
            parts << col + QStringLiteral(" IS NULL");
        } else if (f.type == FieldType::Date) {
            // Stored dates may carry a time part; the day is what was read.
            parts << QStringLiteral("date(%1) = ?").arg(col);
            params << v;
        } else {
            parts << col + QStringLiteral(" = ?");
            params << v;
        }
    }
    if (parts.isEmpty())
        throw AppError(QStringLiteral("Unable to find record. No key specified."));
    return parts.join(QStringLiteral(" AND "));
}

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
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PacketRow *a, const PacketRow *b) { return a->changeOrder < b->changeOrder; });

    int skipped = 0;
    int errors = 0;
    for (const PacketRow *row : rows) {
        try {
            QVariantList params;
            switch (row->status) {
            case RowStatus::Inserted: {
                QStringList cols, marks;
                for (int i = 0; i < fields.size(); ++i) {
                    if (!(fields.at(i).providerFlags & pfInUpdate))
                        continue;
                    const QVariant v = row->values.at(i);
                    if (!v.isValid())
                        continue;
                    cols << quoteIdent(columnOf(fields.at(i)));
                    marks << QStringLiteral("?");
                    params << v;
                }
                if (cols.isEmpty())
                    throw AppError(QStringLiteral("Insert without fields: missing SET keyword"));
                conn.execNative(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(qtable, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                params);
                break;
            }
            case RowStatus::Modified: {
                QStringList sets;
                for (int i = 0; i < fields.size(); ++i) {
                    if (!(fields.at(i).providerFlags & pfInUpdate))
                        continue;
                    const QVariant v = row->values.at(i);
                    if (!v.isValid())
                        continue; // not changed
                    sets << quoteIdent(columnOf(fields.at(i))) + QStringLiteral(" = ?");
                    params << v;
                }
                if (sets.isEmpty())
                    throw AppError(QStringLiteral("Update without changed fields: missing SET keyword"));
                const QString where = whereClause(fields, row->original, params);
                requireOneRow(conn.execNative(
                    QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(qtable, sets.join(QStringLiteral(", ")), where),
                    params));
                break;
            }
            case RowStatus::Deleted: {
                const QString where = whereClause(fields, row->original, params);
                requireOneRow(conn.execNative(QStringLiteral("DELETE FROM %1 WHERE %2").arg(qtable, where), params));
                break;
            }
            case RowStatus::Unmodified:
                break;
            }
        } catch (const AppError &e) {
            UpdateErrorResponse response = UpdateErrorResponse::Abort;
            if (onUpdateError)
                onUpdateError(e.message(), response);
            if (response == UpdateErrorResponse::Skip) {
                ++skipped;
                continue;
            }
            if (++errors > maxErrors)
                throw;
        }
    }
    return skipped;
}
