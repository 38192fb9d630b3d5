#pragma once
// Internals of RowValues: the row block, the column layout shared by the rows of one
// query result and the texts a column of that result repeats.
//
// A block is a 16-byte header followed by
//   a bit per value: the value has an entry (clear: Null),
//   when any value carries a tag: a bit per value: its entry starts with a tag byte,
//   the offset of the entries of every group of 8 values after the first (16-bit, or
//     32-bit when the entries pass 64 KB), so that reading a value walks at most 7,
//   the entries in value order.
// An untagged entry has its column's kind: numbers and dates at their width without a
// length, a text as a varint (length << 1, then its UTF-8) or (number << 1 | 1) into
// the column's shared texts. A tagged entry (a value whose type differs from its
// column's, Empty, or any value of a row without layout) is a tag and its payload.
#include "dataset/rowvalues.h"
#include "dataset/fielddef.h"

#include <QAtomicInt>
#include <span>
#include <vector>

namespace rowstore {

// How a column's values are stored untagged.
enum Kind : quint8 { KVariant, KText, KInt, KDouble, KBool, KDate, KDateTime, KBytes };

// Tags of tagged entries.
enum Tag : quint8 { TEmpty, TInt, TDouble, TFalse, TTrue, TDate, TDateTime, TText16, TUtf8, TBytes };

Kind kindOf(FieldType type);

// The texts repeated in one column of a result, each decoded once and shared by every
// row that holds it. While the result is read, a lookup table finds a text by its
// UTF-8; a column whose texts hardly repeat stops sharing early, and the table is
// dropped once the result is complete.
class TextPool
{
public:
    // Number of the text (added when new); -1 when the column does not share texts.
    int find(const char *s, qsizetype len) { return m_active ? lookup(s, len) : -1; }
    const QString &text(quint32 n) const { return m_texts[n]; }
    std::span<const QString> texts() const { return {m_texts.data(), m_texts.size()}; }
    void freeze();             // drops the lookup table: no further texts are added
    qsizetype count() const { return qsizetype(m_texts.size()); }

private:
    int lookup(const char *s, qsizetype len);
    // A slot of the lookup table holds where its text lies, so that a text found
    // costs one read of the table and one of the bytes.
    struct Slot
    {
        quint32 hash;
        quint32 entry; // entry + 1; 0: free
        quint32 start; // of its UTF-8 in m_bytes
        quint32 length;
    };
    void insert(const Slot &slot); // into the lookup table, which grows as needed
    // The first few texts, by their first bytes, are kept in the pool itself: a
    // column of a few different texts (a drawer's name, bank and account) finds
    // them without its lookup table.
    static constexpr size_t FewTexts = 8;
    struct Few
    {
        quint64 head; // the first eight bytes (all of a shorter text)
        quint32 start;
        quint32 length;
    };
    std::vector<QString> m_texts;
    std::vector<Slot> m_slots;     // open addressing
    QByteArray m_bytes;            // UTF-8 of the entries, one after another
    Slot m_lastSlot {0, 0, 0, 0};  // of the text found or added last
    int m_last = -1;
    quint32 m_lookups = 0;
    bool m_active = true;
    Few m_few[FewTexts];
};

// The columns of one result: their kinds and shared texts. Shared by the result's rows.
class RowLayout
{
public:
    explicit RowLayout(const QList<FieldDef> &fields);
    void ref() { m_ref.ref(); }
    void deref()
    {
        if (!m_ref.deref())
            delete this;
    }
    int count() const { return int(m_kinds.size()); }
    const quint8 *kinds() const { return m_kinds.data(); }
    Kind kind(int i) const { return i < count() ? Kind(m_kinds[size_t(i)]) : KVariant; }
    TextPool *pool(int i) { return i < count() && m_kinds[size_t(i)] == KText ? &m_pools[size_t(i)] : nullptr; }
    const TextPool &texts(int i) const { return m_pools[size_t(i)]; }
    void freeze();             // the result is complete: every pool stops adding

private:
    QAtomicInt m_ref {0};
    std::vector<quint8> m_kinds;
    std::vector<TextPool> m_pools;
};

struct RowBlock
{
    QAtomicInt ref;
    quint16 count;
    quint8 flags;
    quint8 spare;
    RowLayout *layout; // null: every entry is tagged
    uchar *data() { return reinterpret_cast<uchar *>(this + 1); }
    const uchar *data() const { return reinterpret_cast<const uchar *>(this + 1); }
};
static_assert(sizeof(RowBlock) == 16, "a row block header is 16 bytes");

enum BlockFlag : quint8 { HasTags = 1, WideMarks = 2 };

} // namespace rowstore
