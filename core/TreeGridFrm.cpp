#include "core/TreeGridFrm.h"

#include "core/MasterDataKinds.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncText.h"
#include "core/SharedEdits.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "db/sqldialect.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/datagrid.h"
#include "ui/dbtreeview.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString MsgHasChildren = QStringLiteral("还有子项，不能删除！");

// A pattern that matches the texts beginning with prefix: the wildcards and the
// escape character inside the prefix are escaped, so they match only themselves,
// and the whole is one quoted literal.
QString likePrefix(const QString &prefix)
{
    QString escaped;
    escaped.reserve(prefix.size() + 4);
    for (QChar c : prefix) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return SqlDialect::quote(escaped + u'%') + QStringLiteral(" ESCAPE '\\'");
}

bool editing(const ClientDataSet *ds)
{
    return ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert;
}

// The keys of the rows a save is about to delete, as they were read.
QStringList deletedKeys(const ClientDataSet *ds, const QString &keyField)
{
    QStringList keys;
    const DataPacket delta = ds->delta();
    const int kf = delta.fieldIndex(keyField);
    if (kf < 0)
        return keys;
    for (const PacketRow &r : delta.rows())
        if (r.status == RowStatus::Deleted && !r.original.isNull(kf))
            keys << r.original.at(kf).toString().trimmed();
    return keys;
}

// A row a save is about to store under a parent: added, or given another parent.
struct PlacedRow
{
    QString code;
    QString parent;
};

// The rows of the pending changes that are added or re-parented, with the
// parent each is stored under.
QList<PlacedRow> placedRows(const ClientDataSet *ds, const QString &keyField, const QString &parentField)
{
    QList<PlacedRow> placed;
    const DataPacket delta = ds->delta();
    const int kf = delta.fieldIndex(keyField);
    const int pf = delta.fieldIndex(parentField);
    if (kf < 0 || pf < 0)
        return placed;
    const auto text = [](const RowValues &v, int i) { return v.isNull(i) ? QString() : v.at(i).toString().trimmed(); };
    for (const PacketRow &r : delta.rows()) {
        if (r.status == RowStatus::Inserted) {
            placed << PlacedRow{text(r.values, kf), text(r.values, pf)};
        } else if (r.status == RowStatus::Modified && r.values.at(pf).isValid()) {
            // A changed row carries only the values that changed (an unchanged one is Empty).
            const QString parent = text(r.values, pf);
            if (parent == text(r.original, pf))
                continue;
            placed << PlacedRow{r.values.at(kf).isValid() ? text(r.values, kf) : text(r.original, kf), parent};
        }
    }
    return placed;
}

// Takes back the pending deletions of the rows whose key is one of keys: they
// show again with the values they had, and a later save leaves them stored.
void undeleteRows(ClientDataSet *ds, const QString &keyField, const QStringList &keys)
{
    DataPacket content = ds->data();
    const int kf = content.fieldIndex(keyField);
    if (kf < 0 || keys.isEmpty())
        return;
    bool changed = false;
    for (PacketRow &r : content.rowsRef()) {
        if (r.status != RowStatus::Deleted)
            continue;
        const RowValues &read = r.original.isEmpty() ? r.values : r.original;
        if (!keys.contains(read.at(kf).toString().trimmed()))
            continue;
        if (r.values.isEmpty() || r.values == r.original || r.original.isEmpty()) {
            if (r.values.isEmpty())
                r.values = r.original;
            r.original = RowValues();
            r.status = RowStatus::Unmodified;
            r.changeOrder = 0;
        } else {
            r.status = RowStatus::Modified;
        }
        changed = true;
    }
    if (!changed)
        return;
    const QString index = ds->indexFieldNames();
    const bool filtered = ds->filtered();
    ds->setData(content);
    ds->setIndexFieldNames(index);
    ds->setFiltered(filtered);
}

} // namespace

