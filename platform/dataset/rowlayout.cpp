// The column layout shared by the rows of one query result: each column's kind and
// the texts a column repeats (TextPool), kept once for all rows; and the building of
// a row against it (RowValues::Builder), which asks the pools for every text, in the
// same unit so that the asking can be inlined.
#include "dataset/rowvalues_p.h"

#include <QHashFunctions>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- row layout

namespace rowstore {

// Maps a field's declared type to the column kind that decides how its values are stored without a
// tag; a type not listed falls through to KVariant, where every value carries its own tag.
Kind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::String: return KText;
    case FieldType::Integer: return KInt;
    case FieldType::Float: return KDouble;
    case FieldType::Boolean: return KBool;
    case FieldType::Date: return KDate;
    case FieldType::DateTime: return KDateTime;
    case FieldType::Blob: return KBytes;
    }
    return KVariant;
}

// One kind and one text pool per field, in field order, so value i of a row built against this
// layout uses m_kinds[i] and m_pools[i].
RowLayout::RowLayout(const QList<FieldDef> &fields)
    : m_kinds(size_t(fields.size())), m_pools(size_t(fields.size()))
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        m_kinds[size_t(i)] = kindOf(fields.at(i).type);
}

// Stops sharing in every column at once; each pool gives up its lookup tables but keeps its
// decoded texts, which rows already refer to by number.
void RowLayout::freeze()
{
    for (TextPool &p : m_pools)
        p.freeze();
}

namespace {
// A column keeps sharing while its texts come, on average, at least twice each; the
// first ones are always tried.
constexpr quint32 TrialTexts = 32;
// The most distinct texts one column may hold, 2^22 (4194304); reaching it stops sharing in that
// column.
constexpr size_t MaxTexts = size_t(1) << 22;

// An unaligned read through memcpy, valid at any address; the byte order is the machine's, which
// is enough because loads are only compared with loads made the same way.
quint64 load64(const char *p)
{
    quint64 v;
    memcpy(&v, p, 8);
    return v;
}
quint32 load32(const char *p)
{
    quint32 v;
    memcpy(&v, p, 4);
    return v;
}
// Xors a word in, multiplies by an odd constant, then folds the high bits down so later steps and
// the table index see them.
quint64 mix(quint64 h, quint64 w)
{
    h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 31);
}
// A hash of a short text, read eight bytes at a time: the texts of a column are
// mostly a few dozen bytes, where a general-purpose hash spends more on setting up
// than on the bytes.
size_t textHash(const char *s, size_t len)
{
    // Seeding with the length keeps apart texts that differ only in length, such as a text and its
    // prefix.
    quint64 h = 0x9e3779b97f4a7c15ull ^ len;
    if (len >= 8) {
        // Whole words are read while s is before the last full word, then the last eight bytes are
        // always read, overlapping if need be; e.g. len 13 reads the word at 0, then the word at
        // 5, covering bytes 5..12 without reading past the end.
        const char *last = s + len - 8;
        for (; s < last; s += 8)
            h = mix(h, load64(s));
        h = mix(h, load64(last));
    } else if (len >= 4) {
        // Four to seven bytes: the first and the last four bytes, overlapping when len is below
        // eight, packed into one word.
        h = mix(h, quint64(load32(s)) | quint64(load32(s + len - 4)) << 32);
    } else if (len > 0) {
        const auto *u = reinterpret_cast<const uchar *>(s);
        // One to three bytes: the first, middle and last byte; for len 1 all three are byte 0, for
        // len 2 the middle is byte 1.
        h = mix(h, quint64(u[0]) | quint64(u[len / 2]) << 8 | quint64(u[len - 1]) << 16);
    }
    // The final multiply and fold spread the bits, since lookup keeps only the low 32 bits and the
    // table index uses only the lowest of them.
    h *= 0x94d049bb133111ebull;
    return size_t(h ^ (h >> 32));
}

