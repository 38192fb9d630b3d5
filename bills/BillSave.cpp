// The bill's saving: what it must have and meet before it is stored (its kind's
// name, its number, the amounts it may be issued with), the save that issues it,
// void and delete.
#include "bills/Bill.h"

#include "bills/BillKinds.h"
#include "bills/BillRules.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "db/dberror.h"
#include "db/sqldialect.h"
#include "system/apperror.h"
#include "system/clock.h"

namespace {

// What a void bill keeps editable: its remark (and its state, which only the
// bill's operations write).
const QStringList kVoidEditable = {QStringLiteral("State"), QStringLiteral("Remark")};

const QString kOnlyIssuedVoided = QStringLiteral("只有已出票的票据才能作废！");

} // namespace

void TBill::requireKindName(const QString &action)
{
    if (!BillTypeName.isEmpty())
        return;
    QVariant name;
    try {
        name = QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                          + SqlDialect::quote(BillTypeID));
    } catch (const DbUnavailable &e) {
        throw e.withNotDone(QStringLiteral("不能%1票据。").arg(action));
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("暂时无法读取票据类型[%1]的名称，不能%2票据，请稍后再试。\n%3")
                           .arg(BillTypeID, action, exceptionMessage(e)));
    }
    BillTypeName = NVL(name, QString()).toString();
    if (BillTypeName.isEmpty())
        throw AppError(QStringLiteral("票据类型[%1]没有名称，不能%2票据。请先在票据类型中填写它的名称。")
                           .arg(BillTypeID, action));
}

void TBill::completeBill(const QString &action)
{
    requireKindName(action);
    // A new bill whose number could not be drawn when it was started draws it
    // now, and gets the stamps of a new bill it lacks.
    if (m_data->fieldByName(QStringLiteral("BillID"))->asString().isEmpty()) {
        QString billID;
        try {
            billID = GetNewBillID(BillTypeID);
        } catch (const DbUnavailable &e) {
            throw e.withNotDone(QStringLiteral("未能取得票据编号，不能%1票据。").arg(action));
        } catch (const std::exception &e) {
            throw AppError(QStringLiteral("暂时无法取得票据编号，不能%1票据，请稍后再试。\n%2")
                               .arg(action, exceptionMessage(e)));
        }
        m_data->edit();
        m_data->fieldByName(QStringLiteral("BillID"))->setAsString(billID);
        if (m_data->fieldByName(QStringLiteral("CPDate"))->isNull())
            m_data->fieldByName(QStringLiteral("CPDate"))->setAsDate(Clock::today());
        if (m_data->fieldByName(QStringLiteral("CreateMan"))->asString().isEmpty()) {
            setStringField(QStringLiteral("CreateMan"), CurrentOperatorID);
            setStringField(QStringLiteral("CreateManName"), CurrentOperatorName);
        }
        if (m_data->fieldByName(QStringLiteral("BiZhongName"))->asString().isEmpty())
            m_data->fieldByName(QStringLiteral("BiZhongName"))->setAsString(QStringLiteral("人民币"));
        m_data->post();
    }
    // The bill carries its kind.
    if (m_data->fieldByName(QStringLiteral("PJTypeID"))->asString().isEmpty()
        || m_data->fieldByName(QStringLiteral("PJTypeName"))->asString().isEmpty()) {
        m_data->edit();
        if (m_data->fieldByName(QStringLiteral("PJTypeID"))->asString().isEmpty())
            setStringField(QStringLiteral("PJTypeID"), BillTypeID);
        if (m_data->fieldByName(QStringLiteral("PJTypeID"))->asString() == BillTypeID)
            setStringField(QStringLiteral("PJTypeName"), BillTypeName);
        m_data->post();
    }
}

// ---- what may be done with the bill ----------------------------------------------

bool TBill::canPrint() const
{
    return hasRow() && state() == StateIssued;
}

bool TBill::canVoid() const
{
    return hasRow() && state() == StateIssued;
}

