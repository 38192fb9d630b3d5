/*
 * Shows every record of one master-data table in an editable grid under a keyword box, with the
 * table's rules taken from its window class. The constructor builds the filter panel and the grid
 * page and wires the keyword delay and the bar buttons. FormCreate binds the grid and calls
 * LoadData, which installs FilterRecord as the record filter. Adds, deletes and edits wait in
 * cdsGrid's change log until SaveData hands them to the store. eventFilter and timChangeTimer work
 * together so that a click landing just as the filter reshapes the list is not applied to a row
 * the operator never saw.
 */
#include "core/TreeGridDoubleFrm.h"

#include "core/MasterDataKinds.h"
#include "core/MasterDataStore.h"
#include "core/SharedEdits.h"

#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/datagrid.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfrmTreeGridDouble::TfrmTreeGridDouble(QWidget *owner, const char *windowClass)
    : TfrmBaseTool(owner)
    , m_kind(MasterDataKinds::byWindowClass(QString::fromLatin1(windowClass)))
{
    // Raises before any widget is built, so an unknown class leaves nothing half-made.
    if (!m_kind)
        throw AppError(QStringLiteral("未知的基本信息窗口：") + QString::fromLatin1(windowClass));
    Columns.columns = m_kind->columns;
    m_store = std::make_unique<TKeywordListStore>(*m_kind);
    // Password columns go into m_secrets, which FilterRecord passes on so the keyword is never
    // matched against them.
    for (const TListColumn &c : Columns.columns)
        if (c.editor == TListColumn::Password)
            m_secrets << c.field;

    cdsGrid = new ClientDataSet(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));

    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    PanelFilter = new QFrame(ClientArea());
    PanelFilter->setObjectName(QStringLiteral("PanelFilter"));
    PanelFilter->setFixedHeight(32);
    PanelFilter->setFrameShape(QFrame::StyledPanel);
    auto *filterLay = new QHBoxLayout(PanelFilter);
    filterLay->setContentsMargins(8, 2, 8, 2);
    lbFilter = new QLabel(QStringLiteral("任意内容查询"), PanelFilter);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    edtFilter = new QLineEdit(PanelFilter);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setMaximumWidth(320);
    lbFilter->setBuddy(edtFilter);
    filterLay->addWidget(lbFilter);
    filterLay->addWidget(edtFilter);
    filterLay->addStretch(1);
    lay->addWidget(PanelFilter);

    pcMain = new QTabWidget(ClientArea());
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tbsOne = new QWidget;
    tbsOne->setObjectName(QStringLiteral("tbsOne"));
    auto *pageLay = new QVBoxLayout(tbsOne);
    pageLay->setContentsMargins(0, 0, 0, 0);
    dbgDataParent = new DataGrid(tbsOne);
    dbgDataParent->setObjectName(QStringLiteral("dbgDataParent"));
    dbgDataParent->view()->setObjectName(QStringLiteral("dbgData"));
    dbgDataParent->setHeaderHeight(24);
    dbgDataParent->setColumnChooser(true);
    dbgDataParent->setRowSizing(true);
    pageLay->addWidget(dbgDataParent);
    pcMain->addTab(tbsOne, QStringLiteral("浏览方式"));
    lay->addWidget(pcMain, 1);

    m_keyword = new KeywordFilter(edtFilter, this);
    // The delay timer belongs to the KeywordFilter; keeping it here lets the event filter check
    // whether a filter is still pending and lets other methods stop it.
    timChange = m_keyword->timer();
    timChange->setObjectName(QStringLiteral("timChange"));
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { ErrorBox::guard([this] { timChangeTimer(); }); });
    // The box is watched for losing the focus, and the grid's viewport for mouse presses and
    // releases.
    edtFilter->installEventFilter(this);
    dbgDataParent->view()->viewport()->installEventFilter(this);

    connect(bbtnAdd, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnAddClick(); }); });
    connect(bbtnDelete, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnDeleteClick(); }); });
    connect(bbtnSave, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnSaveClick(); }); });
    connect(bbtnRefresh, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnRefreshClick(); }); });
}

// Unbinds the grid from cdsGrid before the window's children, which include both, are destroyed.
TfrmTreeGridDouble::~TfrmTreeGridDouble() { dbgDataParent->setDataSet(nullptr); }

void TfrmTreeGridDouble::FormCreate()
{
    setWindowTitle(m_kind->caption);
    GridTable = m_kind->table;
    GridKeyField = m_kind->keyField;
    LinkButtons(m_kind->linkedButtons(BarItems()));
    TfrmBaseTool::FormCreate();
    dbgDataParent->setDataSet(cdsGrid);
    dbgDataParent->setKeyFieldNames(GridKeyField);
    dbgDataParent->setFooterCountField(GridKeyField);
    pcMain->setCurrentIndex(0);
    // Virtual: a descendant's override runs here and loads its table.
    LoadData();
}

