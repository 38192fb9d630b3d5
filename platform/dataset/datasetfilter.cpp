// The filter of a dataset: the rows its hook accepts, and the keyword looked for
// in the visible fields of every row of a filter pass.
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

using namespace fieldvalue;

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
    bool digitsLike = false; // could occur in an integer's text ("-120")
    bool dateLike = false;   // could occur in a date's text ("2023-06-01")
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
    qint64 lastDay = std::numeric_limits<qint64>::min(); // a date's Julian day, and whether its text holds the text
    bool lastDayFound = false;

    QStringList skipped;      // the fields passed over by name (every other one searched), when allFields
    bool allFields = false;

    // The fields searched: the visible ones, or (allFields) every one whose name
    // is not in skip.
    TextSearch(const QString &t, const QList<FieldDef> &defs, bool all = false, const QStringList &skip = {})
        : text(t), utf8(t.toUtf8()), skipped(skip), allFields(all)
    {
        bytesExact = !t.contains(QChar::ReplacementCharacter) && QString::fromUtf8(utf8) == t;
        if (!utf8.isEmpty())
            searcher = std::make_unique<std::boyer_moore_horspool_searcher<const char *>>(
                utf8.constData(), utf8.constData() + utf8.size());
        numberLike = digitsLike = true;
        for (qsizetype k = 0; k < t.size(); ++k) {
            const QChar c = t.at(k);
            if (!QStringView(u"0123456789.-+einfa").contains(c))
                numberLike = false;
            // A sign stands first in a number's text or right after its 'e'.
            if ((c == u'-' || c == u'+') && k > 0 && t.at(k - 1) != u'e')
                numberLike = false;
            if (!(c.isDigit() && c.unicode() < 128) && !(c == u'-' && k == 0))
                digitsLike = false;
        }
        // A date's text is "dddd-dd-dd": the text fits it at some place.
        static constexpr char16_t DateShape[] = u"dddd-dd-dd";
        for (qsizetype at = 0; !dateLike && at + t.size() <= 10; ++at) {
            dateLike = true;
            for (qsizetype k = 0; dateLike && k < t.size(); ++k) {
                const QChar c = t.at(k);
                dateLike = DateShape[at + k] == u'-' ? c == u'-' : (c.unicode() >= u'0' && c.unicode() <= u'9');
            }
        }
        inTrue = QStringLiteral("True").contains(t);
        inFalse = QStringLiteral("False").contains(t);
        for (int i = 0; i < defs.size(); ++i)
            if (all ? !skip.contains(defs.at(i).name, Qt::CaseInsensitive) : defs.at(i).visible) {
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
            case FieldType::Integer: may = digitsLike; break;
            case FieldType::Date: may = dateLike; break;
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

    // The text of a number as QString::number(d, 'g', 15) gives it, written into
    // buf without a QString, for a whole number of cents below 10^13 (amounts,
    // counts): then the decimal of the cents has at most 15 digits, d is the double
    // nearest to it, and so that decimal, its trailing zeros left off, is the text.
    // -1 for any other number, which the caller formats as before.
    static int centsText(double d, char *buf)
    {
        if (!(d > -1e13 && d < 1e13))
            return -1; // beyond the range, or not a number
        const double scaled = d * 100.0;
        const qint64 cents = qint64(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
        if (double(cents) / 100.0 != d)
            return -1;
        if (cents == 0) {
            buf[0] = '0';
            return 1; // "0", also for -0
        }
        int n = 0;
        quint64 u = cents < 0 ? quint64(-cents) : quint64(cents);
        if (cents < 0)
            buf[n++] = '-';
        char digits[20];
        const auto r = std::to_chars(digits, digits + sizeof digits, u);
        const int len = int(r.ptr - digits);
        int whole = len - 2; // digits before the point
        if (whole > 0) {
            std::memcpy(buf + n, digits, size_t(whole));
            n += whole;
        } else {
            buf[n++] = '0';
        }
        // The two decimals, trailing zeros left off.
        char dec[2] = {whole >= 0 ? digits[len - 2] : '0', digits[len - 1]};
        const int keep = dec[1] != '0' ? 2 : (dec[0] != '0' ? 1 : 0);
        if (keep) {
            buf[n++] = '.';
            std::memcpy(buf + n, dec, size_t(keep));
            n += keep;
        }
        return n;
    }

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
        case FieldType::Float: {
            if (c.type != RowCell::Double && c.type != RowCell::Int)
                return std::nullopt;
            if (!numberLike)
                return false;
            const double d = c.type == RowCell::Double ? c.d : double(c.i);
            char buf[24];
            const int n = centsText(d, buf);
            if (n >= 0)
                return inAscii(buf, n);
            return QString::number(d, 'g', 15).contains(text);
        }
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
            if (!dateLike)
                return false;
            // Bills come in runs of one day: the day last judged is judged once.
            if (c.i == lastDay)
                return lastDayFound;
            int y = 0, m = 0, d = 0;
            QDate::fromJulianDay(c.i).getDate(&y, &m, &d);
            if (y < 1000 || y > 9999)
                return std::nullopt;
            // The program's date text, "yyyy-MM-dd".
            const char buf[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                                  char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                                  char('0' + d / 10), char('0' + d % 10)};
            lastDay = c.i;
            lastDayFound = inAscii(buf, 10);
            return lastDayFound;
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

// Made and destroyed here, where TextSearch is a complete type.
ClientDataSet::Private::Private() = default;
ClientDataSet::Private::~Private() = default;

bool ClientDataSet::accepts(StoreRow *row)
{
    if (!p->filtered || !p->filterHook)
        return true;
    StoreRow *saved = p->testRow;
    p->testRow = row;
    struct Restore { Private *p; StoreRow *saved; ~Restore() { p->testRow = saved; } } restore{p.get(), saved};
    return p->filterHook(*this);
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

bool ClientDataSet::anyVisibleFieldContains(const QString &text) const { return fieldsContain(text, false, {}); }

bool ClientDataSet::anyFieldContains(const QString &text, const QStringList &skipped) const
{
    return fieldsContain(text, true, skipped);
}

bool ClientDataSet::fieldsContain(const QString &text, bool allFields, const QStringList &skipped) const
{
    // The row judged: the one under test in a filter pass, else the current row.
    const StoreRow *row = p->testRow;
    if (!row && p->state == DataSetState::Browse && p->recNo >= 0 && p->recNo < p->view.size())
        row = p->view.at(p->recNo);
    if (!row) {
        for (const auto &f : p->fields)
            if ((allFields ? !skipped.contains(f->fieldName(), Qt::CaseInsensitive) : f->isVisible())
                && f->asStringContains(text, Qt::CaseSensitive))
                return true;
        return false;
    }
    // Prepared once per filter pass; outside one (a row may change between two
    // calls) for this call alone.
    std::unique_ptr<TextSearch> own;
    TextSearch *search = nullptr;
    if (p->pass && p->testRow) {
        if (!p->search || p->search->pass != p->pass || p->search->text != text
            || p->search->allFields != allFields || p->search->skipped != skipped) {
            p->search = std::make_unique<TextSearch>(text, p->defs, allFields, skipped);
            p->search->pass = p->pass;
        }
        search = p->search.get();
    } else {
        own = std::make_unique<TextSearch>(text, p->defs, allFields, skipped);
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
