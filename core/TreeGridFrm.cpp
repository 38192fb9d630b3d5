#include "core/TreeGridFrm.h"

#include "core/MasterDataKinds.h"
#include "core/MasterDataStore.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "core/dmDataAccess.h"
#include "core/SharedEdits.h"
#include "dataset/clientdataset.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString MsgHasChildren = QStringLiteral("还有子项，不能删除！");

} // namespace

TfrmTreeGrid::TfrmTreeGrid(QWidget *owner, const char *windowClass)
    : TfrmBaseTool(owner)
    , m_kind(MasterDataKinds::byWindowClass(QString::fromLatin1(windowClass)))
{
    if (!m_kind)
        throw AppError(QStringLiteral("未知的基本信息窗口：") + QString::fromLatin1(windowClass));
    m_store = std::make_unique<TCodedTreeStore>(*m_kind, ParentField);
    Columns.columns = m_kind->columns;

    cdsLeft = new ClientDataSet(this);
    cdsLeft->setObjectName(QStringLiteral("cdsLeft"));
    cdsGrid = new ClientDataSet(this);
    cdsGrid->setObjectName(QStringLiteral("cdsGrid"));

    auto *lay = new QVBoxLayout(ClientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, ClientArea());
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setChildrenCollapsible(false);
    dbtvTree = new DBTreeView(cxSplitter1);
    dbtvTree->setObjectName(QStringLiteral("dbtvTree"));
    dbtvTree->setMinimumWidth(120);
    dbgDataParent = new DataGrid(cxSplitter1);
    dbgDataParent->setObjectName(QStringLiteral("dbgDataParent"));
    dbgDataParent->view()->setObjectName(QStringLiteral("dbgData"));
    cxSplitter1->setStretchFactor(0, 0);
    cxSplitter1->setStretchFactor(1, 1);
    cxSplitter1->setSizes({205, 800});
    lay->addWidget(cxSplitter1);

    QStyle *st = QApplication::style();
    ImageListNode = {st->standardIcon(QStyle::SP_DirClosedIcon), st->standardIcon(QStyle::SP_DirOpenIcon),
                     st->standardIcon(QStyle::SP_FileIcon)};
    dbtvTree->setImages(ImageListNode);

    dbgDataParent->setHeaderHeight(24);
    dbgDataParent->setColumnAutoWidth(true);
    dbgDataParent->setColumnChooser(true);
    dbgDataParent->setRowSizing(true);

    connect(dbtvTree, &DBTreeView::changed, this, [this] { ErrorBox::guard([this] { dbtvTreeChange(); }); });
    connect(bbtnAdd, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnAddClick(); }); });
    connect(bbtnDelete, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnDeleteClick(); }); });
    connect(bbtnSave, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnSaveClick(); }); });
    connect(bbtnRefresh, &QAction::triggered, this, [this] { ErrorBox::guard([this] { bbtnRefreshClick(); }); });
}

TfrmTreeGrid::~TfrmTreeGrid()
{
    dbgDataParent->setDataSet(nullptr);
    dbtvTree->setDataSet(nullptr);
}

void TfrmTreeGrid::FormCreate()
{
    setWindowTitle(m_kind->caption);
    TreeTable = m_kind->table;
    KeyField = m_kind->keyField;
    ListField = m_kind->listField;
    RootCaption = m_kind->rootCaption;
    LinkButtons(m_kind->linkedButtons(BarItems()));
    TfrmBaseTool::FormCreate();
    dbtvTree->setRootValue(QStringLiteral("0"));
    dbtvTree->setKeyField(KeyField);
    dbtvTree->setListField(ListField);
    dbtvTree->setParentField(ParentField);
    dbtvTree->blockChanged(true);
    dbtvTree->setDataSet(cdsLeft);
    dbtvTree->blockChanged(false);
    dbgDataParent->setDataSet(cdsGrid);
    dbgDataParent->setKeyFieldNames(KeyField + u';' + ParentField);
    LoadData();
    SetTreeImages();
    // The grid is filtered from the start: with every record showing, an add
    // would take the largest code of any level as its sibling.
    selectNode(QStringLiteral("0"));
}

QList<int> TfrmTreeGrid::GetCodeLevels() const { return m_kind->codeLevels; }

void TfrmTreeGrid::LoadData()
{
    dbtvTree->blockChanged(true);
    cdsGrid->setOnFilterRecord({});
    cdsLeft->disableControls();
    cdsGrid->disableControls();
    const auto attachAgain = qScopeGuard([this] {
        cdsGrid->setOnFilterRecord([this](ClientDataSet &ds) { return cdsGridFilterRecord(ds); });
        cdsGrid->enableControls();
        cdsLeft->enableControls();
        dbtvTree->blockChanged(false);
    });
    const DataPacket packet = m_store->Load();
    m_strays = CodedTreeRules::StrayCodes(packet, KeyField, GetCodeLevels());
    // The tree places every record where its code puts it: no stored parent (a
    // loop, a record under itself or under a code it does not extend) hides a
    // record from the tree, and the grid shows it where the tree does.
    DataPacket tree = packet;
    m_store->PlaceByCode(tree, m_strays);
    cdsLeft->setData(tree);
    cdsGrid->setData(packet);
    ApplyGridFields();
    cdsGrid->setIndexFieldNames(KeyField + u';' + ParentField);
    cdsLeft->setIndexFieldNames(KeyField);
    EnsureRootRecord();
    if (!m_gridColumnsApplied) {
        // The grid builds its columns when the dataset shows its new fields.
        cdsGrid->enableControls();
        cdsGrid->disableControls();
        Columns.applyToGrid(dbgDataParent);
        m_gridColumnsApplied = true;
    }
}

