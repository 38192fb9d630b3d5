/*
 * Writes a data packet as a versioned QDataStream byte stream and reads it back one row at a time.
 * encode writes the field descriptions, then a row count, then for each row its status, change
 * order, current values and original values, each value as a one-byte tag followed by its payload.
 * DataSetFileReader reads and checks the header in its constructor, and then each next() call
 * returns one row until the count is reached. Every count read is checked against the bytes still
 * left before memory is taken for it, and any mismatch throws AppError. PlainRows mode also
 * rejects change state and unassigned values.
 */
#include "dataset/datasetfile.h"

#include "system/apperror.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// File format: magic, version, fields, rows with their change state.
constexpr quint32 FileMagic = 0x51584344; // "QXCD"
// Readers accept versions from 1 up to this value; they reject 0 and any larger number.
constexpr quint16 FileVersion = 1;
// The most a text of a field's description (name, label, origin) may take: 32,768 characters.
constexpr qint64 HeaderTextLimit = 64 * 1024;

// The tag numbers are stored in files, so this list must keep its order, and new tags can only go
// at the end.
enum ValueTag : quint8 { TagEmpty, TagNull, TagString, TagInt, TagDouble, TagBool, TagDate, TagDateTime, TagBytes };

// The fewest bytes a field description takes: seven 4-byte counts and numbers
// (name, type, size, label, flags, table, column) and three 1-byte flags.
constexpr qint64 MinFieldBytes = 7 * 4 + 3;
// The fewest bytes a row takes without its values: status, change order and
// the two value counts.
constexpr qint64 MinRowBytes = 4 + 8 + 4 + 4;

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Not assigned (invalid) and Null are written differently, so a delta's unassigned fields survive
// a round trip. Null is tested before the type, so any null value is written as TagNull. Dates go
// as Julian day numbers and date-times as ISO text with milliseconds. Every integer type is
// widened to qint64. Any other type is written as its toString text and so reads back as a string.
void writeValue(QDataStream &s, const QVariant &v)
{
    if (!v.isValid()) { s << quint8(TagEmpty); return; }
    if (v.isNull()) { s << quint8(TagNull); return; }
    switch (v.typeId()) {
    case QMetaType::QDate: s << quint8(TagDate) << qint64(v.toDate().toJulianDay()); return;
    case QMetaType::QDateTime: s << quint8(TagDateTime) << v.toDateTime().toString(Qt::ISODateWithMs); return;
    case QMetaType::Double: case QMetaType::Float: s << quint8(TagDouble) << v.toDouble(); return;
    case QMetaType::Bool: s << quint8(TagBool) << v.toBool(); return;
    case QMetaType::QByteArray: s << quint8(TagBytes) << v.toByteArray(); return;
    default:
        if (isInteger(v)) { s << quint8(TagInt) << qint64(v.toLongLong()); return; }
        s << quint8(TagString) << v.toString();
    }
}

void writeValues(QDataStream &s, const QVector<QVariant> &vals)
{
    s << quint32(vals.size());
    for (const QVariant &v : vals)
        writeValue(s, v);
}

} // namespace

namespace DataSetFile {

QByteArray encode(const DataPacket &pk)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so the bytes keep the same layout across Qt releases; the
    // reader sets the same version.
    s.setVersion(QDataStream::Qt_6_0);
    s << FileMagic << FileVersion;
    s << quint32(pk.fields().size());
    for (const FieldDef &d : pk.fields())
        s << d.name << qint32(d.type) << qint32(d.size) << d.displayLabel << d.visible << d.readOnly
          << d.required << qint32(d.providerFlags.toInt()) << d.originTable << d.originColumn;
    s << quint32(pk.rowCount());
    for (const PacketRow &r : pk.rows()) {
        s << qint32(r.status) << qint64(r.changeOrder);
        writeValues(s, r.values.toList());
        writeValues(s, r.original.toList());
    }
    // A write failure in the stream throws instead of returning partial bytes.
    if (s.status() != QDataStream::Ok)
        throw AppError(QStringLiteral("数据集无法编码"));
    return bytes;
}

} // namespace DataSetFile

// The bytes are copied into the reader and read through a QBuffer that it owns. The device
// constructor instead reads the caller's device, which must outlive the reader and be positioned
// at the magic number.
DataSetFileReader::DataSetFileReader(const QByteArray &bytes, Mode mode)
    : m_bytes(bytes), m_buffer(std::make_unique<QBuffer>(&m_bytes)), m_mode(mode)
{
    m_buffer->open(QIODevice::ReadOnly);
    m_device = m_buffer.get();
    start();
}

DataSetFileReader::DataSetFileReader(QIODevice *device, Mode mode) : m_device(device), m_mode(mode) { start(); }

