#include "bills/PJQueryFrm.h"
#include "ui_PJQueryFrm.h"

#include "bills/BaseToolPiaoJuFrm.h"
#include "bills/BillKinds.h"
#include "bills/BillRegister.h"
#include "bills/Cha_WanNeng.h"
#include "core/MainCommands.h"
#include "core/MainFrm.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "report/tablereport.h"
#include "system/clock.h"
#include "system/windowfactory.h"
#include "ui/application.h"
#include "ui/datagrid.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <optional>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QX_REGISTER_WINDOW(TfrmPJQuery)

namespace {

// Runs a handler; its failure goes to the default error box.
void guarded(const std::function<void()> &fn) { ErrorBox::guard(fn); }

// The main window's command that opens a window class (the menu item, not a
// tool-bar twin): its right is the right to open that window.
QString commandOpening(const QString &formClass)
{
    for (const MainCommand &c : mainCommands())
        if (c.kind == MainCommand::OpenWindow && c.onMenuBar && c.formClass.compare(formClass, Qt::CaseInsensitive) == 0)
            return c.name;
    return {};
}

// True when a bill window shows the bill with this number.
bool showsBill(TfrmBaseToolPiaoJu *w, const QString &billID)
{
    ClientDataSet *ds = w->cdsData;
    if (!ds || !ds->isActive() || ds->isEmpty() || w->isClosing())
        return false;
    const Field *f = ds->findField(QStringLiteral("BillID"));
    return f && !f->isNull() && f->asString().compare(billID, Qt::CaseInsensitive) == 0;
}

void bringToFront(TfrmBase *w)
{
    if (QMdiSubWindow *sub = w->subWindow()) {
        sub->showNormal();
        sub->raise();
        if (QMdiArea *area = w->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

} // namespace

const QList<QPair<QString, QString>> &TfrmPJQuery::GridColumns()
{
    static const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("BillID"), QStringLiteral("流水号")},
        {QStringLiteral("PJTypeID"), QStringLiteral("票据类型编号")},
        {QStringLiteral("PJTypeName"), QStringLiteral("票据类型名称")},
        {QStringLiteral("PJChildName"), QStringLiteral("票据子类名称")},
        {QStringLiteral("PJID"), QStringLiteral("票据号")},
        {QStringLiteral("YSBillID"), QStringLiteral("原始单据号")},
        {QStringLiteral("ZhongHangName"), QStringLiteral("总行名称")},
        {QStringLiteral("CPName"), QStringLiteral("出票人全称")},
        {QStringLiteral("CPBankAcc"), QStringLiteral("出票人账号")},
        {QStringLiteral("CPBankName"), QStringLiteral("出票人开户银行")},
        {QStringLiteral("SPName"), QStringLiteral("收票人全称")},
        {QStringLiteral("SPBankAcc"), QStringLiteral("收票人账号")},
        {QStringLiteral("SPBankName"), QStringLiteral("收票人开户银行")},
        {QStringLiteral("ZhaiYao"), QStringLiteral("用途摘要")},
        {QStringLiteral("DaxieJiner"), QStringLiteral("大写金额")},
        {QStringLiteral("KMJ"), QStringLiteral("借方科目")},
        {QStringLiteral("KMD"), QStringLiteral("贷方科目")},
        {QStringLiteral("BiZhongName"), QStringLiteral("币种")},
        {QStringLiteral("XiaoxieJiner"), QStringLiteral("小写金额")},
        {QStringLiteral("CPDate"), QStringLiteral("出票日期")},
        {QStringLiteral("CPSheng"), QStringLiteral("出票行所在省")},
        {QStringLiteral("CPShi"), QStringLiteral("出票行所在地市")},
        {QStringLiteral("SPSheng"), QStringLiteral("收票行所在省")},
        {QStringLiteral("SPShi"), QStringLiteral("收票行所在地市")},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
        {QStringLiteral("State"), QStringLiteral("状态")},
        {QStringLiteral("CreateManName"), QStringLiteral("开票人名称")},
        {QStringLiteral("PjZhongLei"), QStringLiteral("票据种类")},
        {QStringLiteral("PjPageNum"), QStringLiteral("票据张数")},
    };
    return columns;
}

// The one place that maps a bill kind to the window that shows it.
QString TfrmPJQuery::BillWindowClass(const QString &kindCode)
{
    return BillKinds::windowClassFor(kindCode.trimmed());
}

TfrmPJQuery::TfrmPJQuery(QWidget *owner)
    : TfrmBaseTool(owner)
    , ui(std::make_unique<Ui::TfrmPJQuery>())
{
    setWindowTitle(QStringLiteral("票据查询"));
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(page);

    dbgDataLeft = ui->dbgDataLeft;
    dbgData = ui->dbgData;
    edtPosition = ui->edtPosition;
    dateBegin = ui->dateBegin;
    dateEnd = ui->dateEnd;
    SpeedButton1 = ui->SpeedButton1;

    cdsLeft = new ClientDataSet(this);
    cdsLeft->setObjectName(QStringLiteral("cdsLeft"));
    cdsGrid = new ClientDataSet(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));
    dbgDataLeft->setReadOnly(true);
    dbgDataLeft->setDataSet(cdsLeft);
    dbgData->setReadOnly(true);
    dbgData->setDataSet(cdsGrid);
    dbgData->setKeyFieldNames(QStringLiteral("BillID"));
    dbgData->setFooterCountField(QStringLiteral("BillID"));
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({230, 800});

