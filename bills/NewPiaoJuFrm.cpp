#include "bills/NewPiaoJuFrm.h"
#include "ui_NewPiaoJuFrm.h"

#include "core/PubConstant.h"
#include "core/QXPubDataCenter.h"
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "db/dbconnection.h"
#include "db/sqldialect.h"
#include "system/windowfactory.h"
#include "ui/application.h"
#include "ui/checkboxdelegate.h"
#include "ui/datagrid.h"
#include "ui/gridprinter.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

QX_REGISTER_WINDOW(TfrmNewPiaoJu)

namespace {

const QString fSID = QStringLiteral("SID");
const QString fBillID = QStringLiteral("BillID");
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

const Column kindColumns[] = {
    {"BillClassSID", "票据类型编号"},
    {"BillClassName", "票据类型名称"},
};

// Shows the listed fields under their captions and hides every other one.
void showOnly(ClientDataSet *ds, const Column *begin, const Column *end)
{
    for (Field *f : ds->fields()) {
        f->setVisible(false);
        for (const Column *c = begin; c != end; ++c)
            if (f->fieldName().compare(QLatin1String(c->field), Qt::CaseInsensitive) == 0) {
                f->setVisible(true);
                f->setDisplayLabel(QString::fromUtf8(c->caption));
            }
    }
}

// The data layer finds a register row again by its BillID alone. The value the
// database fills in for a row inserted without one never reaches this window's
// rows, so every row the window adds carries a BillID of its own: a row saved
// and then deleted without a reload is still found, exactly that one.
QString NewRegisterRowID()
{
    return QStringLiteral("NP") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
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

    cdsLeft = new ClientDataSet(this);
    cdsLeft->setObjectName(QStringLiteral("cdsLeft"));
    cdsGrid = new ClientDataSet(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));

    ui->dbgDataLeft->setReadOnly(true);
    ui->dbgDataLeft->setDataSet(cdsLeft);
    ui->dbgData->setReadOnly(true);
    ui->dbgData->setDataSet(cdsGrid);
    ui->dbgData->setKeyFieldNames(QStringLiteral("SID"));
    ui->dbgData->setFooterCountField(QStringLiteral("PJSID"));
    m_stateDelegate = new CheckBoxDelegate(QStringLiteral("1"), this);
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({230, 750});

    dxComponentPrinterMain = new GridPrinter(this);
    dxComponentPrinterMain->setObjectName(QStringLiteral("dxComponentPrinterMain"));
    dxComponentPrinterMain->setGrid(ui->dbgData);

    m_keyword = new KeywordFilter(ui->edtPosition, this);
    m_keyword->timer()->setObjectName(QStringLiteral("timChange"));
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { ErrorBox::guard([this] { timChangeTimer(); }); });

    // Either ellipsis button opens the drawer-account picker.
    for (QLineEdit *box : {ui->edtCPBankAcc, ui->edtCPBankName}) {
        QAction *a = box->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                    QLineEdit::TrailingPosition);
        a->setObjectName(box->objectName() + QStringLiteral("Button"));
        a->setToolTip(QStringLiteral("选择本单位账户"));
        connect(a, &QAction::triggered, this,
                [this] { ErrorBox::guard([this] { edtCPBankNamePropertiesButtonClick(); }); });
    }
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { cxButton1Click(); }); });

    bbtnDelDetail->setVisible(true);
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
    ui->dbgDataLeft->setDataSet(nullptr);
    delete ui;
}

void TfrmNewPiaoJu::FormCreate()
{
    GridTable = QStringLiteral("NewPiaoJu");
    KindTable = QStringLiteral("BillClass");
    TfrmBaseTool::FormCreate();
    // Rows added or deleted and not yet saved are never dropped without a
    // question: 刷新, another kind and closing ask first.
    SetAskOnClose(true);
    LoadKinds();
    KindChanged();
}

void TfrmNewPiaoJu::NoteChanges()
{
    SetModified(cdsGrid->isActive() && cdsGrid->changeCount() > 0);
}

// ---- loading ----------------------------------------------------------------

void TfrmNewPiaoJu::LoadKinds()
{
    cdsLeft->setHook(DataSetEvent::AfterScroll, {});
    const auto attach = qScopeGuard([this] {
        cdsLeft->setHook(DataSetEvent::AfterScroll, [this](ClientDataSet &) { cdsLeftAfterScroll(); });
    });
    {
        ControlsGuard pause(cdsLeft);
        cdsLeft->setData(QueryData(QStringLiteral(" SELECT * FROM ") + KindTable));
        showOnly(cdsLeft, std::begin(kindColumns), std::end(kindColumns));
    }
    ui->dbgDataLeft->rebuildColumns();
    ui->dbgDataLeft->setHeaderCentered(-1);
    ui->dbgDataLeft->bestFit();
}