void TfrmTreeGrid::ApplyGridFields()
{
    Columns.applyToFields(cdsGrid);
    // The parent follows from the code: it is never typed.
    if (Field *parent = cdsGrid->findField(ParentField))
        parent->setReadOnly(true);
}

bool TfrmTreeGrid::IsStray(const QString &code) const { return m_strays.contains(code.trimmed()); }

void TfrmTreeGrid::EnsureRootRecord()
{
    if (!cdsLeft->isActive())
        return;
    if (!cdsLeft->lookup(KeyField, QStringLiteral("0"), KeyField).isNull())
        return;
    cdsLeft->append();
    cdsLeft->fieldByName(KeyField)->setValue(QStringLiteral("0"));
    cdsLeft->fieldByName(ParentField)->setValue(QStringLiteral("0"));
    cdsLeft->fieldByName(ListField)->setValue(RootCaption.isEmpty() ? QStringLiteral("分类") : RootCaption);
    cdsLeft->post();
}

void TfrmTreeGrid::SetTreeImages()
{
    dbtvTree->blockChanged(true);
    dbtvTree->setUpdatesEnabled(false);
    for (QTreeWidgetItem *node : dbtvTree->allNodes()) {
        if (node->childCount() > 0)
            dbtvTree->setNodeImages(node, 0, 1);
        else
            dbtvTree->setNodeImages(node, 2, 2);
    }
    dbtvTree->setUpdatesEnabled(true);
    dbtvTree->blockChanged(false);
}

void TfrmTreeGrid::selectNode(const QString &code)
{
    dbtvTree->blockChanged(true);
    if (!dbtvTree->selectKey(code))
        dbtvTree->selectKey(QStringLiteral("0"));
    dbtvTree->blockChanged(false);
    dbtvTreeChange();
}

void TfrmTreeGrid::dbtvTreeChange()
{
    Field *kf = cdsLeft->isActive() ? cdsLeft->findField(KeyField) : nullptr;
    CurrentCode = kf && cdsLeft->recNo() >= 0 ? kf->asString() : QString();
    if (!cdsGrid->isActive())
        return;
    if (cdsGrid->filtered())
        cdsGrid->refilter();
    else
        cdsGrid->setFiltered(true);
}

bool TfrmTreeGrid::cdsGridFilterRecord(ClientDataSet &ds) const
{
    Field *kf = ds.findField(KeyField);
    const QString code = kf ? kf->asString().trimmed() : QString();
    if (CurrentCode == QLatin1String("0"))
        return code.size() == 3 || m_strays.contains(code);
    return code.startsWith(CurrentCode) && code.size() == CurrentCode.size() + 3 && !m_strays.contains(code);
}

bool TfrmTreeGrid::AddChildRecord()
{
    if (!cdsGrid->isActive())
        return false;
    dbgDataParent->postEditor();
    cdsGrid->checkBrowseMode();
    // The new record goes under the node the tree shows, whatever the current
    // row's stored parent says: the grid shows it there.
    QString parent = CurrentCode.trimmed();
    if (parent.isEmpty())
        parent = QStringLiteral("0");
    QString code, error;
    NextFreeCode(parent, WindowMaxChildCode(parent), code, error);
    if (!error.isEmpty()) {
        MsgBox::warning(this, MsgTitleHint, error);
        return false;
    }
    cdsGrid->append();
    SetRecordValue(cdsGrid, KeyField, code);
    SetRecordValue(cdsGrid, ParentField, parent);
    if (cdsGrid->findField(QStringLiteral("LevelNum")))
        SetRecordValue(cdsGrid, QStringLiteral("LevelNum"), int(code.trimmed().size() / 3));
    cdsGrid->post();
    FocusRecordCell(dbgDataParent, ListField);
    return true;
}

QString TfrmTreeGrid::WindowMaxChildCode(const QString &parent) const
{
    // The children of a parent: codes one segment longer that begin with it;
    // a code of other characters than digits is passed over.
    const bool root = parent.isEmpty() || parent == QLatin1String("0");
    const int length = root ? 3 : int(parent.size()) + 3;
    QString largest;
    for (const QString &key : KeysInDataSet(cdsGrid, KeyField)) {
        const QString code = key.trimmed();
        if (code.size() == length && (root || code.startsWith(parent)) && IsNumericKey(code) && code > largest)
            largest = code;
    }
    return largest;
}

