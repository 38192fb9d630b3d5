#include "core/MasterDataStore.h"

#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "core/SharedEdits.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "db/sqldialect.h"

#include <QHash>

#include <algorithm>

namespace {

const QString MsgHasChildren = QStringLiteral("还有子项，不能删除！");

QString trimmedText(const RowValues &v, int i) { return v.isNull(i) ? QString() : v.at(i).toString().trimmed(); }

// A pattern that matches the texts beginning with prefix: the wildcards and the
// escape character inside the prefix are escaped, so they match only themselves,
// and the whole is one quoted literal.
QString likePrefix(const QString &prefix)
{
    QString escaped;
    escaped.reserve(prefix.size() + 4);
    for (QChar c : prefix) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return SqlDialect::quote(escaped + u'%') + QStringLiteral(" ESCAPE '\\'");
}

// The keys of the rows a save is about to delete, as they were read.
QStringList deletedKeys(const ClientDataSet *ds, const QString &keyField)
{
    QStringList keys;
    const DataPacket delta = ds->delta();
    const int kf = delta.fieldIndex(keyField);
    if (kf < 0)
        return keys;
    for (const PacketRow &r : delta.rows())
        if (r.status == RowStatus::Deleted && !r.original.isNull(kf))
            keys << r.original.at(kf).toString().trimmed();
    return keys;
}

// A row a save is about to store under a parent: added, or given another parent.
struct PlacedRow
{
    QString code;
    QString name;
    QString parent;
};

// The rows of the pending changes that are added or re-parented, with the
// parent each is stored under.
QList<PlacedRow> placedRows(const ClientDataSet *ds, const QString &keyField, const QString &listField,
                            const QString &parentField)
{
    QList<PlacedRow> placed;
    const DataPacket delta = ds->delta();
    const int kf = delta.fieldIndex(keyField);
    const int pf = delta.fieldIndex(parentField);
    const int nf = delta.fieldIndex(listField);
    if (kf < 0 || pf < 0)
        return placed;
    // A changed row carries only the values that changed (an unchanged one is Empty).
    const auto now = [](const PacketRow &r, int i) {
        if (i < 0)
            return QString();
        return r.status == RowStatus::Modified && !r.values.at(i).isValid() ? trimmedText(r.original, i)
                                                                           : trimmedText(r.values, i);
    };
    for (const PacketRow &r : delta.rows()) {
        if (r.status == RowStatus::Inserted) {
            placed << PlacedRow{now(r, kf), now(r, nf), now(r, pf)};
        } else if (r.status == RowStatus::Modified && r.values.at(pf).isValid()) {
            const QString parent = trimmedText(r.values, pf);
            if (parent == trimmedText(r.original, pf))
                continue;
            placed << PlacedRow{now(r, kf), now(r, nf), parent};
        }
    }
    return placed;
}

// The codes of the rows read and changed by the pending changes (their code as
// it is now).
QStringList changedCodes(const ClientDataSet *ds, const QString &keyField)
{
    QStringList codes;
    const DataPacket delta = ds->delta();
    const int kf = delta.fieldIndex(keyField);
    if (kf < 0)
        return codes;
    for (const PacketRow &r : delta.rows())
        if (r.status == RowStatus::Modified)
            codes << (r.values.at(kf).isValid() ? trimmedText(r.values, kf) : trimmedText(r.original, kf));
    return codes;
}

// Takes back the pending deletions of the rows whose key is one of keys: they
// show again with the values they had, and a later save leaves them stored.
void undeleteRows(ClientDataSet *ds, const QString &keyField, const QStringList &keys)
{
    DataPacket content = ds->data();
    const int kf = content.fieldIndex(keyField);
    if (kf < 0 || keys.isEmpty())
        return;
    bool changed = false;
    for (PacketRow &r : content.rowsRef()) {
        if (r.status != RowStatus::Deleted)
            continue;
        const RowValues &read = r.original.isEmpty() ? r.values : r.original;
        if (!keys.contains(read.at(kf).toString().trimmed()))
            continue;
        if (r.values.isEmpty() || r.values == r.original || r.original.isEmpty()) {
            if (r.values.isEmpty())
                r.values = r.original;
            r.original = RowValues();
            r.status = RowStatus::Unmodified;
            r.changeOrder = 0;
        } else {
            r.status = RowStatus::Modified;
        }
        changed = true;
    }
    if (!changed)
        return;
    const QString index = ds->indexFieldNames();
    const bool filtered = ds->filtered();
    ds->setData(content);
    ds->setIndexFieldNames(index);
    ds->setFiltered(filtered);
}

} // namespace

// ---------------------------------------------------------------- the code rule