// The same bytes: a few dozen at most, compared eight at a time without a call.
inline bool sameBytes(const char *a, const char *b, size_t n)
{
    if (n >= 8) {
        const char *lastA = a + n - 8, *lastB = b + n - 8;
        for (; a < lastA; a += 8, b += 8)
            if (load64(a) != load64(b))
                return false;
        // The last compare may check bytes again that the loop already compared, which costs
        // nothing in the result.
        return load64(lastA) == load64(lastB);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The first eight bytes of a text, all of a shorter one (with its length, they
// tell texts of up to eight bytes apart).
quint64 headOf(const char *s, size_t len)
{
    if (len >= 8)
        return load64(s);
    if (len >= 4)
        return quint64(load32(s)) | quint64(load32(s + len - 4)) << 32;
    // Fewer than four bytes are packed little-endian into a zeroed word, so the unused high bytes
    // are always zero.
    quint64 h = 0;
    for (size_t i = 0; i < len; ++i)
        h |= quint64(uchar(s[i])) << (8 * i);
    return h;
}
} // namespace

// Returns the text's number in the pool, counting from 0, or -1 once the pool stops sharing. It
// tries the last hit first, then, while the pool has at most FewTexts texts, a scan of the m_few
// heads, and otherwise the hash table. A miss adds the text unless the sharing test fails.
// m_lookups counts every call, hits included, for that test.
int TextPool::lookup(const char *s, qsizetype len)
{
    ++m_lookups;
    // Rows often repeat the text of the row before them (a day's bills, one kind).
    if (m_last >= 0 && m_lastSlot.length == quint64(len)
        && sameBytes(m_bytes.constData() + m_lastSlot.start, s, size_t(len)))
        return m_last;
    const size_t n = m_texts.size();
    quint32 h = 0;
    if (n <= FewTexts) {
        const quint64 head = headOf(s, size_t(len));
        for (size_t k = 0; k < n; ++k) {
            const Few &f = m_few[k];
            if (f.head == head && f.length == quint64(len)
                && (len <= 8 || sameBytes(m_bytes.constData() + f.start + 8, s + 8, size_t(len) - 8))) {
                // The hash field is left 0 here: the last-hit check above only reads the slot's
                // start and length.
                m_lastSlot = Slot{0, quint32(k + 1), f.start, f.length};
                return m_last = int(k);
            }
        }
        // The hash is still needed on a miss, because every added text also goes into the hash
        // table through insert().
        h = quint32(textHash(s, size_t(len)));
    } else {
        h = quint32(textHash(s, size_t(len)));
        // The table size is a power of two (64, then doubling), so the mask gives the index.
        // Probing is linear and stops at a slot whose entry is 0; entries are numbers counted from
        // 1, so 0 marks an empty slot.
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.entry == 0)
                break;
            if (slot.hash == h && slot.length == quint64(len)
                && sameBytes(m_bytes.constData() + slot.start, s, size_t(len))) {
                m_lastSlot = slot;
                return m_last = int(slot.entry - 1);
            }
        }
    }
    // After TrialTexts distinct texts, sharing stops when they are more than half of all lookups;
    // e.g. 40 texts over 70 lookups gives 80 > 70 and freezes. It also stops at MaxTexts, or when
    // the byte store would pass 0x7fffffff. Returning -1 leaves this text to be kept by the
    // caller.
    if ((n >= TrialTexts && 2 * n > m_lookups) || n >= MaxTexts || m_bytes.size() + len > 0x7fffffff) {
        freeze();
        return -1;
    }
    // Each text is kept once as a QString, served to rows by number, and once as UTF-8 bytes,
    // which later lookups compare against.
    m_texts.push_back(QString::fromUtf8(s, len));
    // The entry is n + 1 so that 0 stays free to mark an empty slot; the start is the byte offset
    // before the append.
    const Slot added{h, quint32(n + 1), quint32(m_bytes.size()), quint32(len)};
    m_bytes.append(s, len);
    // Only the first FewTexts texts get a head record; later texts are found only through the hash
    // table.
    if (n < FewTexts)
        m_few[n] = Few{headOf(s, size_t(len)), added.start, added.length};
    insert(added);
    m_lastSlot = added;
    return m_last = int(n);
}

void TextPool::insert(const Slot &slot)
{
    // Growing before inserting keeps the table under half full, so probing always meets an empty
    // slot: it doubles (at least 64) when 2 * (entry + 1) exceeds its size; e.g. a 64-slot table
    // grows when entry reaches 32.
    if (2 * (size_t(slot.entry) + 1) > m_slots.size()) {
        std::vector<Slot> table(std::max<size_t>(64, m_slots.size() * 2), Slot{0, 0, 0, 0});
        const size_t m = table.size() - 1;
        // Moves each occupied slot by its stored hash, so no text is hashed again.
        for (const Slot &old : m_slots) {
            if (old.entry == 0)
                continue;
            size_t j = old.hash & m;
            while (table[j].entry)
                j = (j + 1) & m;
            table[j] = old;
        }
        m_slots.swap(table);
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].entry)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void TextPool::freeze()
{
    // m_last = -1 turns off the last-hit check, which would read the m_bytes released below;
    // m_texts keeps its contents, only its spare capacity is trimmed.
    m_active = false;
    m_last = -1;
    std::vector<Slot>().swap(m_slots);
    m_bytes = QByteArray();
    m_texts.shrink_to_fit();
}

} // namespace rowstore

