/*
 * Builds the 用户和组 window: a three-row tree held in cdsLeft beside an icon list, ListViewData,
 * which shows either the other two tree rows or the operators or groups that TOperatorStore
 * returns into cdsGrid. Every change of the tree's node, and 刷新, runs dbtvTreeChange, which fills
 * the list. List items carry their record's key under KeyRole, and Add, Edit and Delete find their
 * record by that key through cdsGrid, or open TfrmUserEdit or TfrmGroupEdit. FormCreate must run
 * BuildTree before anything reads CurrentNodeID. UpdateControls and the popup menu derive the
 * buttons' state from the node and the list's selection.
 */
#include "core/UserAndGroupFrm.h"

#include "core/GroupEditFrm.h"
#include "core/PubConstant.h"
#include "core/UserEditFrm.h"
#include "core/OperatorStore.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"
#include "ui/application.h"
#include "ui/dbtreeview.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <memory>

QX_REGISTER_WINDOW(TfrmUserAndGroup)

namespace {

// IDs of the three rows BuildTree appends (its loop writes i as the ID), compared with
// CurrentNodeID to choose what the list shows; NodeRoot is also the tree's root value and every
// row's ParentID.
const QString NodeRoot = QStringLiteral("0");
const QString NodeOperators = QStringLiteral("1");
const QString NodeGroups = QStringLiteral("2");
// Item data role holding an operator's or group's key (cdsGrid's first field); the root's folder
// items carry none, so ItemKey gives an empty string for them.
constexpr int KeyRole = Qt::UserRole;

// A person's head and shoulders in a colour, at an offset, within a 32-pixel tile.
void drawPerson(QPainter &p, const QPointF &at, qreal scale, const QColor &color)
{
    p.setPen(QPen(color.darker(140), 1.2));
    p.setBrush(color);
    // The head is a circle of radius 5·scale centred 6·scale above at, and the body is a closed
    // curve from 9·scale left to 9·scale right of at, 11·scale below it; for scale 1.3 at (16,16),
    // the head centre lies at y 8.2 with radius 6.5 and the body's base at y 30.3, inside the
    // 32-pixel tile.
    p.drawEllipse(QPointF(at.x(), at.y() - 6 * scale), 5 * scale, 5 * scale);
    QPainterPath body;
    body.moveTo(at.x() - 9 * scale, at.y() + 11 * scale);
    body.cubicTo(at.x() - 9 * scale, at.y() - 1 * scale, at.x() + 9 * scale, at.y() - 1 * scale, at.x() + 9 * scale,
                 at.y() + 11 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// The list's images: 0 a folder of the root's list, 1 an operator, 2 a group.
QIcon listImage(int index)
{
    // Only index 0 comes from the style; any index other than 0 and 1 draws the group picture, two
    // smaller figures, the right one first so that the left one overlaps it.
    if (index == 0)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    QPixmap pm(32, 32);
    // Filled transparent first, because a new QPixmap's contents are undefined and the figures
    // cover only part of the tile.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 1) {
        drawPerson(p, QPointF(16, 16), 1.3, QColor(0x3a, 0x7b, 0xd5));
    } else {
        drawPerson(p, QPointF(21, 15), 1.05, QColor(0x6f, 0xa8, 0x4a));
        drawPerson(p, QPointF(11, 18), 1.05, QColor(0x3a, 0x7b, 0xd5));
    }
    return QIcon(pm);
}

} // namespace

TfrmUserAndGroup::TfrmUserAndGroup(QWidget *owner) : TfrmBaseTool(owner)
{
    setObjectName(QStringLiteral("frmUserAndGroup"));
    setWindowTitle(QStringLiteral("用户和组"));

    // cdsLeft holds the fixed tree rows built in BuildTree; cdsGrid receives the store's operator
    // or group table for the node shown.
    cdsLeft = new ClientDataSet(this);
    cdsLeft->setObjectName(QStringLiteral("cdsLeft"));
    cdsGrid = new ClientDataSet(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));

