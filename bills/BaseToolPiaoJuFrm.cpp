#include "bills/BaseToolPiaoJuFrm.h"

#include "bills/BillAmount.h"
#include "bills/BillFace.h"
#include "bills/BillKinds.h"
#include "bills/Daxie.h"
#include "bills/DefPreview2.h"
#include "core/PubConstant.h"
#include "core/QXPubDataCenter.h"
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "dataset/controlsguard.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "core/dmConnection.h"
#include "dataset/fieldlink.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "report/reportdataset.h"
#include "report/reportengine.h"
#include "report/reportpreview.h"
#include "db/dbconnection.h"
#include "db/sqldialect.h"
#include "core/uPubVar.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QShowEvent>
#include <QToolBar>
#include <memory>

namespace {

const QString kStateTextDraft = QStringLiteral("未出票");
const QString kStateTextIssued = QStringLiteral("已出票");
const QString kStateTextVoid = QStringLiteral("已作废");
const QString kRmb = QStringLiteral("人民币");

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Values of a field compare equal when both are null or both hold the same value.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// Adds a purpose text not yet in the purpose list, on the save's connection and
// inside its transaction; false when the list has no three-digit key left.
bool AddPurposeText(DbConnection &conn, const QString &text)
{
    if (text.isEmpty())
        return true;
    const DataPacket count = conn.query(QStringLiteral("Select Count(*) From ZhaiYao Where ZYName = ?"), {text});
    if (NVL(count.value(0, 0), 0).toLongLong() > 0)
        return true;
    const QVariant largest = conn.query(QStringLiteral("Select Max(SID) From ZhaiYao")).value(0, 0);
    const QString sid = NextKeyAfter(NVL(largest, QString()).toString(), 3);
    if (sid.size() > 3)
        return false;
    conn.exec(QStringLiteral("Insert Into ZhaiYao(SID,ZYName,ParentID,LevelNum) Values( ?, ?, '0',1 ) "), {sid, text});
    return true;
}

// The values a stored bill held when the window read it: taken from the row's
// values as read before its pending changes.
struct LoadedBill
{
    QString billID;             // the BillID as read; empty for a bill not yet stored
    QStringList names;          // the columns read
    QVariantList values;        // their values as read
};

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

// Inside the save's transaction, with the write lock held: the stored bill must
// still be the one the window read. Another program's save or void since then
// (or its delete) refuses this save, so that nothing it stored is overwritten.
void RequireUnchangedBill(DbConnection &conn, const LoadedBill &bill)
{
    if (bill.billID.isEmpty())
        return;
    const DataPacket stored = conn.query(QStringLiteral("Select * From PiaoJu Where BillID = ?"), {bill.billID});
    if (stored.rowCount() != 1)
        throw AppError(QStringLiteral("记录已被其他用户修改或删除"));
    for (int i = 0; i < bill.names.size(); ++i) {
        const int col = stored.fieldIndex(bill.names.at(i));
        if (col < 0)
            continue; // a column the window read that the table does not store
        if (!sameStoredValue(stored.value(0, col), bill.values.at(i)))
            throw AppError(QStringLiteral("记录已被其他用户修改或删除"));
    }
}

// Runs fn; an exception it raises is shown in the default error box, so that no
// handler's failure escapes into the event loop.
void guarded(const std::function<void()> &fn)
{
    ErrorBox::guard(fn);
}

} // namespace