void DataSetFileReader::start()
{
    m_in.setDevice(m_device);
    m_in.setVersion(QDataStream::Qt_6_0);
    // The size is taken once; left() is this size minus the device's current position.
    m_size = m_device->size();
    quint32 magic = 0;
    quint16 version = 0;
    m_in >> magic >> version;
    if (m_in.status() != QDataStream::Ok || magic != FileMagic || version == 0 || version > FileVersion)
        throw AppError(QStringLiteral("这不是数据集文件，或者它的版本不能识别"));
    quint32 nf = 0;
    m_in >> nf;
    // A field count must be able to fit in what remains. For example, 1,000 fields with 3,000
    // bytes left would need at least 31,000 bytes (31 per field), so the file is rejected before
    // the loop runs.
    if (m_in.status() != QDataStream::Ok || nf == 0 || qint64(nf) > left() / MinFieldBytes)
        damaged(QStringLiteral("字段数与文件的大小不符"));
    for (quint32 i = 0; i < nf; ++i) {
        FieldDef d;
        qint32 type = 0, size = 0, flags = 0;
        // Reading goes on after a failure: complete keeps the first text failure and the stream
        // status catches the numeric reads, so one check after the whole field is enough.
        bool complete = readText(d.name, HeaderTextLimit);
        m_in >> type >> size;
        complete = complete && readText(d.displayLabel, HeaderTextLimit);
        m_in >> d.visible >> d.readOnly >> d.required >> flags;
        complete = complete && readText(d.originTable, HeaderTextLimit) && readText(d.originColumn, HeaderTextLimit);
        if (!complete || m_in.status() != QDataStream::Ok)
            damaged(QStringLiteral("第 %1 个字段的说明不完整").arg(i + 1));
        // The type must lie within the FieldType range from String to Blob before it is cast.
        if (type < int(FieldType::String) || type > int(FieldType::Blob))
            damaged(QStringLiteral("字段 %1 的类型不能识别").arg(d.name));
        d.type = FieldType(type);
        d.size = size;
        d.providerFlags = ProviderFlags::fromInt(flags);
        m_fields.append(d);
    }
    m_in >> m_rowCount;
    // In PlainRows each row also carries one tag byte per field. With 5 fields a row needs at
    // least 20 + 5 = 25 bytes, so 1,000 rows need 25,000 bytes left.
    const qint64 perRow = MinRowBytes + (m_mode == PlainRows ? qint64(nf) : 0);
    if (m_in.status() != QDataStream::Ok || qint64(m_rowCount) > left() / perRow)
        damaged(QStringLiteral("行数与文件的大小不符"));
}

DataSetFileReader::~DataSetFileReader() = default;

// Always throws, and callers rely on it never returning.
void DataSetFileReader::damaged(const QString &why) const
{
    throw AppError(QStringLiteral("文件已损坏：%1").arg(why));
}

qint64 DataSetFileReader::left() const { return m_size - m_device->pos(); }

// A text or byte array as QDataStream writes them (a 32-bit byte count, all ones for
// null, then the bytes), its count checked against the bytes left before anything
// is made of it.
ValueTooLong::ValueTooLong(int row, int field, qint64 bytes)
    : AppError(QStringLiteral("第 %1 行第 %2 个字段的值过长（%3 字节）").arg(row).arg(field + 1).arg(bytes)),
      m_row(row), m_field(field), m_bytes(bytes)
{
}

// Reads a 32-bit length, where all ones means null. A length above the limit throws: as a damaged
// header while m_row is 0, and otherwise as ValueTooLong with the row and field, so an oversized
// value is told apart from corruption. A length beyond the bytes left returns false before any
// allocation.
bool DataSetFileReader::readBlock(QByteArray &out, bool *isNull, qint64 limit)
{
    quint32 n = 0;
    m_in >> n;
    if (m_in.status() != QDataStream::Ok)
        return false;
    *isNull = n == 0xffffffffu;
    if (*isNull) {
        out = QByteArray();
        return true;
    }
    if (limit >= 0 && qint64(n) > limit) {
        if (m_row == 0) // a field's description
            damaged(QStringLiteral("字段的说明过长"));
        throw ValueTooLong(m_row, m_field, qint64(n));
    }
    if (qint64(n) > left())
        return false;
    out.resize(qsizetype(n));
    return m_in.readRawData(out.data(), int(n)) == int(n);
}

bool DataSetFileReader::readText(QString &out, qint64 limit)
{
    QByteArray raw;
    bool isNull = false;
    // QDataStream writes a QString as big-endian UTF-16 bytes, so an odd byte count cannot be a
    // text.
    if (!readBlock(raw, &isNull, limit) || raw.size() % 2 != 0)
        return false;
    if (isNull) {
        out = QString();
        return true;
    }
    out.resize(raw.size() / 2);
    const auto *b = reinterpret_cast<const uchar *>(raw.constData());
    // The high byte comes first, so the bytes 0x00 0x41 give the character U+0041.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t((b[2 * i] << 8) | b[2 * i + 1]));
    return true;
}

