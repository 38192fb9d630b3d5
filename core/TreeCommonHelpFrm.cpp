/*
 * A picker dialog that shows one data packet twice. cdsLeft feeds a code tree (a DBTreeView with
 * root value "0"), and cdsGrid feeds a read-only grid filtered either by the keyword box or by the
 * tree's current code. Pick loads the caller's packet into both datasets, sets up the grid and the
 * tree, and runs the dialog modally. It then returns either the double-clicked tree node or the
 * grid's current row. The tree's current code lives in the static CurrentTreeCode, which the grid
 * filter reads; OK is enabled only while the grid's current key is not MinLength characters long.
 */
#include "core/TreeCommonHelpFrm.h"

#include "ui_TreeCommonHelpFrm.h"

#include "core/CommonHelpFrm.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

// Static, so every instance shares it and it outlives the dialog; it is empty until dbtvTreeChange
// sets it.
QString TfrmTreeCommonHelp::CurrentTreeCode;

TfrmTreeCommonHelp::TfrmTreeCommonHelp(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmTreeCommonHelp>())
{
    ui->setupUi(this);
    actOk = ui->actOk;
    cdsLeft = new ClientDataSet(this);
    cdsLeft->setObjectName(QStringLiteral("cdsLeft"));
    cdsGrid = new ClientDataSet(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));
    ui->dbtvTree->setFixedWidth(205);
    ui->dbtvTree->setMinimumWidth(205);
    // setFixedWidth sets both limits to 205, and the maximum is then lifted, so the tree starts
    // 205 wide and the splitter can widen it but not narrow it.
    ui->dbtvTree->setMaximumWidth(QWIDGETSIZE_MAX);
    ui->cxSplitter1->setSizes({205, 518});
    QStyle *st = QApplication::style();
    // ImageListNode: a node with children, the same selected, a leaf.
    ui->dbtvTree->setImages({st->standardIcon(QStyle::SP_DirClosedIcon), st->standardIcon(QStyle::SP_DirOpenIcon),
                             st->standardIcon(QStyle::SP_FileIcon)});
    ui->dbgData->setReadOnly(true);
    ui->dbgData->setHeaderHeight(24);
    m_keyword = new KeywordFilter(ui->edtPosition, this);
    m_keyword->timer()->setObjectName(QStringLiteral("timChange"));
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { timChangeTimer(); });
    connect(actOk, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    // speOk mirrors the action's enabled state and only triggers the action, so the button and the
    // action both follow actOkUpdate.
    connect(actOk, &QAction::changed, this, [this] { ui->speOk->setEnabled(actOk->isEnabled()); });
    connect(ui->speOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(ui->speCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ui->dbgData, &DataGrid::doubleClicked, this, [this] {
        // The state is rechecked before a double click accepts, so a grid row whose key is
        // MinLength characters long is never picked this way either.
        actOkUpdate();
        if (actOk->isEnabled())
            actOk->trigger();
    });
    connect(ui->dbtvTree, &DBTreeView::changed, this, [this] { dbtvTreeChange(); });
    connect(ui->dbtvTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { dbtvTreeDblClick(node); });
    for (ClientDataSet *ds : {cdsGrid}) {
        // Any reset, row move or row removal in cdsGrid re-evaluates OK.
        connect(ds, &ClientDataSet::dataReset, this, [this] { actOkUpdate(); });
        connect(ds, &ClientDataSet::currentRowChanged, this, [this] { actOkUpdate(); });
        connect(ds, &ClientDataSet::rowRemoved, this, [this] { actOkUpdate(); });
    }
    actOkUpdate();
}

TfrmTreeCommonHelp::~TfrmTreeCommonHelp()
{
    // The views are detached from cdsGrid and cdsLeft here, before the QObject children, the
    // datasets among them, are deleted.
    ui->dbgData->setDataSet(nullptr);
    ui->dbtvTree->setDataSet(nullptr);
}

void TfrmTreeCommonHelp::PrepareGrid()
{
    // The first shown field is the key, the second the name.
    const QList<Field *> shown = cdsGrid->visibleFields();
    // QList::value returns nullptr when fewer than one or two fields are shown, so every later use
    // checks these pointers.
    m_keyField = shown.value(0, nullptr);
    m_nameField = shown.value(1, nullptr);
    m_keyFieldName = m_keyField ? m_keyField->fieldName() : QString();
    m_listFieldName = m_nameField ? m_nameField->fieldName() : QString();
    if (m_keyField)
        cdsGrid->setIndexFieldNames(m_keyFieldName);
    // Only the keyword predicate is installed here; timChangeTimer and dbtvTreeChange later swap
    // between it and the tree-code predicate.
    cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return KeywordFilterRecord(ds); });
    ui->dbgData->setColumnAutoWidth(false);
    ui->dbgData->setDataSet(cdsGrid);
    ui->dbgData->rebuildColumns();
    ui->dbgData->setHeaderCentered(-1);
    cdsGrid->first();
    // bestFit runs while auto width is off, so the columns take their content's width; auto width
    // is switched back on afterwards.
    ui->dbgData->bestFit();
    ui->dbgData->setColumnAutoWidth(true);
}