    m_keyword = new KeywordFilter(edtPosition, this);
    timChange = m_keyword->timer();
    timChange->setObjectName(QStringLiteral("timChange"));
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { guarded([this] { timChangeTimer(); }); });

    bbtnQuery->setText(QStringLiteral("万能查询"));
    bbtnQuery->setToolTip(QStringLiteral("万能查询"));
    bbtnQuery->setStatusTip(QStringLiteral("万能查询"));
    // 万能查询 刷新 | Excel 打印 字段编制 | 退出
    LinkButtons({bbtnQuery, bbtnRefresh, bbtnExcel, bbtnPrint, dxBarLargeButton1, bbtnExit});
    for (QAction *before : {bbtnExcel, bbtnExit})
        BarManager->insertSeparator(before);

    connect(bbtnQuery, &QAction::triggered, this, [this] { guarded([this] { bbtnQueryClick(); }); });
    connect(bbtnRefresh, &QAction::triggered, this, [this] { guarded([this] { bbtnRefreshClick(); }); });
    connect(bbtnExcel, &QAction::triggered, this, [this] { guarded([this] { bbtnExcelClick(); }); });
    connect(bbtnPrint, &QAction::triggered, this, [this] { guarded([this] { bbtnPrintClick(); }); });
    connect(dxBarLargeButton1, &QAction::triggered, this, [this] { guarded([this] { dxBarLargeButton1Click(); }); });
    connect(SpeedButton1, &QAbstractButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(dbgData, &DataGrid::doubleClicked, this, [this] { guarded([this] { dbgDataDblClick(); }); });
}

TfrmPJQuery::~TfrmPJQuery()
{
    // The grids let go of the datasets before the datasets go.
    cdsLeft->setHook(DataSetEvent::AfterScroll, {});
    dbgData->setDataSet(nullptr);
    dbgDataLeft->setDataSet(nullptr);
}

void TfrmPJQuery::FormCreate()
{
    TfrmBaseTool::FormCreate();
    LoadKinds();
    WhereText = cdsLeft->isEmpty()
                    ? QString()
                    : BillRegister::kindCondition(cdsLeft->fieldByName(QStringLiteral("BillClassSID"))->asString());
    LoadGrid(WhereText);
    // The kinds list as wide as its columns.
    QTableView *left = dbgDataLeft->view();
    const int leftWidth = left->horizontalHeader()->length() + 2 * left->frameWidth() + left->verticalScrollBar()->sizeHint().width();
    ui->Splitter1->setSizes({leftWidth, std::max(400, ui->Splitter1->width() - leftWidth)});
    dateBegin->setDate(Clock::today());
    dateEnd->setDate(Clock::today());
    RestoreGridLayout(dbgData, QStringLiteral("TfrmPJQuery"));
}

void TfrmPJQuery::LoadKinds()
{
    cdsLeft->setHook(DataSetEvent::AfterScroll, {});
    struct Finally
    {
        TfrmPJQuery *w;
        ~Finally()
        {
            try {
                w->dbgDataLeft->bestFit();
                w->cdsLeft->setHook(DataSetEvent::AfterScroll,
                                    [f = w](ClientDataSet &) { guarded([f] { f->KindChanged(); }); });
            } catch (...) {
            }
        }
    } attach{this};
    ControlsGuard pause(cdsLeft);
    cdsLeft->setData(BillRegister::kinds());
    for (Field *f : cdsLeft->fields()) {
        const QString name = f->fieldName();
        if (name.compare(QStringLiteral("BillClassSID"), Qt::CaseInsensitive) == 0)
            f->setDisplayLabel(QStringLiteral("票据类型编号"));
        else if (name.compare(QStringLiteral("BillClassName"), Qt::CaseInsensitive) == 0)
            f->setDisplayLabel(QStringLiteral("票据类型名称"));
        else
            f->setVisible(false);
    }
    cdsLeft->setIndexFieldNames(QStringLiteral("BillClassSID"));
    cdsLeft->first();
}

