#include "bills/Bill.h"

#include "bills/BillRules.h"
#include "bills/BillKinds.h"
#include "bills/Daxie.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "db/sqldialect.h"
#include "system/apperror.h"
#include "system/clock.h"

#include <QDate>
#include <QScopeGuard>
#include <exception>
#include <utility>
#include <memory>

namespace {

const QString kRmb = QStringLiteral("人民币");

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

TBill::TBill(const BillKind &kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    TableName = BillTableName;
    m_data = new ClientDataSet(this);
    m_data->setObjectName(QStringLiteral("cdsData"));
    const DataSetHook before = [this](ClientDataSet &) { emit touched(); };
    m_data->setHook(DataSetEvent::BeforeInsert, before);
    m_data->setHook(DataSetEvent::BeforeEdit, before);
    m_data->setHook(DataSetEvent::BeforePost, before);
    m_data->setHook(DataSetEvent::BeforeDelete, before);
    // The row's values as they were when an edit began: a pending edit that
    // differs from them counts as a change.
    m_data->setHook(DataSetEvent::AfterEdit, [this](ClientDataSet &) { snapshotEditRow(); });
    const auto note = [this] { noteChange(); };
    connect(m_data, &ClientDataSet::dataReset, this, note);
    // A field the bill follows (its change hook) is told once, with what the
    // bill's step changes with it; so is the row's change that comes right
    // after the field's.
    connect(m_data, &ClientDataSet::fieldChanged, this, [this](Field *f) {
        if (f && f->hasOnChange()) {
            m_hookedFieldChanged = true;
            return;
        }
        noteChange();
    });
    connect(m_data, &ClientDataSet::rowChanged, this, [this] {
        if (std::exchange(m_hookedFieldChanged, false))
            return;
        noteChange();
    });
    connect(m_data, &ClientDataSet::currentRowChanged, this, note);
    // Going into edit changes no value: the view has nothing to show again.
    connect(m_data, &ClientDataSet::stateChanged, this, [this](DataSetState st) {
        if (st != DataSetState::Edit)
            noteChange();
    });
    connect(m_data, &ClientDataSet::rowRemoved, this, note);
    connect(m_data, &ClientDataSet::rowInserted, this, note);
}

TBill::~TBill() = default;

// ---- changes -------------------------------------------------------------------

TBill::Batch::Batch(TBill &bill) : m_bill(bill)
{
    ++m_bill.m_batch;
}

TBill::Batch::~Batch() noexcept(false)
{
    if (--m_bill.m_batch != 0 || !m_bill.m_dirty)
        return;
    m_bill.m_dirty = false;
    m_bill.followCurrency();
    // Leaving by an exception: the view still follows the bill, and the first
    // exception is the one that goes on.
    if (std::uncaught_exceptions() > 0) {
        try {
            emit m_bill.changed();
        } catch (...) {
        }
        return;
    }
    emit m_bill.changed();
}

void TBill::noteChange()
{
    if (m_batch > 0) {
        m_dirty = true;
        return;
    }
    followCurrency();
    emit changed();
}

// ---- kind ----------------------------------------------------------------------

void TBill::takeKindStrings()
{
    TableName = BillTableName;
    BillTypeID = m_kind.code;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(m_kind.code)),
                       QString())
                       .toString();
    TemplateFile = m_kind.initialTemplate();
    TemplateBase = m_kind.templateBase;
    TitleText = m_kind.title;
    StubText = m_kind.stub;
}

// ---- the row -------------------------------------------------------------------

bool TBill::hasRow() const
{
    return m_data->isActive() && !m_data->isEmpty();
}

QString TBill::state() const
{
    return hasRow() ? m_state : QString();
}

void TBill::writeState(const QVariant &value)
{
    Field *f = m_data->fieldByName(QStringLiteral("State"));
    f->setReadOnly(false);
    const auto guard = qScopeGuard([f] { f->setReadOnly(true); });
    f->setValue(value);
}