    Splitter1 = new QSplitter(Qt::Horizontal, ClientArea());
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    dbtvTree = new DBTreeView(Splitter1);
    dbtvTree->setObjectName(QStringLiteral("dbtvTree"));
    dbtvTree->setKeyField(QStringLiteral("ID"));
    dbtvTree->setListField(QStringLiteral("Name"));
    dbtvTree->setParentField(QStringLiteral("ParentID"));
    dbtvTree->setRootValue(NodeRoot);
    dbtvTree->setImages({QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon),
                         QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon),
                         QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon)});
    dbtvTree->setMinimumWidth(120);

    ListViewData = new QListWidget(Splitter1);
    ListViewData->setObjectName(QStringLiteral("ListViewData"));
    ListViewData->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewData->setWordWrap(true);
    ListViewData->setMouseTracking(true);
    ListViewData->viewport()->setCursor(Qt::PointingHandCursor);
    // Hot tracking: the item under the mouse is underlined.
    auto hotTrack = [this](QListWidgetItem *hot) {
        for (int i = 0; i < ListViewData->count(); ++i) {
            QListWidgetItem *it = ListViewData->item(i);
            QFont f = it->font();
            // The font is written back only when its underline differs, so moving between items
            // touches just the item left and the item entered.
            if (f.underline() != (it == hot)) {
                f.setUnderline(it == hot);
                it->setFont(f);
            }
        }
    };
    connect(ListViewData, &QListWidget::itemEntered, this, hotTrack);
    // Entering the empty part of the viewport passes no item, which clears every underline.
    connect(ListViewData, &QListWidget::viewportEntered, this, [hotTrack] { hotTrack(nullptr); });
    Splitter1->addWidget(dbtvTree);
    Splitter1->addWidget(ListViewData);
    // The list takes all extra width when the window grows; 180 and 600 are only the starting
    // widths.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 600});
    auto *lay = new QHBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Splitter1);

    LinkButtons({bbtnAdd, bbtnEdit, bbtnDelete, bbtnRefresh, bbtnExit});
    // Separators go in front of bbtnEdit, bbtnDelete, bbtnRefresh and bbtnExit; UpdateControls
    // later hides those that would stand beside hidden buttons.
    for (QAction *a : {bbtnEdit, bbtnDelete, bbtnRefresh, bbtnExit})
        BarManager->insertSeparator(a);

    PopupMenuMain = new QMenu(this);
    PopupMenuMain->setObjectName(QStringLiteral("PopupMenuMain"));
    auto popupItem = [this](const char *name, const QString &caption) {
        QAction *a = PopupMenuMain->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    pmNew = popupItem("pmNew", QStringLiteral("新增..."));
    PopupMenuMain->addSeparator();
    pmEdit = popupItem("pmEdit", QStringLiteral("编辑"));
    pmDelete = popupItem("pmDelete", QStringLiteral("删除"));
    PopupMenuMain->addSeparator();
    N1 = popupItem("N1", QStringLiteral("大图标"));
    N2 = popupItem("N2", QStringLiteral("小图标"));
    N5 = popupItem("N5", QStringLiteral("列表"));
    PopupMenuMain->addSeparator();
    pmAutoPL = popupItem("pmAutoPL", QStringLiteral("自动排列"));
    pmAutoPL->setCheckable(true);
    pmAutoPL->setChecked(true);
    // The popup's items are shown or hidden from the buttons' current state each time, just before
    // it opens.
    connect(PopupMenuMain, &QMenu::aboutToShow, this, [this] { PopupMenuMainPopup(); });
    // Tree and list share the one popup, opened at the click point mapped to screen coordinates.
    for (QWidget *w : {static_cast<QWidget *>(dbtvTree), static_cast<QWidget *>(ListViewData)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { PopupMenuMain->popup(w->mapToGlobal(pos)); });
    }

    // Views of the list: large icons, small icons, a list.
    auto largeIcons = [this] {
        ListViewData->setViewMode(QListView::IconMode);
        ListViewData->setFlow(QListView::LeftToRight);
        ListViewData->setIconSize(QSize(32, 32));
        ListViewData->setGridSize(QSize(96, 72));
        // Called after IconMode is set, because pmAutoPLClick acts only in icon mode; it then
        // applies the 自动排列 check to movement and layout.
        pmAutoPLClick();
    };
    connect(N1, &QAction::triggered, this, largeIcons);
    connect(N2, &QAction::triggered, this, [this] {
        ListViewData->setViewMode(QListView::ListMode);
        ListViewData->setFlow(QListView::LeftToRight);
        ListViewData->setWrapping(true);
        ListViewData->setIconSize(QSize(16, 16));
        ListViewData->setGridSize(QSize(140, 24));
        // Static is set here directly: pmAutoPLClick does nothing outside icon mode, so a Free
        // movement left over from the large-icon view would otherwise remain.
        ListViewData->setMovement(QListView::Static);
    });
    connect(N5, &QAction::triggered, this, [this] {
        ListViewData->setViewMode(QListView::ListMode);
        ListViewData->setFlow(QListView::TopToBottom);
        ListViewData->setWrapping(true);
        ListViewData->setIconSize(QSize(16, 16));
        ListViewData->setGridSize(QSize(140, 22));
        ListViewData->setMovement(QListView::Static);
    });
    connect(pmAutoPL, &QAction::triggered, this, [this] { pmAutoPLClick(); });
    largeIcons();

    // Handlers throw on failure (dbtvTreeChange and runEditor rethrow), so each action's handler
    // runs through ErrorBox::guard.
    auto guarded = [this](QAction *a, void (TfrmUserAndGroup::*fn)()) {
        connect(a, &QAction::triggered, this, [this, fn] { ErrorBox::guard([this, fn] { (this->*fn)(); }); });
    };
    guarded(bbtnAdd, &TfrmUserAndGroup::bbtnAddClick);
    guarded(pmNew, &TfrmUserAndGroup::bbtnAddClick);
    guarded(bbtnEdit, &TfrmUserAndGroup::ListViewDataDblClick);
    guarded(pmEdit, &TfrmUserAndGroup::ListViewDataDblClick);
    guarded(bbtnDelete, &TfrmUserAndGroup::bbtnDeleteClick);
    guarded(pmDelete, &TfrmUserAndGroup::bbtnDeleteClick);
    // 刷新 only lists the current node again from the store; cdsLeft and the tree are not rebuilt.
    guarded(bbtnRefresh, &TfrmUserAndGroup::dbtvTreeChange);
    connect(ListViewData, &QListWidget::itemDoubleClicked, this,
            [this] { ErrorBox::guard([this] { ListViewDataDblClick(); }); });
}