bool TfrmTreeCommonHelp::KeywordFilterRecord(ClientDataSet &ds)
{
    return KeywordFilter::matches(ds, ui->edtPosition->text());
}

bool TfrmTreeCommonHelp::cdsGridFilterRecord(ClientDataSet &ds)
{
    Field *kf = ds.findField(m_keyFieldName);
    const QString code = kf ? kf->asString().trimmed() : QString();
    // Code "0" is the root, whose children are the codes three characters long. Any other code
    // passes when it extends the current code by exactly three characters: with current "001",
    // "001002" passes but "001" and "001002003" do not.
    if (CurrentTreeCode == QLatin1String("0"))
        return code.size() == 3;
    return code.startsWith(CurrentTreeCode) && code.size() == CurrentTreeCode.size() + 3;
}

void TfrmTreeCommonHelp::timChangeTimer()
{
    cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return KeywordFilterRecord(ds); });
    // Switching the filter off and on makes the dataset run the newly installed predicate over
    // every row again.
    cdsGrid->setFiltered(false);
    cdsGrid->setFiltered(true);
    actOkUpdate();
}

void TfrmTreeCommonHelp::dbtvTreeChange()
{
    Field *kf = cdsLeft->findField(m_keyFieldName);
    // A recNo below 0 means no current row and leaves the code empty; an empty code makes the
    // filter keep only codes exactly three characters long.
    CurrentTreeCode = kf && cdsLeft->recNo() >= 0 ? kf->asString() : QString();
    cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return cdsGridFilterRecord(ds); });
    cdsGrid->setFiltered(false);
    cdsGrid->setFiltered(true);
    actOkUpdate();
}

void TfrmTreeCommonHelp::dbtvTreeDblClick(QTreeWidgetItem *node)
{
    // Only the current node counts, so a double click on any other item is ignored.
    if (!node || node != ui->dbtvTree->currentItem())
        return;
    Field *kf = cdsLeft->findField(m_keyFieldName);
    const QString code = kf && cdsLeft->recNo() >= 0 ? kf->asString() : QString();
    // An empty code (no current row) and a code of MinLength characters are refused, the same
    // length rule that actOkUpdate applies to the grid.
    if (code.isEmpty() || code.size() == m_minLength)
        return;
    m_pickedCode = code;
    m_pickedText = node->text(0);
    // m_nodePicked makes Pick return the node's code and caption instead of the grid row.
    m_nodePicked = true;
    done(QDialog::Accepted);
}

void TfrmTreeCommonHelp::actOkUpdate()
{
    bool on = cdsGrid->isActive() && !cdsGrid->isEmpty();
    if (on) {
        Field *kf = cdsGrid->findField(m_keyFieldName);
        // The trimmed key length is compared with m_minLength: with MinLength 3, a top-level code
        // such as "001" cannot be chosen, but "001001" can.
        on = kf && kf->asString().trimmed().size() != m_minLength;
    }
    actOk->setEnabled(on);
}

void TfrmTreeCommonHelp::EnsureRootRecord()
{
    if (!cdsLeft->isActive())
        return;
    // Tree change notices are blocked while cdsLeft's cursor moves, so looking up or appending the
    // root does not refilter the grid.
    ui->dbtvTree->blockChanged(true);
    const qint64 mark = cdsLeft->bookmark();
    // A missing root row is appended with key "0", parent "0" and the root caption ("分类" when none
    // is given), so the tree's root value has a node; when the row exists, the cursor returns to
    // its earlier row.
    if (!cdsLeft->locate(m_keyFieldName, QStringLiteral("0"))) {
        cdsLeft->append();
        cdsLeft->fieldByName(m_keyFieldName)->setValue(QStringLiteral("0"));
        if (Field *pf = cdsLeft->findField(m_parentFieldName))
            pf->setValue(QStringLiteral("0"));
        if (Field *lf = cdsLeft->findField(m_listFieldName))
            lf->setValue(m_rootCaption.isEmpty() ? QStringLiteral("分类") : m_rootCaption);
        cdsLeft->post();
    } else if (mark >= 0) {
        cdsLeft->gotoBookmark(mark);
    }
    ui->dbtvTree->blockChanged(false);
}

