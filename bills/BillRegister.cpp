/*
 * Reads the bill register with no window: every bill kind, stored bills under an optional
 * condition, whether a BillID is stored, and the kind and date condition texts a window joins,
 * each value quoted for the dialect.
 */
#include "bills/BillRegister.h"

#include "core/PubConstant.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "db/sqldialect.h"
#include "settings/formatsettings.h"

namespace BillRegister {

DataPacket kinds()
{
    return QueryData(QStringLiteral(" SELECT * FROM BillClass "));
}

void loadBills(ClientDataSet *bills, const QString &where)
{
    QString sql = QStringLiteral(" SELECT * FROM ") + BillTableName;
    // An empty condition leaves off the Where, so every bill is loaded.
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where;
    ReloadQuery(bills, sql);
}

bool isStored(const QString &billID)
{
    // Counts the PiaoJu rows with this number; any count above zero means stored.
    return QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where BillID = ") + SqlDialect::quote(billID))
               .toLongLong()
           > 0;
}

QString kindCondition(const QString &kindCode)
{
    return QStringLiteral("PJTypeID = ") + SqlDialect::quote(kindCode);
}

QString dateCondition(const QDate &from, const QDate &to)
{
    // Both ends use >= and <=, so the first and last days are included.
    return QStringLiteral(" CPDate >= ") + FormatSettings::sqlDate(from) + QStringLiteral(" and ")
           + QStringLiteral("CPDate <= ") + FormatSettings::sqlDate(to);
}

} // namespace BillRegister
