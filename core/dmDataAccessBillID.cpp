// The bill-number counter behind TfrmDataAccess::NewBillID.
//
// A number is the kind's IDRule, the day and the day's counter of the kind's
// table ("ZP-2008-03-05-0003"); every kind counts "PiaoJu", so all kinds share
// one counter a day. The counter row of PubMaxID is read and raised inside one
// transaction that takes the database's write lock at its start, so that two
// programs sharing the database never hand out the same number; a number is
// consumed when that transaction commits and is never given back.
#include "core/dmDataAccessBillID.h"

#include "core/QXPubFuncText.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "settings/formatsettings.h"
#include "db/dberror.h"
#include "db/sqldialect.h"
#include "db/transaction.h"

#include <memory>

namespace {

QString textOf(const QVariant &v) { return dsIsNullOrEmpty(v) ? QString() : v.toString(); }

} // namespace

QString DrawNewBillID(const BillIDAccess &access, const QString &billClassSID)
{
    QString counterSql;
    try {
        // The kind is read before, and outside, the counter's transaction.
        std::unique_ptr<ClientDataSet> kind = access.openQuery(
            QStringLiteral("SELECT * FROM BillClass WHERE BillClassSID = ") + SqlDialect::quote(billClassSID));

        DbConnection &cn = access.connection();
        Transaction counterTr(cn, TransactionMode::Immediate);

        if (kind->isEmpty())
            throw AppError(QStringLiteral("The Bill Class: ") + billClassSID +
                           QStringLiteral(" not found in table:<BillClass>"));
        const QString tableName = textOf(kind->fieldByName(QStringLiteral("TableName"))->value());
        const QVariant fieldName = kind->fieldByName(QStringLiteral("FieldName"))->value();
        const QString prefix = textOf(kind->fieldByName(QStringLiteral("IDRule"))->value());

        const QString day = FormatSettings::formatDate(Clock::today());
        counterSql = QStringLiteral(" Select * From PubMaxID  Where TableName = ") + SqlDialect::quote(tableName) +
                     QStringLiteral(" and ObjectValue = ") + SqlDialect::quote(day);
        const DataPacket row = cn.query(counterSql);

        QString counter;
        if (row.rowCount() == 0) {
            counter = QStringLiteral("1");
            cn.exec(QStringLiteral("INSERT INTO PubMaxID (TableName, FieldName, CurValue, ObjectValue) VALUES (?, ?, ?, ?)"),
                    {tableName, fieldName, counter, day});
        } else {
            const QVariant cur = row.value(0, row.fieldIndex(QStringLiteral("CurValue")));
            counter = QString::number(qint64(StrToInt(textOf(cur))) + 1);
            const int changed = cn.exec(
                QStringLiteral("UPDATE PubMaxID SET TableName = ?, FieldName = ?, CurValue = ?, ObjectValue = ? "
                               "WHERE TableName = ? AND ObjectValue = ?"),
                {tableName, fieldName, counter, day, tableName, day});
            if (changed != 1)
                throw AppError(QStringLiteral("The counter row of %1 for %2 could not be updated").arg(tableName, day));
        }
        kind.reset();
        counterTr.commit();

        const QString number = day + u'-' + PadLeft(counter, u'0', 4);
        return prefix.isEmpty() ? number : prefix + u'-' + number;
    } catch (const DbUnavailable &e) {
        // The database itself failed (another program's lock, a read-only or full
        // disk, a damaged file): its reason and what was not done; the statement is
        // the log's.
        qCWarning(lcDatabase).noquote() << e.reasonText() << "| drawing a bill number:" << counterSql;
        throw e.asReading(false).withNotDone(QStringLiteral("未能取得票据编号。"));
    } catch (const std::exception &e) {
        // The counter's transaction, when it was begun, rolled back as it went out of scope.
        throw AppError(QStringLiteral("Error in NewBillID \r\n") + exceptionMessage(e) + QStringLiteral("\r\n") + counterSql);
    }
}