bool TBill::canDelete() const
{
    return hasRow() && state() == StateVoid;
}

bool TBill::figuresLocked() const
{
    return hasRow() && state() == StateVoid;
}

void TBill::lockFigures()
{
    const bool locked = figuresLocked();
    if (locked == m_figuresLocked)
        return;
    m_figuresLocked = locked;
    for (Field *f : m_data->fields())
        if (!kVoidEditable.contains(f->fieldName(), Qt::CaseInsensitive))
            f->setReadOnly(locked);
}

QString TBill::amountRefusal() const
{
    // The form's digit cells.
    const int cells = m_kind.amountCells;
    const Field *f = m_data->findField(QStringLiteral("XiaoxieJiner"));
    const double amount = f && !f->isNull() ? f->asFloat() : 0.0;
    const QString refusal = BillRules::amountRefusal(amount, cells, QStringLiteral("出票金额"), true);
    if (!refusal.isEmpty() || m_kind.denominationCells <= 0)
        return refusal;
    return BillRules::denominationRefusal(m_data, m_kind.denominationCells);
}

TBill::SaveResult TBill::save(QString &refusal)
{
    Batch batch(*this);
    const bool hadRow = hasRow();
    const QVariant oldState = hadRow ? m_data->fieldByName(QStringLiteral("State"))->value() : QVariant();
    try {
        m_data->setReadOnly(false);
        m_data->updateRecord();
        m_data->checkBrowseMode();
        if (m_data->isEmpty()) {
            // A failed delete can leave a pending deletion and no row: nothing to save.
            refusal = QStringLiteral("没有可保存的票据。");
            return SaveResult::Refused;
        }
        // The state as read, or as 作废 left it: not what the row may say by now.
        const bool isVoid = m_state == StateVoid;
        if (isVoid) {
            // A void bill is the record of an issued form that was spoiled: a bill
            // never stored was never issued, and of a stored one only the void
            // state and the remark are saved.
            if (m_data->updateStatus() == RowStatus::Inserted) {
                refusal = kOnlyIssuedVoided;
                return SaveResult::Refused;
            }
            const QStringList changed = BillRules::changedColumns(m_data, kVoidEditable);
            if (!changed.isEmpty()) {
                refusal = QStringLiteral("票据已作废，只能修改备注，不能保存!（字段：%1）").arg(changed.join(QStringLiteral("、")));
                return SaveResult::Refused;
            }
        } else {
            // Saving issues the bill: an amount it cannot carry is refused before
            // anything is written.
            refusal = amountRefusal();
            if (!refusal.isEmpty())
                return SaveResult::Refused;
            // What could not be read when the bill was started is read now;
            // without it no bill is stored.
            completeBill(QStringLiteral("保存"));
        }

        // What was read of a stored bill, checked against the stored row inside the save.
        const BillRules::LoadedBill loaded = BillRules::loadedBill(m_data);

        // Saving issues the bill; a void bill stays void.
        const QString savedState = isVoid ? StateVoid : StateIssued;
        m_data->edit();
        writeState(savedState);
        m_data->post();

        // A purpose text not yet in the list is added in the save's own transaction,
        // so that another program saving at the same time cannot take its key; a
        // full list takes no more texts (the bill keeps its own). A void bill's
        // purpose is not learned.
        const QString purpose = isVoid ? QString() : m_data->fieldByName(QStringLiteral("ZhaiYao"))->asString();
        bool listFull = false;
        ApplyDataSetWith(m_data, TableName, [&](DbConnection &conn) {
            BillRules::requireUnchangedBill(conn, loaded);
            listFull = !BillRules::addPurposeText(conn, purpose);
        });

        m_data->mergeChangeLog();
        m_state = savedState;
        lockFigures();
        if (listFull && !m_purposeListFullTold) {
            m_purposeListFullTold = true;
            emit purposeListFull(purpose);
        }
        return SaveResult::Saved;
    } catch (const std::exception &) {
        // The bill keeps its edits and the state it had before the save.
        try {
            if (hasRow()) {
                m_data->edit();
                writeState(oldState.isValid() ? oldState : dsNull());
                m_data->post();
            }
        } catch (const std::exception &e2) {
            emit stateNotRestored(exceptionMessage(e2));
        }
        throw;
    }
}