TfrmUserAndGroup::~TfrmUserAndGroup() = default;

void TfrmUserAndGroup::FormCreate()
{
    TfrmBaseTool::FormCreate();
    // Order matters: BuildTree fills cdsLeft and connects the tree, SetTreeImages needs its nodes,
    // dbtvTreeChange needs CurrentNodeID, and UpdateControls reads both datasets.
    BuildTree();
    SetTreeImages();
    dbtvTreeChange();
    UpdateControls();
}

void TfrmUserAndGroup::BuildTree()
{
    // Disconnected while cdsLeft is rebuilt, so dbtvTreeChange does not run as rows are appended.
    // Both exits connect it again after setDataSet, or node changes would no longer fill the list.
    // Disconnecting first also keeps a second BuildTree from connecting the handler twice.
    disconnect(dbtvTree, &DBTreeView::changed, this, nullptr);
    cdsLeft->disableControls();
    try {
        cdsLeft->close();
        cdsLeft->addFieldDef(QStringLiteral("ID"), FieldType::String, 10);
        cdsLeft->addFieldDef(QStringLiteral("Name"), FieldType::String, 10);
        // One character wide, because every parent code is the single digit of NodeRoot.
        cdsLeft->addFieldDef(QStringLiteral("ParentID"), FieldType::String, 1);
        cdsLeft->createDataSet();
        cdsLeft->setReadOnly(false);
        const QString names[] = {QStringLiteral("用户和组"), QStringLiteral("用户"), QStringLiteral("组")};
        // Appended in ID order; dbtvTreeChange lists the root's folder items in this order, and
        // ListViewDataDblClick maps list row 0 to 用户 and row 1 to 组 by it.
        for (int i = 0; i < 3; ++i) {
            cdsLeft->append();
            cdsLeft->fieldByName(QStringLiteral("ID"))->setValue(QString::number(i));
            cdsLeft->fieldByName(QStringLiteral("Name"))->setValue(names[i]);
            cdsLeft->fieldByName(QStringLiteral("ParentID"))->setValue(NodeRoot);
            cdsLeft->post();
        }
        // CurrentNodeID reads cdsLeft's current record, so FormCreate's first dbtvTreeChange lists
        // the root.
        cdsLeft->first();
    } catch (...) {
        cdsLeft->enableControls();
        dbtvTree->setDataSet(cdsLeft);
        connect(dbtvTree, &DBTreeView::changed, this, [this] { ErrorBox::guard([this] { dbtvTreeChange(); }); });
        throw;
    }
    cdsLeft->enableControls();
    dbtvTree->setDataSet(cdsLeft);
    connect(dbtvTree, &DBTreeView::changed, this, [this] { ErrorBox::guard([this] { dbtvTreeChange(); }); });
}