// Reads one list of tagged values and checks each against the mode and the file's fields.
QVector<QVariant> DataSetFileReader::readValues(int row, bool original)
{
    quint32 n = 0;
    m_in >> n;
    const quint32 nf = quint32(m_fields.size());
    // Each value takes at least its tag byte, so a count larger than the bytes left means damage.
    if (m_in.status() != QDataStream::Ok || qint64(n) > left())
        damaged(QStringLiteral("第 %1 行不完整").arg(row));
    if (n > nf)
        damaged(QStringLiteral("第 %1 行的值多于字段数").arg(row));
    // A plain file holds exactly one value per field and no original values.
    if (m_mode == PlainRows && n != (original ? 0 : nf))
        damaged(original ? QStringLiteral("第 %1 行带有修改前的值").arg(row)
                         : QStringLiteral("第 %1 行有 %2 个值，文件有 %3 个字段").arg(row).arg(n).arg(nf));
    QVector<QVariant> out(static_cast<qsizetype>(n));
    m_row = row;
    // m_row tells readBlock which row to report. The guard resets it to 0, which marks header
    // reads, even when a damaged value throws.
    const auto restore = qScopeGuard([this] { m_row = 0; });
    for (quint32 i = 0; i < n; ++i) {
        m_field = int(i);
        // A field without an entry in m_limits has no length limit (-1).
        const qint64 limit = int(i) < m_limits.size() ? m_limits.at(int(i)) : -1;
        quint8 tag = 0;
        m_in >> tag;
        QVariant v;
        switch (tag) {
        case TagEmpty: break;
        case TagNull: v = dsNull(); break;
        case TagString: {
            QString x;
            if (!readText(x, limit))
                damaged(QStringLiteral("第 %1 行不完整").arg(row));
            v = x;
            break;
        }
        case TagInt: { qint64 x = 0; m_in >> x; v = qlonglong(x); break; }
        case TagDouble: { double x = 0; m_in >> x; v = x; break; }
        case TagBool: { bool x = false; m_in >> x; v = x; break; }
        case TagDate: { qint64 x = 0; m_in >> x; v = QDate::fromJulianDay(x); break; }
        case TagDateTime: {
            QString x;
            if (!readText(x))
                damaged(QStringLiteral("第 %1 行不完整").arg(row));
            const QDateTime dt = QDateTime::fromString(x, Qt::ISODateWithMs);
            // An invalid date-time is only blamed on the text when the stream itself read without
            // error.
            if (m_in.status() == QDataStream::Ok && !dt.isValid())
                damaged(QStringLiteral("第 %1 行的日期时间无效").arg(row));
            v = dt;
            break;
        }
        case TagBytes: {
            QByteArray x;
            bool isNull = false;
            if (!readBlock(x, &isNull, limit))
                damaged(QStringLiteral("第 %1 行不完整").arg(row));
            v = x;
            break;
        }
        default: damaged(QStringLiteral("第 %1 行的值的类型不能识别").arg(row));
        }
        if (m_in.status() != QDataStream::Ok)
            damaged(QStringLiteral("第 %1 行不完整").arg(row));
        // In a plain file every field must be assigned, so an empty tag is damage.
        if (m_mode == PlainRows && tag == TagEmpty)
            damaged(QStringLiteral("第 %1 行缺少字段 %2 的值").arg(row).arg(m_fields.at(int(i)).name));
        out[qsizetype(i)] = std::move(v);
    }
    return out;
}

bool DataSetFileReader::next(PacketRow &row)
{
    // After the last row a plain file must end exactly; trailing bytes count as damage.
    if (m_read >= m_rowCount) {
        if (m_mode == PlainRows && left() != 0)
            damaged(QStringLiteral("最后一行之后还有数据"));
        return false;
    }
    // Row numbers start at 1, because m_row 0 stands for the header.
    const int number = int(m_read) + 1;
    qint32 status = 0;
    qint64 order = 0;
    m_in >> status >> order;
    if (m_in.status() != QDataStream::Ok)
        damaged(QStringLiteral("第 %1 行不完整").arg(number));
    if (status < 0 || status > int(RowStatus::Deleted))
        damaged(QStringLiteral("第 %1 行的状态不能识别").arg(number));
    if (m_mode == PlainRows && RowStatus(status) != RowStatus::Unmodified)
        damaged(RowStatus(status) == RowStatus::Deleted
                    ? QStringLiteral("第 %1 行标记为已删除").arg(number)
                    : QStringLiteral("第 %1 行带有未保存的修改").arg(number));
    row.status = RowStatus(status);
    row.changeOrder = order;
    // Values are read before originals, matching the order in which encode writes them.
    row.values = RowValues(readValues(number, false));
    row.original = RowValues(readValues(number, true));
    ++m_read;
    return true;
}
