/*
 * Registers blank bill numbers. The left grid lists bill kinds, and the right grid lists the
 * registered numbers of the chosen kind. Both datasets belong to a TBlankRegister, which loads,
 * checks, adds, removes and saves rows; this window only drives it and mirrors its pending changes
 * into the modified flag. Moving to another kind reloads the rows, but only after QuerySave allows
 * unsaved changes to be dropped or saved. Adding a range of numbers for the chosen drawer account
 * saves at once. A keyword box filters the rows on a timer.
 */
#include "bills/NewPiaoJuFrm.h"
#include "ui_NewPiaoJuFrm.h"

#include "core/PubConstant.h"
#include "core/QXPubDataCenter.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "system/windowfactory.h"
#include "ui/application.h"
#include "ui/checkboxdelegate.h"
#include "ui/datagrid.h"
#include "ui/dropdownkey.h"
#include "ui/gridprinter.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

QX_REGISTER_WINDOW(TfrmNewPiaoJu)

namespace {

// These are the key and name fields of the kind dataset, read on every kind change, range add and
// print title.
const QString fKindID = QStringLiteral("BillClassSID");
const QString fKindName = QStringLiteral("BillClassName");

struct Column
{
    const char *field;
    const char *caption;
};

// The register's columns, left to right; every other field stays off screen.
const Column registerColumns[] = {
    {"SID", "流水号"},          {"PJTypeID", "票据类型编号"}, {"BankName", "开户银行"},
    {"BankAcc", "开户行账号"},  {"PJSID", "票据号码"},        {"ZongBankName", "总行名称"},
    {"BankHangHao", "银行行号"}, {"BiZhongName", "币种"},      {"State", "状态"},
};

// The kind list shows just these two fields under their captions.
const Column kindColumns[] = {
    {"BillClassSID", "票据类型编号"},
    {"BillClassName", "票据类型名称"},
};

// Shows the listed fields under their captions and hides every other one.
void showOnly(ClientDataSet *ds, const Column *begin, const Column *end)
{
    // Field names are compared ignoring case. A field that matches no entry stays hidden, and the
    // caption comes from the matching entry.
    for (Field *f : ds->fields()) {
        f->setVisible(false);
        for (const Column *c = begin; c != end; ++c)
            if (f->fieldName().compare(QLatin1String(c->field), Qt::CaseInsensitive) == 0) {
                f->setVisible(true);
                f->setDisplayLabel(QString::fromUtf8(c->caption));
            }
    }
}

} // namespace

TfrmNewPiaoJu::TfrmNewPiaoJu(QWidget *owner)
    : TfrmBaseTool(owner), ui(new Ui::TfrmNewPiaoJu)
{
    setWindowTitle(QStringLiteral("新票据登记"));
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    page->setObjectName(QStringLiteral("plClient"));
    lay->addWidget(page);

    // The register owns both datasets. cdsLeft and cdsGrid are only views of them and are never
    // deleted here.
    Register = new TBlankRegister(this);
    cdsLeft = Register->kinds();
    cdsGrid = Register->rows();

    ui->dbgDataLeft->setReadOnly(true);
    ui->dbgDataLeft->setDataSet(cdsLeft);
    ui->dbgData->setReadOnly(true);
    ui->dbgData->setDataSet(cdsGrid);
    ui->dbgData->setKeyFieldNames(QStringLiteral("SID"));
    ui->dbgData->setFooterCountField(QStringLiteral("PJSID"));
    // The state column is drawn as a check box. Presumably the value "1" is the checked state.
    m_stateDelegate = new CheckBoxDelegate(QStringLiteral("1"), this);
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    // The kind list starts narrow and does not grow; the row grid takes all extra width.
    ui->Splitter1->setSizes({230, 750});

    dxComponentPrinterMain = new GridPrinter(this);
    dxComponentPrinterMain->setObjectName(QStringLiteral("dxComponentPrinterMain"));
    dxComponentPrinterMain->setGrid(ui->dbgData);

    m_keyword = new KeywordFilter(ui->edtPosition, this);
    m_keyword->timer()->setObjectName(QStringLiteral("timChange"));
    // Filtering runs only after the timer fires, so typing does not refilter on every key.
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { ErrorBox::guard([this] { timChangeTimer(); }); });

    // Either ellipsis button, or Alt+Down / F4 in either box, opens the
    // drawer-account picker.
    for (QLineEdit *box : {ui->edtCPBankAcc, ui->edtCPBankName}) {
        // The same picker is added to both drawer boxes, and both fill all four drawer fields.
        QAction *a = box->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                    QLineEdit::TrailingPosition);
        a->setObjectName(box->objectName() + QStringLiteral("Button"));
        DropDownKey::attach(box, a);
        a->setToolTip(QStringLiteral("选择本单位账户"));
        connect(a, &QAction::triggered, this,
                [this] { ErrorBox::guard([this] { edtCPBankNamePropertiesButtonClick(); }); });
    }
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { cxButton1Click(); }); });

    bbtnDelDetail->setVisible(true);
    // The order is save and refresh, a separator, then delete, Excel, print and exit.
    LinkButtons({bbtnSave, bbtnRefresh});
    BarManager->addSeparator();
    LinkButtons({bbtnDelDetail, bbtnExcel, bbtnPrint, bbtnExit});
    connect(bbtnSave, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnSaveClick(); }); });
    connect(bbtnRefresh, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnRefreshClick(); }); });
    connect(bbtnDelDetail, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnDelDetailClick(); }); });
    connect(bbtnExcel, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnExcelClick(); }); });
    connect(bbtnPrint, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnPrintClick(); }); });
}