void TfrmUserAndGroup::SetTreeImages()
{
    // The selected node's key is read before the images change and selected again afterward; with
    // nothing selected, the reselect is skipped.
    const QString selected = dbtvTree->nodeKey(dbtvTree->currentNode());
    dbtvTree->setUpdatesEnabled(false);
    for (QTreeWidgetItem *node : dbtvTree->allNodes()) {
        if (node->childCount() > 0)
            dbtvTree->setNodeImages(node, 0, 0);
        else
            dbtvTree->setNodeImages(node, 1, 2);
    }
    if (!selected.isEmpty())
        dbtvTree->selectKey(selected);
    dbtvTree->setUpdatesEnabled(true);
}

QString TfrmUserAndGroup::CurrentNodeID() const
{
    // Empty before BuildTree has run or on an empty table, which matches none of the three node
    // IDs.
    if (!cdsLeft->isActive() || cdsLeft->isEmpty())
        return QString();
    return cdsLeft->fieldByName(QStringLiteral("ID"))->asString();
}

QString TfrmUserAndGroup::ItemKey(const QListWidgetItem *Item)
{
    return Item ? Item->data(KeyRole).toString().trimmed() : QString();
}

bool TfrmUserAndGroup::hasSelectedItem() const { return !ListViewData->selectedItems().isEmpty(); }

void TfrmUserAndGroup::LoadGrid(const QString &NodeID)
{
    // Any ID other than NodeOperators loads the groups; dbtvTreeChange calls this only with the
    // operators or the groups ID.
    cdsGrid->setData(NodeID == NodeOperators ? TOperatorStore::operators() : TOperatorStore::groups());
}

void TfrmUserAndGroup::dbtvTreeChange()
{
    const QString id = CurrentNodeID();
    if (id == NodeRoot) {
        ListViewData->setUpdatesEnabled(false);
        ListViewData->clear();
        ClientDataSet clone;
        try {
            // A cloned cursor walks cdsLeft, so cdsLeft's own current record, which CurrentNodeID
            // reads, stays on the root.
            clone.cloneCursor(cdsLeft);
            for (clone.first(); !clone.eof(); clone.next()) {
                if (clone.fieldByName(QStringLiteral("ID"))->asString() == NodeRoot)
                    continue;
                // Folder items carry no key; ListViewDataDblClick tells them apart by row.
                new QListWidgetItem(listImage(0), clone.fieldByName(QStringLiteral("Name"))->asString(), ListViewData);
            }
        } catch (...) {
            ListViewData->setUpdatesEnabled(true);
            throw;
        }
        ListViewData->setUpdatesEnabled(true);
        return;
    }
    // Any other ID, including the empty one, leaves the list as it is.
    if (id != NodeOperators && id != NodeGroups)
        return;
    // Controls are disabled for the load and enabled again on both exits, the exception path
    // included.
    cdsGrid->disableControls();
    try {
        LoadGrid(id);
    } catch (...) {
        cdsGrid->enableControls();
        throw;
    }
    cdsGrid->enableControls();
    // When the store leaves cdsGrid closed, the previous list stays shown.
    if (!cdsGrid->isActive())
        return;
    const QIcon image = listImage(id == NodeOperators ? 1 : 2);
    ListViewData->setUpdatesEnabled(false);
    ListViewData->clear();
    for (cdsGrid->first(); !cdsGrid->eof(); cdsGrid->next()) {
        // Field 1 gives the caption and field 0 the key, whatever the fields are called; key 01
        // with name Sales shows as Sales with the tooltip "01 : Sales".
        auto *item = new QListWidgetItem(image, cdsGrid->field(1)->asString(), ListViewData);
        item->setData(KeyRole, cdsGrid->field(0)->asString());
        item->setToolTip(cdsGrid->field(0)->asString() + QStringLiteral(" : ") + cdsGrid->field(1)->asString());
    }
    // The walk left the cursor past the end; it returns to the first record.
    cdsGrid->first();
    ListViewData->setUpdatesEnabled(true);
}

