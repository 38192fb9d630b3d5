#include "bills/BaseToolPiaoJuFrm.h"

#include "bills/BillFace.h"
#include "bills/BillPrint.h"
#include "bills/BillKinds.h"
#include "bills/DefPreview2.h"
#include "core/PubConstant.h"
#include "core/QXPubDataCenter.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "dataset/fieldlink.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "report/reportengine.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QToolBar>

namespace {

// Runs fn; an exception it raises is shown in the default error box, so that no
// handler's failure escapes into the event loop.
void guarded(const std::function<void()> &fn)
{
    ErrorBox::guard(fn);
}

} // namespace

namespace {

// The kind of a code; a code of no kind raises.
const BillKind &kindOf(const QString &kindCode)
{
    const BillKind *kind = BillKinds::byCode(kindCode);
    if (!kind)
        throw AppError(QStringLiteral("未知的票据类型：") + kindCode);
    return *kind;
}

} // namespace

TfrmBaseToolPiaoJu::TfrmBaseToolPiaoJu(QWidget *owner, const QString &kindCode)
    : TfrmBaseTool(owner)
    , m_kind(kindOf(kindCode))
    , m_bill(new TBill(m_kind, this))
    , cdsData(m_bill->dataSet())
{
    setWindowTitle(QStringLiteral("票据基类"));

    // Every insert, edit, post and delete of the bill marks the window modified
    // and makes it ask before closing.
    connect(m_bill, &TBill::touched, this, [this] { cdsDataBeforePost(*cdsData); });
    connect(m_bill, &TBill::purposeListFull, this, [this](const QString &purpose) { m_purposeNotListed = purpose; });
    connect(m_bill, &TBill::stateNotRestored, this, [](const QString &reason) { ErrorBox::showMessage(reason); });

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

    BillFace::Handlers h;
    h.pickDrawer = [this] { dbedtCPBankNamePropertiesButtonClick(); };
    h.pickPayee = [this] { dbedtSPNamePropertiesButtonClick(); };
    h.pickPurpose = [this] { dbedtZhaiYaoPropertiesButtonClick(); };
    h.pickDebit = [this] { dbedtKMJPropertiesButtonClick(); };
    h.pickCredit = [this] { dbedtKMDPropertiesButtonClick(); };
    h.pickCurrency = [this] { dbedtBiZhongPropertiesButtonClick(); };
    m_face = new BillFace(*m_bill, this, m_kind, std::move(h));
}

TfrmBaseToolPiaoJu::~TfrmBaseToolPiaoJu() = default;

QWidget *TfrmBaseToolPiaoJu::NewBillPage()
{
    return new QWidget(ClientArea());
}

void TfrmBaseToolPiaoJu::InstallBillPage(QWidget *page)
{
    m_face->installPage(page, ClientArea());
}

// ---- creation and show ---------------------------------------------------------