QString TBill::text(const QString &column) const
{
    const Field *f = hasRow() ? m_data->findField(column) : nullptr;
    return f ? f->asString() : QString();
}

void TBill::setStringField(const QString &name, const QString &value)
{
    Field *f = m_data->fieldByName(name);
    if (value.isEmpty())
        f->clear();
    else
        f->setAsString(value);
}

void TBill::requireUnlocked() const
{
    if (figuresLocked())
        throw AppError(QStringLiteral("票据已作废，只能修改备注。"));
}

void TBill::beginEdit()
{
    if (!m_data->isActive())
        throw AppError(QStringLiteral("票据数据未打开"));
    requireUnlocked();
    m_data->setReadOnly(false);
    if (m_data->state() == DataSetState::Browse) {
        if (m_data->isEmpty())
            m_data->append();
        else
            m_data->edit();
    }
}

// ---- loading -------------------------------------------------------------------

void TBill::attachFieldHooks()
{
    const FieldChangeHook change = [this](Field &f) { fieldChange(f); };
    const FieldGetTextHook getText = [this](Field &f, QString &text, bool d) { fieldGetText(f, text, d); };
    // The amounts: the bill's amount and the cash slip's denominations.
    if (Field *f = m_data->findField(QStringLiteral("XiaoxieJiner")))
        f->setOnChange(change);
    if (m_kind.denominationCells > 0)
        for (int n = 1; n <= 13; ++n)
            if (Field *f = m_data->findField(QStringLiteral("ZSMoney%1").arg(n)))
                f->setOnChange(change);
    if (Field *f = m_data->findField(QStringLiteral("CPDate"))) {
        f->setOnChange(change);
        f->setOnGetText(getText);
    }
    // The state changes only through the bill's operations (writeState).
    if (Field *f = m_data->findField(QStringLiteral("State"))) {
        f->setOnGetText(getText);
        f->setReadOnly(true);
    }
    // A due date reads in capital words as well.
    if (m_kind.dueDays > 0) {
        Field *due = m_data->fieldByName(QStringLiteral("HPDaoQiRi"));
        due->setOnChange(change);
        due->setOnGetText(getText);
    }
}

void TBill::attachDateTexts()
{
    const FieldGetTextHook getText = [this](Field &f, QString &text, bool d) { fieldGetText(f, text, d); };
    for (const char *name : {"CPDate", "HPDaoQiRi"})
        if (Field *f = m_data->findField(QLatin1String(name)))
            f->setOnGetText(getText);
}

TBill::DateTextsOff::DateTextsOff(TBill &bill, const QStringList &columns) : m_bill(bill)
{
    for (const QString &name : columns)
        if (Field *f = m_bill.m_data->findField(name))
            f->setOnGetText({});
}

TBill::DateTextsOff::~DateTextsOff()
{
    m_bill.attachDateTexts();
}

void TBill::open(const QString &billID)
{
    Batch batch(*this);
    m_data->setReadOnly(false);
    ControlsGuard pause(m_data);
    m_data->setData(QueryData(QStringLiteral("Select * From PiaoJu Where BillID = ") + SqlDialect::quote(billID)));
    m_editSnapshot.clear();
    // A stored bill is of its own drawer's head-office bank: its template and
    // headings, and those a sub-kind chosen for it composes, name that bank,
    // never the bank of a drawer the window filled in before. An empty bill (新增,
    // 复制, after a delete) has none: a kind may keep the one it had.
    if (!m_data->isEmpty())
        HeadBankName = m_data->fieldByName(QStringLiteral("ZhongHangName"))->asString();
    else if (!m_kind.keepsBankOnOpen)
        HeadBankName.clear();
    m_state = m_data->isEmpty() ? QString() : m_data->fieldByName(QStringLiteral("State"))->asString();
    m_figuresLocked = false;
    attachFieldHooks();
    lockFigures();
    followStoredBill();
}

