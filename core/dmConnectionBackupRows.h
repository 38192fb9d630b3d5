#pragma once
// A table read for a backup as far as the database file allows: when damage
// stops the reading, every row that can still be read is read, row-number range
// by row-number range around what cannot.
#include "dataset/datapacket.h"

#include <QList>
#include <QString>
#include <utility>

class DbConnection;

struct TableRead
{
    DataPacket rows;      // the rows read, every value as the database holds it
    bool damaged = false; // the damage kept some rows from being read
    // The rows the damage kept back, when the table's count could still be read
    // (an index counts them); -1 when it is not known.
    qint64 lost = -1;
    // The row numbers between which rows could not be read: (last read, next read);
    // none read before or after is given as the smallest or largest row number.
    QList<std::pair<qint64, qint64>> gaps;
};

// Every row of table (SELECT *). When the file's damage stops the reading
// (DbUnavailable, Damaged), a table with row numbers is read again in the order
// of its row numbers, from where the damage was met on, the next row that can be
// read found by widening and then halving the range skipped; a view or a table
// without row numbers raises that failure, as does a table of which no row at all
// can be read. Any other failure raises.
TableRead readTableAroundDamage(DbConnection &conn, const QString &table);

// What the operator is told of a table read only in part, e.g.
// "PiaoJu：备份了 19800 行，200 行未能读出（行号 692 与 893 之间）".
QString tableReadText(const QString &table, const TableRead &read);