TfrmNewPiaoJu::~TfrmNewPiaoJu()
{
    // The grids go before their datasets.
    ui->dbgData->setDataSet(nullptr);
    // Both grids are detached before ui goes, because the datasets they show live in the register.
    ui->dbgDataLeft->setDataSet(nullptr);
    delete ui;
}

// The base setup runs first, then the ask-on-close flag, then the kinds, whose first row loads the
// grid through KindChanged.
void TfrmNewPiaoJu::FormCreate()
{
    TfrmBaseTool::FormCreate();
    // Rows added or deleted and not yet saved are never dropped without a
    // question: 刷新, another kind and closing ask first.
    SetAskOnClose(true);
    LoadKinds();
    KindChanged();
}

void TfrmNewPiaoJu::NoteChanges()
{
    // The modified flag follows the register's pending changes rather than any edit in the grids.
    SetModified(Register->hasChanges());
}

// ---- loading ----------------------------------------------------------------

void TfrmNewPiaoJu::LoadKinds()
{
    // The scroll hook is off while the kinds load, so each row passed on the way does not reload
    // the grid. The guard reattaches it even if loading throws.
    cdsLeft->setHook(DataSetEvent::AfterScroll, {});
    const auto attach = qScopeGuard([this] {
        cdsLeft->setHook(DataSetEvent::AfterScroll, [this](ClientDataSet &) { cdsLeftAfterScroll(); });
    });
    {
        ControlsGuard pause(cdsLeft);
        Register->loadKinds();
        showOnly(cdsLeft, std::begin(kindColumns), std::end(kindColumns));
    }
    // The columns are rebuilt only after the paused dataset resumes, so they see the final visible
    // fields and captions.
    ui->dbgDataLeft->rebuildColumns();
    ui->dbgDataLeft->setHeaderCentered(-1);
    ui->dbgDataLeft->bestFit();
}

void TfrmNewPiaoJu::KindChanged()
{
    // The flag is brought up to date first, so QuerySave asks only when the register really holds
    // unsaved rows.
    NoteChanges();
    if (!QuerySave()) {
        // The rows stay, and so does their kind: the list goes back to it.
        ShowLoadedKind();
        return;
    }
    // With no kind row, the kind is empty and the grid loads for an empty kind code.
    const QString kind =
        cdsLeft->isActive() && !cdsLeft->isEmpty() ? cdsLeft->fieldByName(fKindID)->asString() : QString();
    LoadGrid(kind);
    // The kind is recorded only after a successful load, so ShowLoadedKind can return the list to
    // it.
    m_loadedKind = kind;
    NoteChanges();
}

void TfrmNewPiaoJu::ShowLoadedKind()
{
    if (!cdsLeft->isActive() || cdsLeft->isEmpty())
        return;
    // If the list already shows the loaded kind, nothing moves.
    if (cdsLeft->fieldByName(fKindID)->asString() == m_loadedKind)
        return;
    // The hook is off while locating, or the move back would call KindChanged and ask the question
    // again.
    cdsLeft->setHook(DataSetEvent::AfterScroll, {});
    const auto attach = qScopeGuard([this] {
        cdsLeft->setHook(DataSetEvent::AfterScroll, [this](ClientDataSet &) { cdsLeftAfterScroll(); });
    });
    cdsLeft->locate(fKindID, m_loadedKind);
}