void TfrmNewPiaoJu::KindChanged()
{
    NoteChanges();
    if (!QuerySave()) {
        // The rows stay, and so does their kind: the list goes back to it.
        ShowLoadedKind();
        return;
    }
    const QString kind =
        cdsLeft->isActive() && !cdsLeft->isEmpty() ? cdsLeft->fieldByName(fKindID)->asString() : QString();
    WhereText = QStringLiteral("PJTypeID = ") + SqlDialect::quote(kind);
    LoadGrid(WhereText);
    m_loadedKind = kind;
    NoteChanges();
}

void TfrmNewPiaoJu::ShowLoadedKind()
{
    if (!cdsLeft->isActive() || cdsLeft->isEmpty())
        return;
    if (cdsLeft->fieldByName(fKindID)->asString() == m_loadedKind)
        return;
    cdsLeft->setHook(DataSetEvent::AfterScroll, {});
    const auto attach = qScopeGuard([this] {
        cdsLeft->setHook(DataSetEvent::AfterScroll, [this](ClientDataSet &) { cdsLeftAfterScroll(); });
    });
    cdsLeft->locate(fKindID, m_loadedKind);
}

void TfrmNewPiaoJu::LoadGrid(const QString &Where)
{
    cdsGrid->setOnFilterRecord({});
    const auto attach = qScopeGuard(
        [this] { cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return FilterRecord(ds); }); });
    {
        ControlsGuard pause(cdsGrid);
        QString sql = QStringLiteral(" SELECT * FROM ") + GridTable;
        if (!Where.isEmpty())
            sql += QStringLiteral(" Where ") + Where;
        cdsGrid->setData(QueryData(sql));
        cdsGrid->setIndexFieldNames(fSID);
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
    for (const Column &c : registerColumns) {
        const int col = g->columnForField(QLatin1String(c.field));
        if (col < 0)
            continue;
        g->moveColumn(col, position++);
    }
    g->setColumnVisible(g->columnForField(QStringLiteral("BiZhongName")), false);
    const int state = g->columnForField(QStringLiteral("State"));
    if (state >= 0)
        g->view()->setItemDelegateForColumn(state, m_stateDelegate);
    g->setHeaderCentered(-1);
    g->bestFit();
}

// ---- filter -------------------------------------------------------------------

bool TfrmNewPiaoJu::FilterRecord(ClientDataSet &DataSet)
{
    return KeywordFilter::matches(DataSet, ui->edtPosition->text());
}

void TfrmNewPiaoJu::timChangeTimer()
{
    if (!cdsGrid->isActive())
        return;
    cdsGrid->setFiltered(false);
    if (!ui->edtPosition->text().isEmpty())
        cdsGrid->setFiltered(true);
}

void TfrmNewPiaoJu::cdsLeftAfterScroll()
{
    ErrorBox::guard([this] { KindChanged(); });
}

// ---- drawer account ---------------------------------------------------------------

void TfrmNewPiaoJu::edtCPBankNamePropertiesButtonClick()
{
    bool picked = false;
    QVariant customID;
    QVariant name;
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

QString TfrmNewPiaoJu::NextRegisterKey()
{
    // After a failed save the grid still holds rows the database has not got;
    // the new keys follow those as well as the stored ones.
    const QString stored = NextIDForField(cdsGrid, GridTable, fSID);
    const QString held = NextIDInDataSet(cdsGrid, fSID);
    return held.toLongLong() > stored.toLongLong() ? held : stored;
}

void TfrmNewPiaoJu::cxButton1Click()
{
    if (!cdsGrid->isActive() || !cdsLeft->isActive() || cdsLeft->isEmpty())
        return;
    const QString kindID = cdsLeft->fieldByName(fKindID)->asString();
    if (kindID.isEmpty())
        return;
    const QString kindName = cdsLeft->fieldByName(fKindName)->asString();
    cdsGrid->setReadOnly(false);

    const QString beginText = ui->edtBegin->text().trimmed();
    const QString endText = ui->edtEnd->text().trimmed();
    if (beginText.isEmpty() || endText.isEmpty())
        return;
    // Each refusal says what is wrong; nothing is added and the boxes keep their text.
    const QString refusal = RangeRefusal(beginText, endText);
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, MsgTitleHint, refusal);
        return;
    }
    const qint64 first = StrToIntZero(beginText);
    const qint64 last = StrToIntZero(endText);
    if (first == 0 || last == 0)
        return;
    // The difference of two 64-bit numbers, exact as an unsigned number.
    if (last >= first && quint64(last) - quint64(first) >= quint64(MaxRangeCount)) {
        MsgBox::warning(this, MsgTitleHint,
                        QStringLiteral("一次最多登记 %1 个号码，起始号码 %2 到结束号码 %3 共 %4 个，请分段登记！")
                            .arg(MaxRangeCount)
                            .arg(first)
                            .arg(last)
                            .arg(quint64(last) - quint64(first) + 1));
        return;
    }
    const int width = int(ui->edtEnd->text().trimmed().size());

    bool saved = false;
    {
        ControlsGuard pause(cdsGrid);
        if (!AppendRange(first, last, width, kindID, kindName))
            return;
        NoteChanges();
        // Pending deletions are saved with the new rows; a failure is shown by
        // the save and leaves the rows in the grid unsaved, and the boxes keep
        // the range.
        saved = SaveData();
    }
    if (saved) {
        ui->edtBegin->clear();
        ui->edtEnd->clear();
    }
    ui->dbgData->bestFit(); // the new rows readable in full
}