template <class Editor>
void TfrmUserAndGroup::runEditor(const QString &RecordID)
{
    // The editor is parented to this window and is deleted when runEditor returns, whatever the
    // dialog's result.
    std::unique_ptr<Editor> dialog(new Editor(this));
    dialog->RecordID = RecordID;
    dialog->EditMode = RecordID.isEmpty() ? TEditMode::New : TEditMode::Edit;
    QString errorText;
    // InitData rethrows a load failure, so the exception leaves runEditor before the dialog is
    // shown; errorText is not read here.
    dialog->InitData(errorText);
    Modal::exec(dialog.get());
}

void TfrmUserAndGroup::bbtnAddClick()
{
    const QString id = CurrentNodeID();
    // Only the operators and groups nodes open an editor; on the root or with no node, nothing
    // happens and the list is not reloaded.
    if (id == NodeOperators)
        runEditor<TfrmUserEdit>(QString());
    else if (id == NodeGroups)
        runEditor<TfrmGroupEdit>(QString());
    else
        return;
    // Listed again whatever the editor's result.
    dbtvTreeChange();
}

void TfrmUserAndGroup::ListViewDataDblClick()
{
    if (!hasSelectedItem())
        return;
    QListWidgetItem *item = ListViewData->selectedItems().first();
    const QString id = CurrentNodeID();
    if (id == NodeRoot) {
        // On the root, the list holds the two folder items in cdsLeft's order, so row 0 moves
        // cdsLeft to the operators node and row 1 to the groups node.
        const int row = ListViewData->row(item);
        if (row == 0 || row == 1)
            cdsLeft->locate(QStringLiteral("ID"), row == 0 ? NodeOperators : NodeGroups);
        return;
    }
    if (id != NodeOperators && id != NodeGroups)
        return;
    // The record is found by the item's key in cdsGrid's first field; an item that is no longer
    // found there opens nothing.
    if (!cdsGrid->isActive() || !cdsGrid->locate(cdsGrid->field(0)->fieldName(), ItemKey(item)))
        return;
    const QString key = cdsGrid->field(0)->asString();
    if (id == NodeOperators)
        runEditor<TfrmUserEdit>(key);
    else
        runEditor<TfrmGroupEdit>(key);
}

