#include "bills/BlankRegister.h"

#include "bills/BillRegister.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "db/dbconnection.h"

#include <QList>
#include <QScopeGuard>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>

namespace {

const QString kTable = QStringLiteral("NewPiaoJu");
const QString fSID = QStringLiteral("SID");
const QString fRowID = QStringLiteral("BillID");

// The data layer finds a register row again by its BillID alone. The value the
// database fills in for a row inserted without one never reaches the register's
// rows, so every row added carries a BillID of its own: a row saved and then
// deleted without a reload is still found, exactly that one. The IDs one
// program makes grow (the time, then a count, then chance), so a range's rows
// go into the BillID index side by side, not each into a page of its own.
QString newRowID()
{
    static quint32 count = QRandomGenerator::global()->generate();
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    return QStringLiteral("NP%1%2%3")
        .arg(now, 12, 16, QLatin1Char('0'))
        .arg(++count, 8, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'))
        .toUpper();
}

// The rows in the order they were added (the natural order, without the key
// order and the keyword filter, which come back afterwards), with the rows'
// views paused. The row current afterwards is the one the work left current,
// or with keepCurrent the one current before.
class NaturalOrder
{
public:
    NaturalOrder(ClientDataSet *rows, bool keepCurrent)
        : m_rows(rows), m_pause(rows), m_index(rows->indexFieldNames()), m_filtered(rows->filtered()),
          m_current(keepCurrent ? rows->bookmark() : -1)
    {
        // Each switch goes over every row: only what is on is switched off.
        if (m_filtered)
            m_rows->setFiltered(false);
        if (!m_index.isEmpty())
            m_rows->setIndexFieldNames(QString());
    }
    ~NaturalOrder()
    {
        if (!m_index.isEmpty())
            m_rows->setIndexFieldNames(m_index);
        if (m_filtered)
            m_rows->setFiltered(true);
        if (m_current >= 0)
            m_rows->gotoBookmark(m_current);
    }
    NaturalOrder(const NaturalOrder &) = delete;
    NaturalOrder &operator=(const NaturalOrder &) = delete;

private:
    ClientDataSet *m_rows;
    ControlsGuard m_pause;
    QString m_index;
    bool m_filtered;
    qint64 m_current;
};

// Calls fn on each added row not yet saved, in the order added, in edit state;
// posts it. Rows are added at the end of the natural order, after the rows read,
// so the added rows are the last ones.
template <typename Fn>
void forEachAddedRow(ClientDataSet *rows, Fn fn)
{
    int first = rows->recordCount();
    while (first > 0) {
        rows->setRecNo(first - 1);
        if (rows->updateStatus() != RowStatus::Inserted)
            break;
        --first;
    }
    for (int r = first; r < rows->recordCount(); ++r) {
        rows->setRecNo(r);
        rows->edit();
        fn();
        rows->post();
    }
}

bool digitsOnly(const QString &t)
{
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

TBlankRegister::TBlankRegister(QObject *parent)
    : QObject(parent), m_kinds(new ClientDataSet(this)), m_rows(new ClientDataSet(this))
{
    m_kinds->setObjectName(QStringLiteral("cdsLeft"));
    m_rows->setObjectName(QStringLiteral("cdsGrid"));
}

void TBlankRegister::loadKinds()
{
    m_kinds->setData(BillRegister::kinds());
}

void TBlankRegister::load(const QString &kindCode)
{
    const QString condition = BillRegister::kindCondition(kindCode);
    // Read in key order and kept in that order without an index: the rows a
    // range adds take the largest keys, so they belong at the end, where they
    // are appended, and nothing is ever sorted again.
    m_rows->setData(QueryData(QStringLiteral(" SELECT * FROM ") + kTable + QStringLiteral(" Where ") + condition +
                              QStringLiteral(" Order By ") + fSID));
    m_condition = condition;
    m_unsavedAdded = 0;
    m_unsavedDeleted = 0;
}

QString TBlankRegister::rangeRefusal(const QString &beginText, const QString &endText, const Account &account) const
{
    if (!digitsOnly(beginText))
        return QStringLiteral("起始号码“%1”中有非数字的字符，号码只能由数字 0-9 组成！").arg(beginText);
    if (!digitsOnly(endText))
        return QStringLiteral("结束号码“%1”中有非数字的字符，号码只能由数字 0-9 组成！").arg(endText);
    // Digits too many for a number are no number either.
    if (beginText.size() > 18)
        return QStringLiteral("起始号码“%1”太长，号码最多 18 位！").arg(beginText);
    if (endText.size() > 18)
        return QStringLiteral("结束号码“%1”太长，号码最多 18 位！").arg(endText);
    const qint64 first = StrToIntZero(beginText);
    const qint64 last = StrToIntZero(endText);
    if (first != 0 && last != 0 && last < first)
        return QStringLiteral("结束号码 %1 小于起始号码 %2，请重新输入！").arg(endText, beginText);
    if (account.bankAcc.isEmpty() && account.bankName.isEmpty())
        return QStringLiteral("没有选择本单位账户，请先点击“银行帐号”或“开户银行”旁的按钮选择账户！");
    // The difference of two 64-bit numbers, exact as an unsigned number.
    if (first != 0 && last >= first && quint64(last) - quint64(first) >= quint64(MaxRangeCount))
        return QStringLiteral("一次最多登记 %1 个号码，起始号码 %2 到结束号码 %3 共 %4 个，请分段登记！")
            .arg(MaxRangeCount)
            .arg(first)
            .arg(last)
            .arg(quint64(last) - quint64(first) + 1);
    return {};
}

bool TBlankRegister::addRange(const QString &beginText, const QString &endText, const QString &kindCode,
                              const QString &kindName, const Account &account)
{
    const qint64 first = StrToIntZero(beginText.trimmed());
    const qint64 last = StrToIntZero(endText.trimmed());
    if (first == 0 || last == 0 || !m_rows->isActive())
        return false;
    const int width = int(endText.trimmed().size());
    m_rows->setReadOnly(false);
    // Appending runs in the natural order: with the key order and the filter on,
    // every posted row would re-sort the whole grid. The last row added is the
    // current one afterwards.
    const NaturalOrder order(m_rows, false);
    QList<qint64> added;
    try {
        Field *fPJTypeID = m_rows->fieldByName(QStringLiteral("PJTypeID"));
        Field *fPJTypeName = m_rows->fieldByName(QStringLiteral("PJTypeName"));
        Field *fZongBankName = m_rows->fieldByName(QStringLiteral("ZongBankName"));
        Field *fBankHangHao = m_rows->fieldByName(QStringLiteral("BankHangHao"));
        Field *fBankName = m_rows->fieldByName(QStringLiteral("BankName"));
        Field *fBankAcc = m_rows->fieldByName(QStringLiteral("BankAcc"));
        Field *fState = m_rows->fieldByName(QStringLiteral("State"));
        Field *fPJSID = m_rows->fieldByName(QStringLiteral("PJSID"));
        Field *fID = m_rows->fieldByName(fRowID);
        if (last < first)
            return true;
        for (qint64 n = first;; ++n) {
            m_rows->append();
            added << m_rows->bookmark();
            fPJTypeID->setAsString(kindCode);
            fPJTypeName->setAsString(kindName);
            fZongBankName->setAsString(account.zongBankName);
            fBankHangHao->setAsString(account.bankHangHao);
            fBankName->setAsString(account.bankName);
            fBankAcc->setAsString(account.bankAcc);
            fState->setAsString(StateDraft);
            fPJSID->setAsString(PadLeft(QString::number(n), u'0', width));
            fID->setAsString(newRowID());
            m_rows->post();
            if (n == last) // the largest number a row can take
                break;
        }
    } catch (...) {
        // Nothing of this range stays.
        if (m_rows->state() == DataSetState::Insert)
            m_rows->cancel();
        for (auto it = added.crbegin(); it != added.crend(); ++it)
            if (m_rows->gotoBookmark(*it))
                m_rows->remove();
        throw;
    }
    m_unsavedAdded += int(added.size());
    return true;
}

bool TBlankRegister::removeCurrent()
{
    if (!m_rows->isActive() || m_rows->isEmpty())
        return false;
    m_rows->setReadOnly(false);
    const bool stored = m_rows->state() == DataSetState::Browse && m_rows->updateStatus() != RowStatus::Inserted;
    if (!stored && m_rows->updateStatus() == RowStatus::Inserted)
        --m_unsavedAdded;
    m_rows->remove();
    if (stored)
        ++m_unsavedDeleted;
    return stored;
}

bool TBlankRegister::hasChanges() const
{
    // Counted as they are made: asked at every idle pass, it never walks the rows.
    return m_rows->isActive() && (m_unsavedAdded > 0 || m_unsavedDeleted > 0);
}

void TBlankRegister::save()
{
    if (!m_rows->isActive())
        return;
    m_rows->setReadOnly(false);
    m_rows->checkBrowseMode();
    const bool adding = m_unsavedAdded > 0;
    // Numbering goes over the added rows in the order they were added.
    std::optional<NaturalOrder> order;
    if (adding)
        order.emplace(m_rows, true);
    try {
        // The keys of the added rows are taken inside the save, once the write lock
        // is held: another program adding at the same time waits and then
        // continues after these, or these after its own. A deletion of a row
        // another program has deleted meanwhile is done already.
        ApplyDeltaLocked(
            [this, adding](DbConnection &conn) {
                if (adding)
                    numberAddedRows(conn);
                QVariant delta;
                GetDelta(m_rows, delta);
                if (!delta.isNull()) {
                    DataPacket packet = DataPacket::fromVariant(delta);
                    leaveOutGoneRows(conn, packet);
                    delta = packet.rowCount() > 0 ? packet.toVariant() : QVariant();
                }
                return delta;
            },
            kTable);
    } catch (...) {
        if (adding)
            clearAddedKeys();
        throw;
    }
    m_rows->mergeChangeLog();
    m_unsavedAdded = 0;
    m_unsavedDeleted = 0;
}

void TBlankRegister::leaveOutGoneRows(DbConnection &conn, DataPacket &delta) const
{
    const int id = delta.fieldIndex(fRowID);
    if (id < 0)
        return;
    QList<PacketRow> &rows = delta.rowsRef();
    rows.removeIf([&](const PacketRow &row) {
        if (row.status != RowStatus::Deleted)
            return false;
        const QVariant rowID = row.original.at(id);
        if (dsIsNullOrEmpty(rowID))
            return false;
        return conn.query(QStringLiteral("SELECT count(*) FROM ") + kTable + QStringLiteral(" WHERE ") + fRowID +
                              QStringLiteral(" = ?"),
                          {rowID})
                   .value(0, 0)
                   .toLongLong() == 0;
    });
}

QString TBlankRegister::largestKeySql()
{
    return QStringLiteral("Select CAST(%1 AS INTEGER) From %2 Where %1 <> '' And %1 Not GLOB '*[^0-9]*' And "
                          "length(%1) <= 18 Order By CAST(%1 AS INTEGER) Desc Limit 1")
        .arg(fSID, kTable);
}

void TBlankRegister::numberAddedRows(DbConnection &conn)
{
    Field *key = m_rows->fieldByName(fSID);
    const int width = key->size() > 0 && key->size() <= 18 ? key->size() : 6;
    // The largest key of digits only, by number, read from the index on the
    // key's number (one entry) where the database has it.
    const DataPacket largest = conn.query(largestKeySql());
    const qint64 stored = largest.rowCount() > 0 ? largest.value(0, 0).toLongLong() : 0;
    // The numbers the key's width can hold are used up, or too few are left
    // for the rows added: nothing is stored, and the clerk is told.
    qint64 top = 1;
    for (int i = 0; i < width; ++i)
        top *= 10;
    const qint64 left = std::max<qint64>(0, top - 1 - stored);
    if (left < m_unsavedAdded) {
        const QString used = PadLeft(QString::number(stored), u'0', width);
        if (left == 0)
            throw SaveRefusal(QStringLiteral("新票据登记的流水号已用完：流水号最多 %1 位，已用到 %2，不能再登记新的号码,不能保存!")
                                  .arg(width)
                                  .arg(used));
        throw SaveRefusal(QStringLiteral("新票据登记的流水号只剩 %1 个（流水号最多 %2 位，已用到 %3），登记不下这 %4 个号码,"
                                         "不能保存!请一次登记不超过 %1 个号码。")
                              .arg(left)
                              .arg(width)
                              .arg(used)
                              .arg(m_unsavedAdded));
    }
    qint64 next = stored;
    forEachAddedRow(m_rows, [&] { key->setAsString(PadLeft(QString::number(++next), u'0', width)); });
}

void TBlankRegister::clearAddedKeys()
{
    Field *key = m_rows->fieldByName(fSID);
    forEachAddedRow(m_rows, [key] { key->clear(); });
}