QString TfrmNewPiaoJu::RangeRefusal(const QString &beginText, const QString &endText) const
{
    const auto digitsOnly = [](const QString &t) {
        for (QChar c : t)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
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
    if (DrawerBankAcc.isEmpty() && DrawerBankName.isEmpty())
        return QStringLiteral("没有选择本单位账户，请先点击“银行帐号”或“开户银行”旁的按钮选择账户！");
    return {};
}

bool TfrmNewPiaoJu::AppendRange(qint64 first, qint64 last, int width, const QString &kindID, const QString &kindName)
{
    // Appending runs without the index and the filter: with them on, every
    // posted row would re-sort the whole grid. The new keys are larger than any
    // in the grid, so the rows are in key order all the same.
    const QString index = cdsGrid->indexFieldNames();
    const bool filtered = cdsGrid->filtered();
    cdsGrid->setFiltered(false);
    cdsGrid->setIndexFieldNames(QString());
    const auto restore = qScopeGuard([&] {
        cdsGrid->setIndexFieldNames(index);
        cdsGrid->setFiltered(filtered);
    });
    QList<qint64> added;
    try {
        QString key = NextRegisterKey();
        if (last < first)
            return true;
        Field *fPJTypeID = cdsGrid->fieldByName(QStringLiteral("PJTypeID"));
        Field *fPJTypeName = cdsGrid->fieldByName(QStringLiteral("PJTypeName"));
        Field *fZongBankName = cdsGrid->fieldByName(QStringLiteral("ZongBankName"));
        Field *fBankHangHao = cdsGrid->fieldByName(QStringLiteral("BankHangHao"));
        Field *fBankName = cdsGrid->fieldByName(QStringLiteral("BankName"));
        Field *fBankAcc = cdsGrid->fieldByName(QStringLiteral("BankAcc"));
        Field *fState = cdsGrid->fieldByName(QStringLiteral("State"));
        Field *fPJSID = cdsGrid->fieldByName(QStringLiteral("PJSID"));
        Field *fKey = cdsGrid->fieldByName(fSID);
        Field *fRowID = cdsGrid->fieldByName(fBillID);
        for (qint64 n = first;; ++n) {
            cdsGrid->append();
            added << cdsGrid->bookmark();
            fPJTypeID->setAsString(kindID);
            fPJTypeName->setAsString(kindName);
            fZongBankName->setAsString(DrawerZongBankName);
            fBankHangHao->setAsString(DrawerBankHangHao);
            fBankName->setAsString(DrawerBankName);
            fBankAcc->setAsString(DrawerBankAcc);
            fState->setAsString(StateDraft);
            fPJSID->setAsString(PadLeft(QString::number(n), u'0', width));
            fKey->setAsString(key);
            fRowID->setAsString(NewRegisterRowID());
            key = PadLeft(QString::number(key.toLongLong() + 1), u'0', int(key.size()));
            cdsGrid->post();
            if (n == last)
                break;
        }
        return true;
    } catch (const std::exception &e) {
        // Nothing of this click stays: the grid and the boxes are as they were.
        if (cdsGrid->state() == DataSetState::Insert)
            cdsGrid->cancel();
        for (auto it = added.crbegin(); it != added.crend(); ++it)
            if (cdsGrid->gotoBookmark(*it))
                cdsGrid->remove();
        ErrorBox::show(e);
        return false;
    }
}

// ---- commands ------------------------------------------------------------------------

bool TfrmNewPiaoJu::SaveData()
{
    try {
        if (!cdsGrid->isActive())
            return true;
        cdsGrid->setReadOnly(false);
        if (cdsGrid->state() == DataSetState::Edit || cdsGrid->state() == DataSetState::Insert)
            cdsGrid->post();
        // The keys of the added rows are taken inside the save, once the write
        // lock is held: another program adding at the same time waits and then
        // continues after these, or these after its own.
        ApplyDataSetsLocked({cdsGrid}, {GridTable}, [this](DbConnection &conn) { AssignRegisterKeys(conn); });
        cdsGrid->mergeChangeLog();
        SetModified(false);
        return true;
    } catch (const std::exception &e) {
        NoteChanges();
        ErrorBox::show(e);
        return false;
    }
}

void TfrmNewPiaoJu::AssignRegisterKeys(DbConnection &conn)
{
    // A save without added rows (deletions only) has nothing to number: the
    // rows are not copied.
    const DataPacket changes = cdsGrid->delta();
    if (std::none_of(changes.rows().cbegin(), changes.rows().cend(),
                     [](const PacketRow &r) { return r.status == RowStatus::Inserted; }))
        return;
    const QVariant largest = conn.query(MaxNumericKeySql(GridTable, fSID)).value(0, 0);
    // The rows in the order they were added: the dataset's natural order. The
    // keys are written into its content at once, the change log kept as it is,
    // instead of an edit per row.
    DataPacket content = cdsGrid->data();
    const int key = content.fieldIndex(fSID);
    if (key < 0)
        return;
    const int width = content.fields().at(key).size > 0 ? content.fields().at(key).size : 6;
    QString next;
    bool changed = false;
    for (PacketRow &r : content.rowsRef()) {
        if (r.status != RowStatus::Inserted)
            continue;
        next = next.isEmpty() ? NextKeyAfter(NVL(largest, QString()).toString(), width)
                              : PadLeft(QString::number(next.toLongLong() + 1), u'0', int(next.size()));
        if (r.values.at(key).toString() == next)
            continue;
        r.values.set(key, next);
        changed = true;
    }
    if (!changed)
        return;
    ControlsGuard pause(cdsGrid);
    const QString index = cdsGrid->indexFieldNames();
    const bool filtered = cdsGrid->filtered();
    Field *rowID = cdsGrid->findField(fBillID);
    const QVariant current = rowID && !cdsGrid->isEmpty() ? rowID->value() : QVariant();
    cdsGrid->setData(content);
    cdsGrid->setIndexFieldNames(index);
    cdsGrid->setFiltered(filtered);
    if (current.isValid() && !dsIsNull(current))
        cdsGrid->locate(fBillID, current);
}

void TfrmNewPiaoJu::bbtnSaveClick()
{
    if (SaveData())
        bbtnRefreshClick();
}

void TfrmNewPiaoJu::bbtnRefreshClick() { KindChanged(); }

void TfrmNewPiaoJu::bbtnDelDetailClick()
{
    if (!cdsGrid->isActive())
        return;
    cdsGrid->setReadOnly(false);
    if (cdsGrid->isEmpty()) {
        NoteChanges();
        return;
    }
    // A stored row deleted is a change the log keeps until the next save, so the
    // window is modified without counting the log's rows; only an added row not
    // yet saved leaves no trace and may leave the log empty.
    const bool stored = cdsGrid->state() == DataSetState::Browse && cdsGrid->updateStatus() != RowStatus::Inserted;
    cdsGrid->remove();
    if (stored)
        SetModified(true);
    else
        NoteChanges();
}

void TfrmNewPiaoJu::bbtnExcelClick() { ExportToExcel(ui->dbgData); }

void TfrmNewPiaoJu::bbtnPrintClick()
{
    QString title = windowTitle();
    if (cdsLeft->isActive() && !cdsLeft->isEmpty())
        title += QStringLiteral("（") + cdsLeft->fieldByName(fKindName)->asString() + QStringLiteral("）");
    dxComponentPrinterMain->setTitle(title);
    dxComponentPrinterMain->preview(this);
}

void TfrmNewPiaoJu::UpdateControls()
{
    TfrmBaseTool::UpdateControls();
    if (cdsGrid->isActive())
        SetModified(cdsGrid->changeCount() > 0);
    bbtnSave->setEnabled(Modified());
    const bool rows = cdsGrid->isActive() && !cdsGrid->isEmpty();
    bbtnPrint->setVisible(rows);
    bbtnExcel->setVisible(rows);
    bbtnDelDetail->setVisible(rows);
}

#include "moc_NewPiaoJuFrm.cpp"