QString CodedTreeRules::ParentOf(const QString &code, const QList<int> &levels)
{
    const QString c = code.trimmed();
    const int parentLength = GetParentCodeLength(int(c.size()), levels);
    if (c.isEmpty() || GetCodeLevelLength(parentLength, levels) != c.size())
        return {};
    return parentLength == 0 ? QStringLiteral("0") : c.left(parentLength);
}

QString CodedTreeRules::PlacementFault(const QString &code, const QString &name, const QString &parent,
                                       const QList<int> &levels)
{
    const QString c = code.trimmed();
    const QString p = parent.trimmed();
    const QString expected = ParentOf(c, levels);
    if (!expected.isEmpty() && p == expected)
        return {};
    const QString who = name.trimmed().isEmpty() ? QStringLiteral("编号“%1”").arg(c)
                                                 : QStringLiteral("“%1”（编号 %2）").arg(name.trimmed(), c);
    if (expected.isEmpty())
        return who + QStringLiteral("的编号不合编码的级次，不能保存！");
    if (p == c)
        return who + QStringLiteral("不能放在自己之下，不能保存！");
    if (p.startsWith(c))
        return who + QStringLiteral("不能放在自己的下级“%1”之下，不能保存！").arg(p);
    return who + QStringLiteral("不在上级“%1”之下：编号须是上级编号加一级，不能保存！").arg(p);
}

QSet<QString> CodedTreeRules::StrayCodes(const DataPacket &stored, const QString &keyField, const QList<int> &levels)
{
    QSet<QString> strays;
    const int kf = stored.fieldIndex(keyField);
    if (kf < 0)
        return strays;
    QSet<QString> codes;
    for (const PacketRow &r : stored.rows())
        codes.insert(trimmedText(r.values, kf));
    for (const QString &code : std::as_const(codes)) {
        if (code == QLatin1String("0"))
            continue;
        const QString parent = ParentOf(code, levels);
        if (parent.isEmpty() || (parent != QLatin1String("0") && !codes.contains(parent)))
            strays.insert(code);
    }
    return strays;
}

// ---------------------------------------------------------------- a coded tree

TCodedTreeStore::TCodedTreeStore(const MasterDataKind &kind, QString parentField)
    : m_kind(kind)
    , m_parentField(std::move(parentField))
{
}

DataPacket TCodedTreeStore::Load() const
{
    DataPacket packet;
    QueryData(QStringLiteral(" SELECT * FROM ") + table(), packet);
    return packet;
}

void TCodedTreeStore::PlaceByCode(DataPacket &rows, const QSet<QString> &strays) const
{
    const int kf = rows.fieldIndex(keyField());
    const int pf = rows.fieldIndex(parentField());
    if (kf < 0 || pf < 0)
        return;
    for (PacketRow &r : rows.rowsRef()) {
        const QString code = trimmedText(r.values, kf);
        if (code == QLatin1String("0"))
            continue;
        const QString parent = strays.contains(code) ? QStringLiteral("0") : CodedTreeRules::ParentOf(code, levels());
        if (trimmedText(r.values, pf) != parent)
            r.values.set(pf, parent);
    }
}

QString TCodedTreeStore::StoredMaxChildCode(const QString &parent) const
{
    // The children of a parent: codes one segment longer that begin with it,
    // of digits only.
    const bool root = parent.isEmpty() || parent == QLatin1String("0");
    const int length = root ? 3 : int(parent.size()) + 3;
    QString sql = QStringLiteral("Select Max(") + keyField() + QStringLiteral(") From ") + table()
                  + QStringLiteral(" Where length(") + keyField() + QStringLiteral(") = ") + QString::number(length)
                  + QStringLiteral(" And ") + keyField() + QStringLiteral(" Not GLOB '*[^0-9]*'");
    if (!root)
        sql += QStringLiteral(" And ") + keyField() + QStringLiteral(" Like ") + likePrefix(parent);
    return NVL(QueryValue(sql), QString()).toString();
}

void TCodedTreeStore::NextFreeCode(const QString &parent, const QString &windowMax, QString &code,
                                   QString &error) const
{
    // Another program may have stored children since the window was loaded:
    // the code follows the larger of theirs and the window's own.
    const QString maxSibling = LargerKey(windowMax, StoredMaxChildCode(parent));
    NextChildCode(maxSibling, parent == QLatin1String("0") ? QString() : parent, levels(), code, error);
}

bool TCodedTreeStore::HasStoredChildren(const QString &code) const
{
    // The record itself and at least one more.
    const QVariant saved = QueryValue(QStringLiteral("Select Count(*) From ") + table() + QStringLiteral(" Where ")
                                      + keyField() + QStringLiteral(" Like ") + likePrefix(code));
    return saved.toLongLong() > 1;
}

