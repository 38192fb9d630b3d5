#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"
#include "dataset/datasetfile.h"

#include "system/apperror.h"
#include "system/regularfile.h"
#include "system/safefile.h"
#include "settings/formatsettings.h"

#include <QDataStream>
#include <QDir>
#include <QHash>
#include <atomic>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <cmath>

namespace {

bool isNumericType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Converts a value to the in-memory type of a field. Null and Empty become Null.
QVariant convertValue(FieldType type, const QVariant &v, const QString &fieldName)
{
    if (v.isNull())
        return dsNull();
    switch (type) {
    case FieldType::String:
        if (v.typeId() == QMetaType::QDate)
            return FormatSettings::formatDate(v.toDate());
        if (v.typeId() == QMetaType::QDateTime)
            return FormatSettings::formatDateTime(v.toDateTime());
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(d));
            return qlonglong(std::llround(d));
        }
        if (isNumericType(v) || v.typeId() == QMetaType::Bool)
            return v.toLongLong();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return n;
    }
    case FieldType::Float: {
        if (isNumericType(v) || v.typeId() == QMetaType::Bool)
            return v.toDouble();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
        return d;
    }
    case FieldType::Boolean: {
        if (v.typeId() == QMetaType::Bool || isNumericType(v))
            return v.toBool();
        const QString s = v.toString().trimmed().toLower();
        if (s.isEmpty())
            return dsNull();
        if (s == u"1" || s == u"true" || s == u"t" || s == u"y" || s == u"yes")
            return true;
        if (s == u"0" || s == u"false" || s == u"f" || s == u"n" || s == u"no")
            return false;
        throw AppError(QStringLiteral("'%1' is not a valid boolean value").arg(v.toString()));
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v : dsNull();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : dsNull();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        const QDate d = FormatSettings::parseDate(s);
        if (!d.isValid())
            throw AppError(QStringLiteral("'%1' is not a valid date").arg(s));
        return d;
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? v : dsNull();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? QVariant(v.toDate().startOfDay()) : dsNull();
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return dsNull();
        const QDateTime dt = FormatSettings::parseDateTime(s);
        if (!dt.isValid())
            throw AppError(QStringLiteral("'%1' is not a valid date and time").arg(s));
        return dt;
    }
    case FieldType::Blob:
        return v.toByteArray();
    }
    Q_UNUSED(fieldName);
    return v;
}

// Normalises a value read from a packet: a typed null becomes the canonical Null.
QVariant normalised(const QVariant &v) { return v.isValid() && v.isNull() ? dsNull() : v; }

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