TfrmTreeGrid::TfrmTreeGrid(QWidget *owner, const char *windowClass)
    : TfrmBaseTool(owner)
    , m_kind(MasterDataKinds::byWindowClass(QString::fromLatin1(windowClass)))
{
    if (!m_kind)
        throw AppError(QStringLiteral("未知的基本信息窗口：") + QString::fromLatin1(windowClass));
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
    DataPacket packet;
    QueryData(QStringLiteral(" SELECT * FROM ") + TreeTable, packet);
    cdsLeft->setData(packet);
    cdsGrid->setData(packet);
    Columns.applyToFields(cdsGrid);
    cdsGrid->setIndexFieldNames(KeyField + u';' + ParentField);
    cdsLeft->setIndexFieldNames(KeyField);
    FindStrayRecords(packet);
    EnsureRootRecord();
    if (!m_gridColumnsApplied) {
        // The grid builds its columns when the dataset shows its new fields.
        cdsGrid->enableControls();
        cdsGrid->disableControls();
        Columns.applyToGrid(dbgDataParent);
        m_gridColumnsApplied = true;
    }
}

void TfrmTreeGrid::FindStrayRecords(const DataPacket &stored)
{
    m_strays.clear();
    const int kf = stored.fieldIndex(KeyField);
    if (kf < 0)
        return;
    QSet<QString> codes;
    for (const PacketRow &r : stored.rows())
        codes.insert(r.values.isNull(kf) ? QString() : r.values.at(kf).toString().trimmed());
    // A code whose parent code is not stored shows under no node: the root's
    // grid shows it, where it can be mended or deleted.
    for (const QString &code : std::as_const(codes))
        if (code.size() != 3 && !codes.contains(code.left(code.size() - 3)))
            m_strays.insert(code);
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
    return code.startsWith(CurrentCode) && code.size() == CurrentCode.size() + 3;
}