using namespace rowstore;

// ---------------------------------------------------------------- RowValues::Builder

RowValues::Builder::Builder(int count) : Builder(count, nullptr) {}

// The count is clamped to 0..65535 because finish() stores it as a quint16. The layout is
// referenced for the builder's lifetime. Resizing the payload to its capacity makes the whole
// inline buffer writing room from the first row.
RowValues::Builder::Builder(int count, RowLayout *layout) : m_layout(layout), m_count(qBound(0, count, 65535))
{
    if (m_layout) {
        m_layout->ref();
        m_kinds = m_layout->kinds();
        m_kindCount = m_layout->count();
    }
    m_payload.resize(m_payload.capacity());
    reset();
}

RowValues::Builder::~Builder()
{
    if (m_layout)
        m_layout->deref();
}

void RowValues::Builder::reset()
{
    // One presence bit per value, rounded up to bytes; e.g. 20 values need 3 bytes. m_marks holds
    // the start offsets of groups 1 to nb - 1, since group 0 always starts at 0.
    const int nb = (m_count + 7) >> 3;
    m_present.resize(nb);
    m_tagged.resize(nb);
    std::fill(m_present.begin(), m_present.end(), uchar(0));
    std::fill(m_tagged.begin(), m_tagged.end(), uchar(0));
    m_marks.resize(nb > 0 ? nb - 1 : 0);
    // Rewinds the write position but keeps the payload buffer at its grown size for the next row.
    m_out = m_payload.data();
    m_payloadEnd = m_out + m_payload.size();
    m_next = 0;
    m_anyTagged = false;
}

void RowValues::Builder::grow(qsizetype n)
{
    const qsizetype at = used();
    // At least doubles, so many small writes cost amortised constant time; m_out and m_payloadEnd
    // are rebuilt because resize may move the buffer.
    m_payload.resize(std::max(2 * m_payload.size(), at + n));
    m_out = m_payload.data() + at;
    m_payloadEnd = m_payload.data() + m_payload.size();
}

// Starts the next value: its group's offset, its bits, its tag.
void RowValues::Builder::begin(bool tagged, quint8 tag)
{
    begin();
    if (tagged) {
        const int i = m_next - 1;
        m_tagged[i >> 3] |= uchar(1u << (i & 7));
        m_anyTagged = true;
        reserve(1);
        *m_out++ = char(tag);
    }
}

void RowValues::Builder::addEmpty()
{
    // Empty is present and tagged TEmpty, while addNull leaves the present bit clear; this is how
    // a row later tells Empty from Null.
    if (room())
        begin(true, TEmpty);
}

void RowValues::Builder::addInt(qint64 v)
{
    if (!room())
        return;
    // Untagged only in a KInt column; otherwise a TInt tag precedes the eight bytes. kind() is
    // KVariant past the layout or without one, so such values are always tagged.
    begin(kind() != KInt, TInt);
    put(&v, sizeof v);
}

void RowValues::Builder::addDouble(double v)
{
    if (!room())
        return;
    begin(kind() != KDouble, TDouble);
    put(&v, sizeof v);
}

void RowValues::Builder::addBool(bool v)
{
    if (!room())
        return;
    // In a KBool column a bool takes one byte; elsewhere the tag alone (TTrue or TFalse) holds the
    // value, with no byte after it.
    if (kind() == KBool) {
        begin();
        reserve(1);
        *m_out++ = char(v ? 1 : 0);
    } else {
        begin(true, v ? TTrue : TFalse);
    }
}

void RowValues::Builder::addDate(const QDate &d)
{
    if (!room())
        return;
    if (!d.isValid())
        return addNull();
    begin(kind() != KDate, TDate);
    // Stored as the 32-bit Julian day number.
    const qint32 day = qint32(d.toJulianDay());
    put(&day, sizeof day);
}