QString textOf(FieldType type, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (type) {
    case FieldType::Date:
        return v.typeId() == QMetaType::QDate ? FormatSettings::formatDate(v.toDate()) : v.toString();
    case FieldType::DateTime:
        return v.typeId() == QMetaType::QDateTime ? FormatSettings::formatDateTime(v.toDateTime()) : v.toString();
    case FieldType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        if (v.typeId() == QMetaType::QDate)
            return FormatSettings::formatDate(v.toDate());
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    }
}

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
    for (size_t r = 0; r < rows.size(); ++r) {
        const RowCell c = rows[r]->values.cell(field);
        Key &k = keys[r];
        k.at = quint32(r);
        k.null = c.type == RowCell::Null;
        k.s = nullptr;
        k.n = 0;
        if (k.null)
            continue;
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
    // Rows read in the order of the key (the common case) are seen to be so in one walk.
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

// ---------------------------------------------------------------- TextSearch

// A text looked for in the value texts (Field::asString) of many rows: prepared
// once for a filter pass, then asked row by row. Texts stored as UTF-8 are
// searched where they lie; a text shared by many rows is searched once; numbers
// and dates are turned into text only when the text looked for could occur in
// one. Whatever is not covered is judged through the value's text, as before.
struct TextSearch
{
    QString text;
    quint64 pass = 0;
    QByteArray utf8;
    bool bytesExact = false; // a miss in the UTF-8 is a miss in the text
    std::unique_ptr<std::boyer_moore_horspool_searcher<const char *>> searcher;
    bool numberLike = false; // could occur in a number's text ("1.5e+20", "-inf", "nan")
    bool digitsLike = false; // could occur in an integer's or a date's text
    bool inTrue = false, inFalse = false;
    std::vector<int> fields;  // the visible fields
    int walk = 0;             // values read per row: up to the last visible field
    struct Shared { const void *pool = nullptr; std::vector<qint8> found; };
    std::vector<Shared> shared; // per field: what a shared text gave
    std::vector<RowCell> cells;
    // For the rows of one query result whose stored bytes do not hold the text:
    // the fields that may hold it all the same (a shared text that holds it, a
    // number or a date whose text may, a value of no stored kind).
    const void *columns = nullptr;
    std::vector<int> elsewhere;

    TextSearch(const QString &t, const QList<FieldDef> &defs) : text(t), utf8(t.toUtf8())
    {
        bytesExact = !t.contains(QChar::ReplacementCharacter) && QString::fromUtf8(utf8) == t;
        if (!utf8.isEmpty())
            searcher = std::make_unique<std::boyer_moore_horspool_searcher<const char *>>(
                utf8.constData(), utf8.constData() + utf8.size());
        numberLike = digitsLike = true;
        for (QChar c : t) {
            if (!QStringView(u"0123456789.-+einfa").contains(c))
                numberLike = false;
            if (!QStringView(u"0123456789-").contains(c))
                digitsLike = false;
        }
        inTrue = QStringLiteral("True").contains(t);
        inFalse = QStringLiteral("False").contains(t);
        for (int i = 0; i < defs.size(); ++i)
            if (defs.at(i).visible) {
                fields.push_back(i);
                walk = i + 1;
            }
        shared.resize(size_t(walk));
        cells.resize(size_t(walk));
    }

    void prepareColumns(const RowValues &values, const QList<FieldDef> &defs)
    {
        columns = values.columnsId();
        elsewhere.clear();
        for (int i : fields) {
            bool may = true;
            switch (defs.at(i).type) {
            case FieldType::String: {
                const std::span<const QString> texts = values.sharedTexts(i);
                Shared &m = shared[size_t(i)];
                m.pool = texts.data();
                m.found.assign(texts.size(), 0);
                may = false;
                for (size_t n = 0; n < texts.size(); ++n)
                    if (texts[n].contains(text, Qt::CaseSensitive)) {
                        m.found[n] = 1;
                        may = true;
                    }
                break;
            }
            case FieldType::Float: may = numberLike; break;
            case FieldType::Integer:
            case FieldType::Date: may = digitsLike; break;
            case FieldType::Boolean: may = inTrue || inFalse; break;
            default: break;
            }
            if (may)
                elsewhere.push_back(i);
        }
    }

    // The fields of a row a full look must judge: all visible ones, or, for a row
    // of a query result whose stored bytes do not hold the text, those that may
    // hold it elsewhere.
    const std::vector<int> &fieldsToJudge(const RowValues &values, const QList<FieldDef> &defs, bool &walked)
    {
        walked = false;
        if (bytesExact && !utf8.isEmpty() && values.inColumnKinds()) {
            if (values.columnsId() != columns)
                prepareColumns(values, defs);
            const QByteArrayView bytes = values.storedBytes();
            if (!inBytes(bytes.data(), bytes.size()))
                return elsewhere;
        }
        values.cells(cells.data(), walk);
        walked = true;
        return fields;
    }

    bool inBytes(const char *s, qsizetype n) const
    {
        if (!searcher)
            return true;
        return std::search(s, s + n, *searcher) != s + n;
    }
    bool inAscii(const char *s, qsizetype n) const { return inBytes(s, n); }

    // Whether the text occurs in the value text of field i (of type type) whose
    // stored value is c; nullopt when the caller judges it through the value.
    std::optional<bool> find(int i, FieldType type, const RowCell &c, const RowValues &values)
    {
        if (c.type == RowCell::Null)
            return text.isEmpty();
        switch (type) {
        case FieldType::String:
            if (c.type == RowCell::Utf8) {
                if (!bytesExact)
                    return std::nullopt;
                if (!inBytes(c.bytes, c.size))
                    return false;
                // A hit in well-formed UTF-8 is one in the text; the text decides.
                return values.textContains(i, text, Qt::CaseSensitive);
            }
            if (c.type == RowCell::Shared) {
                Shared &m = shared[size_t(i)];
                if (m.pool != c.pool) {
                    m.pool = c.pool;
                    m.found.clear();
                }
                if (m.found.size() <= c.number)
                    m.found.resize(size_t(c.number) + 1, -1);
                qint8 &f = m.found[c.number];
                if (f < 0)
                    f = c.text->contains(text, Qt::CaseSensitive) ? 1 : 0;
                return f == 1;
            }
            return std::nullopt;
        case FieldType::Float:
            if (c.type != RowCell::Double && c.type != RowCell::Int)
                return std::nullopt;
            if (!numberLike)
                return false;
            return QString::number(c.type == RowCell::Double ? c.d : double(c.i), 'g', 15).contains(text);
        case FieldType::Integer: {
            if (c.type != RowCell::Int)
                return std::nullopt;
            if (!digitsLike)
                return false;
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, c.i);
            return inAscii(buf, r.ptr - buf);
        }
        case FieldType::Date: {
            if (c.type != RowCell::Date)
                return std::nullopt;
            if (!digitsLike)
                return false;
            int y = 0, m = 0, d = 0;
            QDate::fromJulianDay(c.i).getDate(&y, &m, &d);
            if (y < 1000 || y > 9999)
                return std::nullopt;
            // The program's date text, "yyyy-MM-dd".
            const char buf[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                                  char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                                  char('0' + d / 10), char('0' + d % 10)};
            return inAscii(buf, 10);
        }
        case FieldType::Boolean:
            if (c.type != RowCell::Bool)
                return std::nullopt;
            return c.i ? inTrue : inFalse;
        default:
            return std::nullopt;
        }
    }
};

ClientDataSet::Private::~Private() = default;

quint64 newGeneration()
{
    static std::atomic<quint64> next{1};
    return next++;
}

// ---------------------------------------------------------------- Field

QString Field::fieldName() const { return m_ds->p->defs.at(m_index).name; }
FieldType Field::dataType() const { return m_ds->p->defs.at(m_index).type; }
int Field::size() const { return m_ds->p->defs.at(m_index).size; }

QString Field::displayLabel() const
{
    const FieldDef &d = m_ds->p->defs.at(m_index);
    return d.displayLabel.isEmpty() ? d.name : d.displayLabel;
}

void Field::setDisplayLabel(const QString &label)
{
    m_ds->p->defs[m_index].displayLabel = label;
    if (!m_ds->controlsDisabled())
        emit m_ds->dataReset();
}

bool Field::isVisible() const { return m_ds->p->defs.at(m_index).visible; }

void Field::setVisible(bool v)
{
    m_ds->p->defs[m_index].visible = v;
    if (!m_ds->controlsDisabled())
        emit m_ds->dataReset();
}