void TfrmNewPiaoJu::LoadGrid(const QString &KindCode)
{
    // The filter is off during the load, and the guard puts it back afterwards. Any keyword still
    // in the box then applies to the new rows, provided filtering is on.
    cdsGrid->setOnFilterRecord({});
    const auto attach = qScopeGuard(
        [this] { cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return FilterRecord(ds); }); });
    {
        ControlsGuard pause(cdsGrid);
        Register->load(KindCode);
        // The register's condition is kept as WhereText once the rows are in.
        WhereText = Register->condition();
        SetGridFields();
    }
    SetGridColumns();
}

void TfrmNewPiaoJu::SetGridFields()
{
    showOnly(cdsGrid, std::begin(registerColumns), std::end(registerColumns));
}

void TfrmNewPiaoJu::SetGridColumns()
{
    DataGrid *g = ui->dbgData;
    g->rebuildColumns();
    int position = 0;
    // Columns are placed in the list's order. A listed field with no column is skipped without
    // taking a position, so later ones close up.
    for (const Column &c : registerColumns) {
        const int col = g->columnForField(QLatin1String(c.field));
        if (col < 0)
            continue;
        g->moveColumn(col, position++);
    }
    g->setColumnVisible(g->columnForField(QStringLiteral("BiZhongName")), false);
    const int state = g->columnForField(QStringLiteral("State"));
    // The delegate is set only when a State column exists.
    if (state >= 0)
        g->view()->setItemDelegateForColumn(state, m_stateDelegate);
    g->setHeaderCentered(-1);
    g->bestFit();
}

// ---- filter -------------------------------------------------------------------

bool TfrmNewPiaoJu::FilterRecord(ClientDataSet &DataSet)
{
    // A row is kept when it matches the current keyword text. This runs only while filtering is
    // on.
    return KeywordFilter::matches(DataSet, ui->edtPosition->text());
}

void TfrmNewPiaoJu::timChangeTimer()
{
    if (!cdsGrid->isActive())
        return;
    // Switching filtering off then on again makes the dataset test every row against the new text.
    // Empty text leaves it off, showing all rows.
    cdsGrid->setFiltered(false);
    if (!ui->edtPosition->text().isEmpty())
        cdsGrid->setFiltered(true);
}

void TfrmNewPiaoJu::cdsLeftAfterScroll()
{
    // The scroll hook runs KindChanged under the error box, so a failed load is shown and not
    // thrown out of the dataset.
    ErrorBox::guard([this] { KindChanged(); });
}

// ---- drawer account ---------------------------------------------------------------

void TfrmNewPiaoJu::edtCPBankNamePropertiesButtonClick()
{
    bool picked = false;
    QVariant customID;
    QVariant name;
    // The picker returns a dataset the caller owns, deleted when this method ends. A cancelled
    // pick, or an empty or inactive result, leaves the drawer fields unchanged.
    const std::unique_ptr<ClientDataSet> ds(SelectCPDanWei(picked, customID, name));
    if (!picked || !ds || !ds->isActive() || ds->isEmpty())
        return;
    DrawerBankAcc = ds->fieldByName(QStringLiteral("BankAcc"))->asString();
    DrawerBankName = ds->fieldByName(QStringLiteral("BankName"))->asString();
    DrawerZongBankName = ds->fieldByName(QStringLiteral("ZongBankName"))->asString();
    DrawerBankHangHao = ds->fieldByName(QStringLiteral("BankHangHao"))->asString();
    ui->edtCPBankName->setText(DrawerBankName);
    ui->edtCPBankAcc->setText(DrawerBankAcc);
    ui->edtCPBankName->setCursorPosition(0);
    ui->edtCPBankAcc->setCursorPosition(0);
}

// ---- adding a range -------------------------------------------------------------------

TBlankRegister::Account TfrmNewPiaoJu::DrawerAccount() const
{
    // The order is head-office bank, bank name, account, then bank number. The register reads it
    // in that order.
    return {DrawerZongBankName, DrawerBankName, DrawerBankAcc, DrawerBankHangHao};
}