QString TBill::templateNameFor(const QString &subType) const
{
    return m_kind.templateFileName(fileNamePart(subType));
}

QString TBill::storedBillTemplate(const ClientDataSet *bill) const
{
    if (!bill || !bill->isActive() || bill->isEmpty())
        return {};
    const Field *sub = bill->findField(QStringLiteral("PJChildName"));
    const Field *bank = bill->findField(QStringLiteral("ZhongHangName"));
    const QString name = templateNameFor(sub ? sub->asString() : QString());
    if (name.isEmpty())
        return {};
    return (bank ? bank->asString() : QString()) + QLatin1Char('\\') + name;
}

void TBill::followStoredBill()
{
    const QString file = storedBillTemplate(m_data);
    if (file.isEmpty())
        return;
    TemplateFile = file;
    // The headings name the bill's own bank and sub-kind as well.
    showHeadings(trimmedBank(text(QStringLiteral("ZhongHangName"))), text(QStringLiteral("PJChildName")));
}

// ---- new bill and copy ---------------------------------------------------------

void TBill::startNewRow()
{
    // A new number, drawn and committed at once, before anything else: one that
    // cannot be drawn (another program writing, a read-only or full disk) leaves
    // the bill on show as it was, rather than a copy of it under its own number.
    // Only a window that shows no bill yet starts one without a number, which is
    // drawn when it is saved.
    QString billID;
    std::exception_ptr noNumber;
    try {
        billID = GetNewBillID(BillTypeID);
    } catch (...) {
        if (m_data->isActive() && !m_data->isEmpty())
            throw;
        noNumber = std::current_exception();
    }
    // the shown bill, with its pending changes, as the model of the new one
    m_data->setReadOnly(false);
    auto previous = std::make_unique<ClientDataSet>();
    if (m_data->isActive()) {
        m_data->checkBrowseMode();
        previous->copyFrom(*m_data);
    }
    // an empty bill with every column
    open(QString());
    m_data->append();
    // the shown bill's columns taken over
    if (previous->isActive() && !previous->isEmpty()) {
        previous->first();
        const Field *prevId = previous->findField(QStringLiteral("BillID"));
        if (prevId && !prevId->asString().isEmpty()) {
            // (its state aside: a new bill is not issued)
            for (Field *f : m_data->fields()) {
                if (f->isReadOnly())
                    continue;
                if (const Field *src = previous->findField(f->fieldName()))
                    f->setValue(src->value());
            }
        }
    }
    if (noNumber)
        std::rethrow_exception(noNumber);
    // the new number; today; the operator; not issued
    m_data->fieldByName(QStringLiteral("BillID"))->setAsString(billID);
    m_data->fieldByName(QStringLiteral("CPDate"))->setAsDate(Clock::today());
    setStringField(QStringLiteral("CreateMan"), CurrentOperatorID);
    setStringField(QStringLiteral("CreateManName"), CurrentOperatorName);
    writeState(StateDraft);
    m_state = StateDraft;
}

void TBill::newBill()
{
    Batch batch(*this);
    requireKindName(QStringLiteral("新增"));
    startNewRow();
    m_data->fieldByName(QStringLiteral("XiaoxieJiner"))->setAsFloat(0);
    m_data->fieldByName(QStringLiteral("BiZhongName"))->setAsString(kRmb);
    setStringField(QStringLiteral("PJTypeID"), BillTypeID);
    setStringField(QStringLiteral("PJTypeName"), BillTypeName);
    m_data->fieldByName(QStringLiteral("YSBillID"))->clear();
    m_data->post();
    m_data->edit();
    // A new bill of a kind with a due date is due its days after today.
    if (m_kind.dueDays > 0) {
        m_data->edit();
        m_data->fieldByName(QStringLiteral("HPDaoQiRi"))->setAsDate(Clock::today().addDays(m_kind.dueDays));
        m_data->post();
        m_data->edit();
    }
}