bool Field::isReadOnly() const { return m_ds->p->defs.at(m_index).readOnly; }
void Field::setReadOnly(bool r) { m_ds->p->defs[m_index].readOnly = r; }
bool Field::isRequired() const { return m_ds->p->defs.at(m_index).required; }
ProviderFlags Field::providerFlags() const { return m_ds->p->defs.at(m_index).providerFlags; }
void Field::setProviderFlags(ProviderFlags f) { m_ds->p->defs[m_index].providerFlags = f; }

QVariant Field::value() const { return m_ds->currentValue(m_index); }

void Field::setValue(const QVariant &v) { m_ds->setFieldValue(m_index, v); }

QVariant Field::oldValue() const
{
    const auto &p = m_ds->p;
    StoreRow *row = p->testRow ? p->testRow : p->editRow;
    if (!row && p->recNo >= 0 && p->recNo < p->view.size())
        row = p->view.at(p->recNo);
    if (!row)
        return dsNull();
    if (row->status == RowStatus::Modified || row->status == RowStatus::Deleted)
        return normalised(row->original.value(m_index));
    if (row->status == RowStatus::Inserted || row->pendingOwner)
        return dsNull();
    return normalised(row->values.value(m_index));
}

bool Field::isNull() const { return value().isNull(); }
void Field::clear() { setValue(dsNull()); }
QString Field::asString() const { return textOf(dataType(), value()); }

bool Field::asStringContains(const QString &needle, Qt::CaseSensitivity cs) const
{
    // A stored text value is searched where it lies; everything else (edit
    // buffer, numbers, dates, Null) through its text.
    if (dataType() == FieldType::String) {
        const ClientDataSet::Private *d = m_ds->p.get();
        const StoreRow *row = d->testRow;
        if (!row && d->state == DataSetState::Browse && d->recNo >= 0 && d->recNo < d->view.size())
            row = d->view.at(d->recNo);
        if (row)
            if (const std::optional<bool> found = row->values.textContains(m_index, needle, cs))
                return *found;
    }
    return asString().contains(needle, cs);
}
bool ClientDataSet::anyVisibleFieldContains(const QString &text) const
{
    // The row judged: the one under test in a filter pass, else the current row.
    const StoreRow *row = p->testRow;
    if (!row && p->state == DataSetState::Browse && p->recNo >= 0 && p->recNo < p->view.size())
        row = p->view.at(p->recNo);
    if (!row) {
        for (const auto &f : p->fields)
            if (f->isVisible() && f->asStringContains(text, Qt::CaseSensitive))
                return true;
        return false;
    }
    // Prepared once per filter pass; outside one (a row may change between two
    // calls) for this call alone.
    std::unique_ptr<TextSearch> own;
    TextSearch *search = nullptr;
    if (p->pass && p->testRow) {
        if (!p->search || p->search->pass != p->pass || p->search->text != text) {
            p->search = std::make_unique<TextSearch>(text, p->defs);
            p->search->pass = p->pass;
        }
        search = p->search.get();
    } else {
        own = std::make_unique<TextSearch>(text, p->defs);
        search = own.get();
    }
    bool walked = false;
    const std::vector<int> &judged = search->fieldsToJudge(row->values, p->defs, walked);
    for (int i : judged) {
        const FieldType type = p->defs.at(i).type;
        const RowCell cell = walked ? search->cells[size_t(i)] : row->values.cell(i);
        const std::optional<bool> found = search->find(i, type, cell, row->values);
        if (found) {
            if (*found)
                return true;
            continue;
        }
        const QVariant v = row->values.at(i);
        if (textOf(type, v.isValid() ? normalised(v) : dsNull()).contains(text))
            return true;
    }
    return false;
}

void Field::setAsString(const QString &s)
{
    if (dataType() == FieldType::String)
        setValue(s);
    else
        setValue(s.trimmed().isEmpty() ? dsNull() : QVariant(s));
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    return convertValue(FieldType::Float, v, fieldName()).toDouble();
}

void Field::setAsFloat(double v) { setValue(v); }

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    return convertValue(FieldType::Integer, v, fieldName()).toLongLong();
}

void Field::setAsInteger(qlonglong v) { setValue(v); }

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    return convertValue(FieldType::Boolean, v, fieldName()).toBool();
}

void Field::setAsBoolean(bool v) { setValue(v); }

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return FormatSettings::parseDate(v.toString());
}

void Field::setAsDate(const QDate &d) { setValue(d.isValid() ? QVariant(d) : dsNull()); }

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return FormatSettings::parseDateTime(v.toString());
}

void Field::setAsDateTime(const QDateTime &dt) { setValue(dt.isValid() ? QVariant(dt) : dsNull()); }

QString Field::text() const
{
    QString t = asString();
    if (m_onGetText)
        m_onGetText(const_cast<Field &>(*this), t, false);
    return t;
}

QString Field::displayText() const
{
    QString t = asString();
    if (m_onGetText)
        m_onGetText(const_cast<Field &>(*this), t, true);
    return t;
}

void Field::setOnGetText(FieldGetTextHook hook)
{
    m_onGetText = std::move(hook);
    if (!m_ds->controlsDisabled())
        emit m_ds->dataReset();
}

bool Field::hasOnGetText() const { return bool(m_onGetText); }
FieldGetTextHook Field::onGetText() const { return m_onGetText; }
void Field::setOnChange(FieldChangeHook hook) { m_onChange = std::move(hook); }
bool Field::hasOnChange() const { return bool(m_onChange); }

// ---------------------------------------------------------------- ClientDataSet

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), p(std::make_unique<Private>()) {}

ClientDataSet::~ClientDataSet()
{
    detachStore();
}