TfrmBaseToolPiaoJu::TfrmBaseToolPiaoJu(QWidget *owner)
    : TfrmBaseTool(owner)
{
    setWindowTitle(QStringLiteral("票据基类"));

    cdsData = new ClientDataSet(this);
    cdsData->setObjectName(QStringLiteral("cdsData"));
    // Every insert, edit, post and delete of the bill marks the window modified
    // and makes it ask before closing.
    const DataSetHook before = [this](ClientDataSet &ds) { cdsDataBeforePost(ds); };
    cdsData->setHook(DataSetEvent::BeforeInsert, before);
    cdsData->setHook(DataSetEvent::BeforeEdit, before);
    cdsData->setHook(DataSetEvent::BeforePost, before);
    cdsData->setHook(DataSetEvent::BeforeDelete, before);
    // The row's values as they were when an edit began: a pending edit that
    // differs from them counts as a change.
    cdsData->setHook(DataSetEvent::AfterEdit, [this](ClientDataSet &) { SnapshotEditRow(); });

    RMReportMain = new ReportEngine(this);
    RMReportMain->setObjectName(QStringLiteral("RMReportMain"));

    bbtnModifyRP = new QAction(QStringLiteral("模板修改"), this);
    bbtnModifyRP->setObjectName(QStringLiteral("bbtnModifyRP"));
    bbtnModifyRP->setToolTip(QStringLiteral("模板修改"));
    bbtnModifyRP->setVisible(true);

    // The bills' bar: 新增 查询 复制 | 作废 删除 | 保存 | 预览 打印 | 模板修改 | 退出.
    // 刷新 is linked nowhere (the save clicks it), so it answers no shortcut.
    bbtnCopy->setVisible(true);
    LinkButtons({bbtnAdd, bbtnQuery, bbtnCopy, bbtnBlankOut, bbtnDelete, bbtnSave, bbtnPreview, bbtnPrint,
                 bbtnModifyRP, bbtnExit});
    for (QAction *before : {bbtnBlankOut, bbtnSave, bbtnPreview, bbtnModifyRP, bbtnExit})
        BarManager->insertSeparator(before);

    connect(bbtnAdd, &QAction::triggered, this, [this] { guarded([this] { bbtnAddClick(); }); });
    connect(bbtnQuery, &QAction::triggered, this, [this] { guarded([this] { bbtnQueryClick(); }); });
    connect(bbtnCopy, &QAction::triggered, this, [this] { guarded([this] { bbtnCopyClick(); }); });
    connect(bbtnBlankOut, &QAction::triggered, this, [this] { guarded([this] { bbtnBlankOutClick(); }); });
    connect(bbtnDelete, &QAction::triggered, this, [this] { guarded([this] { bbtnDeleteClick(); }); });
    connect(bbtnSave, &QAction::triggered, this, [this] { guarded([this] { bbtnSaveClick(); }); });
    connect(bbtnRefresh, &QAction::triggered, this, [this] { guarded([this] { bbtnRefreshClick(); }); });
    connect(bbtnPreview, &QAction::triggered, this, [this] { guarded([this] { bbtnPreviewClick(); }); });
    connect(bbtnPrint, &QAction::triggered, this, [this] { guarded([this] { bbtnPrintClick(); }); });
    connect(bbtnModifyRP, &QAction::triggered, this, [this] { guarded([this] { bbtnModifyRPClick(); }); });
}

TfrmBaseToolPiaoJu::TfrmBaseToolPiaoJu(QWidget *owner, const QString &kindCode)
    : TfrmBaseToolPiaoJu(owner)
{
    m_kind = BillKinds::byCode(kindCode);
    if (!m_kind)
        throw AppError(QStringLiteral("未知的票据类型：") + kindCode);
    m_face = new BillFace(this, *m_kind);
}

TfrmBaseToolPiaoJu::~TfrmBaseToolPiaoJu() = default;

QWidget *TfrmBaseToolPiaoJu::NewBillPage()
{
    return new QWidget(ClientArea());
}

void TfrmBaseToolPiaoJu::InstallBillPage(QWidget *page)
{
    m_face->installPage(page);
}

QString TfrmBaseToolPiaoJu::MsgTemplateMissing()
{
    return QStringLiteral("报表模板文件不存在！");
}

// ---- creation and show ---------------------------------------------------------

void TfrmBaseToolPiaoJu::FormCreate()
{
    if (m_kind) {
        SetBillKind(m_kind->code);
        TemplateFile = m_kind->initialTemplate();
        TemplateBase = m_kind->templateBase;
        TitleText = m_kind->title;
        StubText = m_kind->stub;
    }
    TfrmBaseTool::FormCreate();
    NewBill();
    if (m_face)
        m_face->restoreDrawer();
}

void TfrmBaseToolPiaoJu::SetBillKind(const QString &kindCode)
{
    TableName = BillTableName;
    BillTypeID = kindCode;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(kindCode)),
                       QString())
                       .toString();
}

void TfrmBaseToolPiaoJu::RequireKindName(const QString &action)
{
    if (!BillTypeName.isEmpty())
        return;
    QVariant name;
    try {
        name = QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                          + SqlDialect::quote(BillTypeID));
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("暂时无法读取票据类型[%1]的名称，不能%2票据，请稍后再试。\n%3")
                           .arg(BillTypeID, action, exceptionMessage(e)));
    }
    BillTypeName = NVL(name, QString()).toString();
    if (BillTypeName.isEmpty())
        throw AppError(QStringLiteral("票据类型[%1]没有名称，不能%2票据。请先在票据类型中填写它的名称。")
                           .arg(BillTypeID, action));
}

