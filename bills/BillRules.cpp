#include "bills/BillRules.h"

#include "bills/BillAmount.h"
#include "bills/Daxie.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "db/sqldialect.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "system/apperror.h"

#include <QDate>
#include <memory>

namespace {

// Values of a field compare equal when both are null or both hold the same value.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// Two values as read compare equal: both null, or the same value (numbers as
// numbers, everything else by its text).
bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    const bool an = dsIsNullOrEmpty(a), bn = dsIsNullOrEmpty(b);
    if (an || bn)
        return an == bn;
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    const auto isNumber = [](const QVariant &v) {
        const int t = v.typeId();
        return t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::LongLong
               || t == QMetaType::Int || t == QMetaType::ULongLong || t == QMetaType::UInt;
    };
    if (isNumber(a) && isNumber(b) && okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

} // namespace

namespace BillRules {

QString amountRefusal(double amount, int cells, const QString &what, bool mustBePositive)
{
    const std::optional<qint64> cents = BillAmount::cents(amount);
    const qint64 max = BillAmount::maxCents(cells);
    const QString shown = cents ? BillAmount::figures(*cents) : QString::number(amount, 'f', 2);
    if (!cents || *cents > max || *cents < -max)
        return QStringLiteral("%1 %2 超出票面金额栏 %3 格，最大只能为 %4,不能保存!")
            .arg(what, shown)
            .arg(cells)
            .arg(BillAmount::figures(max));
    if (mustBePositive && *cents <= 0)
        return QStringLiteral("%1 %2 必须大于 0.00,不能保存!").arg(what, shown);
    if (!mustBePositive && *cents < 0)
        return QStringLiteral("%1 %2 不能小于 0.00,不能保存!").arg(what, shown);
    return {};
}

// Adds a purpose text not yet in the purpose list, on the save's connection and
// inside its transaction; false when the list has no three-digit key left.
bool addPurposeText(DbConnection &conn, const QString &text)
{
    if (text.isEmpty())
        return true;
    const DataPacket count = conn.query(QStringLiteral("Select Count(*) From ZhaiYao Where ZYName = ?"), {text});
    if (NVL(count.value(0, 0), 0).toLongLong() > 0)
        return true;
    // Only the keys of digits count: one of other characters is passed over.
    const QVariant largest = conn.query(MaxNumericKeySql(QStringLiteral("ZhaiYao"), QStringLiteral("SID"))).value(0, 0);
    const QString sid = NextKeyAfter(NVL(largest, QString()).toString(), 3);
    if (sid.size() > 3)
        return false;
    conn.exec(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values( ?, ?, '0',1 ) "), {sid, text});
    return true;
}

// The values a stored bill held when it was read: the row's values as read
// before its pending changes.
LoadedBill loadedBill(const ClientDataSet *ds)
{
    LoadedBill b;
    if (!ds->isActive() || ds->isEmpty() || ds->updateStatus() == RowStatus::Inserted)
        return b;
    for (Field *f : ds->fields()) {
        b.names << f->fieldName();
        b.values << f->oldValue();
    }
    const int key = b.names.indexOf(QStringLiteral("BillID"));
    if (key >= 0 && !dsIsNullOrEmpty(b.values.at(key)))
        b.billID = b.values.at(key).toString();
    return b;
}

DataPacket storedBill(DbConnection &conn, const QString &billID)
{
    return conn.query(QStringLiteral("Select * From PiaoJu Where BillID = ?"), {billID});
}

bool sameAsLoaded(const DataPacket &stored, const LoadedBill &bill)
{
    if (bill.billID.isEmpty() || stored.rowCount() != 1)
        return false;
    for (int i = 0; i < bill.names.size(); ++i) {
        const int col = stored.fieldIndex(bill.names.at(i));
        if (col < 0)
            continue; // a column read that the table does not store
        if (!sameStoredValue(stored.value(0, col), bill.values.at(i)))
            return false;
    }
    return true;
}

// Inside the save's transaction, with the write lock held: the stored bill must
// still be the one that was read. Another program's save or void since then (or
// its delete) refuses this save, so that nothing it stored is overwritten.
void requireUnchangedBill(DbConnection &conn, const LoadedBill &bill)
{
    if (bill.billID.isEmpty())
        return;
    if (!sameAsLoaded(storedBill(conn, bill.billID), bill))
        throw AppError(QStringLiteral("记录已被其他用户修改或删除"));
}

QStringList changedColumns(const ClientDataSet *bill, const QStringList &except)
{
    QStringList changed;
    if (!bill->isActive() || bill->isEmpty())
        return changed;
    const bool stored = bill->updateStatus() != RowStatus::Inserted;
    for (const Field *f : bill->fields()) {
        if (except.contains(f->fieldName(), Qt::CaseInsensitive))
            continue;
        if (stored ? !sameValue(f->value(), f->oldValue()) : !f->isNull())
            changed << f->fieldName();
    }
    return changed;
}

QString fileNamePart(const QString &text)
{
    QString s;
    for (const QChar ch : text) {
        if (ch < QChar(0x20) || QStringLiteral("/\\:*?\"<>|").contains(ch))
            continue;
        s += ch;
    }
    while (s.contains(QStringLiteral("..")))
        s.replace(QStringLiteral(".."), QStringLiteral("."));
    return s;
}

QString capitalDateText(const QDate &date)
{
    const DaxieDate d = DateToDaxie(date);
    return d.year + QStringLiteral(" 年 ") + d.month + QStringLiteral(" 月 ") + d.day + QStringLiteral(" 日 ");
}

QString figureDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy 年 MM 月 dd 日"));
}

QString trimmedBank(const QString &bank)
{
    // Blanks and control characters at both ends.
    int a = 0, b = bank.size();
    while (a < b && bank.at(a).unicode() <= 0x20)
        ++a;
    while (b > a && bank.at(b - 1).unicode() <= 0x20)
        --b;
    return bank.mid(a, b - a);
}


namespace {

struct Denomination
{
    const char16_t *name;
    int faceCents;
};

// The cash slip's thirteen denominations, 一百元 .. 一分, with their face values in fen.
const Denomination denominations[DenominationCount] = {
    {u"一百元", 10000}, {u"五十元", 5000}, {u"二十元", 2000}, {u"十元", 1000}, {u"五元", 500},
    {u"二元", 200},     {u"一元", 100},    {u"五角", 50},     {u"二角", 20},   {u"一角", 10},
    {u"五分", 5},       {u"二分", 2},      {u"一分", 1},
};

} // namespace

int denominationFaceCents(int n)
{
    return n >= 1 && n <= DenominationCount ? denominations[n - 1].faceCents : 0;
}

QString denominationName(int n)
{
    return n >= 1 && n <= DenominationCount ? QString::fromUtf16(denominations[n - 1].name) : QString();
}

double denominationAmount(int n, qint64 count)
{
    return double(count * denominationFaceCents(n)) / 100.0;
}

std::optional<qint64> denominationNotes(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 count = t.toLongLong(&ok);
    if (!ok || count < 0 || count > MaxDenominationNotes)
        return std::nullopt;
    return count;
}

QString denominationRefusal(const ClientDataSet *bill, int cells)
{
    for (int n = 1; n <= DenominationCount; ++n) {
        const Field *d = bill->findField(QStringLiteral("ZSMoney%1").arg(n));
        if (!d || d->isNull())
            continue;
        const QString r = amountRefusal(d->asFloat(), cells, denominationName(n) + QStringLiteral("金额"), false);
        if (!r.isEmpty())
            return r;
    }
    return {};
}

QString stateText(const QVariant &state)
{
    const QString code = NVL(state, StateDraft).toString();
    if (code == StateDraft)
        return QStringLiteral("未出票");
    if (code == StateIssued)
        return QStringLiteral("已出票");
    if (code == StateVoid)
        return QStringLiteral("已作废");
    return {};
}

QString dueDateText(const QDate &date)
{
    const DaxieDate d = DateToDaxie(date);
    return d.year + QStringLiteral("年") + d.month + QStringLiteral("月") + d.day + QStringLiteral("日");
}

QString currencySymbolOf(const QString &currencyName)
{
    std::unique_ptr<ClientDataSet> found(
        OpenQuery(QStringLiteral("Select BZFuHao From BiZhong Where BZName = ") + SqlDialect::quote(currencyName)));
    if (found && !found->isEmpty())
        return found->fieldByName(QStringLiteral("BZFuHao"))->asString().trimmed();
    // A currency not in the list: the yuan's sign for 人民币, no sign otherwise.
    const QString name = currencyName.trimmed();
    return name.isEmpty() || name == QStringLiteral("人民币") ? QStringLiteral("￥") : QString();
}

bool editDiffers(const ClientDataSet *bill, const QList<QVariant> &snapshot)
{
    if (!bill->isActive())
        return false;
    switch (bill->state()) {
    case DataSetState::Insert:
        return bill->isModified();
    case DataSetState::Edit: {
        if (!bill->isModified())
            return false;
        const QList<Field *> fields = bill->fields();
        if (snapshot.size() != fields.size())
            return true;
        for (int i = 0; i < fields.size(); ++i)
            if (!sameValue(fields[i]->value(), snapshot[i]))
                return true;
        return false;
    }
    default:
        return false;
    }
}

} // namespace BillRules