void ClientDataSet::detachStore()
{
    if (!p->store)
        return;
    // A pending insert of this cursor leaves the shared rows.
    auto &rows = p->store->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const std::unique_ptr<StoreRow> &r) { return r->pendingOwner == this; }),
               rows.end());
    p->store->changed();
    p->store->cursors.removeAll(this);
    p->store.reset();
    std::vector<StoreRow *>().swap(p->order);
    p->orderStore = nullptr;
}

QVariant ClientDataSet::currentValue(int index) const
{
    QVariant v;
    if (p->testRow)
        v = p->testRow->values.at(index);
    else if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        v = p->buffer.value(index);
    else if (p->recNo >= 0 && p->recNo < p->view.size())
        v = p->view.at(p->recNo)->values.at(index);
    return v.isValid() ? normalised(v) : dsNull();
}

void ClientDataSet::checkActive() const
{
    if (p->state == DataSetState::Inactive)
        throw AppError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void ClientDataSet::runHook(DataSetEvent e)
{
    const DataSetHook &h = p->hooks[size_t(e)];
    if (h)
        h(*this);
}

void ClientDataSet::setState(DataSetState s)
{
    if (p->state == s)
        return;
    p->state = s;
    if (s != DataSetState::Edit && s != DataSetState::Insert) {
        p->modified = false;
        p->editRow = nullptr;
        p->buffer.clear();
    }
    if (!controlsDisabled())
        emit stateChanged(s);
}

void ClientDataSet::buildFields()
{
    p->fields.clear();
    for (int i = 0; i < p->defs.size(); ++i)
        p->fields.emplace_back(new Field(this, i));
}

bool ClientDataSet::accepts(StoreRow *row)
{
    if (!p->filtered || !p->filterHook)
        return true;
    StoreRow *saved = p->testRow;
    p->testRow = row;
    struct Restore { Private *p; StoreRow *saved; ~Restore() { p->testRow = saved; } } restore{p.get(), saved};
    return p->filterHook(*this);
}

qint64 newRowId()
{
    static std::atomic<qint64> next{1};
    return next++;
}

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

void ClientDataSet::rebuildView(qint64 keepId)
{
    // Where the kept row was, so that a row that leaves the view hands the
    // cursor to its nearest neighbour that stays.
    const QVector<StoreRow *> before = p->view;
    int keptAt = -1;
    if (keepId > 0)
        for (int i = 0; i < before.size(); ++i)
            if (before.at(i)->id == keepId) {
                keptAt = i;
                break;
            }
    p->view.clear();
    if (!p->store)
        return;
    p->view.reserve(int(p->store->rows.size()));
    // One pass of the filter over the rows, in the order of the index when there is one.
    p->pass = newGeneration();
    struct EndPass { Private *p; ~EndPass() { p->pass = 0; p->search.reset(); } } endPass{p.get()};
    auto take = [this](StoreRow *r) {
        if (r->status == RowStatus::Deleted)
            return;
        if (r->pendingOwner && r->pendingOwner != this)
            return;
        if (!r->pendingOwner && !accepts(r))
            return;
        p->view.push_back(r);
    };
    if (p->indexFields.isEmpty()) {
        for (const auto &r : p->store->rows)
            take(r.get());
    } else {
        for (StoreRow *r : indexOrder())
            take(r);
    }
    int pos = -1;
    if (keepId > 0)
        for (int i = 0; i < p->view.size(); ++i)
            if (p->view.at(i)->id == keepId) {
                pos = i;
                break;
            }
    if (pos < 0 && keptAt >= 0 && !p->view.isEmpty()) {
        std::unordered_map<const StoreRow *, int> at;
        for (int i = 0; i < p->view.size(); ++i)
            at.emplace(p->view.at(i), i);
        for (int d = 1; pos < 0 && (keptAt + d < before.size() || keptAt - d >= 0); ++d) {
            if (keptAt + d < before.size()) {
                const auto it = at.find(before.at(keptAt + d));
                if (it != at.end()) {
                    pos = it->second;
                    break;
                }
            }
            if (keptAt - d >= 0) {
                const auto it = at.find(before.at(keptAt - d));
                if (it != at.end())
                    pos = it->second;
            }
        }
    }
    if (pos < 0)
        pos = p->view.isEmpty() ? -1 : qBound(0, p->recNo, int(p->view.size()) - 1);
    p->recNo = pos;
    p->bof = p->view.isEmpty() || pos == 0;
    p->eof = p->view.isEmpty();
}

void ClientDataSet::notifyOthers()
{
    if (!p->store)
        return;
    const auto cursors = p->store->cursors;
    std::unordered_set<const StoreRow *> live;
    for (ClientDataSet *c : cursors) {
        if (c == this)
            continue;
        // Rows this cursor removed may still be in the other's view: only live rows count.
        if (live.empty())
            for (const auto &r : p->store->rows)
                live.insert(r.get());
        qint64 keep = -1;
        if (c->p->recNo >= 0 && c->p->recNo < c->p->view.size() && live.count(c->p->view.at(c->p->recNo)))
            keep = c->p->view.at(c->p->recNo)->id;
        if (c->p->editRow && !live.count(c->p->editRow)) {
            // The row the other cursor was editing is gone: its edit ends.
            c->p->editRow = nullptr;
            c->setState(DataSetState::Browse);
        }
        c->rebuildView(keep);
        if (!c->controlsDisabled()) {
            emit c->dataReset();
            emit c->currentRowChanged(c->p->recNo);
        }
    }
}

void ClientDataSet::resetSignals()
{
    if (controlsDisabled())
        return;
    emit dataReset();
    emit stateChanged(p->state);
    emit currentRowChanged(p->recNo);
}

// --- content ---

void ClientDataSet::setData(const DataPacket &packet)
{
    auto store = std::make_shared<DataSetStore>();
    store->fields = packet.fields();
    const int nf = store->fields.size();
    QList<std::pair<qint64, StoreRow *>> logged;
    store->rows.reserve(size_t(packet.rowCount()));
    for (const PacketRow &pr : packet.rows()) {
        auto row = std::make_unique<StoreRow>();
        row->id = newRowId();
        row->status = pr.status;
        row->values = pr.values;
        if (pr.status == RowStatus::Modified || pr.status == RowStatus::Deleted) {
            row->original = pr.original;
            if (pr.status == RowStatus::Deleted && pr.values.isEmpty())
                row->values = row->original;
        }
        if (row->values.size() != nf) {
            QVector<QVariant> vals = row->values.toList();
            vals.resize(nf);
            for (QVariant &v : vals)
                if (!v.isValid())
                    v = dsNull();
            row->values = RowValues(vals);
        }
        if (pr.status != RowStatus::Unmodified)
            logged.append({pr.changeOrder, row.get()});
        store->rows.push_back(std::move(row));
    }
    std::stable_sort(logged.begin(), logged.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &l : logged)
        l.second->logSeq = store->nextSeq++;
    openStore(std::move(store));
}

// Opens the dataset on a store filled by setData() or a loader.
void ClientDataSet::openStore(std::shared_ptr<DataSetStore> store)
{
    detachStore();
    p->view.clear();
    p->editRow = nullptr;
    p->buffer.clear();
    p->modified = false;
    p->testRow = nullptr;
    store->cursors.append(this);
    p->store = std::move(store);
    p->defs = p->store->fields;
    buildFields();
    p->indexFields = resolveIndex(p->indexFieldNames, false);
    p->state = DataSetState::Browse;
    p->recNo = -1;
    rebuildView(0);
    p->recNo = p->view.isEmpty() ? -1 : 0;
    p->bof = true;
    p->eof = p->view.isEmpty();
    resetSignals();
}

DataPacket ClientDataSet::data() const
{
    checkActive();
    DataPacket pk;
    pk.setFields(p->defs);
    auto &rows = pk.rowsRef();
    rows.reserve(int(p->store->rows.size()));
    // A pending edit or insert counts as posted when a field was set, as dropped otherwise.
    const bool editing = p->state == DataSetState::Edit || p->state == DataSetState::Insert;
    const StoreRow *pendingRow = editing && p->modified ? p->editRow : nullptr;
    for (const auto &r : p->store->rows) {
        PacketRow pr;
        if (r.get() == pendingRow) {
            pr.values = RowValues(p->buffer);
            if (p->state == DataSetState::Insert || r->status == RowStatus::Inserted) {
                pr.status = RowStatus::Inserted;
            } else {
                pr.status = RowStatus::Modified;
                pr.original = r->status == RowStatus::Unmodified ? r->values : r->original;
            }
            pr.changeOrder = r->logSeq > 0 ? r->logSeq : p->store->nextSeq;
        } else {
            if (r->pendingOwner)
                continue;
            pr.status = r->status;
            pr.values = r->values;
            pr.original = r->original;
            pr.changeOrder = r->status == RowStatus::Unmodified ? 0 : r->logSeq;
        }
        rows.append(std::move(pr));
    }
    return pk;
}

DataPacket ClientDataSet::delta() const
{
    checkActive();
    QList<StoreRow *> changed;
    for (const auto &r : p->store->rows)
        if (!r->pendingOwner && r->status != RowStatus::Unmodified)
            changed.append(r.get());
    if (changed.isEmpty())
        return DataPacket();
    std::stable_sort(changed.begin(), changed.end(), [](StoreRow *a, StoreRow *b) { return a->logSeq < b->logSeq; });
    DataPacket pk;
    pk.setFields(p->defs);
    const int nf = p->defs.size();
    int order = 0;
    for (StoreRow *r : changed) {
        PacketRow pr;
        pr.status = r->status;
        pr.changeOrder = ++order;
        switch (r->status) {
        case RowStatus::Inserted:
            pr.values = r->values;
            break;
        case RowStatus::Modified:
        {
            pr.original = r->original;
            RowValues::Builder b(nf);
            for (int i = 0; i < nf; ++i) {
                const QVariant nv = r->values.value(i);
                if (sameValue(nv, r->original.value(i)))
                    b.addEmpty();
                else
                    b.add(nv);
            }
            pr.values = b.finish();
            break;
        }
        case RowStatus::Deleted:
            pr.original = r->original;
            break;
        case RowStatus::Unmodified:
            break;
        }
        pk.rowsRef().append(std::move(pr));
    }
    return pk;
}

int ClientDataSet::changeCount() const
{
    if (!p->store)
        return 0;
    int n = 0;
    for (const auto &r : p->store->rows)
        if (!r->pendingOwner && r->status != RowStatus::Unmodified)
            ++n;
    return n;
}

void ClientDataSet::mergeChangeLog()
{
    checkActive();
    auto &rows = p->store->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const std::unique_ptr<StoreRow> &r) { return r->status == RowStatus::Deleted; }),
               rows.end());
    p->store->changed();
    for (auto &r : rows) {
        if (r->pendingOwner)
            continue;
        r->status = RowStatus::Unmodified;
        r->original = RowValues();
        r->logSeq = 0;
    }
}