void TfrmBaseToolPiaoJu::CompleteBill(const QString &action)
{
    RequireKindName(action);
    // A new bill whose number could not be drawn while the window opened draws
    // it now, and gets the stamps of a new bill it lacks.
    if (cdsData->fieldByName(QStringLiteral("BillID"))->asString().isEmpty()) {
        QString billID;
        try {
            billID = GetNewBillID(BillTypeID);
        } catch (const std::exception &e) {
            throw AppError(QStringLiteral("暂时无法取得票据编号，不能%1票据，请稍后再试。\n%2")
                               .arg(action, exceptionMessage(e)));
        }
        cdsData->edit();
        cdsData->fieldByName(QStringLiteral("BillID"))->setAsString(billID);
        if (cdsData->fieldByName(QStringLiteral("CPDate"))->isNull())
            cdsData->fieldByName(QStringLiteral("CPDate"))->setAsDate(Clock::today());
        if (cdsData->fieldByName(QStringLiteral("CreateMan"))->asString().isEmpty()) {
            SetStringField(QStringLiteral("CreateMan"), CurrentOperatorID);
            SetStringField(QStringLiteral("CreateManName"), CurrentOperatorName);
        }
        if (cdsData->fieldByName(QStringLiteral("BiZhongName"))->asString().isEmpty())
            cdsData->fieldByName(QStringLiteral("BiZhongName"))->setAsString(kRmb);
        cdsData->post();
    }
    // The bill carries its kind.
    if (cdsData->fieldByName(QStringLiteral("PJTypeID"))->asString().isEmpty()
        || cdsData->fieldByName(QStringLiteral("PJTypeName"))->asString().isEmpty()) {
        cdsData->edit();
        if (cdsData->fieldByName(QStringLiteral("PJTypeID"))->asString().isEmpty())
            SetStringField(QStringLiteral("PJTypeID"), BillTypeID);
        if (cdsData->fieldByName(QStringLiteral("PJTypeID"))->asString() == BillTypeID)
            SetStringField(QStringLiteral("PJTypeName"), BillTypeName);
        cdsData->post();
    }
}

void TfrmBaseToolPiaoJu::FormShow()
{
    SetAskOnClose(false);
}