void RowValues::Builder::addDateTime(const QDateTime &dt)
{
    if (!room())
        return;
    if (!dt.isValid())
        return addNull();
    begin(kind() != KDateTime, TDateTime);
    const qint64 ms = dt.toMSecsSinceEpoch();
    put(&ms, sizeof ms);
}

void RowValues::Builder::addText(const QChar *s, qsizetype len)
{
    if (!room())
        return;
    // In a KText column the text becomes UTF-8 with a varint header len << 1, the low bit 0
    // marking inline bytes; these texts are not looked up in the pool. Elsewhere TText16 stores
    // the character count, then the raw UTF-16 units, two bytes each.
    if (kind() == KText) {
        const QByteArray utf8 = QStringView(s, len).toUtf8();
        begin();
        putVarint(quint64(utf8.size()) << 1);
        put(utf8.constData(), utf8.size());
        return;
    }
    begin(true, TText16);
    putVarint(quint64(len));
    put(s, len * 2);
}

void RowValues::Builder::addUtf8(const char *s, qsizetype len)
{
    if (!room())
        return;
    if (kind() != KText) {
        begin(true, TUtf8);
        putVarint(quint64(len));
        put(s, len);
        return;
    }
    // A repeated text is stored once per column and referred to by its number.
    if (len >= 3) {
        const int n = m_layout->pool(m_next)->find(s, len);
        if (n >= 0) {
            begin();
            putVarint((quint64(n) << 1) | 1);
            return;
        }
    }
    begin();
    putVarint(quint64(len) << 1);
    put(s, len);
}

void RowValues::Builder::addBytes(const char *b, qsizetype len)
{
    if (!room())
        return;
    begin(kind() != KBytes, TBytes);
    putVarint(quint64(len));
    put(b, len);
}

void RowValues::Builder::add(const QVariant &v)
{
    // The invalid variant becomes Empty, and any valid variant holding no value, typed SQL nulls
    // included, becomes Null.
    if (!v.isValid())
        return addEmpty();
    if (v.isNull())
        return addNull();
    switch (v.typeId()) {
    case QMetaType::Bool: return addBool(v.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        // Unsigned 64-bit values above the qint64 range pass through toLongLong and are stored as
        // that qint64.
        return addInt(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return addDouble(v.toDouble());
    case QMetaType::QDate: return addDate(v.toDate());
    case QMetaType::QDateTime: return addDateTime(v.toDateTime());
    case QMetaType::QByteArray: return addBytes(v.toByteArray());
    case QMetaType::QString: return addText(*static_cast<const QString *>(v.constData()));
    // Any other type is stored as its toString() text.
    default: return addText(v.toString());
    }
}

// Lays out after the RowBlock header: present bits, tag bits only if any value was tagged, nb - 1
// marks of 2 bytes (4 when the payload passes 0xffff), then the payload. E.g. 20 untagged values
// with 300 payload bytes take 3 + 4 + 300 bytes. The block takes its own reference to the layout,
// and reset() readies the builder for the next row.
RowValues RowValues::Builder::finish()
{
    while (m_next < m_count)
        addEmpty();
    if (m_count == 0)
        return RowValues();
    const size_t nb = size_t(m_count + 7) >> 3;
    const size_t tagBytes = m_anyTagged ? nb : 0;
    const size_t payload = size_t(used());
    const bool wide = payload > 0xffff;
    const size_t markBytes = (nb - 1) * (wide ? 4 : 2);
    void *mem = ::operator new(sizeof(RowBlock) + nb + tagBytes + markBytes + payload);
    auto *b = new (mem) RowBlock;
    b->ref.storeRelaxed(1);
    b->count = quint16(m_count);
    b->flags = quint8((m_anyTagged ? HasTags : 0) | (wide ? WideMarks : 0));
    b->spare = 0;
    b->layout = m_layout;
    if (m_layout)
        m_layout->ref();
    uchar *p = b->data();
    memcpy(p, m_present.constData(), nb);
    p += nb;
    if (m_anyTagged) {
        memcpy(p, m_tagged.constData(), nb);
        p += nb;
    }
    for (size_t g = 0; g + 1 < nb; ++g) {
        if (wide) {
            const quint32 m = m_marks[qsizetype(g)];
            memcpy(p, &m, 4);
            p += 4;
        } else {
            const quint16 m = quint16(m_marks[qsizetype(g)]);
            memcpy(p, &m, 2);
            p += 2;
        }
    }
    if (payload)
        memcpy(p, m_payload.constData(), payload);
    reset();
    return RowValues(b);
}