void ClientDataSet::cancelUpdates()
{
    checkActive();
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        cancel();
    const qint64 keep = bookmark();
    auto &rows = p->store->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const std::unique_ptr<StoreRow> &r) { return r->status == RowStatus::Inserted; }),
               rows.end());
    p->store->changed();
    for (auto &r : rows) {
        if (r->status == RowStatus::Modified || r->status == RowStatus::Deleted)
            r->values = r->original;
        r->status = RowStatus::Unmodified;
        r->original = RowValues();
        r->logSeq = 0;
    }
    rebuildView(keep);
    resetSignals();
    notifyOthers();
}

void ClientDataSet::copyFrom(const ClientDataSet &source)
{
    setData(source.data());
}

void ClientDataSet::addFieldDef(const QString &name, FieldType type, int size)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    p->pendingDefs.append(d);
}

void ClientDataSet::createDataSet()
{
    DataPacket pk;
    pk.setFields(p->pendingDefs.isEmpty() ? p->defs : p->pendingDefs);
    if (pk.fields().isEmpty())
        throw AppError(QStringLiteral("Missing data provider or data packet"));
    p->pendingDefs.clear();
    setData(pk);
}

void ClientDataSet::emptyDataSet()
{
    checkActive();
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        cancel();
    p->store->rows.clear();
    p->store->changed();
    rebuildView(0);
    resetSignals();
    notifyOthers();
}

