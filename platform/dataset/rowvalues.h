#pragma once
// The values of one row, kept compact in memory, and how a value is read where
// it lies without building a QVariant.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>
#include <cstring>
#include <optional>
#include <span>

// Values: an invalid QVariant() means "not assigned" (Empty); Null is a valid variant
// that holds no value. Rows keep Null as the canonical dsNull().
inline QVariant dsNull() { return QVariant::fromValue(nullptr); }
// True for Null (any valid variant without a value, e.g. a typed null from SQL).
inline bool dsIsNull(const QVariant &v) { return v.isValid() && v.isNull(); }
// True for "not assigned" (the invalid variant).
inline bool dsIsEmpty(const QVariant &v) { return !v.isValid(); }
// True for Null or not assigned.
inline bool dsIsNullOrEmpty(const QVariant &v) { return v.isNull(); }

namespace rowstore {
class RowLayout;
struct RowBlock;
} // namespace rowstore

// One value where it lies in its row, read without building a QVariant: for
// sorting and searching many rows. Pointers stay valid while the row is unchanged.
struct RowCell
{
    enum Type : quint8 {
        Null,     // Null or not assigned
        Utf8,     // text as UTF-8: bytes, size (in bytes)
        Shared,   // text shared by the rows of a query result: text, its number in pool
        Utf16,    // text as UTF-16, possibly unaligned: bytes, size (in characters)
        Int,      // i
        Double,   // d
        Bool,     // i (0 or 1)
        Date,     // i: the Julian day
        DateTime, // i: milliseconds since the epoch
        Bytes,    // bytes, size
    };
    Type type = Null;
    const char *bytes = nullptr;
    qsizetype size = 0;
    const QString *text = nullptr;
    const void *pool = nullptr; // the shared texts a Shared text belongs to
    quint32 number = 0;         // a Shared text's number among them
    qint64 i = 0;
    double d = 0;
};

// The values of one row, kept compact in one implicitly shared block: a bit per value
// for Null, values of a column's own type without a tag or length where the width is
// known, texts as UTF-8 (or, for texts repeated in a column of a query result, a number
// into that column's shared texts), so that large results stay small in memory. Reading
// a value decodes it; set() re-encodes the row. Holds Empty (not assigned) and Null apart.
class RowValues
{
public:
    RowValues() = default;
    explicit RowValues(const QVector<QVariant> &values);  // encodes a list of values
    RowValues(const RowValues &o);
    RowValues(RowValues &&o) noexcept : m_d(o.m_d) { o.m_d = nullptr; }
    RowValues &operator=(const RowValues &o);
    RowValues &operator=(RowValues &&o) noexcept;
    ~RowValues();

    int size() const;                                     // number of values
    bool isEmpty() const { return size() == 0; }          // no values at all
    QVariant at(int i) const;                             // value i (Empty when out of range)
    QVariant value(int i) const { return at(i); }         // same as at()
    bool isNull(int i) const;                             // value i is Null or Empty
    void set(int i, const QVariant &v);                   // replaces value i (grows with Empty)
    QVector<QVariant> toList() const;                     // all values decoded
    QString textAt(int i) const;                          // value i as plain text (no type formatting)
    // For a text value i: whether it contains needle (an empty needle is found),
    // without building a string per call; nullopt when value i is no text (Null
    // and Empty included), so the caller decides.
    std::optional<bool> textContains(int i, QStringView needle, Qt::CaseSensitivity cs) const;
    // Values [0, count) as they lie, in one walk over the row (count at most size()).
    void cells(RowCell *out, int count) const;
    RowCell cell(int i) const;                            // value i as it lies (Null when out of range)
    // The rows of one query result share their columns: the same id, the same shared
    // texts. Null for a row built value by value (an edited row).
    const void *columnsId() const;
    // Every value is kept in its column's own kind (no value of another type).
    bool inColumnKinds() const;
    // The texts column i shares among the rows of its result (RowCell::Shared
    // numbers into them); none when the column shares none.
    std::span<const QString> sharedTexts(int i) const;
    // The bytes the values are kept in: a text kept as UTF-8 lies in them whole.
    QByteArrayView storedBytes() const;
    bool operator==(const RowValues &o) const;            // same values (Null, Empty and types alike)
    bool operator!=(const RowValues &o) const { return !(*this == o); }

    // Builds a row value by value, without going through QVariant (fast loading). With
    // a layout (the columns of a query result) values of a column's own type are stored
    // untagged and repeated texts are shared; without one every value carries its type.
    // reset() starts the next row, reusing the builder's buffers.
    class Builder
    {
    public:
        explicit Builder(int count);
        Builder(int count, rowstore::RowLayout *layout);
        ~Builder();
        Builder(const Builder &) = delete;
        Builder &operator=(const Builder &) = delete;
        void addEmpty();
        void addNull()
        {
            if (!room())
                return;
            const int i = m_next++;
            if (i && (i & 7) == 0)
                m_marks[(i >> 3) - 1] = quint32(used());
        }
        void addInt(qint64 v);
        void addDouble(double v);
        void addBool(bool v);
        void addDate(const QDate &d);          // invalid date adds Null
        void addDateTime(const QDateTime &dt); // invalid adds Null
        void addText(const QChar *s, qsizetype len);
        void addText(const QString &s) { addText(s.constData(), s.size()); }
        void addUtf8(const char *s, qsizetype len); // text given as UTF-8
        void addBytes(const QByteArray &b) { addBytes(b.constData(), b.size()); }
        void addBytes(const char *b, qsizetype len);
        void add(const QVariant &v);           // any supported value
        RowValues finish();                    // the row (missing values become Empty)
        void reset();                          // starts a new row of the same width
    private:
        bool room() const { return m_next < m_count; }
        quint8 kind() const { return m_next < m_kindCount ? m_kinds[m_next] : 0; } // 0: rowstore::KVariant
        // Starts the next value: its group's offset, its bit.
        void begin()
        {
            const int i = m_next++;
            if (i && (i & 7) == 0)
                m_marks[(i >> 3) - 1] = quint32(used());
            m_present[i >> 3] |= uchar(1u << (i & 7));
        }
        void begin(bool tagged, quint8 tag);
        // Room for n more payload bytes; the bytes go to m_out.
        void reserve(qsizetype n)
        {
            if (m_payloadEnd - m_out < n)
                grow(n);
        }
        void grow(qsizetype n);
        void putVarint(quint64 v)
        {
            reserve(10);
            while (v >= 0x80) {
                *m_out++ = char(v | 0x80);
                v >>= 7;
            }
            *m_out++ = char(v);
        }
        void put(const void *p, qsizetype n)
        {
            if (n <= 0)
                return;
            reserve(n);
            memcpy(m_out, p, size_t(n));
            m_out += n;
        }
        qsizetype used() const { return m_out - m_payload.data(); }
        rowstore::RowLayout *m_layout = nullptr;
        const quint8 *m_kinds = nullptr; // the layout's, one a value
        int m_kindCount = 0;
        QVarLengthArray<uchar, 16> m_present;
        QVarLengthArray<uchar, 16> m_tagged;
        QVarLengthArray<quint32, 16> m_marks;
        QVarLengthArray<char, 512> m_payload; // its whole size is room: m_out is where the row's bytes end
        char *m_out = nullptr;
        char *m_payloadEnd = nullptr;
        int m_count;
        int m_next = 0;
        bool m_anyTagged = false;
    };

private:
    explicit RowValues(rowstore::RowBlock *d) : m_d(d) {}
    rowstore::RowBlock *m_d = nullptr;
};