void TBill::copy()
{
    Batch batch(*this);
    requireKindName(QStringLiteral("复制"));
    startNewRow();
    m_data->fieldByName(QStringLiteral("PJID"))->clear();
    m_data->fieldByName(QStringLiteral("YSBillID"))->clear();
    m_data->fieldByName(QStringLiteral("BiZhongName"))->setAsString(kRmb);
    setStringField(QStringLiteral("PJTypeID"), BillTypeID);
    setStringField(QStringLiteral("PJTypeName"), BillTypeName);
    // The copied words may name the old currency: write them again for "人民币".
    updateDaxie();
    m_data->post();
    m_data->edit();
}

// ---- drawer, payee, pickers ------------------------------------------------------

void TBill::fillDrawer(ClientDataSet *drawer)
{
    requireUnlocked();
    Batch batch(*this);
    HeadBankName = drawer->fieldByName(QStringLiteral("ZongBankName"))->asString();
    m_data->edit();
    const struct
    {
        const char *from;
        const char *to;
    } map[] = {{"CustomName", "CPName"},   {"SPSheng", "CPSheng"},          {"SPShi", "CPShi"},
               {"BankAcc", "CPBankAcc"},   {"BankName", "CPBankName"},      {"ZongBankName", "ZhongHangName"},
               {"ZFPassword", "ZFPassword"}};
    for (const auto &m : map)
        m_data->fieldByName(QLatin1String(m.to))->setValue(drawer->fieldByName(QLatin1String(m.from))->value());
    setStringField(QStringLiteral("PJChildName"), SubType);
    m_data->post();
}

void TBill::drawerPicked(ClientDataSet *drawer)
{
    requireUnlocked();
    Batch batch(*this);
    LastDrawerID = drawer->fieldByName(QStringLiteral("CustomID"))->asString();
    fillDrawer(drawer);
    composeHeadings(trimmedBank(drawer->fieldByName(QStringLiteral("ZongBankName"))->asString()));
}

void TBill::setPayee(ClientDataSet *payee, bool bankNumber)
{
    Batch batch(*this);
    beginEdit();
    auto copy = [&](const char *to, const char *from) {
        m_data->fieldByName(QString::fromLatin1(to))->setValue(payee->fieldByName(QString::fromLatin1(from))->value());
    };
    copy("SPName", "CustomName");
    copy("SPSheng", "SPSheng");
    copy("SPShi", "SPShi");
    copy("SPBankAcc", "BankAcc");
    copy("SPBankName", "BankName");
    if (bankNumber)
        copy("SPBankHangHao", "BankHangHao");
    m_data->post();
}

void TBill::setPicked(const QString &column, const QVariant &value)
{
    Batch batch(*this);
    beginEdit();
    m_data->fieldByName(column)->setValue(value);
    m_data->post();
}

void TBill::setCurrency(const QVariant &name, const QString &symbol)
{
    Batch batch(*this);
    // The picked symbol is the one shown for this currency from now on.
    m_symbolFor = name.toString();
    m_symbol = symbol;
    emit currencySymbolChanged(symbol);
    beginEdit();
    m_data->fieldByName(QStringLiteral("BiZhongName"))->setValue(name);
    updateDaxie();
    m_data->post();
}

void TBill::subKindChosen(const QString &subKind)
{
    requireUnlocked();
    SubType = subKind;
    composeHeadings(HeadBankName);
}

// ---- headings and template -------------------------------------------------------

void TBill::showHeadings(const QString &B, const QString &subKind)
{
    m_faceHeading = m_kind.heading(B, subKind, TitleText);
    m_stubHeading = m_kind.heading(B, subKind, StubText);
    emit headingsChanged(m_faceHeading, m_stubHeading);
}

void TBill::composeHeadings(const QString &B)
{
    showHeadings(B, SubType);
    TemplateFile = HeadBankName + QStringLiteral("\\") + templateNameFor(SubType);
}