void ClientDataSet::close()
{
    if (!isActive())
        return;
    detachStore();
    p->view.clear();
    p->fields.clear();
    p->defs.clear();
    p->recNo = -1;
    p->bof = p->eof = true;
    p->state = DataSetState::Inactive;
    p->editRow = nullptr;
    p->buffer.clear();
    p->modified = false;
    if (!controlsDisabled()) {
        emit dataReset();
        emit stateChanged(p->state);
    }
}

bool ClientDataSet::isActive() const { return p->state != DataSetState::Inactive; }

void ClientDataSet::saveToFile(const QString &fileName) const
{
    QByteArray bytes;
    try {
        bytes = DataSetFile::encode(data());
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("Cannot write file \"%1\".").arg(fileName));
    }
    SafeFile::write(fileName, bytes, QStringLiteral("Cannot write file \"%1\". %2"));
}

void ClientDataSet::loadFromFile(const QString &fileName)
{
    DataPacket pk;
    try {
        DataSetFileReader in(RegularFile::read(fileName), DataSetFileReader::AnyRows);
        pk.setFields(in.fields());
        PacketRow r;
        while (in.next(r))
            pk.rowsRef().append(r);
    } catch (const AppError &e) {
        if (e.message().startsWith(QStringLiteral("无法读取文件")))
            throw;
        throw AppError(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    setData(pk);
}

// --- fields ---

int ClientDataSet::fieldCount() const { return int(p->fields.size()); }

Field *ClientDataSet::field(int index) const
{
    if (index < 0 || index >= int(p->fields.size()))
        throw AppError(QStringLiteral("Field index out of range"));
    return p->fields[size_t(index)].get();
}

Field *ClientDataSet::findField(const QString &name) const
{
    const QString n = name.trimmed();
    for (int i = 0; i < p->defs.size(); ++i)
        if (p->defs.at(i).name.compare(n, Qt::CaseInsensitive) == 0)
            return p->fields[size_t(i)].get();
    return nullptr;
}

Field *ClientDataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw AppError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

QList<Field *> ClientDataSet::fields() const
{
    QList<Field *> out;
    for (const auto &f : p->fields)
        out << f.get();
    return out;
}

QStringList ClientDataSet::fieldNames() const
{
    QStringList out;
    for (const FieldDef &d : p->defs)
        out << d.name;
    return out;
}

// --- cursor ---

int ClientDataSet::recordCount() const { return p->view.size(); }
bool ClientDataSet::isEmpty() const { return p->view.isEmpty(); }
int ClientDataSet::recNo() const { return p->recNo; }

void ClientDataSet::moveTo(int row, bool bof, bool eof)
{
    checkActive();
    checkBrowseMode();
    const int target = p->view.isEmpty() ? -1 : qBound(0, row, int(p->view.size()) - 1);
    const bool moved = target != p->recNo;
    if (moved)
        runHook(DataSetEvent::BeforeScroll);
    p->recNo = target;
    p->bof = bof || p->view.isEmpty();
    p->eof = eof || p->view.isEmpty();
    if (moved) {
        if (!controlsDisabled())
            emit currentRowChanged(p->recNo);
        runHook(DataSetEvent::AfterScroll);
    }
}

void ClientDataSet::setRecNo(int row) { moveTo(row, false, false); }
void ClientDataSet::first() { moveTo(0, true, false); }
void ClientDataSet::last() { moveTo(int(p->view.size()) - 1, false, true); }

void ClientDataSet::next()
{
    checkActive();
    checkBrowseMode();
    if (p->recNo + 1 < p->view.size())
        moveTo(p->recNo + 1, false, false);
    else
        p->eof = true;
}

void ClientDataSet::prior()
{
    checkActive();
    checkBrowseMode();
    if (p->recNo > 0)
        moveTo(p->recNo - 1, false, false);
    else
        p->bof = true;
}

bool ClientDataSet::eof() const { return p->eof || p->view.isEmpty(); }
bool ClientDataSet::bof() const { return p->bof || p->view.isEmpty(); }

qint64 ClientDataSet::bookmark() const
{
    return p->recNo >= 0 && p->recNo < p->view.size() ? p->view.at(p->recNo)->id : -1;
}

qint64 ClientDataSet::bookmarkAt(int row) const
{
    return row >= 0 && row < p->view.size() ? p->view.at(row)->id : -1;
}

int ClientDataSet::rowOfBookmark(qint64 bm) const
{
    if (bm <= 0)
        return -1;
    for (int i = 0; i < p->view.size(); ++i)
        if (p->view.at(i)->id == bm)
            return i;
    return -1;
}

bool ClientDataSet::gotoBookmark(qint64 bm)
{
    // A pending edit is posted first: it may move rows (index, filter), and the
    // row is looked for where it is afterwards.
    checkActive();
    checkBrowseMode();
    for (int i = 0; i < p->view.size(); ++i)
        if (p->view.at(i)->id == bm) {
            setRecNo(i);
            return true;
        }
    return false;
}

QVariant ClientDataSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= p->view.size() || field < 0 || field >= p->defs.size())
        return dsNull();
    StoreRow *r = p->view.at(row);
    if (r == p->editRow && (p->state == DataSetState::Edit || p->state == DataSetState::Insert))
        return normalised(p->buffer.value(field));
    const QVariant v = r->values.value(field);
    return v.isValid() ? normalised(v) : dsNull();
}

