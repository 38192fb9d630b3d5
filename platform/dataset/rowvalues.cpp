/*
 * Reads rows encoded by RowValues::Builder. A block holds present bits, optional tag bits, group
 * offsets ("marks") and the payload, and BlockView finds these parts from the block's count and
 * flags. A value is found by jumping to its group of eight through the marks and skipping the
 * present values before it, each skip sized by the value's tag or by its column's kind. at(),
 * cell(), isNull() and textContains() decode one value, while toList() and cells() walk the
 * payload once from its start. Blocks are shared by a reference count, and set() decodes the whole
 * row, replaces one value and encodes it again.
 */
#include "dataset/rowvalues.h"
#include "dataset/rowvalues_p.h"

#include <QStringDecoder>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- RowValues

using namespace rowstore;

namespace {

template<typename T> T readRaw(const uchar *p)
{
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// Seven bits per byte, lowest group first, a set high bit meaning more follows; e.g. 0x96 0x01
// gives 0x16 + (1 << 7) = 150. Advances p past the number.
inline quint64 readVarint(const uchar *&p)
{
    quint64 v = 0;
    int shift = 0;
    uchar c;
    do {
        c = *p++;
        v |= quint64(c & 0x7f) << shift;
        shift += 7;
    } while (c & 0x80);
    return v;
}

// Where the parts of a block are.
struct BlockView
{
    const RowBlock *b;
    int n;
    int nb;
    const uchar *present;
    const uchar *tagged;
    const uchar *marks;
    const uchar *payload;
    bool wide;

    // The offsets mirror finish(): present bits, then tag bits when HasTags is set, then nb - 1
    // marks of 2 or 4 bytes, then the payload.
    explicit BlockView(const RowBlock *block) : b(block), n(block->count), nb((n + 7) >> 3)
    {
        present = b->data();
        tagged = (b->flags & HasTags) ? present + nb : nullptr;
        marks = present + nb + (tagged ? nb : 0);
        wide = b->flags & WideMarks;
        payload = marks + (nb > 0 ? nb - 1 : 0) * (wide ? 4 : 2);
    }
    bool has(int i) const { return present[i >> 3] >> (i & 7) & 1; }
    bool isTagged(int i) const { return tagged && (tagged[i >> 3] >> (i & 7) & 1); }
    // A block built without a layout has every value tagged, so KVariant here is never used to
    // size an untagged value.
    Kind kind(int i) const { return b->layout ? b->layout->kind(i) : KVariant; }
    const uchar *groupStart(int g) const
    {
        if (g == 0)
            return payload;
        // Marks are offsets from the payload start, taken when the group's first value began.
        return payload + (wide ? readRaw<quint32>(marks + 4 * (g - 1)) : readRaw<quint16>(marks + 2 * (g - 1)));
    }
    static const uchar *skipTagged(const uchar *p)
    {
        switch (*p++) {
        case TInt: case TDouble: case TDateTime: return p + 8;
        case TDate: return p + 4;
        case TText16: { const quint64 len = readVarint(p); return p + 2 * len; }
        case TUtf8: case TBytes: { const quint64 len = readVarint(p); return p + len; }
        default: return p; // TEmpty, TFalse, TTrue
        }
    }
    static const uchar *skipKind(const uchar *p, Kind k)
    {
        switch (k) {
        case KInt: case KDouble: case KDateTime: return p + 8;
        case KDate: return p + 4;
        case KBool: return p + 1;
        // A set low bit is a shared text's number, with no bytes following; otherwise the header
        // carries the inline byte count.
        case KText: { const quint64 h = readVarint(p); return (h & 1) ? p : p + (h >> 1); }
        case KBytes: { const quint64 len = readVarint(p); return p + len; }
        case KVariant: return skipTagged(p);
        }
        return p;
    }
    const uchar *skip(const uchar *p, int i) const { return isTagged(i) ? skipTagged(p) : skipKind(p, kind(i)); }
    // The entry of value i (which has one).
    const uchar *entry(int i) const
    {
        const int g = i >> 3;
        const uchar *p = groupStart(g);
        for (int j = g << 3; j < i; ++j)
            if (has(j))
                p = skip(p, j);
        return p;
    }
    QVariant decode(const uchar *p, int i) const
    {
        if (isTagged(i)) {
            switch (*p++) {
            case TEmpty: return {};
            case TInt: return qlonglong(readRaw<qint64>(p));
            case TDouble: return readRaw<double>(p);
            case TFalse: return false;
            case TTrue: return true;
            case TDate: return QDate::fromJulianDay(readRaw<qint32>(p));
            case TDateTime: return QDateTime::fromMSecsSinceEpoch(readRaw<qint64>(p));
            // Copied byte-wise because the UTF-16 units may lie unaligned in the block.
            case TText16: {
                const qsizetype len = qsizetype(readVarint(p));
                QString s(len, Qt::Uninitialized);
                memcpy(s.data(), p, size_t(len) * 2);
                return s;
            }
            case TUtf8: {
                const qsizetype len = qsizetype(readVarint(p));
                return QString::fromUtf8(reinterpret_cast<const char *>(p), len);
            }
            case TBytes: {
                const qsizetype len = qsizetype(readVarint(p));
                return QByteArray(reinterpret_cast<const char *>(p), len);
            }
            }
            // An unknown tag decodes as Empty.
            return {};
        }
        switch (kind(i)) {
        case KText: {
            const quint64 h = readVarint(p);
            if (h & 1)
                return b->layout->texts(i).text(quint32(h >> 1));
            return QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(h >> 1));
        }
        case KInt: return qlonglong(readRaw<qint64>(p));
        case KDouble: return readRaw<double>(p);
        case KBool: return *p != 0;
        case KDate: return QDate::fromJulianDay(readRaw<qint32>(p));
        case KDateTime: return QDateTime::fromMSecsSinceEpoch(readRaw<qint64>(p));
        case KBytes: {
            const qsizetype len = qsizetype(readVarint(p));
            return QByteArray(reinterpret_cast<const char *>(p), len);
        }
        case KVariant: break;
        }
        return {};
    }
};

// Accepts null. The last release drops the layout reference taken in finish() and frees the memory
// allocated there with operator new.
void releaseBlock(RowBlock *b)
{
    if (b && !b->ref.deref()) {
        if (b->layout)
            b->layout->deref();
        b->~RowBlock();
        ::operator delete(b);
    }
}

} // namespace