void TBill::restoreDrawer()
{
    Batch batch(*this);
    const QString &stem = m_kind.iniStem;
    LastDrawerID = ReadIniString(QStringLiteral("PJCreate"), stem + QStringLiteral("EndCustomID"));
    SubType = ReadIniString(QStringLiteral("PJCreate"), stem + QStringLiteral("Type"));
    std::unique_ptr<ClientDataSet> drawer(
        OpenQuery(QStringLiteral("Select * From CPDanWei Where CustomID = ") + SqlDialect::quote(LastDrawerID)));
    if (drawer && !drawer->isEmpty()) {
        fillDrawer(drawer.get());
        composeHeadings(trimmedBank(drawer->fieldByName(QStringLiteral("ZongBankName"))->asString()));
    }
    m_dirty = true;
}

void TBill::rememberDrawer()
{
    const QString &stem = m_kind.iniStem;
    // Both keys in one rewrite of the settings file: a save waits for one sync, not two.
    // A choice remembered for next time: a full disk is said by the save, not twice.
    NoteIniStrings(QStringLiteral("PJCreate"),
                    {{stem + QStringLiteral("EndCustomID"), LastDrawerID}, {stem + QStringLiteral("Type"), SubType}});
}

// ---- field steps -----------------------------------------------------------------

bool TBill::isAmountColumn(const QString &name) const
{
    if (sameName(name, "XiaoxieJiner"))
        return true;
    if (m_kind.denominationCells <= 0 || !name.startsWith(QLatin1String("ZSMoney"), Qt::CaseInsensitive))
        return false;
    bool isNumber = false;
    const int n = name.mid(7).toInt(&isNumber);
    return isNumber && n >= 1 && n <= 13;
}

void TBill::fieldChange(Field &sender)
{
    // One change of the bill, whatever the step changes with it.
    Batch batch(*this);
    m_dirty = true;
    const QString name = sender.fieldName();
    if (isAmountColumn(name)) {
        if (sameName(name, "XiaoxieJiner"))
            updateDaxie();
        // An amount written into the row from outside the bill's own operations
        // (typed into its box) reaches the change log at once: the bill counts
        // as changed while the operator is still typing.
        if (m_batch == 1)
            postAndEdit();
    } else if (sameName(name, "CPDate")) {
        const QDate d = sender.isNull() ? Clock::today() : sender.asDate();
        const DaxieDate w = DateToDaxie(d);
        m_data->fieldByName(QStringLiteral("CPDateYear"))->setAsString(w.year);
        m_data->fieldByName(QStringLiteral("CPDateMonth"))->setAsString(w.month);
        m_data->fieldByName(QStringLiteral("CPDateDay"))->setAsString(w.day);
    } else if (sameName(name, "HPDaoQiRi")) {
        const QDate d = sender.isNull() ? Clock::today() : sender.asDate();
        m_data->fieldByName(QStringLiteral("HPDaoQiRiDX"))->setAsString(BillRules::dueDateText(d));
    }
}

void TBill::fieldGetText(Field &sender, QString &text, bool)
{
    text.clear();
    try {
        if (sameName(sender.fieldName(), "CPDate")) {
            const QDate v = sender.isNull() ? Clock::today() : sender.asDate();
            text = m_kind.issueDate == BillKind::IssueDate::Capital ? capitalDateText(v) : figureDateText(v);
            emit stubDateChanged(figureDateText(v));
        }
    } catch (...) {
        text.clear();
    }
    if (sameName(sender.fieldName(), "State")) {
        try {
            text = BillRules::stateText(sender.value());
        } catch (...) {
            text.clear();
        }
    }
    if (m_kind.dueDays > 0) {
        try {
            if (sameName(sender.fieldName(), "HPDaoQiRi")) {
                const QDate v = sender.isNull() ? Clock::today() : sender.asDate();
                text = BillRules::dueDateText(v);
            }
        } catch (...) {
            text.clear();
        }
    }
}