QString ClientDataSet::displayTextAt(int row, int field) const
{
    if (row < 0 || row >= p->view.size() || field < 0 || field >= int(p->fields.size()))
        return {};
    StoreRow *r = p->view.at(row);
    if (r == p->editRow && (p->state == DataSetState::Edit || p->state == DataSetState::Insert))
        return p->fields[size_t(field)]->displayText();
    StoreRow *saved = p->testRow;
    p->testRow = r;
    struct Restore { Private *p; StoreRow *saved; ~Restore() { p->testRow = saved; } } restore{p.get(), saved};
    return p->fields[size_t(field)]->displayText();
}

RowStatus ClientDataSet::updateStatus() const
{
    if (p->state == DataSetState::Insert)
        return RowStatus::Inserted;
    if (p->recNo < 0 || p->recNo >= p->view.size())
        return RowStatus::Unmodified;
    return p->view.at(p->recNo)->status;
}

// --- editing ---

DataSetState ClientDataSet::state() const { return p->state; }

void ClientDataSet::checkWritable() const
{
    checkActive();
    if (p->readOnly)
        throw AppError(QStringLiteral("Cannot modify a read-only dataset"));
}

void ClientDataSet::beginInsert(bool atEnd)
{
    checkWritable();
    checkBrowseMode();
    runHook(DataSetEvent::BeforeInsert);
    auto row = std::make_unique<StoreRow>();
    row->id = newRowId();
    const QVector<QVariant> nulls(p->defs.size(), dsNull());
    row->values = RowValues(nulls);
    row->pendingOwner = this;
    StoreRow *raw = row.get();
    int viewPos = int(p->view.size());
    auto &rows = p->store->rows;
    if (!atEnd && p->recNo >= 0 && p->recNo < p->view.size()) {
        viewPos = p->recNo;
        StoreRow *cur = p->view.at(p->recNo);
        auto it = std::find_if(rows.begin(), rows.end(), [cur](const auto &r) { return r.get() == cur; });
        rows.insert(it, std::move(row));
    } else {
        rows.push_back(std::move(row));
    }
    p->store->changed();
    p->view.insert(viewPos, raw);
    p->recNo = viewPos;
    p->bof = p->eof = false;
    p->editRow = raw;
    p->buffer = nulls;
    p->state = DataSetState::Insert;
    if (!controlsDisabled()) {
        emit rowInserted(viewPos);
        emit stateChanged(p->state);
        emit currentRowChanged(viewPos);
    }
    runHook(DataSetEvent::OnNewRecord);
    p->modified = false;
    runHook(DataSetEvent::AfterInsert);
    runHook(DataSetEvent::AfterScroll);
}

void ClientDataSet::append() { beginInsert(true); }
void ClientDataSet::insert() { beginInsert(false); }

void ClientDataSet::edit()
{
    checkWritable();
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        return;
    if (p->view.isEmpty()) {
        append();
        return;
    }
    runHook(DataSetEvent::BeforeEdit);
    StoreRow *row = p->view.at(p->recNo);
    p->editRow = row;
    p->buffer = row->values.toList();
    p->modified = false;
    p->state = DataSetState::Edit;
    if (!controlsDisabled())
        emit stateChanged(p->state);
    runHook(DataSetEvent::AfterEdit);
}

void ClientDataSet::setFieldValue(int index, const QVariant &v)
{
    checkActive();
    if (p->state != DataSetState::Edit && p->state != DataSetState::Insert)
        throw AppError(QStringLiteral("Dataset not in edit or insert mode"));
    const FieldDef &d = p->defs.at(index);
    if (d.readOnly)
        throw AppError(QStringLiteral("Field '%1' cannot be modified").arg(d.name));
    p->buffer[index] = convertValue(d.type, v, d.name);
    p->modified = true;
    Field *f = p->fields[size_t(index)].get();
    if (!controlsDisabled()) {
        emit fieldChanged(f);
        emit rowChanged(p->recNo);
    }
    if (f->m_onChange)
        f->m_onChange(*f);
}

void ClientDataSet::post()
{
    checkActive();
    if (p->state != DataSetState::Edit && p->state != DataSetState::Insert)
        return;
    updateRecord();
    runHook(DataSetEvent::BeforePost);
    StoreRow *row = p->editRow;
    if (p->state == DataSetState::Insert) {
        row->values = RowValues(p->buffer);
        row->pendingOwner = nullptr;
        row->status = RowStatus::Inserted;
        row->logSeq = p->store->nextSeq++;
    } else {
        if (row->status == RowStatus::Unmodified) {
            row->original = row->values;
            row->status = RowStatus::Modified;
        }
        // A row's change is applied at its last place in the change log: edited
        // again after another row was deleted, it may take that row's key.
        row->logSeq = p->store->nextSeq++;
        row->values = RowValues(p->buffer);
    }
    p->store->changed();
    const qint64 id = row->id;
    setState(DataSetState::Browse);
    // The row takes its place in the index; a row the filter rejects leaves the view.
    if (!p->indexFields.isEmpty() || (p->filtered && p->filterHook)) {
        rebuildView(id);
        if (!controlsDisabled()) {
            emit dataReset();
            emit currentRowChanged(p->recNo);
        }
    } else if (!controlsDisabled()) {
        emit rowChanged(p->recNo);
    }
    notifyOthers();
    runHook(DataSetEvent::AfterPost);
}