void TfrmTreeGrid::NextFreeCode(const QString &parent, const QString &windowMax, QString &code, QString &error) const
{
    m_store->NextFreeCode(parent, windowMax, code, error);
}

QString TfrmTreeGrid::FreeCodeFor(const TakenKey &taken) const
{
    const QString code = taken.key.trimmed();
    // An added row with added rows under it would leave them behind.
    const QStringList window = KeysInDataSet(cdsGrid, KeyField);
    for (const QString &k : window)
        if (k.trimmed().size() > code.size() && k.trimmed().startsWith(code))
            return {};
    const int parentLength = GetParentCodeLength(int(code.size()), GetCodeLevels());
    const QString parent = parentLength > 0 ? code.left(parentLength) : QStringLiteral("0");
    QString next, error;
    NextFreeCode(parent, WindowMaxChildCode(parent), next, error);
    return error.isEmpty() ? next : QString();
}

void TfrmTreeGrid::bbtnAddClick() { AddChildRecord(); }

void TfrmTreeGrid::bbtnDeleteClick()
{
    if (!cdsGrid->isActive() || cdsGrid->isEmpty())
        return;
    dbgDataParent->postEditor();
    const qint64 mark = cdsGrid->bookmark();
    const QString code = cdsGrid->fieldByName(KeyField)->asString();
    bool hasChildren = m_store->HasStoredChildren(code);
    // Children added in the grid and not yet saved stop the delete as well: the
    // save would store them without their parent.
    if (!hasChildren) {
        const QString own = code.trimmed();
        ClientDataSet all;
        all.cloneCursor(cdsGrid, false);
        const int kf = all.fieldByName(KeyField)->index();
        for (int r = 0; r < all.recordCount() && !hasChildren; ++r) {
            const QVariant v = all.valueAt(r, kf);
            const QString other = v.isNull() ? QString() : v.toString().trimmed();
            hasChildren = other.size() > own.size() && other.startsWith(own);
        }
    }
    cdsGrid->gotoBookmark(mark);
    if (hasChildren)
        throw AppError(MsgHasChildren);
    cdsGrid->remove();
}

bool TfrmTreeGrid::SaveData()
{
    // Texts too long for their columns are refused before anything is written.
    try {
        dbgDataParent->postEditor();
        cdsGrid->checkBrowseMode();
    } catch (const std::exception &e) {
        throw AppError(exceptionMessage(e));
    }
    CheckTextWidths(dbgDataParent);
    // Codes added here that another program has stored meanwhile: the rows are
    // offered the next free codes and saved again.
    return SaveOfferingFreeKeys(
        this, cdsGrid, TreeTable, KeyField,
        [this] {
            dbgDataParent->postEditor();
            cdsGrid->checkBrowseMode();
            if (cdsGrid->changeCount() > 0)
                ApplyGridChanges();
            cdsGrid->mergeChangeLog();
            SetModified(false);
        },
        [this](const TakenKey &t) { return FreeCodeFor(t); });
}

void TfrmTreeGrid::ApplyGridChanges()
{
    // The name the window shows for a code: in the grid's rows, else in the tree's.
    ClientDataSet all;
    all.cloneCursor(cdsGrid, false);
    const auto shownName = [this, &all](const QString &code) {
        QVariant name = all.lookup(KeyField, code, ListField);
        if (name.isNull() && cdsLeft->isActive())
            name = cdsLeft->lookup(KeyField, code, ListField);
        return name.isNull() ? QString() : name.toString().trimmed();
    };
    try {
        m_store->Save(cdsGrid, shownName);
    } catch (const SaveRefusal &) {
        // The record refused is the current one where the grid shows it.
        ApplyGridFields(); // the fields were made anew when a deletion was taken back
        if (!m_store->RefusedCode().isEmpty())
            cdsGrid->locate(KeyField, m_store->RefusedCode());
        throw;
    }
}

void TfrmTreeGrid::bbtnSaveClick()
{
    if (SaveData())
        bbtnRefreshClick();
}

void TfrmTreeGrid::bbtnRefreshClick()
{
    // Unsaved changes are not dropped without a question.
    if (!AskBeforeDropping(this, HasUnsavedChanges()))
        return;
    const QString selected = CurrentCode;
    dbtvTree->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this, selected] {
        dbtvTree->setUpdatesEnabled(true);
        selectNode(selected.isEmpty() ? QStringLiteral("0") : selected);
    });
    LoadData();
    SetTreeImages();
}

bool TfrmTreeGrid::HasUnsavedChanges() const { return GridHasUnsavedChanges(dbgDataParent); }

void TfrmTreeGrid::UpdateControls()
{
    TfrmBaseTool::UpdateControls();
    if (!cdsGrid->isActive())
        return;
    Field *sys = cdsGrid->findField(QStringLiteral("IsSysDefine"));
    bbtnDelete->setEnabled(!cdsGrid->isEmpty() && !(sys && sys->asString() == FlagYes));
    const bool changed = HasUnsavedChanges();
    SetModified(changed);
    bbtnSave->setEnabled(changed);
}

#include "moc_TreeGridFrm.cpp"