void TfrmBaseToolPiaoJu::FormCreate()
{
    TableName = BillTableName;
    m_bill->takeKindStrings();
    TfrmBaseTool::FormCreate();
    NewBill();
    m_bill->restoreDrawer();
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

void TfrmBaseToolPiaoJu::OpenBill(const QString &BillID)
{
    m_bill->open(BillID);
}

// ---- new bill and copy ---------------------------------------------------------

void TfrmBaseToolPiaoJu::NewBill()
{
    m_bill->newBill();
}

void TfrmBaseToolPiaoJu::bbtnCopyClick()
{
    if (!QuerySaveBill())
        return;
    m_bill->copy();
}

void TfrmBaseToolPiaoJu::FillDrawer(ClientDataSet *Drawer)
{
    m_bill->fillDrawer(Drawer);
}

// ---- save ----------------------------------------------------------------------

bool TfrmBaseToolPiaoJu::SaveData()
{
    m_purposeNotListed.clear();
    try {
        QString refusal;
        if (m_bill->save(refusal) == TBill::SaveResult::Refused) {
            MsgBox::warning(this, MsgTitleHint, refusal);
            return false;
        }
    } catch (const std::exception &e) {
        // The bill keeps its edits and the state it had before the save.
        ShowSaveError(e);
        return false;
    }
    SetModified(false);
    if (!m_purposeNotListed.isEmpty())
        MsgBox::information(this, MsgTitleHint,
                            QStringLiteral("摘要列表已满（编号已用到999），摘要“%1”没有加入摘要列表。\n"
                                           "票据已保存，票据上的摘要不受影响。")
                                .arg(m_purposeNotListed));
    return true;
}

QString TfrmBaseToolPiaoJu::AmountRefusal() const
{
    return m_bill->amountRefusal();
}

void TfrmBaseToolPiaoJu::ShowSaveError(const std::exception &e)
{
    // A missing value is named by the caption the window shows for its column.
    const auto *app = dynamic_cast<const AppError *>(&e);
    if (!app || app->field().isEmpty()) {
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
        m_bill->rememberDrawer();
        throw;
    }
    m_bill->rememberDrawer();
}

void TfrmBaseToolPiaoJu::bbtnRefreshClick()
{
    if (!QuerySaveBill())
        return;
    OpenBill(m_bill->text(QStringLiteral("BillID")));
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
    if (SelectPiaoJu(m_bill->BillTypeID, billID, QStringLiteral("选择票据")))
        OpenBill(billID);
}

void TfrmBaseToolPiaoJu::bbtnBlankOutClick()
{
    // The bill refuses what it may not do (a bill not issued, changes not saved).
    try {
        m_bill->blankOut();
    } catch (const AppError &e) {
        MsgBox::warning(this, MsgTitleHint, e.message());
    }
}

void TfrmBaseToolPiaoJu::bbtnDeleteClick()
{
    if (!m_bill->hasRow())
        return;
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的删除？"), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Another program changed or deleted the bill since it was read: nothing
    // is deleted, and what is stored now is shown, as a refused print does.
    if (m_bill->remove() == TBill::RemoveResult::Changed) {
        const QString billID = m_bill->text(QStringLiteral("BillID"));
        MsgBox::warning(this, MsgTitleHint, TBill::MsgDeleteChanged());
        OpenBill(billID);
    }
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
    DesignTemplate(m_bill->TemplateFile);
}

// ---- field handlers ------------------------------------------------------------

void TfrmBaseToolPiaoJu::FieldChange(Field &Sender)
{
    m_bill->fieldChange(Sender);
}

void TfrmBaseToolPiaoJu::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    m_bill->fieldGetText(Sender, Text, DisplayText);
}

void TfrmBaseToolPiaoJu::UpdateDaxie()
{
    m_bill->updateDaxie();
}

// ---- handlers of the face ------------------------------------------------------
// Each runs the face's step.

void TfrmBaseToolPiaoJu::dbedtCPBankNamePropertiesButtonClick() { m_face->pickDrawer(); }
void TfrmBaseToolPiaoJu::dbedtSPNamePropertiesButtonClick() { m_face->pickPayee(); }
void TfrmBaseToolPiaoJu::dbedtZhaiYaoPropertiesButtonClick() { m_face->pickPurpose(); }
void TfrmBaseToolPiaoJu::dbedtKMJPropertiesButtonClick() { m_face->pickSubject(QStringLiteral("KMJ")); }
void TfrmBaseToolPiaoJu::dbedtKMDPropertiesButtonClick() { m_face->pickSubject(QStringLiteral("KMD")); }
void TfrmBaseToolPiaoJu::dbedtBiZhongPropertiesButtonClick() { m_face->pickCurrency(); }

