// The index of a dataset (the order of its rows by one or more fields), the
// comparison of values it orders by, and locating rows by their values.
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"

#include "system/apperror.h"

#include <algorithm>
#include <cstring>

namespace fieldvalue {

// Order of two values for an index: Null first; numbers, dates by value; text case-sensitive.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumericType(a) && isNumericType(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    if (a.typeId() == QMetaType::Bool && b.typeId() == QMetaType::Bool)
        return int(a.toBool()) - int(b.toBool());
    const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn;
    if (a.typeId() != b.typeId() && !(isNumericType(a) && isNumericType(b)))
        return a.toString() == b.toString();
    return compareValues(a, b) == 0;
}

} // namespace fieldvalue

using namespace fieldvalue;

namespace {

// Order of two UTF-8 texts as QString::compare orders them case-sensitively (by
// UTF-16 code units): byte order, except that a character above U+FFFF (a
// surrogate pair in UTF-16) comes before one of U+E000..U+FFFF.
int compareUtf8(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    const int c = n > 0 ? std::memcmp(a, b, size_t(n)) : 0;
    if (c == 0)
        return na == nb ? 0 : (na < nb ? -1 : 1);
    qsizetype k = 0;
    while (a[k] == b[k])
        ++k;
    const uchar x = uchar(a[k]), y = uchar(b[k]);
    // Both lead bytes of three- or four-byte characters, one of each kind.
    if (x >= 0xEE && y >= 0xEE && (x >= 0xF0) != (y >= 0xF0))
        return x >= 0xF0 ? -1 : 1;
    return x < y ? -1 : 1;
}

// The rows of a store ordered by the values of one field compared where they lie:
// texts as UTF-8, numbers, dates. Null first, equal values in their natural order,
// the order compareValues() gives. False when the field holds values of mixed
// kinds (the caller orders them by their decoded values).
bool sortByStoredValues(std::vector<StoreRow *> &rows, int field)
{
    enum Sort { None, Text, Number, Day, Moment, Flag } sort = None;
    auto kindOf = [](RowCell::Type t) {
        switch (t) {
        case RowCell::Utf8: case RowCell::Shared: case RowCell::Utf16: return Text;
        case RowCell::Int: case RowCell::Double: return Number;
        case RowCell::Date: return Day;
        case RowCell::DateTime: return Moment;
        case RowCell::Bool: return Flag;
        default: return None;
        }
    };
    struct Key
    {
        const char *s; // Text: UTF-8
        union {
            qint64 n;  // Text: length; Day, Moment, Flag: the value
            double d;  // Number
        };
        quint32 at;    // natural position
        bool null;
    };
    std::vector<Key> keys(rows.size());
    // Texts not kept as UTF-8 (shared texts, texts of edited rows) converted once each.
    std::vector<QByteArray> converted;
    QHash<const QString *, qsizetype> sharedAt;
    std::vector<std::pair<size_t, size_t>> pending; // key, converted text
    // Rows of UTF-8 texts are seen to be in order as they are read, each against the
    // one before while both still lie in the cache.
    bool inOrder = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        const RowCell c = rows[r]->values.cell(field);
        Key &k = keys[r];
        k.at = quint32(r);
        k.null = c.type == RowCell::Null;
        k.s = nullptr;
        k.n = 0;
        if (k.null) {
            inOrder = inOrder && (r == 0 || keys[r - 1].null);
            continue;
        }
        if (inOrder && c.type == RowCell::Utf8 && r > 0 && !keys[r - 1].null && keys[r - 1].s
            && compareUtf8(keys[r - 1].s, keys[r - 1].n, c.bytes, c.size) > 0)
            inOrder = false;
        const Sort kind = kindOf(c.type);
        if (kind == None || (sort != None && kind != sort))
            return false;
        sort = kind;
        switch (c.type) {
        case RowCell::Utf8:
            k.s = c.bytes;
            k.n = c.size;
            break;
        case RowCell::Shared: {
            auto it = sharedAt.constFind(c.text);
            if (it == sharedAt.cend()) {
                it = sharedAt.insert(c.text, qsizetype(converted.size()));
                converted.push_back(c.text->toUtf8());
            }
            pending.emplace_back(r, size_t(*it));
            break;
        }
        case RowCell::Utf16: {
            QString t(c.size, Qt::Uninitialized);
            std::memcpy(t.data(), c.bytes, size_t(c.size) * 2);
            pending.emplace_back(r, converted.size());
            converted.push_back(t.toUtf8());
            break;
        }
        case RowCell::Int: k.d = double(c.i); break;
        case RowCell::Double: k.d = c.d; break;
        default: k.n = c.i; break;
        }
    }
    for (const auto &[r, t] : pending) {
        keys[r].s = converted[t].constData();
        keys[r].n = converted[t].size();
    }
    auto compare = [sort](const Key &a, const Key &b) {
        if (a.null || b.null)
            return a.null == b.null ? 0 : (a.null ? -1 : 1);
        switch (sort) {
        case Text: return compareUtf8(a.s, a.n, b.s, b.n);
        case Number: return a.d < b.d ? -1 : (a.d > b.d ? 1 : 0);
        default: return a.n < b.n ? -1 : (a.n > b.n ? 1 : 0);
        }
    };
    // Rows read in the order of the key (the common case) are seen to be so in one
    // walk: while the keys were taken, when every one is a UTF-8 text or Null.
    if (inOrder && sort == Text && pending.empty())
        return true;
    bool ordered = true;
    for (size_t i = 1; i < keys.size() && ordered; ++i)
        ordered = compare(keys[i - 1], keys[i]) <= 0;
    if (ordered)
        return true;
    // Stable, and safe with values that do not order (NaN).
    std::stable_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) { return compare(a, b) < 0; });
    std::vector<StoreRow *> sorted(rows.size());
    for (size_t i = 0; i < keys.size(); ++i)
        sorted[i] = rows[keys[i].at];
    rows.swap(sorted);
    return true;
}

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace

const std::vector<StoreRow *> &ClientDataSet::indexOrder()
{
    if (p->orderStore == p->store.get() && p->orderGeneration == p->store->generation
        && p->orderFields == p->indexFields)
        return p->order;
    std::vector<StoreRow *> rows;
    rows.reserve(p->store->rows.size());
    for (const auto &r : p->store->rows)
        rows.push_back(r.get());
    if (p->indexFields.size() != 1 || !sortByStoredValues(rows, p->indexFields.first())) {
        // Several fields, or values of mixed kinds: keys decoded once per row.
        std::vector<std::pair<QVariantList, StoreRow *>> keyed;
        keyed.reserve(rows.size());
        for (StoreRow *r : rows) {
            QVariantList key;
            key.reserve(p->indexFields.size());
            for (int f : std::as_const(p->indexFields))
                key << r->values.value(f);
            keyed.emplace_back(std::move(key), r);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            for (qsizetype i = 0; i < a.first.size(); ++i) {
                const int c = compareValues(a.first.at(i), b.first.at(i));
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            rows[i] = keyed[i].second;
    }
    p->order.swap(rows);
    p->orderStore = p->store.get();
    p->orderGeneration = p->store->generation;
    p->orderFields = p->indexFields;
    return p->order;
}

QList<int> ClientDataSet::resolveIndex(const QString &names, bool raise) const
{
    QList<int> out;
    for (const QString &n : splitNames(names)) {
        Field *f = findField(n);
        if (!f) {
            if (raise)
                throw AppError(QStringLiteral("Field '%1' not found").arg(n));
            return {};
        }
        out << f->index();
    }
    return out;
}

void ClientDataSet::setIndexFieldNames(const QString &names)
{
    if (isActive()) {
        const QList<int> idx = resolveIndex(names, true);
        checkBrowseMode();
        p->indexFields = idx;
        p->indexFieldNames = names;
        rebuildView(bookmark());
        resetSignals();
    } else {
        p->indexFieldNames = names;
    }
}

QString ClientDataSet::indexFieldNames() const { return p->indexFieldNames; }

int ClientDataSet::findRow(const QString &fieldNames, const QVariant &values, LocateOptions options) const
{
    checkActive();
    const QList<int> idx = resolveIndex(fieldNames, true);
    if (idx.isEmpty())
        return -1;
    QVariantList keys;
    if (idx.size() == 1 && values.typeId() != QMetaType::QVariantList)
        keys << values;
    else
        keys = values.toList();
    if (keys.size() != idx.size())
        throw AppError(QStringLiteral("Locate needs one value per field"));
    // Keys converted to the fields' types once (text compare when conversion fails).
    QVariantList conv;
    for (int k = 0; k < idx.size(); ++k) {
        const FieldDef &d = p->defs.at(idx.at(k));
        QVariant c;
        if (keys.at(k).isNull())
            c = dsNull();
        else if (d.type == FieldType::String || (options & (loCaseInsensitive | loPartialKey)))
            c = keys.at(k).toString();
        else {
            try {
                c = convertValue(d.type, keys.at(k), d.name);
            } catch (const AppError &) {
                c = QVariant(); // matches nothing
            }
        }
        conv << c;
    }
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0; row < p->view.size(); ++row) {
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k) {
            const int f = idx.at(k);
            const QVariant v = valueAt(row, f);
            const QVariant &key = conv.at(k);
            if (!key.isValid()) { match = false; break; }
            if (key.isNull() || v.isNull()) { match = key.isNull() && v.isNull(); continue; }
            const FieldDef &d = p->defs.at(f);
            if (key.typeId() == QMetaType::QString) {
                const QString text = textOf(d.type, v);
                const QString ks = key.toString();
                match = (options & loPartialKey) ? text.startsWith(ks, cs) : text.compare(ks, cs) == 0;
            } else {
                match = sameValue(v, key);
            }
        }
        if (match)
            return row;
    }
    return -1;
}

bool ClientDataSet::locate(const QString &fieldNames, const QVariant &values, LocateOptions options)
{
    checkBrowseMode();
    const int row = findRow(fieldNames, values, options);
    if (row < 0)
        return false;
    setRecNo(row);
    return true;
}

QVariant ClientDataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    const int row = findRow(keyFields, keyValues, {});
    if (row < 0)
        return dsNull();
    const QList<int> res = resolveIndex(resultFields, true);
    if (res.size() == 1)
        return valueAt(row, res.first());
    QVariantList out;
    for (int f : res)
        out << valueAt(row, f);
    return out;
}