void TfrmUserAndGroup::bbtnDeleteClick()
{
    if (!hasSelectedItem())
        return;
    QListWidgetItem *item = ListViewData->selectedItems().first();
    const QString id = CurrentNodeID();
    if (id != NodeOperators && id != NodeGroups)
        return;
    const QString key = ItemKey(item);
    QString flag;
    // IsSysDefine is read from the located record. When the key is not found, flag stays empty and
    // the question is still asked, leaving the store's remove to report the missing row.
    if (cdsGrid->isActive() && cdsGrid->locate(cdsGrid->field(0)->fieldName(), key))
        flag = cdsGrid->fieldByName(QStringLiteral("IsSysDefine"))->asString();
    if (flag == FlagYes) {
        MsgBox::error(this, MsgTitleHint, QStringLiteral("系统内定的数据不能删除!"));
        return;
    }
    if (MsgBox::question(this, MsgTitleHint, QStringLiteral("是否真的删除 [") + item->text() + QStringLiteral("] 吗?")) !=
        QMessageBox::Yes)
        return;
    // A row that is not stored under the key shown (changed or removed meanwhile)
    // is not silently skipped: the clerk is told and sees the list again.
    if (!(id == NodeOperators ? TOperatorStore::removeOperator(key) : TOperatorStore::removeGroup(key))) {
        MsgBox::warning(this, MsgTitleHint,
                        QStringLiteral("没有找到 [") + item->text() + QStringLiteral("]，没有删除任何数据，请刷新后再试。"));
        dbtvTreeChange();
        return;
    }
    // The item is deleted before the list is refilled, so it is gone even when the reload leaves
    // cdsGrid closed and dbtvTreeChange returns without clearing the list.
    delete item;
    dbtvTreeChange();
}

void TfrmUserAndGroup::UpdateControls()
{
    TfrmBaseTool::UpdateControls();
    // Until BuildTree has opened cdsLeft, only the base class's state is set.
    if (!cdsLeft->isActive())
        return;
    // Shown on every node but the root, which includes an empty CurrentNodeID.
    bbtnAdd->setVisible(CurrentNodeID() != NodeRoot);
    bbtnDelete->setVisible(bbtnAdd->isVisible());
    bbtnEdit->setVisible(bbtnAdd->isVisible());
    // On the root these buttons are hidden anyway, so only the operators and groups lists decide
    // enabling.
    const bool enabled = cdsGrid->isActive() && !cdsGrid->isEmpty() && hasSelectedItem();
    bbtnDelete->setEnabled(enabled);
    bbtnEdit->setEnabled(enabled);
    // A group's dividing line shows only between shown buttons.
    const QList<QAction *> bar = BarManager->actions();
    // shownBefore holds whether any button anywhere earlier on the bar is visible, not only since
    // the last separator. For a bar Add | Edit | Delete | Refresh | Exit on the root, Add, Edit
    // and Delete are hidden, so the first three separators hide, while the one before Exit has
    // Refresh before it and Exit after it and stays.
    bool shownBefore = false;
    for (int i = 0; i < bar.size(); ++i) {
        if (!bar[i]->isSeparator()) {
            shownBefore = shownBefore || bar[i]->isVisible();
            continue;
        }
        // A separator that ends the bar, or is followed by another separator or a hidden button,
        // is hidden.
        const bool nextShown = i + 1 < bar.size() && !bar[i + 1]->isSeparator() && bar[i + 1]->isVisible();
        bar[i]->setVisible(shownBefore && nextShown);
    }
}

void TfrmUserAndGroup::PopupMenuMainPopup()
{
    // 新增 follows only whether bbtnAdd is shown, not whether it is enabled; 编辑 and 删除 need a
    // selected item and both buttons shown and enabled.
    pmNew->setVisible(bbtnAdd->isVisible());
    const bool edit = hasSelectedItem() && bbtnEdit->isVisible() && bbtnEdit->isEnabled() && bbtnDelete->isVisible() &&
                      bbtnDelete->isEnabled();
    pmEdit->setVisible(edit);
    pmDelete->setVisible(edit);
}

void TfrmUserAndGroup::pmAutoPLClick()
{
    // Arranged by the view while on; items may be moved about while off.
    if (ListViewData->viewMode() != QListView::IconMode)
        return;
    // Static movement with Adjust resizing lets the view place items on every resize; Free with
    // Fixed keeps the positions items were dragged to.
    ListViewData->setMovement(pmAutoPL->isChecked() ? QListView::Static : QListView::Free);
    ListViewData->setResizeMode(pmAutoPL->isChecked() ? QListView::Adjust : QListView::Fixed);
    // Turning it on lays the items out again at once, instead of waiting for a resize.
    if (pmAutoPL->isChecked())
        ListViewData->doItemsLayout();
}

#include "moc_UserAndGroupFrm.cpp"