// ---- state of the window -------------------------------------------------------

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
    m_bill->updateRecord();
    if (m_bill->pendingEditDiffers()) {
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
    const bool pending = m_bill->pendingEditDiffers() || EditorHoldsChange();
    if (active) {
        SetModified(m_bill->hasChanges() || pending);
        // Typed changes not yet posted are asked about on close as well.
        if (pending)
            SetAskOnClose(true);
    }
    const bool hasRow = m_bill->hasRow();

    // What the bill allows is the bill's to say.
    bbtnSave->setEnabled(Modified() && hasRow);
    bbtnPreview->setEnabled(m_bill->canPrint());
    bbtnPrint->setEnabled(bbtnPreview->isEnabled());
    bbtnBlankOut->setEnabled(m_bill->canVoid());
    bbtnDelete->setEnabled(m_bill->canDelete());
    bbtnCopy->setEnabled(hasRow);
    bbtnAdd->setEnabled(true);
    bbtnQuery->setEnabled(true);
    bbtnModifyRP->setEnabled(true);
    bbtnExit->setEnabled(true);
    m_face->updateControls();
}

// ---- templates, preview, print, design -----------------------------------------

bool TfrmBaseToolPiaoJu::PaymentPasswordShown() const
{
    return false;
}

void TfrmBaseToolPiaoJu::PrintBill(QAction *Button)
{
    if (m_bill->TemplateFile.isEmpty())
        return;

    // An issued bill with unsaved edits: the register holds another bill than the
    // screen. Yes saves and prints the saved bill; No prints the stored bill (the
    // window keeps its edits); Cancel prints nothing.
    bool keepsEdits = false;
    if (m_bill->hasRow()) {
        NotePendingEdit();
        if (m_bill->hasChanges() || m_bill->pendingEditDiffers()) {
            const auto answer = MsgBox::show(this, {QMessageBox::Question, MsgTitleHint, MsgDataModified,
                                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                    QMessageBox::Yes});
            if (answer == QMessageBox::Yes) {
                if (!SaveData())
                    return;
                OpenBill(m_bill->text(QStringLiteral("BillID")));
            } else if (answer == QMessageBox::No) {
                keepsEdits = true;
            } else {
                return;
            }
        }
    }

    TBillPrintJob job(*m_bill, *RMReportMain);
    job.setStoredBillsTemplate(keepsEdits);
    job.setPasswordShown(PaymentPasswordShown());
    const bool direct = Button == bbtnPrint;
    switch (job.prepare(direct ? TBillPrintJob::Output::Print : TBillPrintJob::Output::Preview)) {
    case TBillPrintJob::Outcome::Ready:
        break;
    case TBillPrintJob::Outcome::NoTemplate:
    case TBillPrintJob::Outcome::NotPrintable:
        return;
    case TBillPrintJob::Outcome::TemplateMissing:
        MsgBox::show(this, MsgBox::untitledError(TBillPrintJob::MsgTemplateMissing()));
        return;
    case TBillPrintJob::Outcome::Changed:
        // What is stored now is shown, unless the window keeps edits of its own.
        MsgBox::warning(this, MsgTitleHint, TBillPrintJob::MsgChanged());
        if (!keepsEdits)
            OpenBill(m_bill->text(QStringLiteral("BillID")));
        return;
    }
    bool changed = false;
    if (direct) {
        changed = job.print(this) == TBillPrintJob::Printed::Changed;
        if (changed)
            MsgBox::warning(this, MsgTitleHint, TBillPrintJob::MsgChanged());
    } else {
        TfrmDefPreview2 preview(nullptr);
        preview.setReport(RMReportMain);
        preview.setPrintJob(&job);
        Modal::exec(&preview);
        changed = preview.storedBillChanged();
    }
    // Voided, changed or deleted while the dialog or the preview was open: what
    // is stored now is shown, unless the window keeps edits of its own.
    if (changed && !keepsEdits)
        OpenBill(m_bill->text(QStringLiteral("BillID")));
}

void TfrmBaseToolPiaoJu::DesignTemplate(const QString &FileName)
{
    if (FileName.isEmpty())
        return;
    const TBill::DateTextsOff datesOff(*m_bill, {QStringLiteral("CPDate"), QStringLiteral("HPDaoQiRi")});
    const QString path = TBillPrintJob::ResolveTemplatePath(FileName);
    if (!path.isEmpty())
        DesignBillTemplate(path, cdsData->fieldNames(), this);
    else
        MsgBox::show(this, MsgBox::untitledError(TBillPrintJob::MsgTemplateMissing()));
}