QString TCodedTreeStore::missingParentText(const QString &parent, const ShownName &shownName) const
{
    // The parent's name as the window still shows it, when it was there at the load.
    const QString name = shownName ? shownName(parent) : QString();
    if (!name.isEmpty())
        return QStringLiteral("上级“%1”已被其他用户删除，不能保存！").arg(name);
    return QStringLiteral("上级编号“%1”不存在，不能保存！").arg(parent);
}

void TCodedTreeStore::Save(ClientDataSet *grid, const ShownName &shownName)
{
    m_refusedCode.clear();
    // A record deleted here may have gained children in another program since
    // the delete was checked: the check is made again inside the save, once its
    // changes are applied, and such a record stays with its children.
    const QStringList deleted = deletedKeys(grid, keyField());
    // A record added or moved here is stored where its code puts it, under a
    // parent that is stored: another program may have deleted the parent since,
    // and the record would be stored where no node reaches it.
    const QList<PlacedRow> placed = placedRows(grid, keyField(), listField(), parentField());
    // A record stored under another parent than its code gives (an older
    // program's or an outside edit's) is put where its code puts it when the
    // operator saves a change of it, when that parent is stored.
    const QStringList changed = changedCodes(grid, keyField());
    for (const PlacedRow &row : placed) {
        const QString fault = CodedTreeRules::PlacementFault(row.code, row.name, row.parent, levels());
        if (!fault.isEmpty()) {
            m_refusedCode = row.code;
            throw SaveRefusal(fault);
        }
    }
    // The parent each such row was placed under, by the name the window shows
    // for it: a code freed by another program's delete and given to a new record
    // since is another parent under the same code.
    QHash<QString, QString> parentNames;
    for (const PlacedRow &row : placed) {
        if (row.parent == QLatin1String("0") || parentNames.contains(row.parent) || !shownName)
            continue;
        const QString name = shownName(row.parent);
        if (!name.isNull())
            parentNames.insert(row.parent, name.trimmed());
    }
    QStringList keptParents;
    try {
        ApplyDataSetsLocked({grid}, {table()}, {}, [&](DbConnection &conn) {
            for (const PlacedRow &row : placed) {
                if (row.parent == QLatin1String("0"))
                    continue;
                const DataPacket n = conn.query(QStringLiteral("Select ") + listField() + QStringLiteral(" From ")
                                                + table() + QStringLiteral(" Where ") + keyField()
                                                + QStringLiteral(" = ") + SqlDialect::quote(row.parent));
                if (n.rowCount() > 0) {
                    const auto shown = parentNames.constFind(row.parent);
                    if (shown == parentNames.cend() || NVL(n.value(0, 0), QString()).toString().trimmed() == *shown)
                        continue;
                    m_refusedCode = row.code;
                    throw SaveRefusal(QStringLiteral("上级“%1”已被其他用户修改或删除，不能保存！").arg(*shown));
                }
                m_refusedCode = row.code;
                throw SaveRefusal(missingParentText(row.parent, shownName));
            }
            for (const QString &code : deleted) {
                const DataPacket n = conn.query(QStringLiteral("Select Count(*) From ") + table()
                                                + QStringLiteral(" Where ") + keyField() + QStringLiteral(" Like ")
                                                + likePrefix(code) + QStringLiteral(" And ") + keyField()
                                                + QStringLiteral(" <> ") + SqlDialect::quote(code));
                if (NVL(n.value(0, 0), 0).toLongLong() > 0)
                    keptParents << code;
            }
            if (!keptParents.isEmpty()) {
                m_refusedCode = keptParents.first();
                throw SaveRefusal(MsgHasChildren);
            }
            for (const QString &code : changed) {
                const QString parent = CodedTreeRules::ParentOf(code, levels());
                if (parent.isEmpty())
                    continue;
                const QString where = parent == QLatin1String("0")
                                          ? QString()
                                          : QStringLiteral(" And Exists (Select 1 From ") + table()
                                                + QStringLiteral(" Where ") + keyField() + QStringLiteral(" = ?)");
                QVariantList params{parent, code, parent};
                if (!where.isEmpty())
                    params << parent;
                conn.exec(QStringLiteral("Update ") + table() + QStringLiteral(" Set ") + parentField()
                              + QStringLiteral(" = ? Where ") + keyField() + QStringLiteral(" = ? And (")
                              + parentField() + QStringLiteral(" Is Null Or ") + parentField()
                              + QStringLiteral(" <> ?)") + where,
                          params);
            }
        });
    } catch (const SaveRefusal &) {
        // The record kept shows again.
        undeleteRows(grid, keyField(), keptParents);
        throw;
    }
}

// ---------------------------------------------------------------- a keyword list

TKeywordListStore::TKeywordListStore(const MasterDataKind &kind) : m_kind(kind) {}