void TBill::setShowCurrencyName(bool shown)
{
    m_showCurrencyName = shown;
}

void TBill::updateDaxie()
{
    // A void bill's words stay as they were issued.
    if (!m_data->isActive() || figuresLocked())
        return;
    m_data->setReadOnly(false);
    if (m_data->isEmpty() && m_data->state() == DataSetState::Browse)
        return;
    Batch batch(*this);
    if (m_data->state() == DataSetState::Browse)
        m_data->edit();
    Field *amount = m_data->findField(QStringLiteral("XiaoxieJiner"));
    const QString currency =
        m_showCurrencyName ? m_data->fieldByName(QStringLiteral("BiZhongName"))->asString() : QString();
    m_data->fieldByName(QStringLiteral("DaxieJiner"))
        ->setAsString(currency + AmountToDaxie(amount ? amount->asFloat() : 0.0));
}

void TBill::postAndEdit()
{
    if (!m_data->isActive() || (m_data->isEmpty() && m_data->state() == DataSetState::Browse))
        return;
    Batch batch(*this);
    if (m_data->state() == DataSetState::Browse)
        m_data->edit();
    m_data->post();
    m_data->edit();
}

// ---- currency --------------------------------------------------------------------

QString TBill::currencySymbolOf(const QString &currencyName)
{
    return BillRules::currencySymbolOf(currencyName);
}

void TBill::followCurrency()
{
    if (!hasRow())
        return;
    const QString name = text(QStringLiteral("BiZhongName"));
    if (m_symbolFor && *m_symbolFor == name)
        return;
    m_symbolFor = name;
    // A failed look-up keeps the symbol shown; it is tried again at the next change.
    QString symbol;
    try {
        symbol = currencySymbolOf(name);
    } catch (const std::exception &) {
        m_symbolFor.reset();
        return;
    }
    m_symbol = symbol;
    emit currencySymbolChanged(symbol);
}

QString TBill::currencySymbolFor(const QString &name)
{
    if (m_symbolFor && *m_symbolFor == name)
        return m_symbol;
    return currencySymbolOf(name);
}

// ---- pending edits ---------------------------------------------------------------

void TBill::snapshotEditRow()
{
    m_editSnapshot.clear();
    for (const Field *f : m_data->fields())
        m_editSnapshot << f->value();
}

bool TBill::pendingEditDiffers() const
{
    return BillRules::editDiffers(m_data, m_editSnapshot);
}

bool TBill::hasChanges() const
{
    return m_data->isActive() && m_data->changeCount() > 0;
}

void TBill::updateRecord()
{
    if (m_data->isActive())
        m_data->updateRecord();
}

QVariant TBill::value(const QString &column) const
{
    const Field *f = hasRow() ? m_data->findField(column) : nullptr;
    return f ? f->value() : QVariant();
}

QString TBill::displayText(const QString &column) const
{
    const Field *f = hasRow() ? m_data->findField(column) : nullptr;
    return f ? f->displayText() : QString();
}

double TBill::amount(const QString &column) const
{
    const Field *f = hasRow() ? m_data->findField(column) : nullptr;
    return f ? f->asFloat() : 0.0;
}

bool TBill::hasColumn(const QString &column) const
{
    return hasRow() && m_data->findField(column);
}

void TBill::setDate(const QString &column, const QDate &date)
{
    beginEdit();
    if (Field *f = m_data->findField(column))
        f->setAsDate(date);
}

// ---- texts -----------------------------------------------------------------------

QString TBill::fileNamePart(const QString &text) { return BillRules::fileNamePart(text); }
QString TBill::capitalDateText(const QDate &date) { return BillRules::capitalDateText(date); }
QString TBill::figureDateText(const QDate &date) { return BillRules::figureDateText(date); }
QString TBill::trimmedBank(const QString &bank) { return BillRules::trimmedBank(bank); }