void TfrmTreeCommonHelp::SetTreeImages()
{
    DBTreeView *tree = ui->dbtvTree;
    tree->blockChanged(true);
    tree->setUpdatesEnabled(false);
    // Images 0 and 1 (closed and open folder) go to nodes with children and image 2 (file) to
    // leaves; updates are suspended so the tree repaints once.
    for (QTreeWidgetItem *node : tree->allNodes()) {
        if (node->childCount() > 0)
            tree->setNodeImages(node, 0, 1);
        else
            tree->setNodeImages(node, 2, 2);
    }
    tree->setUpdatesEnabled(true);
    tree->blockChanged(false);
}

bool TfrmTreeCommonHelp::Pick(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, const QString &Caption,
                              const QString &RootCaption, int MinLength)
{
    m_minLength = MinLength;
    m_rootCaption = RootCaption;
    const DataPacket packet = DataSet->data();
    // Both datasets are loaded from the caller's packet; the caller's dataset itself is attached
    // to neither view.
    cdsLeft->setData(packet);
    cdsGrid->setData(packet);
    // A Null key leaves m_initialKey empty, so FormShow does not position the tree.
    m_initialKey = Key.isNull() ? QString() : Key.toString();

    {
        ControlsGuard pause(cdsGrid);
        // Display labels are copied by field position, up to the smaller of the two field counts,
        // while the guard holds cdsGrid's controls.
        for (int i = 0; i < DataSet->fieldCount() && i < cdsGrid->fieldCount(); ++i)
            cdsGrid->field(i)->setDisplayLabel(DataSet->field(i)->displayLabel());
        PrepareGrid();
        setWindowTitle(Caption);
    }
    ui->dbgData->rebuildColumns();
    ui->dbgData->setHeaderCentered(-1);
    ui->dbgData->bestFit();

    DBTreeView *tree = ui->dbtvTree;
    tree->setRootValue(QStringLiteral("0"));
    tree->setKeyField(m_keyFieldName);
    tree->setListField(m_listFieldName);
    tree->setParentField(m_parentFieldName);
    tree->blockChanged(true);
    tree->setDataSet(cdsLeft);
    tree->blockChanged(false);

    EnsureRootRecord();
    SetTreeImages();

    cdsGrid->first();
    const int parentCol = ui->dbgData->columnForField(m_parentFieldName);
    // The parent field's column is hidden only when the grid has one.
    if (parentCol >= 0)
        ui->dbgData->setColumnVisible(parentCol, false);
    actOkUpdate();

    if (Modal::exec(this) != QDialog::Accepted)
        return false;
    // A node picked by double click wins. Otherwise the key and name fields' values at the grid's
    // current row are returned; with no key field Key is an invalid QVariant, and with no name
    // field Name is dsNull().
    if (m_nodePicked) {
        Key = m_pickedCode;
        Name = m_pickedText;
    } else {
        Key = m_keyField ? m_keyField->value() : QVariant();
        Name = m_nameField ? m_nameField->value() : dsNull();
    }
    return true;
}

void TfrmTreeCommonHelp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmTreeCommonHelp::FormShow()
{
    // This runs on every show. A non-empty initial key positions cdsLeft with notices blocked, and
    // dbtvTreeChange then filters the grid by it once; focus always ends in the keyword box.
    if (!m_initialKey.isEmpty()) {
        ui->dbtvTree->blockChanged(true);
        cdsLeft->locate(m_keyFieldName, m_initialKey);
        ui->dbtvTree->blockChanged(false);
        dbtvTreeChange();
        ui->dbtvTree->setFocus();
    }
    ui->edtPosition->setFocus();
}

void TfrmTreeCommonHelp::keyPressEvent(QKeyEvent *event)
{
    // Keys that the shared picker handler does not take fall through to QDialog's own handling.
    if (!PickerDialogKey(event, [this] { actOkUpdate(); }, ui->speOk, ui->speCancel, ui->edtPosition, ui->dbgData))
        QDialog::keyPressEvent(event);
}

#include "moc_TreeCommonHelpFrm.cpp"