void TfrmTreeGridDouble::LoadData()
{
    // No window has a tree table, so there is no left pane to hide.
    cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return FilterRecord(ds); });
}

void TfrmTreeGridDouble::LoadGridTable()
{
    {
        ControlsGuard pause(cdsGrid);
        // The index is set again whether or not the load went through.
        const auto index = qScopeGuard([this] {
            if (cdsGrid->isActive())
                cdsGrid->setIndexFieldNames(GridKeyField);
        });
        cdsGrid->setData(m_store->Load());
        Columns.applyToFields(cdsGrid);
    }
    // The grid builds its columns once the dataset shows its fields.
    if (!m_gridColumnsApplied && cdsGrid->isActive()) {
        Columns.applyToGrid(dbgDataParent);
        dbgDataParent->bestFit();
        m_gridColumnsApplied = true;
    }
}

bool TfrmTreeGridDouble::FilterRecord(ClientDataSet &DataSet)
{
    return KeywordMatches(DataSet, edtFilter->text(), m_secrets);
}

QList<TfrmTreeGridDouble::ShownRow> TfrmTreeGridDouble::ShownRows() const
{
    QList<ShownRow> shown;
    QTableView *v = dbgDataParent->view();
    if (!cdsGrid->isActive())
        return shown;
    const int height = v->viewport()->height();
    // rowAt(0) is -1 when no row shows, hence qMax. For example, with a viewport 100 high and rows
    // 24 high, the tops 0, 24, 48, 72 and 96 are taken, and the row at 120 ends the loop.
    for (int row = qMax(0, v->rowAt(0)); row >= 0 && row < v->model()->rowCount(); ++row) {
        const int top = v->rowViewportPosition(row);
        if (top >= height)
            break;
        // A bookmark names the record rather than the position, so a later comparison shows
        // whether the same record still sits at that height.
        shown << ShownRow{top, top + v->rowHeight(row), cdsGrid->bookmarkAt(row)};
    }
    return shown;
}

bool TfrmTreeGridDouble::RowUnderPointerChanged(const QPoint &pos) const
{
    // -1 means no row. A pointer below the last row both before and after the filter gives -1
    // twice, which counts as no change.
    qint64 before = -1;
    for (const ShownRow &r : m_rowsBeforeFilter)
        if (pos.y() >= r.top && pos.y() < r.bottom)
            before = r.bookmark;
    const int row = dbgDataParent->view()->rowAt(pos.y());
    const qint64 now = row >= 0 ? cdsGrid->bookmarkAt(row) : -1;
    return before != now;
}

bool TfrmTreeGridDouble::eventFilter(QObject *watched, QEvent *event)
{
    // Filtering later would post what the operator is typing in the list by
    // then and hide the record under the typing.
    if (watched == edtFilter && event->type() == QEvent::FocusOut && timChange->isActive()) {
        // A click in the list takes the focus first: the list changes before the
        // click is handled, and the click must not land on the row that moved
        // under the pointer.
        const bool byMouse = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
        // The rows must be captured before timChangeTimer filters. A focus change made by keyboard
        // keeps no rows and checks no click.
        m_rowsBeforeFilter = byMouse ? ShownRows() : QList<ShownRow>();
        ErrorBox::guard([this] { timChangeTimer(); });
        m_clickToCheck = byMouse;
        if (byMouse)
            QTimer::singleShot(0, this, [this] { m_clickToCheck = false; });
    }
    if (watched == dbgDataParent->view()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *press = static_cast<QMouseEvent *>(event);
            // The second press of a double-click whose first press was dropped.
            if (m_droppedPress && press->timestamp() - m_droppedAt <= ulong(QApplication::doubleClickInterval())) {
                m_dropRelease = true;
                return true;
            }
            // Any other press ends a dropped sequence.
            m_droppedPress = false;
            if (!m_clickToCheck)
                break;
            m_clickToCheck = false;
            if (!RowUnderPointerChanged(press->position().toPoint()))
                break;
            // The click (and the double-click it begins) selects and edits nothing.
            m_droppedPress = m_dropRelease = true;
            m_droppedAt = press->timestamp();
            // Clearing the current index leaves no cell selected or opened for editing by the
            // dropped click.
            dbgDataParent->view()->selectionModel()->clearCurrentIndex();
            return true;
        }
        case QEvent::MouseButtonRelease:
            // A release is swallowed only when its press was.
            if (!m_dropRelease)
                break;
            m_dropRelease = false;
            return true;
        default:
            break;
        }
    }
    return TfrmBaseTool::eventFilter(watched, event);
}

void TfrmTreeGridDouble::timChangeTimer()
{
    timChange->stop();
    // Filters only on the first page, and only when data is loaded.
    if (pcMain->currentIndex() != 0 || !cdsGrid->isActive())
        return;
    // Open edits are posted before filtering, since a refilter moves the cursor.
    PostEdits();
    if (!edtFilter->text().isEmpty()) {
        // Turning the filter off and then on makes it run again with the current text, even when
        // it was already on.
        cdsGrid->setFiltered(false);
        cdsGrid->setFiltered(true);
    } else {
        cdsGrid->setFiltered(false);
    }
}