RowValues::RowValues(const QVector<QVariant> &values)
{
    // A builder without a layout, so every value is tagged and no text is shared.
    Builder b(int(values.size()));
    for (const QVariant &v : values)
        b.add(v);
    *this = b.finish();
}

RowValues::RowValues(const RowValues &o) : m_d(o.m_d)
{
    if (m_d)
        m_d->ref.ref();
}

RowValues &RowValues::operator=(const RowValues &o)
{
    // Taking the new reference before releasing the old one keeps self-assignment from freeing the
    // block.
    if (o.m_d)
        o.m_d->ref.ref();
    releaseBlock(m_d);
    m_d = o.m_d;
    return *this;
}

RowValues &RowValues::operator=(RowValues &&o) noexcept
{
    if (this != &o) {
        releaseBlock(m_d);
        m_d = o.m_d;
        o.m_d = nullptr;
    }
    return *this;
}

RowValues::~RowValues() { releaseBlock(m_d); }

int RowValues::size() const { return m_d ? m_d->count : 0; }

QVariant RowValues::at(int i) const
{
    // Out of range gives Empty (the invalid variant); a clear present bit gives dsNull().
    if (!m_d || i < 0 || i >= m_d->count)
        return {};
    const BlockView v(m_d);
    if (!v.has(i))
        return dsNull();
    return v.decode(v.entry(i), i);
}