void TfrmPJQuery::KindChanged()
{
    if (!cdsLeft->isActive() || cdsLeft->isEmpty())
        return;
    WhereText = BillRegister::kindCondition(cdsLeft->fieldByName(QStringLiteral("BillClassSID"))->asString());
    LoadGrid(WhereText);
}

void TfrmPJQuery::PrepareGridFields()
{
    QHash<QString, QString> captions;
    for (const auto &c : GridColumns())
        captions.insert(c.first.toLower(), c.second);
    for (Field *f : cdsGrid->fields()) {
        const auto it = captions.constFind(f->fieldName().toLower());
        if (it == captions.cend()) {
            // Not a column of the grid: neither shown nor searched.
            f->setVisible(false);
            continue;
        }
        f->setDisplayLabel(*it);
        if (it.key() == QLatin1String("state"))
            f->setOnGetText([this](Field &field, QString &text, bool display) { FieldGetText(field, text, display); });
    }
}

void TfrmPJQuery::ArrangeGridColumns()
{
    // The grid's columns in the order of the list, the others behind them.
    int position = 0;
    for (const auto &c : GridColumns()) {
        const int column = dbgData->columnForField(c.first);
        if (column >= 0)
            dbgData->moveColumn(column, position++);
    }
}

void TfrmPJQuery::LoadGrid(const QString &Where)
{
    // The load, the keyword and the fit: seconds over a million bills.
    WaitCursor wait;
    cdsGrid->setOnFilterRecord({});
    struct Finally
    {
        TfrmPJQuery *w;
        ~Finally()
        {
            try {
                w->cdsGrid->setOnFilterRecord([f = w](ClientDataSet &ds) { return f->FilterRecord(ds); });
                if (w->cdsGrid->isActive() && w->cdsGrid->filtered())
                    w->cdsGrid->refilter();
                if (w->cdsGrid->isActive() && w->cdsGrid->fieldNames() != w->m_gridFields) {
                    w->m_gridFields = w->cdsGrid->fieldNames();
                    w->ArrangeGridColumns();
                    // Amounts with their two decimals, on screen and in print.
                    const int amount = w->dbgData->columnForField(QStringLiteral("XiaoxieJiner"));
                    if (amount >= 0)
                        w->dbgData->setColumnDecimals(amount, 2);
                }
                w->dbgData->bestFit();
                if (w->cdsGrid->filtered())
                    w->m_fullColumns.clear(); // fitted to the rows of a keyword
                else
                    w->RememberFullFit();
            } catch (...) {
            }
        }
    } attach{this};
    // The statement runs before the grid lets go of its rows: a condition the
    // database rejects leaves the grid as it was. The old rows go before the new
    // ones are read.
    ControlsGuard pause(cdsGrid);
    BillRegister::loadBills(cdsGrid, Where);
    PrepareGridFields();
    if (cdsGrid->indexFieldNames() != QLatin1String("BillID"))
        cdsGrid->setIndexFieldNames(QStringLiteral("BillID"));
    cdsGrid->first();
}

bool TfrmPJQuery::FilterRecord(ClientDataSet &DataSet) { return KeywordFilter::matches(DataSet, m_keyword->keyword()); }

void TfrmPJQuery::timChangeTimer()
{
    timChange->stop();
    WaitCursor wait;
    if (!edtPosition->text().isEmpty()) {
        // Off and on in one pass: every row is judged anew.
        if (cdsGrid->filtered())
            cdsGrid->refilter();
        else
            cdsGrid->setFiltered(true);
        dbgData->bestFit();
    } else {
        cdsGrid->setFiltered(false);
        // The whole list again, with the widths it was fitted to.
        if (!RestoreFullFit()) {
            dbgData->bestFit();
            RememberFullFit();
        }
    }
}

QStringList TfrmPJQuery::FittedColumns() const
{
    QStringList columns;
    for (int c = 0; c < dbgData->columnCount(); ++c)
        columns << (dbgData->isColumnVisible(c) ? dbgData->columnCaption(c) : QString());
    return columns;
}

