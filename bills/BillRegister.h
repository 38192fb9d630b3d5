#pragma once
// The register of the bills issued, read without a window: the bill kinds, the
// stored bills under a condition, whether a bill is still stored, and the
// conditions a window builds from its choices (a kind, a range of issue dates).
// Every value is put into the statements as a quoted literal
// (SqlDialect::quote) or a date literal of the dialect; a condition from the
// condition builder is the builder's own.
#include <QString>

class ClientDataSet;
class DataPacket;
class QDate;

namespace BillRegister {

// The bill kinds: every row of BillClass.
DataPacket kinds();
// The stored bills under 'where' (a condition without the word Where; every
// bill when empty) in place of the dataset's rows: a condition the database
// refuses raises and leaves the rows as they were.
void loadBills(ClientDataSet *bills, const QString &where);
// Whether a bill with this number is stored.
bool isStored(const QString &billID);

// The condition of one kind: "PJTypeID = '001'".
QString kindCondition(const QString &kindCode);
// The condition of a range of issue dates, both days included:
// " CPDate >= #2024-06-01# and CPDate <= #2024-06-30#".
QString dateCondition(const QDate &from, const QDate &to);

} // namespace BillRegister