DataPacket TKeywordListStore::Load() const
{
    DataPacket packet;
    QueryData(QStringLiteral("Select A.* From ") + table() + QStringLiteral(" A "), packet);
    return packet;
}

QString TKeywordListStore::NextFreeKey(ClientDataSet *ds) const
{
    // Another program may have stored keys since the window was loaded: the key
    // follows the larger of the stored and the window's own.
    return LargerKey(NextIDInDataSet(ds, keyField()), NextIDForField(ds, table(), keyField()));
}

void TKeywordListStore::Save(ClientDataSet *ds) const { ApplyDataSetKeyed(ds, table(), keyField()); }

TKeywordListStore::CodeFault TKeywordListStore::CheckSubjectCodes(ClientDataSet *ds) const
{
    if (!ds->isActive() || ds->changeCount() == 0)
        return {};
    ClientDataSet all;
    all.cloneCursor(ds, false);
    Field *sid = all.fieldByName(keyField());
    Field *name = all.findField(QStringLiteral("KMName"));
    QHash<QString, QList<qint64>> holders; // a 编号 and the rows that hold it
    QHash<qint64, QString> names;          // a row's 名称
    QSet<QString> loaded;                  // the 编号 the rows were read with
    QStringList rekeyed;                   // the 编号 of digits given to rows read
    for (int r = 0; r < all.recordCount(); ++r) {
        all.setRecNo(r);
        holders[sid->asString()] << all.bookmark();
        names.insert(all.bookmark(), name ? name->asString() : QString());
        const RowStatus status = all.updateStatus();
        if (status != RowStatus::Inserted)
            loaded.insert(sid->oldValue().toString());
        if (status == RowStatus::Modified && sid->asString() != sid->oldValue().toString() && IsNumericKey(sid->asString()))
            rekeyed << SqlDialect::quote(sid->asString());
    }
    // 编号 another program stored since the window was read (an added row whose
    // 编号 was taken is offered a free one by the save instead).
    QHash<QString, QString> storedElsewhere;
    if (!rekeyed.isEmpty()) {
        const DataPacket stored = QueryData(QStringLiteral("Select ") + keyField() + QStringLiteral(", KMName From ")
                                            + table() + QStringLiteral(" Where ") + keyField()
                                            + QStringLiteral(" In (") + rekeyed.join(u',') + u')');
        for (const PacketRow &r : stored.rows())
            if (!loaded.contains(trimmedText(r.values, 0)))
                storedElsewhere.insert(trimmedText(r.values, 0), trimmedText(r.values, 1));
    }
    const int width = sid->size();
    for (int r = 0; r < all.recordCount(); ++r) {
        all.setRecNo(r);
        const RowStatus status = all.updateStatus();
        const QString code = sid->asString();
        // A subject stored under a 编号 of other characters keeps it until the
        // operator changes it.
        if (status != RowStatus::Inserted
            && !(status == RowStatus::Modified && code != sid->oldValue().toString()))
            continue;
        const bool digits = !code.isEmpty()
                            && std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        QString fault;
        if (code.trimmed().isEmpty())
            fault = QStringLiteral("编号 不能为空");
        else if (digits && code.size() > 18)
            fault = width > 0 ? QStringLiteral("编号 有 %1 位，最多 %2 位").arg(code.size()).arg(width)
                              : QStringLiteral("编号 有 %1 位，太长").arg(code.size());
        else if (!IsNumericKey(code))
            fault = QStringLiteral("编号 只能由数字组成");
        else if (holders.value(code).size() > 1) {
            const QList<qint64> &rows = holders[code];
            const QString otherName = names.value(rows.first() == all.bookmark() ? rows.at(1) : rows.first());
            fault = otherName.isEmpty() ? QStringLiteral("编号“%1”已被另一科目使用").arg(code)
                                        : QStringLiteral("编号“%1”已被“%2”使用").arg(code, otherName);
        } else if (status == RowStatus::Modified && storedElsewhere.contains(code)) {
            const QString otherName = storedElsewhere.value(code);
            fault = otherName.isEmpty() ? QStringLiteral("编号“%1”已被其他用户保存的科目使用").arg(code)
                                        : QStringLiteral("编号“%1”已被其他用户保存的“%2”使用").arg(code, otherName);
        }
        if (!fault.isEmpty())
            return {all.bookmark(), names.value(all.bookmark()), fault};
    }
    return {};
}

// ---------------------------------------------------------------- the keyword

bool KeywordMatches(const ClientDataSet &ds, const QString &keyword, const QStringList &secrets)
{
    if (keyword.isEmpty() || ds.fieldCount() == 0)
        return true;
    // Every field is searched, the columns the grid hides too; a secret never is.
    return ds.anyFieldContains(keyword, secrets);
}