void ClientDataSet::cancel()
{
    checkActive();
    if (p->state != DataSetState::Edit && p->state != DataSetState::Insert)
        return;
    runHook(DataSetEvent::BeforeCancel);
    if (p->state == DataSetState::Insert) {
        StoreRow *row = p->editRow;
        const int pos = int(p->view.indexOf(row));
        if (pos >= 0)
            p->view.remove(pos);
        auto &rows = p->store->rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [row](const auto &r) { return r.get() == row; }),
                   rows.end());
        p->store->changed();
        p->recNo = p->view.isEmpty() ? -1 : qBound(0, pos, int(p->view.size()) - 1);
        p->bof = p->eof = p->view.isEmpty();
        setState(DataSetState::Browse);
        if (!controlsDisabled()) {
            emit rowRemoved(pos);
            emit currentRowChanged(p->recNo);
        }
    } else {
        setState(DataSetState::Browse);
        if (!controlsDisabled())
            emit rowChanged(p->recNo);
    }
    runHook(DataSetEvent::AfterCancel);
}

void ClientDataSet::remove()
{
    checkWritable();
    if (p->state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (p->view.isEmpty())
        throw AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (p->state == DataSetState::Edit)
        cancel();
    runHook(DataSetEvent::BeforeDelete);
    const int pos = p->recNo;
    StoreRow *row = p->view.at(pos);
    p->view.remove(pos);
    if (row->status == RowStatus::Inserted) {
        // An insert then a delete cancel out.
        auto &rows = p->store->rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [row](const auto &r) { return r.get() == row; }),
                   rows.end());
    } else {
        if (row->status == RowStatus::Unmodified)
            row->original = row->values;
        row->logSeq = p->store->nextSeq++;
        row->status = RowStatus::Deleted;
    }
    p->store->changed();
    p->recNo = p->view.isEmpty() ? -1 : qBound(0, pos, int(p->view.size()) - 1);
    p->bof = p->eof = p->view.isEmpty();
    if (!controlsDisabled()) {
        emit rowRemoved(pos);
        emit currentRowChanged(p->recNo);
    }
    notifyOthers();
    runHook(DataSetEvent::AfterDelete);
    runHook(DataSetEvent::AfterScroll);
}

bool ClientDataSet::isModified() const { return p->modified; }

void ClientDataSet::checkBrowseMode()
{
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert) {
        updateRecord();
        if (p->modified)
            post();
        else
            cancel();
    }
}

void ClientDataSet::updateRecord()
{
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        emit updateRecordRequested();
}

bool ClientDataSet::readOnly() const { return p->readOnly; }
void ClientDataSet::setReadOnly(bool r) { p->readOnly = r; }

// --- bound controls ---

void ClientDataSet::disableControls() { ++p->disableCount; }

void ClientDataSet::enableControls()
{
    if (p->disableCount == 0)
        return;
    if (--p->disableCount == 0)
        resetSignals();
}

bool ClientDataSet::controlsDisabled() const { return p->disableCount > 0; }

// --- filter, index, locate ---

void ClientDataSet::setOnFilterRecord(FilterRecordHook hook)
{
    p->filterHook = std::move(hook);
    if (p->filtered && isActive())
        refilter();
}

FilterRecordHook ClientDataSet::onFilterRecord() const { return p->filterHook; }

void ClientDataSet::setFiltered(bool on)
{
    p->filtered = on;
    if (isActive())
        refilter();
}

bool ClientDataSet::filtered() const { return p->filtered; }

void ClientDataSet::refilter()
{
    if (!isActive())
        return;
    checkBrowseMode();
    const qint64 keep = bookmark();
    rebuildView(keep);
    p->bof = true;
    p->eof = p->view.isEmpty();
    if (p->view.isEmpty())
        p->recNo = -1;
    resetSignals();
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

// --- clone ---

void ClientDataSet::cloneCursor(ClientDataSet *source, bool keepSettings)
{
    if (!source || !source->isActive())
        throw AppError(QStringLiteral("Cannot clone a closed dataset"));
    if (source == this)
        return;
    detachStore();
    p->store = source->p->store;
    p->store->cursors.append(this);
    p->defs = source->p->defs;
    buildFields();
    p->editRow = nullptr;
    p->buffer.clear();
    p->modified = false;
    p->state = DataSetState::Browse;
    p->readOnly = source->p->readOnly;
    if (keepSettings) {
        p->filterHook = source->p->filterHook;
        p->filtered = source->p->filtered;
        p->indexFieldNames = source->p->indexFieldNames;
        p->indexFields = source->p->indexFields;
    } else {
        p->filterHook = {};
        p->filtered = false;
        p->indexFieldNames.clear();
        p->indexFields.clear();
    }
    p->recNo = 0;
    rebuildView(0);
    p->recNo = p->view.isEmpty() ? -1 : 0;
    p->bof = true;
    p->eof = p->view.isEmpty();
    resetSignals();
}

// --- hooks ---

void ClientDataSet::setHook(DataSetEvent event, DataSetHook hook) { p->hooks[size_t(event)] = std::move(hook); }
DataSetHook ClientDataSet::hook(DataSetEvent event) const { return p->hooks[size_t(event)]; }