void TfrmNewPiaoJu::cxButton1Click()
{
    // A missing grid or kind, an empty kind ID, or an empty begin or end box ends the call
    // silently.
    if (!cdsGrid->isActive() || !cdsLeft->isActive() || cdsLeft->isEmpty())
        return;
    const QString kindID = cdsLeft->fieldByName(fKindID)->asString();
    if (kindID.isEmpty())
        return;
    const QString kindName = cdsLeft->fieldByName(fKindName)->asString();

    const QString beginText = ui->edtBegin->text().trimmed();
    const QString endText = ui->edtEnd->text().trimmed();
    if (beginText.isEmpty() || endText.isEmpty())
        return;
    // Each refusal says what is wrong; nothing is added and the boxes keep their text.
    const QString refusal = Register->rangeRefusal(beginText, endText, DrawerAccount());
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, MsgTitleHint, refusal);
        return;
    }

    bool saved = false;
    {
        // Ten thousand numbers checked, added and saved: a wait a clerk sees.
        WaitCursor wait;
        ControlsGuard pause(cdsGrid);
        // A row refused on the way: shown, and nothing of the range stays.
        try {
            // WaitCursor and ControlsGuard are locals of this block, so every return inside it
            // restores the cursor and resumes the grid.
            if (!Register->addRange(beginText, endText, kindID, kindName, DrawerAccount()))
                return;
        } catch (const std::exception &e) {
            ErrorBox::show(e);
            return;
        }
        NoteChanges();
        // Pending deletions are saved with the new rows; a failure is shown by
        // the save and leaves the rows in the grid unsaved, and the boxes keep
        // the range.
        saved = SaveData();
    }
    // The boxes are cleared only after a successful save. After a failed save the operator can
    // retry without typing the range again.
    if (saved) {
        ui->edtBegin->clear();
        ui->edtEnd->clear();
    }
    ui->dbgData->bestFit(); // the new rows readable in full
}

// ---- commands ------------------------------------------------------------------------

bool TfrmNewPiaoJu::SaveData()
{
    try {
        // On success the flag is cleared directly. On failure it is recomputed from what the
        // register still holds, and the error is shown, not thrown.
        Register->save();
        SetModified(false);
        return true;
    } catch (const std::exception &e) {
        NoteChanges();
        ErrorBox::show(e);
        return false;
    }
}

void TfrmNewPiaoJu::bbtnSaveClick()
{
    // A successful save leaves nothing unsaved, so the refresh reloads the kind without a
    // question.
    if (SaveData())
        bbtnRefreshClick();
}

// A refresh goes through KindChanged, so unsaved rows are asked about first.
void TfrmNewPiaoJu::bbtnRefreshClick() { KindChanged(); }

void TfrmNewPiaoJu::bbtnDelDetailClick()
{
    // A stored row deleted is a change the log keeps until the next save, so the
    // window is modified without counting the log's rows; only an added row not
    // yet saved leaves no trace and may leave the log empty.
    if (Register->removeCurrent())
        SetModified(true);
    else
        NoteChanges();
}

void TfrmNewPiaoJu::bbtnExcelClick() { ExportToExcel(ui->dbgData); }

void TfrmNewPiaoJu::bbtnPrintClick()
{
    QString title = windowTitle();
    // The printed title carries the chosen kind's name in full-width brackets when a kind exists.
    if (cdsLeft->isActive() && !cdsLeft->isEmpty())
        title += QStringLiteral("（") + cdsLeft->fieldByName(fKindName)->asString() + QStringLiteral("）");
    dxComponentPrinterMain->setTitle(title);
    dxComponentPrinterMain->preview(this);
}

void TfrmNewPiaoJu::UpdateControls()
{
    TfrmBaseTool::UpdateControls();
    if (cdsGrid->isActive())
        SetModified(Register->hasChanges());
    bbtnSave->setEnabled(Modified());
    const bool rows = cdsGrid->isActive() && !cdsGrid->isEmpty();
    // Print, Excel and delete show only while the grid has rows.
    bbtnPrint->setVisible(rows);
    bbtnExcel->setVisible(rows);
    bbtnDelDetail->setVisible(rows);
}

#include "moc_NewPiaoJuFrm.cpp"
