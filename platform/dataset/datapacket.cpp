#include "dataset/datapacket.h"

#include <cstring>

class DataPacketData : public QSharedData
{
public:
    QList<FieldDef> fields;
    QList<PacketRow> rows;
};

DataPacket::DataPacket() : d(new DataPacketData) {}
DataPacket::DataPacket(const DataPacket &) = default;
DataPacket &DataPacket::operator=(const DataPacket &) = default;
DataPacket::~DataPacket() = default;

bool DataPacket::isNull() const { return d->fields.isEmpty(); }
QList<FieldDef> DataPacket::fields() const { return d->fields; }
void DataPacket::setFields(const QList<FieldDef> &f) { d->fields = f; }
QList<FieldDef> &DataPacket::fieldsRef() { return d->fields; }

int DataPacket::fieldIndex(const QString &name) const
{
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QList<PacketRow> &DataPacket::rows() const { return d->rows; }
QList<PacketRow> &DataPacket::rowsRef() { return d->rows; }
int DataPacket::rowCount() const { return d->rows.size(); }

QVariant DataPacket::value(int row, int field) const
{
    if (row < 0 || row >= d->rows.size())
        return {};
    return d->rows.at(row).values.at(field);
}

QVariant DataPacket::toVariant() const { return QVariant::fromValue(*this); }
bool DataPacket::isPacket(const QVariant &v) { return v.metaType() == QMetaType::fromType<DataPacket>(); }
DataPacket DataPacket::fromVariant(const QVariant &v) { return isPacket(v) ? v.value<DataPacket>() : DataPacket(); }

// ---------------------------------------------------------------- RowValues
// Layout: quint16 count, quint8 flags, count tag bytes, then (flag 1) count quint16
// offsets of the payloads, then the payloads in value order. Rows whose payloads pass
// 64 KB keep no offsets and are walked instead.

namespace {
enum Tag : quint8 { TEmpty, TNull, TInt, TDouble, TFalse, TTrue, TDate, TDateTime, TText, TBytes };
constexpr int HeaderSize = 3;
constexpr quint8 HasOffsets = 1;

template<typename T> T readRaw(const char *p)
{
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

template<typename T> void appendRaw(QByteArray &b, T v) { b.append(reinterpret_cast<const char *>(&v), sizeof(T)); }

// Size of the payload at p for a tag.
qsizetype payloadSize(quint8 tag, const char *p)
{
    switch (tag) {
    case TInt: case TDouble: case TDateTime: return 8;
    case TDate: return 4;
    case TText: return 4 + qsizetype(readRaw<quint32>(p)) * 2;
    case TBytes: return 4 + qsizetype(readRaw<quint32>(p));
    default: return 0;
    }
}
} // namespace

RowValues::RowValues(const QVector<QVariant> &values)
{
    Builder b(int(values.size()));
    for (const QVariant &v : values)
        b.add(v);
    *this = b.finish();
}

int RowValues::size() const
{
    return m_data.size() < HeaderSize ? 0 : int(readRaw<quint16>(m_data.constData()));
}

QVariant RowValues::at(int i) const
{
    const int n = size();
    if (i < 0 || i >= n)
        return {};
    const char *base = m_data.constData();
    const quint8 flags = quint8(base[2]);
    const quint8 *tags = reinterpret_cast<const quint8 *>(base + HeaderSize);
    const char *p;
    if (flags & HasOffsets) {
        const char *payload = base + HeaderSize + n + 2 * n;
        p = payload + readRaw<quint16>(base + HeaderSize + n + 2 * i);
    } else {
        p = base + HeaderSize + n;
        for (int k = 0; k < i; ++k)
            p += payloadSize(tags[k], p);
    }
    switch (tags[i]) {
    case TEmpty: return {};
    case TNull: return dsNull();
    case TInt: return qlonglong(readRaw<qint64>(p));
    case TDouble: return readRaw<double>(p);
    case TFalse: return false;
    case TTrue: return true;
    case TDate: return QDate::fromJulianDay(readRaw<qint32>(p));
    case TDateTime: return QDateTime::fromMSecsSinceEpoch(readRaw<qint64>(p));
    case TText: {
        const quint32 len = readRaw<quint32>(p);
        QString s(qsizetype(len), Qt::Uninitialized);
        memcpy(s.data(), p + 4, size_t(len) * 2);
        return s;
    }
    case TBytes: {
        const quint32 len = readRaw<quint32>(p);
        return QByteArray(p + 4, qsizetype(len));
    }
    }
    return {};
}

std::optional<bool> RowValues::textContains(int i, QStringView needle, Qt::CaseSensitivity cs) const
{
    const int n = size();
    if (i < 0 || i >= n)
        return std::nullopt;
    const char *base = m_data.constData();
    const quint8 *tags = reinterpret_cast<const quint8 *>(base + HeaderSize);
    if (tags[i] != TText)
        return std::nullopt;
    const char *p;
    if (quint8(base[2]) & HasOffsets) {
        p = base + HeaderSize + n + 2 * n + readRaw<quint16>(base + HeaderSize + n + 2 * i);
    } else {
        p = base + HeaderSize + n;
        for (int k = 0; k < i; ++k)
            p += payloadSize(tags[k], p);
    }
    const quint32 len = readRaw<quint32>(p);
    // The characters may lie at any byte offset: they are copied into a buffer
    // that keeps its capacity from call to call (GUI thread and filter passes).
    static thread_local QString buffer;
    buffer.resize(qsizetype(len));
    memcpy(buffer.data(), p + 4, size_t(len) * 2);
    return QStringView(buffer).contains(needle, cs);
}

bool RowValues::isNull(int i) const
{
    if (i < 0 || i >= size())
        return true;
    const quint8 tag = quint8(m_data.at(HeaderSize + i));
    return tag == TEmpty || tag == TNull;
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
    *this = RowValues(all);
}

QVector<QVariant> RowValues::toList() const
{
    const int n = size();
    QVector<QVariant> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(at(i));
    return out;
}

RowValues::Builder::Builder(int count) : m_count(qBound(0, count, 65535))
{
    // Header, tags and room for the offsets first; the payloads follow.
    m_buf.reserve(HeaderSize + 3 * m_count + m_count * 12);
    appendRaw<quint16>(m_buf, quint16(m_count));
    m_buf.append(char(HasOffsets));
    m_buf.append(3 * m_count, char(TEmpty));
    m_offsets.resize(m_count);
}

#define QX_ROOM() do { if (m_next >= m_count) return; } while (0)

void RowValues::Builder::begin(quint8 tag)
{
    m_buf.data()[HeaderSize + m_next] = char(tag);
    m_offsets[m_next] = quint32(m_buf.size() - (HeaderSize + 3 * m_count));
    ++m_next;
}

void RowValues::Builder::addEmpty() { QX_ROOM(); begin(TEmpty); }
void RowValues::Builder::addNull() { QX_ROOM(); begin(TNull); }

void RowValues::Builder::addInt(qint64 v)
{
    QX_ROOM();
    begin(TInt);
    appendRaw<qint64>(m_buf, v);
}

void RowValues::Builder::addDouble(double v)
{
    QX_ROOM();
    begin(TDouble);
    appendRaw<double>(m_buf, v);
}

void RowValues::Builder::addBool(bool v) { QX_ROOM(); begin(v ? TTrue : TFalse); }

void RowValues::Builder::addDate(const QDate &d)
{
    QX_ROOM();
    if (!d.isValid())
        return addNull();
    begin(TDate);
    appendRaw<qint32>(m_buf, qint32(d.toJulianDay()));
}

void RowValues::Builder::addDateTime(const QDateTime &dt)
{
    QX_ROOM();
    if (!dt.isValid())
        return addNull();
    begin(TDateTime);
    appendRaw<qint64>(m_buf, dt.toMSecsSinceEpoch());
}

void RowValues::Builder::addText(const QChar *s, qsizetype len)
{
    QX_ROOM();
    begin(TText);
    appendRaw<quint32>(m_buf, quint32(len));
    m_buf.append(reinterpret_cast<const char *>(s), len * 2);
}

void RowValues::Builder::addBytes(const QByteArray &b)
{
    QX_ROOM();
    begin(TBytes);
    appendRaw<quint32>(m_buf, quint32(b.size()));
    m_buf.append(b);
}

void RowValues::Builder::add(const QVariant &v)
{
    if (!v.isValid())
        return addEmpty();
    if (v.isNull())
        return addNull();
    switch (v.typeId()) {
    case QMetaType::Bool: return addBool(v.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return addInt(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return addDouble(v.toDouble());
    case QMetaType::QDate: return addDate(v.toDate());
    case QMetaType::QDateTime: return addDateTime(v.toDateTime());
    case QMetaType::QByteArray: return addBytes(v.toByteArray());
    default: return addText(v.toString());
    }
}

RowValues RowValues::Builder::finish()
{
    const qsizetype payloadBase = HeaderSize + 3 * qsizetype(m_count);
    const qsizetype payload = m_buf.size() - payloadBase;
    for (int i = m_next; i < m_count; ++i)
        m_offsets[i] = quint32(payload);
    RowValues r;
    if (payload <= 65535) {
        char *o = m_buf.data() + HeaderSize + m_count;
        for (int i = 0; i < m_count; ++i) {
            const quint16 v = quint16(m_offsets[i]);
            memcpy(o + 2 * i, &v, 2);
        }
        m_buf.squeeze();
        r.m_data = m_buf;
    } else {
        // Too large for 16-bit offsets: the row is walked instead.
        QByteArray out;
        out.reserve(HeaderSize + m_count + payload);
        appendRaw<quint16>(out, quint16(m_count));
        out.append(char(0));
        out.append(m_buf.constData() + HeaderSize, m_count);
        out.append(m_buf.constData() + payloadBase, payload);
        r.m_data = out;
    }
    return r;
}