bool TfrmTreeGrid::AddChildRecord()
{
    if (!cdsGrid->isActive())
        return false;
    dbgDataParent->postEditor();
    cdsGrid->checkBrowseMode();
    QString parent;
    // A stray record shown under the root is no sibling of the new one.
    if (cdsGrid->isEmpty() || IsStray(cdsGrid->fieldByName(KeyField)->asString())) {
        Field *kf = cdsLeft->findField(KeyField);
        parent = kf && cdsLeft->recNo() >= 0 ? kf->asString() : QString();
    } else {
        parent = cdsGrid->fieldByName(ParentField)->asString();
    }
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

QString TfrmTreeGrid::StoredMaxChildCode(const QString &parent) const
{
    // The children of a parent: codes one segment longer that begin with it,
    // of digits only.
    const bool root = parent.isEmpty() || parent == QLatin1String("0");
    const int length = root ? 3 : int(parent.size()) + 3;
    QString sql = QStringLiteral("Select Max(") + KeyField + QStringLiteral(") From ") + TreeTable
                  + QStringLiteral(" Where length(") + KeyField + QStringLiteral(") = ") + QString::number(length)
                  + QStringLiteral(" And ") + KeyField + QStringLiteral(" Not GLOB '*[^0-9]*'");
    if (!root)
        sql += QStringLiteral(" And ") + KeyField + QStringLiteral(" Like ") + likePrefix(parent);
    return NVL(QueryValue(sql), QString()).toString();
}

void TfrmTreeGrid::NextFreeCode(const QString &parent, const QString &windowMax, QString &code, QString &error) const
{
    // Another program may have stored children since the window was loaded:
    // the code follows the larger of theirs and the window's own.
    const QString maxSibling = LargerKey(windowMax, StoredMaxChildCode(parent));
    NextChildCode(maxSibling, parent == QLatin1String("0") ? QString() : parent, GetCodeLevels(), code, error);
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
    // Saved descendants: the record itself and at least one more.
    const QVariant saved = QueryValue(QStringLiteral("Select Count(*) From ") + TreeTable + QStringLiteral(" Where ")
                                      + KeyField + QStringLiteral(" Like ") + likePrefix(code));
    bool hasChildren = saved.toLongLong() > 1;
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
    // A record deleted here may have gained children in another program since
    // the delete was checked: the check is made again inside the save, once its
    // changes are applied, and such a record stays with its children.
    const QStringList deleted = deletedKeys(cdsGrid, KeyField);
    // A record added or moved here under a parent that another program has
    // deleted since would be stored where no node reaches it: the parent is
    // looked for inside the save as well.
    const QList<PlacedRow> placed = placedRows(cdsGrid, KeyField, ParentField);
    // The parent each such row was placed under, by the name this window shows
    // for it: a code freed by another program's delete and given to a new record
    // since is another parent under the same code.
    QHash<QString, QString> parentNames;
    {
        ClientDataSet all;
        all.cloneCursor(cdsGrid, false);
        for (const PlacedRow &row : placed) {
            if (row.parent == QLatin1String("0") || parentNames.contains(row.parent))
                continue;
            QVariant name = all.lookup(KeyField, row.parent, ListField);
            if (name.isNull() && cdsLeft->isActive())
                name = cdsLeft->lookup(KeyField, row.parent, ListField);
            if (!name.isNull())
                parentNames.insert(row.parent, name.toString().trimmed());
        }
    }
    QStringList keptParents;
    QString strandedCode;
    try {
        ApplyDataSetsLocked({cdsGrid}, {TreeTable}, {}, [&](DbConnection &conn) {
            for (const PlacedRow &row : placed) {
                if (row.parent == QLatin1String("0"))
                    continue;
                const DataPacket n = conn.query(QStringLiteral("Select ") + ListField + QStringLiteral(" From ")
                                                + TreeTable + QStringLiteral(" Where ") + KeyField
                                                + QStringLiteral(" = ") + SqlDialect::quote(row.parent));
                if (n.rowCount() > 0) {
                    const auto shown = parentNames.constFind(row.parent);
                    if (shown == parentNames.cend() || NVL(n.value(0, 0), QString()).toString().trimmed() == *shown)
                        continue;
                    strandedCode = row.code;
                    throw SaveRefusal(QStringLiteral("上级“%1”已被其他用户修改或删除，不能保存！").arg(*shown));
                }
                strandedCode = row.code;
                throw SaveRefusal(MissingParentText(row.parent));
            }
            for (const QString &code : deleted) {
                const DataPacket n = conn.query(QStringLiteral("Select Count(*) From ") + TreeTable
                                                + QStringLiteral(" Where (") + KeyField + QStringLiteral(" Like ")
                                                + likePrefix(code) + QStringLiteral(" And ") + KeyField
                                                + QStringLiteral(" <> ") + SqlDialect::quote(code)
                                                + QStringLiteral(") Or ") + ParentField + QStringLiteral(" = ")
                                                + SqlDialect::quote(code));
                if (NVL(n.value(0, 0), 0).toLongLong() > 0)
                    keptParents << code;
            }
            if (!keptParents.isEmpty())
                throw SaveRefusal(MsgHasChildren);
        });
    } catch (const SaveRefusal &) {
        // The record kept shows again and is the current one.
        undeleteRows(cdsGrid, KeyField, keptParents);
        Columns.applyToFields(cdsGrid); // the fields were made anew
        if (!keptParents.isEmpty())
            cdsGrid->locate(KeyField, keptParents.first());
        // The record that lost its parent is the current one where the grid shows it.
        if (!strandedCode.isEmpty())
            cdsGrid->locate(KeyField, strandedCode);
        throw;
    }
}

QString TfrmTreeGrid::MissingParentText(const QString &parent) const
{
    // The parent's name as the tree still shows it, when it was there at the load.
    Field *kf = cdsLeft->isActive() ? cdsLeft->findField(KeyField) : nullptr;
    const QVariant name = kf ? cdsLeft->lookup(KeyField, parent, ListField) : QVariant();
    if (!name.isNull() && !name.toString().isEmpty())
        return QStringLiteral("上级“%1”已被其他用户删除，不能保存！").arg(name.toString());
    return QStringLiteral("上级编号“%1”不存在，不能保存！").arg(parent);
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

bool TfrmTreeGrid::HasUnsavedChanges() const
{
    if (!cdsGrid->isActive())
        return false;
    return cdsGrid->changeCount() > 0 || (editing(cdsGrid) && cdsGrid->isModified())
           || dbgDataParent->isEditorModified();
}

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