std::optional<bool> RowValues::textContains(int i, QStringView needle, Qt::CaseSensitivity cs) const
{
    if (!m_d || i < 0 || i >= m_d->count)
        return std::nullopt;
    const BlockView v(m_d);
    if (!v.has(i))
        return std::nullopt;
    const uchar *p = v.entry(i);
    // Text kept as UTF-8 is decoded into a buffer that keeps its capacity from call
    // to call (filter passes run on the GUI thread), so no string is built per value.
    auto inUtf8 = [&](const uchar *s, qsizetype len) {
        // One buffer per thread that only grows. Each UTF-8 byte yields at most one UTF-16 unit,
        // so len units always suffice; appendToBuffer returns where the decoded text ends.
        static thread_local QString buffer;
        if (buffer.size() < len)
            buffer.resize(len);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QChar *end = decoder.appendToBuffer(buffer.data(), QByteArrayView(s, len));
        return QStringView(buffer.constData(), end - buffer.constData()).contains(needle, cs);
    };
    if (v.isTagged(i)) {
        const quint8 tag = *p++;
        if (tag == TUtf8) {
            const qsizetype len = qsizetype(readVarint(p));
            return inUtf8(p, len);
        }
        if (tag == TText16) {
            const qsizetype len = qsizetype(readVarint(p));
            QString s(len, Qt::Uninitialized);
            memcpy(s.data(), p, size_t(len) * 2);
            return s.contains(needle, cs);
        }
        // Any other tag, TEmpty included, is no text.
        return std::nullopt;
    }
    if (v.kind(i) != KText)
        return std::nullopt;
    const quint64 h = readVarint(p);
    if (h & 1)
        return m_d->layout->texts(i).text(quint32(h >> 1)).contains(needle, cs);
    return inUtf8(p, qsizetype(h >> 1));
}

namespace {

// Points into the block instead of copying; a Utf16 pointer may be unaligned. After reading the
// tag, p[-1] is that tag, which tells TUtf8 from TBytes.
RowCell cellAt(const BlockView &v, const uchar *p, int i)
{
    RowCell c;
    if (v.isTagged(i)) {
        switch (*p++) {
        case TEmpty: break;
        case TInt: c.type = RowCell::Int; c.i = readRaw<qint64>(p); break;
        case TDouble: c.type = RowCell::Double; c.d = readRaw<double>(p); break;
        case TFalse: c.type = RowCell::Bool; c.i = 0; break;
        case TTrue: c.type = RowCell::Bool; c.i = 1; break;
        case TDate: c.type = RowCell::Date; c.i = readRaw<qint32>(p); break;
        case TDateTime: c.type = RowCell::DateTime; c.i = readRaw<qint64>(p); break;
        case TText16:
            c.type = RowCell::Utf16;
            c.size = qsizetype(readVarint(p));
            c.bytes = reinterpret_cast<const char *>(p);
            break;
        case TUtf8:
        case TBytes:
            c.type = p[-1] == TUtf8 ? RowCell::Utf8 : RowCell::Bytes;
            c.size = qsizetype(readVarint(p));
            c.bytes = reinterpret_cast<const char *>(p);
            break;
        }
        return c;
    }
    switch (v.kind(i)) {
    case KText: {
        const quint64 h = readVarint(p);
        if (h & 1) {
            c.type = RowCell::Shared;
            c.number = quint32(h >> 1);
            c.text = &v.b->layout->texts(i).text(c.number);
            c.pool = v.b->layout->texts(i).texts().data();
        } else {
            c.type = RowCell::Utf8;
            c.size = qsizetype(h >> 1);
            c.bytes = reinterpret_cast<const char *>(p);
        }
        break;
    }
    case KInt: c.type = RowCell::Int; c.i = readRaw<qint64>(p); break;
    case KDouble: c.type = RowCell::Double; c.d = readRaw<double>(p); break;
    case KBool: c.type = RowCell::Bool; c.i = *p != 0; break;
    case KDate: c.type = RowCell::Date; c.i = readRaw<qint32>(p); break;
    case KDateTime: c.type = RowCell::DateTime; c.i = readRaw<qint64>(p); break;
    case KBytes:
        c.type = RowCell::Bytes;
        c.size = qsizetype(readVarint(p));
        c.bytes = reinterpret_cast<const char *>(p);
        break;
    case KVariant: break;
    }
    return c;
}

} // namespace