void TfrmPJQuery::RememberFullFit()
{
    m_fullColumns = FittedColumns();
    m_fullWidths.clear();
    for (int c = 0; c < dbgData->columnCount(); ++c)
        m_fullWidths << dbgData->columnWidth(c);
}

bool TfrmPJQuery::RestoreFullFit()
{
    if (m_fullColumns.isEmpty() || m_fullColumns != FittedColumns())
        return false;
    for (int c = 0; c < m_fullWidths.size(); ++c)
        if (dbgData->isColumnVisible(c))
            dbgData->setColumnWidth(c, m_fullWidths.at(c));
    return true;
}

void TfrmPJQuery::SpeedButton1Click()
{
    WhereText = BillRegister::dateCondition(dateBegin->date(), dateEnd->date());
    LoadGrid(WhereText);
}

void TfrmPJQuery::bbtnQueryClick()
{
    TCha_WanNeng_fm builder(this);
    QString where;
    if (builder.Execute(dbgData, where)) {
        WhereText = where;
        LoadGrid(WhereText);
    }
}

void TfrmPJQuery::bbtnRefreshClick() { LoadGrid(WhereText); }

void TfrmPJQuery::bbtnExcelClick() { ExportToExcel(dbgData); }

void TfrmPJQuery::bbtnPrintClick()
{
    // Reading the rows and laying out the pages: seconds over many bills.
    std::optional<WaitCursor> wait(std::in_place);
    TableReport report = TableReport::fromGrid(*dbgData, windowTitle());
    // Pages that carry further columns repeat 流水号 and 票据号, so every row
    // printed there can be told.
    const QList<int> shown = dbgData->visibleColumns();
    QList<int> keys;
    for (const QString &field : {QStringLiteral("BillID"), QStringLiteral("PJID")}) {
        const int at = int(shown.indexOf(dbgData->columnForField(field)));
        if (at >= 0)
            keys << at;
    }
    std::sort(keys.begin(), keys.end());
    report.setKeyColumns(keys);
    TablePreviewDialog preview(&report, this);
    wait.reset();
    Modal::exec(&preview);
}

void TfrmPJQuery::dxBarLargeButton1Click() { CustomizeGridLayout(dbgData); }

void TfrmPJQuery::dbgDataDblClick() { OpenSelectedBill(); }

void TfrmPJQuery::OpenSelectedBill()
{
    if (!cdsGrid->isActive() || cdsGrid->isEmpty())
        return;
    const QString billID = cdsGrid->fieldByName(QStringLiteral("BillID"))->asString();
    const QString formClass = BillWindowClass(cdsGrid->fieldByName(QStringLiteral("PJTypeID"))->asString());
    TfrmMain *main = frmMain();
    if (formClass.isEmpty() || billID.isEmpty() || !main)
        return;

    // The operator opens a bill only in a window he may open from the menu.
    QAction *command = main->BarItem(commandOpening(formClass));
    if (!command || !main->MayRun(command)) {
        MsgBox::warning(this, QString(),
                        QStringLiteral("没有使用“%1”的权限！")
                            .arg(command ? QString(command->text()).remove(QLatin1Char('&')) : formClass));
        return;
    }
    // One window per bill: two would each save over the other's changes.
    for (TfrmBase *f : main->ChildForms()) {
        auto *open = dynamic_cast<TfrmBaseToolPiaoJu *>(f);
        if (open && showsBill(open, billID)) {
            bringToFront(open);
            return;
        }
    }
    // A bill deleted since the list was read: no window opens and no bill
    // number is drawn for it.
    if (!BillRegister::isStored(billID)) {
        MsgBox::warning(this, QString(), MsgBillGone);
        return;
    }
    QWidget *w = WindowFactory::construct(formClass, main);
    auto *bill = qobject_cast<TfrmBaseToolPiaoJu *>(w);
    if (!bill) {
        delete w;
        MsgBox::warning(this, QString(), WindowFactory::notAvailableText(formClass));
        return;
    }
    // Without a window key, so the menu's own window of that kind stays a
    // separate one. It fills the main window's client area as every child does
    // (a frameless child the operator can neither move nor size would otherwise
    // keep whatever size its layout asks for).
    bill->CreateOwnerOnly();
    bill->FitToClientArea();
    bill->OpenBill(billID);
}

#include "moc_PJQueryFrm.cpp"
