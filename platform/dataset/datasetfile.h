#pragma once
// The dataset file ("QXCD"): what ClientDataSet::saveToFile writes and
// loadFromFile reads, and a reader that takes such a file apart row by row.
//
//     DataSetFileReader in(RegularFile::read(path), DataSetFileReader::PlainRows);
//     DataSetFileReader in(file.get(), DataSetFileReader::PlainRows); // streamed
//     PacketRow row;
//     while (in.next(row)) ...
//
// Every count in the file (fields, rows, values, texts) is checked against the
// bytes that are left before anything is made of it, so a file never makes the
// reader hold more than a small multiple of its own size, and a damaged or
// crafted file is refused as soon as the damage is read.
#include "dataset/datapacket.h"
#include "system/apperror.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>
#include <memory>

class QBuffer;
class QIODevice;

namespace DataSetFile {
// The file's bytes for a packet: its fields, then its rows with their change state.
QByteArray encode(const DataPacket &packet);
} // namespace DataSetFile

// A value longer than its field takes (DataSetFileReader::setValueLimits),
// refused as soon as its length is read, before it is read itself.
class ValueTooLong : public AppError
{
public:
    ValueTooLong(int row, int field, qint64 bytes);
    int row() const { return m_row; }     // from 1
    int field() const { return m_field; } // from 0
    qint64 bytes() const { return m_bytes; }

private:
    int m_row;
    int m_field;
    qint64 m_bytes;
};

class DataSetFileReader
{
public:
    enum Mode {
        // Rows as saveToFile writes them from any dataset: pending changes kept.
        AnyRows,
        // Only plain rows (as read, no change state, no original values) holding
        // exactly one value per field, and nothing after the last row.
        PlainRows,
    };

    // Reads the fields. Raises AppError (no file name in its text) when the bytes
    // are no dataset file or their start is damaged.
    DataSetFileReader(const QByteArray &bytes, Mode mode);
    // Reads from an open device (a file too large to be held whole), from its
    // current position; the device must give its size. It stays the caller's.
    DataSetFileReader(QIODevice *device, Mode mode);
    ~DataSetFileReader();
    DataSetFileReader(const DataSetFileReader &) = delete;
    DataSetFileReader &operator=(const DataSetFileReader &) = delete;

    const QList<FieldDef> &fields() const { return m_fields; }
    quint32 rowCount() const { return m_rowCount; }

    // The most bytes a text (two a UTF-16 unit) or a byte array of each field may
    // take, -1 for the file's size; a longer one raises ValueTooLong when its
    // length is read. Texts of the fields' descriptions never take more than 64 KB.
    void setValueLimits(const QList<qint64> &maxBytes) { m_limits = maxBytes; }

    // The next row; false after the last. Raises AppError when the row is damaged
    // (or, for PlainRows, is not a plain row of every field).
    bool next(PacketRow &row);

private:
    void start();
    [[noreturn]] void damaged(const QString &why) const;
    qint64 left() const;
    bool readBlock(QByteArray &out, bool *isNull, qint64 limit = -1);
    bool readText(QString &out, qint64 limit = -1);
    QVector<QVariant> readValues(int row, bool original);

    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    QIODevice *m_device = nullptr;
    qint64 m_size = 0; // the device's, taken once: a file's size is a system call
    QDataStream m_in;
    Mode m_mode;
    QList<FieldDef> m_fields;
    quint32 m_rowCount = 0;
    quint32 m_read = 0;
    QList<qint64> m_limits;
    int m_row = 0;   // the row being read, for ValueTooLong
    int m_field = 0; // the field being read
};