void TBill::blankOut()
{
    if (!canVoid())
        throw AppError(kOnlyIssuedVoided);
    Batch batch(*this);
    m_data->setReadOnly(false);
    m_data->updateRecord();
    m_data->checkBrowseMode();
    // The void bill is the form as it was issued: changes not yet saved, other
    // than to the remark, are saved or dropped first.
    const QStringList changed = BillRules::changedColumns(m_data, kVoidEditable);
    if (!changed.isEmpty())
        throw AppError(QStringLiteral("票据有未保存的修改（字段：%1），不能作废！请先保存，或重新打开票据后再作废。")
                           .arg(changed.join(QStringLiteral("、"))));
    m_data->edit();
    writeState(StateVoid);
    m_state = StateVoid;
    // Locked before the post, so that the boxes see read-only fields when the
    // row leaves its edit.
    lockFigures();
    m_data->post();
}

QString TBill::MsgDeleteChanged()
{
    return QStringLiteral("记录已被其他用户修改或删除,不能删除!");
}

TBill::RemoveResult TBill::remove()
{
    if (!hasRow())
        return RemoveResult::Removed;
    if (!canDelete())
        throw AppError(QStringLiteral("只有已作废的票据才能删除！"));
    Batch batch(*this);
    m_data->setReadOnly(false);
    m_data->updateRecord();
    m_data->checkBrowseMode();
    // The stored bill must still be the one read: a bill another program saved
    // since (a new remark, say) is not deleted unseen.
    const BillRules::LoadedBill loaded = BillRules::loadedBill(m_data);
    // The bill as it is, given back when the delete is refused or fails.
    ClientDataSet before;
    before.copyFrom(*m_data);
    const auto restore = [&] {
        m_data->copyFrom(before);
        m_editSnapshot.clear();
        m_figuresLocked = false;
        attachFieldHooks();
        lockFigures();
    };
    try {
        ControlsGuard pause(m_data);
        m_data->remove();
        m_data->checkBrowseMode();
        ApplyDataSetWith(m_data, TableName, [&](DbConnection &conn) {
            if (!loaded.billID.isEmpty() && !BillRules::sameAsLoaded(BillRules::storedBill(conn, loaded.billID), loaded))
                throw SaveRefusal(MsgDeleteChanged());
        });
    } catch (const SaveRefusal &) {
        restore();
        return RemoveResult::Changed;
    } catch (...) {
        restore();
        throw;
    }
    open(QString());
    return RemoveResult::Removed;
}

DataPacket TBill::readStored() const
{
    const QString billID = BillRules::loadedBill(m_data).billID;
    return QueryData(QStringLiteral("Select * From PiaoJu Where BillID = ") + SqlDialect::quote(billID));
}

bool TBill::storedAsRead(const DataPacket &stored) const
{
    return BillRules::sameAsLoaded(stored, BillRules::loadedBill(m_data));
}

bool TBill::setDenominationCount(int n, const QString &typed)
{
    const std::optional<qint64> count = BillRules::denominationNotes(typed);
    Field *notes = m_data->findField(QStringLiteral("ZSNum%1").arg(n));
    Field *money = m_data->findField(QStringLiteral("ZSMoney%1").arg(n));
    const bool hasDenominations = m_kind.denominationCells > 0;
    if (!count || !notes || !money || !hasDenominations || !hasRow() || figuresLocked()
        || BillRules::denominationFaceCents(n) == 0)
        return false;
    Batch batch(*this);
    beginEdit();
    if (typed.trimmed().isEmpty())
        notes->clear();
    else
        notes->setAsInteger(*count);
    money->setAsFloat(BillRules::denominationAmount(n, *count));
    m_data->post();
    return true;
}