void TfrmBaseToolPiaoJu::showEvent(QShowEvent *event)
{
    TfrmBaseTool::showEvent(event);
    // Only the window's first showing: a restore from minimised is no new start.
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmBaseToolPiaoJu::closeEvent(QCloseEvent *event)
{
    // Text typed into the row being edited counts before the save question.
    if (!isClosing()) {
        try {
            NotePendingEdit();
        } catch (const std::exception &e) {
            ErrorBox::show(e);
        }
    }
    TfrmBaseTool::closeEvent(event);
}

void TfrmBaseToolPiaoJu::cdsDataBeforePost(ClientDataSet &)
{
    SetAskOnClose(true);
    SetModified(true);
}

// ---- loading -------------------------------------------------------------------

void TfrmBaseToolPiaoJu::AttachFieldHooks()
{
    const FieldChangeHook change = [this](Field &f) { FieldChange(f); };
    const FieldGetTextHook getText = [this](Field &f, QString &text, bool display) { FieldGetText(f, text, display); };
    if (Field *f = cdsData->findField(QStringLiteral("XiaoxieJiner")))
        f->setOnChange(change);
    if (Field *f = cdsData->findField(QStringLiteral("CPDate"))) {
        f->setOnChange(change);
        f->setOnGetText(getText);
    }
    if (Field *f = cdsData->findField(QStringLiteral("State")))
        f->setOnGetText(getText);
}

void TfrmBaseToolPiaoJu::OpenBill(const QString &BillID)
{
    cdsData->setReadOnly(false);
    ControlsGuard pause(cdsData);
    cdsData->setData(QueryData(QStringLiteral("Select * From PiaoJu Where BillID = ") + SqlDialect::quote(BillID)));
    m_editSnapshot.clear();
    HeadBankName = cdsData->isEmpty() ? QString() : cdsData->fieldByName(QStringLiteral("ZhongHangName"))->asString();
    AttachFieldHooks();
    FollowStoredBillTemplate();
}

QString TfrmBaseToolPiaoJu::TemplateNameFor(const QString &subType) const
{
    if (m_kind)
        return m_kind->templateFileName(BillFace::fileNamePart(subType));
    QString name = TemplateFile;
    const int slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return slash >= 0 ? name.mid(slash + 1) : name;
}

QString TfrmBaseToolPiaoJu::StoredBillTemplate(const ClientDataSet *bill) const
{
    if (!bill || !bill->isActive() || bill->isEmpty())
        return {};
    const Field *sub = bill->findField(QStringLiteral("PJChildName"));
    const Field *bank = bill->findField(QStringLiteral("ZhongHangName"));
    const QString name = TemplateNameFor(sub ? sub->asString() : QString());
    if (name.isEmpty())
        return {};
    return (bank ? bank->asString() : QString()) + QLatin1Char('\\') + name;
}

void TfrmBaseToolPiaoJu::FollowStoredBillTemplate()
{
    const QString file = StoredBillTemplate(cdsData);
    if (file.isEmpty())
        return;
    TemplateFile = file;
    // The headings name the bill's own bank and sub-kind as well.
    if (m_face) {
        const Field *sub = cdsData->findField(QStringLiteral("PJChildName"));
        const Field *bank = cdsData->findField(QStringLiteral("ZhongHangName"));
        m_face->showHeadings(BillFace::trimmedBank(bank ? bank->asString() : QString()),
                             sub ? sub->asString() : QString());
    }
}

// ---- new bill and copy ---------------------------------------------------------

void TfrmBaseToolPiaoJu::SetStringField(const QString &name, const QString &value)
{
    Field *f = cdsData->fieldByName(name);
    if (value.isEmpty())
        f->clear();
    else
        f->setAsString(value);
}

void TfrmBaseToolPiaoJu::StartNewRow()
{
    // 1. the shown bill, with its pending changes, as the model of the new one
    cdsData->setReadOnly(false);
    auto previous = std::make_unique<ClientDataSet>();
    if (cdsData->isActive()) {
        cdsData->checkBrowseMode();
        previous->copyFrom(*cdsData);
    }
    // 2. an empty bill with every column
    OpenBill(QString());
    // 3. a new row
    cdsData->append();
    // 4. the shown bill's columns taken over
    if (previous->isActive() && !previous->isEmpty()) {
        previous->first();
        const Field *prevId = previous->findField(QStringLiteral("BillID"));
        if (prevId && !prevId->asString().isEmpty()) {
            for (Field *f : cdsData->fields()) {
                if (const Field *src = previous->findField(f->fieldName()))
                    f->setValue(src->value());
            }
        }
    }
    // 5. a new number, drawn and committed at once
    cdsData->fieldByName(QStringLiteral("BillID"))->setAsString(GetNewBillID(BillTypeID));
    // 6. today
    cdsData->fieldByName(QStringLiteral("CPDate"))->setAsDate(Clock::today());
    // 7. the operator
    SetStringField(QStringLiteral("CreateMan"), CurrentOperatorID);
    SetStringField(QStringLiteral("CreateManName"), CurrentOperatorName);
    // 8. not issued
    cdsData->fieldByName(QStringLiteral("State"))->setAsString(StateDraft);
}

void TfrmBaseToolPiaoJu::NewBill()
{
    RequireKindName(QStringLiteral("新增"));
    StartNewRow();
    cdsData->fieldByName(QStringLiteral("XiaoxieJiner"))->setAsFloat(0);
    cdsData->fieldByName(QStringLiteral("BiZhongName"))->setAsString(kRmb);
    SetStringField(QStringLiteral("PJTypeID"), BillTypeID);
    SetStringField(QStringLiteral("PJTypeName"), BillTypeName);
    cdsData->fieldByName(QStringLiteral("YSBillID"))->clear();
    cdsData->post();
    cdsData->edit();
}

void TfrmBaseToolPiaoJu::bbtnCopyClick()
{
    if (!QuerySaveBill())
        return;
    RequireKindName(QStringLiteral("复制"));
    StartNewRow();
    cdsData->fieldByName(QStringLiteral("PJID"))->clear();
    cdsData->fieldByName(QStringLiteral("YSBillID"))->clear();
    cdsData->fieldByName(QStringLiteral("BiZhongName"))->setAsString(kRmb);
    SetStringField(QStringLiteral("PJTypeID"), BillTypeID);
    SetStringField(QStringLiteral("PJTypeName"), BillTypeName);
    // The copied words may name the old currency: write them again for "人民币".
    UpdateDaxie();
    cdsData->post();
    cdsData->edit();
}

// ---- drawer --------------------------------------------------------------------

void TfrmBaseToolPiaoJu::FillDrawer(ClientDataSet *Drawer)
{
    HeadBankName = Drawer->fieldByName(QStringLiteral("ZongBankName"))->asString();
    cdsData->edit();
    const struct
    {
        const char *from;
        const char *to;
    } map[] = {{"CustomName", "CPName"},   {"SPSheng", "CPSheng"},          {"SPShi", "CPShi"},
               {"BankAcc", "CPBankAcc"},   {"BankName", "CPBankName"},      {"ZongBankName", "ZhongHangName"},
               {"ZFPassword", "ZFPassword"}};
    for (const auto &m : map)
        cdsData->fieldByName(QLatin1String(m.to))->setValue(Drawer->fieldByName(QLatin1String(m.from))->value());
    SetStringField(QStringLiteral("PJChildName"), SubType);
    cdsData->post();
}

// ---- save ----------------------------------------------------------------------

bool TfrmBaseToolPiaoJu::SaveData()
{
    const bool hasRow = cdsData->isActive() && !cdsData->isEmpty();
    const QVariant oldState = hasRow ? cdsData->fieldByName(QStringLiteral("State"))->value() : QVariant();
    try {
        cdsData->setReadOnly(false);
        cdsData->updateRecord();
        cdsData->checkBrowseMode();
        if (cdsData->isEmpty()) {
            // A failed delete can leave a pending deletion and no row: nothing to save.
            MsgBox::warning(this, MsgTitleHint, QStringLiteral("没有可保存的票据。"));
            return false;
        }
        // Saving issues the bill: an amount it cannot carry is refused before
        // anything is written (a void bill is not issued).
        if (cdsData->fieldByName(QStringLiteral("State"))->asString() != StateVoid) {
            const QString refusal = AmountRefusal();
            if (!refusal.isEmpty()) {
                MsgBox::warning(this, MsgTitleHint, refusal);
                return false;
            }
        }

        // What the creation step could not read is read now; without it no bill is stored.
        CompleteBill(QStringLiteral("保存"));

        // What the window read of a stored bill, checked against the stored row
        // inside the save.
        const LoadedBill loaded = loadedBill(cdsData);

        // Saving issues the bill; a void bill stays void.
        cdsData->edit();
        Field *state = cdsData->fieldByName(QStringLiteral("State"));
        if (state->asString() != StateVoid)
            state->setAsString(StateIssued);
        cdsData->post();

        // A purpose text not yet in the list is added in the save's own transaction,
        // so that another program saving at the same time cannot take its key; a
        // full list takes no more texts (the bill keeps its own).
        const QString purpose = cdsData->fieldByName(QStringLiteral("ZhaiYao"))->asString();
        bool listFull = false;
        ApplyDataSetWith(cdsData, TableName,
                         [&](DbConnection &conn) {
                             RequireUnchangedBill(conn, loaded);
                             listFull = !AddPurposeText(conn, purpose);
                         });

        cdsData->mergeChangeLog();
        SetModified(false);
        if (listFull && !m_purposeListFullTold) {
            m_purposeListFullTold = true;
            MsgBox::information(this, MsgTitleHint,
                                QStringLiteral("摘要列表已满（编号已用到999），摘要“%1”没有加入摘要列表。\n"
                                               "票据已保存，票据上的摘要不受影响。")
                                    .arg(purpose));
        }
        return true;
    } catch (const std::exception &e) {
        // The window keeps its edits and the state the bill had before the save;
        // the state is back before the error is shown, so that 状态 never reads
        // what was not stored.
        try {
            if (cdsData->isActive() && !cdsData->isEmpty()) {
                cdsData->edit();
                cdsData->fieldByName(QStringLiteral("State"))->setValue(oldState.isValid() ? oldState : dsNull());
                cdsData->post();
            }
        } catch (const std::exception &e2) {
            ErrorBox::show(e2);
        }
        ShowSaveError(e);
        return false;
    }
}

QString TfrmBaseToolPiaoJu::AmountRefusal() const
{
    // The form's digit cells; a window without a kind: as many as the capital
    // words reach (twelve integer digits).
    const int cells = m_kind ? m_kind->amountCells : 14;
    const Field *f = cdsData->findField(QStringLiteral("XiaoxieJiner"));
    const double amount = f && !f->isNull() ? f->asFloat() : 0.0;
    return AmountRefusal(amount, cells, QStringLiteral("出票金额"), true);
}

QString TfrmBaseToolPiaoJu::AmountRefusal(double amount, int cells, const QString &what, bool mustBePositive)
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

void TfrmBaseToolPiaoJu::ShowSaveError(const std::exception &e)
{
    // A missing value is named by the caption the window shows for its column.
    const auto *app = dynamic_cast<const AppError *>(&e);
    if (!app || app->field().isEmpty() || !m_face) {
        ErrorBox::show(e);
        return;
    }
    QString text = app->message();
    const QString named = QStringLiteral("（字段：") + app->field() + QStringLiteral("）");
    const QString caption = QStringLiteral("（字段：") + m_face->captionOf(app->field()) + QStringLiteral("）");
    if (text.contains(named))
        text.replace(named, caption);
    else
        text += caption;
    ErrorBox::showMessage(text);
}

void TfrmBaseToolPiaoJu::bbtnSaveClick()
{
    // A kind's window remembers the drawer and sub-kind at every click on 保存,
    // whatever the save's outcome.
    try {
        if (SaveData())
            bbtnRefreshClick();
    } catch (...) {
        if (m_face)
            m_face->rememberDrawer();
        throw;
    }
    if (m_face)
        m_face->rememberDrawer();
}

void TfrmBaseToolPiaoJu::bbtnRefreshClick()
{
    if (!QuerySaveBill())
        return;
    QString id;
    if (cdsData->isActive() && !cdsData->isEmpty())
        id = cdsData->fieldByName(QStringLiteral("BillID"))->asString();
    OpenBill(id);
}

// ---- commands ------------------------------------------------------------------

void TfrmBaseToolPiaoJu::bbtnAddClick()
{
    if (QuerySaveBill())
        NewBill();
}

void TfrmBaseToolPiaoJu::bbtnQueryClick()
{
    if (!QuerySaveBill())
        return;
    QString billID;
    if (SelectPiaoJu(BillTypeID, billID, QStringLiteral("选择票据")))
        OpenBill(billID);
}

void TfrmBaseToolPiaoJu::bbtnBlankOutClick()
{
    if (!cdsData->isActive() || cdsData->isEmpty())
        return;
    cdsData->edit();
    cdsData->fieldByName(QStringLiteral("State"))->setAsString(StateVoid);
    cdsData->post();
}

void TfrmBaseToolPiaoJu::bbtnDeleteClick()
{
    if (!cdsData->isActive() || cdsData->isEmpty())
        return;
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的删除？"), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    ControlsGuard pause(cdsData);
    cdsData->setReadOnly(false);
    cdsData->remove();
    cdsData->checkBrowseMode();
    ApplyDataSets({cdsData}, {TableName});
    OpenBill(QString());
}

void TfrmBaseToolPiaoJu::bbtnPreviewClick()
{
    PrintBill(bbtnPreview);
}

void TfrmBaseToolPiaoJu::bbtnPrintClick()
{
    PrintBill(bbtnPrint);
}

void TfrmBaseToolPiaoJu::bbtnModifyRPClick()
{
    DesignTemplate(TemplateFile);
}

// ---- field handlers ------------------------------------------------------------

void TfrmBaseToolPiaoJu::FieldChange(Field &Sender)
{
    const QString name = Sender.fieldName();
    if (sameName(name, "XiaoxieJiner")) {
        UpdateDaxie();
    } else if (sameName(name, "CPDate")) {
        const QDate d = Sender.isNull() ? Clock::today() : Sender.asDate();
        const DaxieDate w = DateToDaxie(d);
        cdsData->fieldByName(QStringLiteral("CPDateYear"))->setAsString(w.year);
        cdsData->fieldByName(QStringLiteral("CPDateMonth"))->setAsString(w.month);
        cdsData->fieldByName(QStringLiteral("CPDateDay"))->setAsString(w.day);
    } else if (sameName(name, "HPDaoQiRi")) {
        const QDate d = Sender.isNull() ? Clock::today() : Sender.asDate();
        const DaxieDate w = DateToDaxie(d);
        cdsData->fieldByName(QStringLiteral("HPDaoQiRiDX"))
            ->setAsString(w.year + QStringLiteral("年") + w.month + QStringLiteral("月") + w.day + QStringLiteral("日"));
    }
}

void TfrmBaseToolPiaoJu::FieldGetText(Field &Sender, QString &Text, bool)
{
    Text.clear();
    if (m_face)
        m_face->issueDateText(Sender, Text);
    if (!sameName(Sender.fieldName(), "State"))
        return;
    try {
        const QString code = NVL(Sender.value(), StateDraft).toString();
        if (code == StateDraft)
            Text = kStateTextDraft;
        else if (code == StateIssued)
            Text = kStateTextIssued;
        else if (code == StateVoid)
            Text = kStateTextVoid;
    } catch (...) {
        Text.clear();
    }
}

void TfrmBaseToolPiaoJu::UpdateDaxie()
{
    if (!m_face)
        return;
    const auto *showCurrency = findChild<QCheckBox *>(QStringLiteral("ckbBiZhong"));
    m_face->updateDaxie(showCurrency && showCurrency->isChecked());
}

// ---- handlers of a kind's face -------------------------------------------------
// Each runs the face's step; a window without a kind has no face and does nothing.

void TfrmBaseToolPiaoJu::dbCedtXiaoxieChange() { if (m_face) m_face->postAndEdit(); }
void TfrmBaseToolPiaoJu::dbedtCPBankNamePropertiesButtonClick() { if (m_face) m_face->pickDrawer(); }
void TfrmBaseToolPiaoJu::dbedtSPNamePropertiesButtonClick() { if (m_face) m_face->pickPayee(); }
void TfrmBaseToolPiaoJu::dbedtZhaiYaoPropertiesButtonClick() { if (m_face) m_face->pickPurpose(); }
void TfrmBaseToolPiaoJu::dbedtKMJPropertiesButtonClick() { if (m_face) m_face->pickSubject(QStringLiteral("KMJ")); }
void TfrmBaseToolPiaoJu::dbedtKMDPropertiesButtonClick() { if (m_face) m_face->pickSubject(QStringLiteral("KMD")); }
void TfrmBaseToolPiaoJu::dbedtBiZhongPropertiesButtonClick() { if (m_face) m_face->pickCurrency(); }
void TfrmBaseToolPiaoJu::ckbBiZhongPropertiesChange() { UpdateDaxie(); }
void TfrmBaseToolPiaoJu::cmbZPTypePropertiesChange() { if (m_face) m_face->subKindChanged(); }

// ---- state of the window -------------------------------------------------------

void TfrmBaseToolPiaoJu::SnapshotEditRow()
{
    m_editSnapshot.clear();
    for (const Field *f : cdsData->fields())
        m_editSnapshot << f->value();
}

bool TfrmBaseToolPiaoJu::PendingEditDiffers() const
{
    if (!cdsData->isActive())
        return false;
    switch (cdsData->state()) {
    case DataSetState::Insert:
        return cdsData->isModified();
    case DataSetState::Edit: {
        if (!cdsData->isModified())
            return false;
        const QList<Field *> fields = cdsData->fields();
        if (m_editSnapshot.size() != fields.size())
            return true;
        for (int i = 0; i < fields.size(); ++i)
            if (!sameValue(fields[i]->value(), m_editSnapshot[i]))
                return true;
        return false;
    }
    default:
        return false;
    }
}

bool TfrmBaseToolPiaoJu::EditorHoldsChange() const
{
    const QList<FieldLink *> links = findChildren<FieldLink *>();
    for (const FieldLink *link : links)
        if (link->dataSet() == cdsData && link->isModified())
            return true;
    return false;
}

void TfrmBaseToolPiaoJu::NotePendingEdit()
{
    if (!cdsData->isActive())
        return;
    cdsData->updateRecord();
    if (PendingEditDiffers()) {
        SetModified(true);
        SetAskOnClose(true);
    }
}

bool TfrmBaseToolPiaoJu::QuerySaveBill()
{
    NotePendingEdit();
    return QuerySave();
}

void TfrmBaseToolPiaoJu::UpdateControls()
{
    TfrmBaseTool::UpdateControls();
    const bool active = cdsData->isActive();
    const bool pending = PendingEditDiffers() || EditorHoldsChange();
    if (active) {
        SetModified(cdsData->changeCount() > 0 || pending);
        // Typed changes not yet posted are asked about on close as well.
        if (pending)
            SetAskOnClose(true);
    }
    const bool hasRow = active && !cdsData->isEmpty();
    QString state;
    if (hasRow)
        state = cdsData->fieldByName(QStringLiteral("State"))->asString();

    bbtnSave->setEnabled(Modified() && hasRow);
    bbtnPreview->setEnabled(hasRow && state == StateIssued);
    bbtnPrint->setEnabled(bbtnPreview->isEnabled());
    bbtnBlankOut->setEnabled(hasRow && state == StateIssued);
    bbtnDelete->setEnabled(state == StateVoid);
    bbtnCopy->setEnabled(hasRow);
    bbtnAdd->setEnabled(true);
    bbtnQuery->setEnabled(true);
    bbtnModifyRP->setEnabled(true);
    bbtnExit->setEnabled(true);
    if (m_face)
        m_face->updateControls();
}

// ---- templates, preview, print, design -----------------------------------------

QString TfrmBaseToolPiaoJu::ResolveTemplatePath(const QString &templateFile)
{
    QString rel = templateFile;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.isEmpty() || QDir::isAbsolutePath(rel))
        return {};
    const QString reportDir = AppDirs::programDir() + QStringLiteral("Report");
    const QFileInfo file(reportDir + QLatin1Char('/') + rel);
    if (!file.exists() || !file.isFile())
        return {};
    // The file must lie inside Report/, whatever the text (bank, sub-kind) held.
    const QString root = QFileInfo(reportDir).canonicalFilePath();
    const QString path = file.canonicalFilePath();
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

ReportRowLookup TfrmBaseToolPiaoJu::ReportRow(const ClientDataSet *bill) const
{
    return reportRowFromDataSet(bill);
}

void TfrmBaseToolPiaoJu::PrintBill(QAction *Button)
{
    if (TemplateFile.isEmpty())
        return;

    // An issued bill with unsaved edits: the register holds another bill than the
    // screen. Yes saves and prints the saved bill; No prints the stored bill (the
    // window keeps its edits); Cancel prints nothing.
    const ClientDataSet *bill = cdsData;
    QString templateFile = TemplateFile;
    std::unique_ptr<ClientDataSet> stored;
    if (cdsData->isActive() && !cdsData->isEmpty()) {
        NotePendingEdit();
        if (cdsData->changeCount() > 0 || PendingEditDiffers()) {
            const auto answer = MsgBox::show(this, {QMessageBox::Question, MsgTitleHint, MsgDataModified,
                                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                    QMessageBox::Yes});
            if (answer == QMessageBox::Yes) {
                if (!SaveData())
                    return;
                OpenBill(cdsData->fieldByName(QStringLiteral("BillID"))->asString());
                templateFile = TemplateFile;
                if (cdsData->isEmpty())
                    return;
            } else if (answer == QMessageBox::No) {
                stored.reset(OpenQuery(QStringLiteral("Select * From PiaoJu Where BillID = ") +
                                       SqlDialect::quote(cdsData->fieldByName(QStringLiteral("BillID"))->asString())));
                if (!stored || stored->isEmpty()) {
                    MsgBox::warning(this, MsgTitleHint, QStringLiteral("该票据尚未保存，没有可打印的票据。"));
                    return;
                }
                bill = stored.get();
                // The stored bill prints through the template of its own bank and sub-kind.
                const QString own = StoredBillTemplate(bill);
                if (!own.isEmpty())
                    templateFile = own;
            } else {
                return;
            }
        }
    }

    const QString path = ResolveTemplatePath(templateFile);
    if (path.isEmpty()) {
        MsgBox::show(this, MsgBox::untitledError(MsgTemplateMissing()));
        return;
    }

    if (Field *f = cdsData->findField(QStringLiteral("CPDate")))
        f->setOnGetText({});
    TfrmDefPreview2 *preview = nullptr;
    auto finish = [&] {
        delete preview;
        const FieldGetTextHook getText = [this](Field &f, QString &text, bool display) {
            FieldGetText(f, text, display);
        };
        if (Field *f = cdsData->findField(QStringLiteral("CPDate")))
            f->setOnGetText(getText);
        if (Field *f = cdsData->findField(QStringLiteral("HPDaoQiRi")))
            f->setOnGetText(getText);
    };
    try {
        preview = new TfrmDefPreview2(nullptr);
        RMReportMain->loadFromFile(path);
        preview->setReport(RMReportMain);
        // The report reads the bill's one row; "¤" prints its currency's sign.
        RMReportMain->setRow(ReportRow(bill));
        const Field *currency = bill->findField(QStringLiteral("BiZhongName"));
        RMReportMain->setCurrencySign(BillFace::currencySymbolOf(currency ? currency->asString() : QString()));
        if (Button == bbtnPrint) {
            // A direct print never prints the scanned blank form, nor reads its
            // file: it is hidden before the report is prepared.
            RMReportMain->setObjectVisible(QStringLiteral("Picture1"), false);
            RMReportMain->prepare();
            preview->RMPreview1->print();
        } else {
            RMReportMain->prepare();
            Modal::exec(preview);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmBaseToolPiaoJu::DesignTemplate(const QString &FileName)
{
    if (FileName.isEmpty())
        return;
    for (const char *name : {"CPDate", "HPDaoQiRi"})
        if (Field *f = cdsData->findField(QLatin1String(name)))
            f->setOnGetText({});
    auto finish = [this] {
        const FieldGetTextHook getText = [this](Field &f, QString &text, bool display) {
            FieldGetText(f, text, display);
        };
        for (const char *name : {"CPDate", "HPDaoQiRi"})
            if (Field *f = cdsData->findField(QLatin1String(name)))
                f->setOnGetText(getText);
    };
    try {
        const QString path = ResolveTemplatePath(FileName);
        if (!path.isEmpty())
            DesignBillTemplate(path, cdsData->fieldNames(), this);
        else
            MsgBox::show(this, MsgBox::untitledError(MsgTemplateMissing()));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
