/*
 * Implements the packet as a handle to one QSharedData block that holds the field list and the
 * rows. Copies share that block until a non-const accessor such as setFields, fieldsRef or rowsRef
 * detaches a private copy. A packet counts as null when it has no fields, whatever rows it holds.
 * It wraps itself in a QVariant and unwraps itself again, checking for the exact DataPacket
 * metatype.
 */
#include "dataset/datapacket.h"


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
    // The scan is linear. If two fields differ only in case, the first one in column order wins.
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