void TfrmTreeGridDouble::PostEdits()
{
    dbgDataParent->postEditor();
    if (cdsGrid->isActive())
        cdsGrid->checkBrowseMode();
}

void TfrmTreeGridDouble::ShowEveryRecord()
{
    // Stopping the timer keeps a pending delay from filtering later.
    timChange->stop();
    if (!edtFilter->text().isEmpty()) {
        // While the blocker lives, clearing the box sends no signal from it.
        const QSignalBlocker quiet(edtFilter);
        edtFilter->clear();
    }
    if (cdsGrid->isActive() && cdsGrid->filtered()) {
        PostEdits();
        cdsGrid->setFiltered(false);
    }
}

bool TfrmTreeGridDouble::PrepareAdd()
{
    if (!cdsGrid->isActive())
        return false;
    PostEdits();
    // A new record holds none of the keyword: it would be hidden as soon as it
    // is posted, and the operator's typing would go into the record shown.
    ShowEveryRecord();
    return true;
}

int TfrmTreeGridDouble::ShowRecordCell(qint64 bookmark, const QString &field)
{
    // A miss may only mean the keyword hides the record, so every record is shown and the search
    // is tried again; 0 means the record is absent even then.
    if (!cdsGrid->gotoBookmark(bookmark)) {
        ShowEveryRecord();
        if (!cdsGrid->gotoBookmark(bookmark))
            return 0;
    }
    const int column = dbgDataParent->columnForField(field);
    QTableView *v = dbgDataParent->view();
    // A hidden or unknown column leaves the current cell unchanged and only the focus moves. recNo
    // is zero-based: the third row returns 3.
    if (column >= 0 && dbgDataParent->isColumnVisible(column))
        v->setCurrentIndex(v->model()->index(cdsGrid->recNo(), column));
    v->setFocus();
    return cdsGrid->recNo() + 1;
}

void TfrmTreeGridDouble::bbtnAddClick()
{
    if (!PrepareAdd())
        return;
    cdsGrid->append();
    // The category field is set to empty text and the record is posted at once, so it enters the
    // change log right away.
    SetRecordValue(cdsGrid, KeyField, QString());
    cdsGrid->post();
    FocusRecordCell(dbgDataParent, QString(), GridKeyField);
}

void TfrmTreeGridDouble::bbtnDeleteClick()
{
    if (!cdsGrid->isActive() || cdsGrid->isEmpty())
        return;
    cdsGrid->remove();
}

bool TfrmTreeGridDouble::SaveData()
{
    // Texts too long for their columns are refused before anything is written.
    try {
        // Exceptions from posting are raised again as AppError, carrying their message.
        PostEdits();
    } catch (const std::exception &e) {
        throw AppError(exceptionMessage(e));
    }
    // The check follows the post, so the edit just posted is checked as well.
    CheckTextWidths(dbgDataParent);
    // Keys added here that another program has stored meanwhile: the rows are
    // offered the next free keys and saved again.
    return SaveOfferingFreeKeys(
        this, cdsGrid, GridTable, GridKeyField,
        [this] {
            PostEdits();
            // The store is called only when the change log holds something. Merging afterwards
            // empties the log, so HasUnsavedChanges turns false.
            if (cdsGrid->isActive() && cdsGrid->changeCount() > 0)
                m_store->Save(cdsGrid);
            if (cdsGrid->isActive())
                cdsGrid->mergeChangeLog();
            SetModified(false);
        },
        [this](const TakenKey &) { return NextFreeKey(); });
}

QString TfrmTreeGridDouble::NextFreeKey() const { return m_store->NextFreeKey(cdsGrid); }

void TfrmTreeGridDouble::bbtnSaveClick() { SaveData(); }

void TfrmTreeGridDouble::bbtnRefreshClick()
{
    // Unsaved changes are not dropped without a question.
    if (!AskBeforeDropping(this, HasUnsavedChanges()))
        return;
    LoadData();
    dbgDataParent->bestFit();
}

bool TfrmTreeGridDouble::HasUnsavedChanges() const { return GridHasUnsavedChanges(dbgDataParent); }

void TfrmTreeGridDouble::UpdateControls()
{
    TfrmBaseTool::UpdateControls();
    if (!cdsGrid->isActive())
        return;
    // Delete needs a shown record; Modified and Save both follow the unsaved changes.
    bbtnDelete->setEnabled(!cdsGrid->isEmpty());
    const bool changed = HasUnsavedChanges();
    SetModified(changed);
    bbtnSave->setEnabled(changed);
}

#include "moc_TreeGridDoubleFrm.cpp"