void RowValues::cells(RowCell *out, int count) const
{
    // Slots from size() up to count are filled with Null cells; one walk over the payload skips
    // only present values, and the skip after the last value is left out.
    const int n = qMin(count, size());
    for (int i = n; i < count; ++i)
        out[i] = RowCell();
    if (n <= 0)
        return;
    const BlockView v(m_d);
    const uchar *p = v.payload;
    for (int i = 0; i < n; ++i) {
        if (!v.has(i)) {
            out[i] = RowCell();
            continue;
        }
        out[i] = cellAt(v, p, i);
        if (i + 1 < n)
            p = v.skip(p, i);
    }
}

const void *RowValues::columnsId() const { return m_d ? m_d->layout : nullptr; }

// Tags are set by any value off its column's kind, Empty values included, so a row holding an
// Empty is never in column kinds.
bool RowValues::inColumnKinds() const { return m_d && m_d->layout && !(m_d->flags & HasTags); }

std::span<const QString> RowValues::sharedTexts(int i) const
{
    if (!m_d || !m_d->layout || i < 0 || i >= m_d->count || m_d->layout->kind(i) != KText)
        return {};
    return m_d->layout->texts(i).texts();
}

// From the start of the present bits to the end of the last present value, found by walking only
// the last group.
QByteArrayView RowValues::storedBytes() const
{
    if (!m_d || m_d->count == 0)
        return {};
    const BlockView v(m_d);
    // The end of the last entry: the last group walked.
    const int last = v.n - 1;
    const uchar *p = v.groupStart(last >> 3);
    for (int j = (last >> 3) << 3; j <= last; ++j)
        if (v.has(j))
            p = v.skip(p, j);
    const uchar *start = m_d->data();
    return QByteArrayView(reinterpret_cast<const char *>(start), p - start);
}

RowCell RowValues::cell(int i) const
{
    if (!m_d || i < 0 || i >= m_d->count)
        return {};
    const BlockView v(m_d);
    if (!v.has(i))
        return {};
    return cellAt(v, v.entry(i), i);
}

bool RowValues::isNull(int i) const
{
    if (!m_d || i < 0 || i >= m_d->count)
        return true;
    const BlockView v(m_d);
    if (!v.has(i))
        return true;
    // Empty is present but tagged TEmpty.
    return v.isTagged(i) && *v.entry(i) == TEmpty;
}

QString RowValues::textAt(int i) const
{
    const QVariant v = at(i);
    return v.isNull() ? QString() : v.toString();
}

void RowValues::set(int i, const QVariant &v)
{
    if (i < 0)
        return;
    QVector<QVariant> all = toList();
    if (i >= all.size())
        all.resize(i + 1);
    all[i] = v;
    // The layout is kept only when the width is unchanged, so shared texts and column kinds still
    // line up with the values; a widened row is rebuilt without one, every value tagged.
    Builder b(int(all.size()), m_d && all.size() == m_d->count ? m_d->layout : nullptr);
    for (const QVariant &x : std::as_const(all))
        b.add(x);
    *this = b.finish();
}

QVector<QVariant> RowValues::toList() const
{
    QVector<QVariant> out;
    if (!m_d)
        return out;
    const BlockView v(m_d);
    out.reserve(v.n);
    const uchar *p = v.payload;
    // One sequential walk: each present value is decoded, then skipped, to reach the next.
    for (int i = 0; i < v.n; ++i) {
        if (!v.has(i)) {
            out.append(dsNull());
            continue;
        }
        out.append(v.decode(p, i));
        p = v.skip(p, i);
    }
    return out;
}

bool RowValues::operator==(const RowValues &o) const
{
    // The same block is equal at once; otherwise the decoded values must match in validity,
    // nullness and type, so Empty differs from Null and an int 1 from a double 1.
    if (m_d == o.m_d)
        return true;
    const int n = size();
    if (n != o.size())
        return false;
    const QVector<QVariant> a = toList(), b = o.toList();
    for (int i = 0; i < n; ++i) {
        const QVariant &x = a.at(i), &y = b.at(i);
        if (x.isValid() != y.isValid() || x.isNull() != y.isNull())
            return false;
        if (!x.isNull() && (x.typeId() != y.typeId() || x != y))
            return false;
    }
    return true;
}
