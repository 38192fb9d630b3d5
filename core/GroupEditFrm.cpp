/*
 * Implements the group editor and the menu-command list it shows. MainMenuCommands walks the main
 * window's command table recursively into a tree of menu-bar entries. BuildMenuTree flattens that
 * tree into cdsTempMenu rows keyed by MenuName and linked by ParentID, which the tree control
 * shows with a check box on RightLevel. TMemberLists moves operators between cdsLeft and cdsRight.
 * On OK, a new group's typed ID is normalised and written to cdsGroup, and SaveGroup passes the
 * group, its members and the marks gathered by RightMarks to TOperatorStore.
 */
#include "core/GroupEditFrm.h"
#include "ui_GroupEditFrm.h"

#include "core/MainCommands.h"
#include "core/MemberLists.h"
#include "core/OperatorStore.h"
#include "dataset/clientdataset.h"
#include "dataset/fieldlink.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/dbtreelist.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>

// ---------------------------------------------------------------------------
// The main window's command list

namespace {

// The menu-bar commands inside a sub-menu (the menu bar itself for an empty name).
QList<MenuCommandNode> menuEntries(const QString &Menu)
{
    // Recurses once per sub-menu, with the sub-menu's name as the parent menu, so the nesting
    // depth follows the command table; commands off the menu bar are skipped at every level.
    QList<MenuCommandNode> list;
    for (const MainCommand &c : mainCommands()) {
        if (!c.onMenuBar || c.menu != Menu)
            continue;
        MenuCommandNode node{c.name, c.caption, {}};
        if (c.kind == MainCommand::SubMenu)
            node.Children = menuEntries(c.name);
        list << node;
    }
    return list;
}

} // namespace

QList<MenuCommandNode> MainMenuCommands() { return menuEntries(QString()); }

// ---------------------------------------------------------------------------

namespace {
// Matched case-insensitively in BuildMenuTree, which leaves this menu and all its entries out of
// the rights tree.
const QString WindowMenuName = QStringLiteral("bbtnWindows");

// Posts an open edit or insert so that the loops and saves which follow see the value just typed;
// in any other state it does nothing.
void postPending(ClientDataSet *ds)
{
    if (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)
        ds->post();
}
} // namespace

TfrmGroupEdit::TfrmGroupEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmGroupEdit>())
{
    ui->setupUi(this);
    // Each data set is parented to the dialog and is freed with it.
    auto dataSet = [this](const char *name) {
        auto *ds = new ClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        return ds;
    };
    cdsGroup = dataSet("cdsGroup");
    cdsLeft = dataSet("cdsLeft");
    cdsRight = dataSet("cdsRight");
    cdsMainMenuRight = dataSet("cdsMainMenuRight");
    cdsTempMenu = dataSet("cdsTempMenu");
    // The member grids and their four move buttons are driven by TMemberLists, with rows keyed by
    // OperatorID.
    Members = new TMemberLists(ui->dbgLeft, ui->dbgRight, ui->spAdd, ui->spAddM, ui->spBack, ui->spBackM,
                               QStringLiteral("OperatorID"), QStringLiteral("OperatorName"), this);
    // Each operator moved into the chosen list gets the group's ID as groupID computes it at that
    // moment; for a new group, that is from the text typed so far.
    Members->FillChosen = [this](ClientDataSet &chosen) {
        chosen.fieldByName(QStringLiteral("GroupID"))->setValue(groupID());
    };

    DBTreeList *tree = ui->dbtrlRight;
    tree->setKeyField(QStringLiteral("MenuName"));
    tree->setParentField(QStringLiteral("ParentID"));
    tree->setRootValue(QStringLiteral("-1"));
    DBTreeList::Column caption;
    caption.fieldName = QStringLiteral("MenuNameC");
    caption.caption = QStringLiteral("主窗口菜单名称");
    DBTreeList::Column mark;
    mark.fieldName = QStringLiteral("RightLevel");
    mark.caption = QStringLiteral("是否可见");
    // Checked stores 1 and unchecked stores 0, the same values cbSelectAllClick writes.
    mark.checkBox = true;
    mark.checkedValue = 1;
    mark.uncheckedValue = 0;
    tree->setColumns({caption, mark});
    tree->header()->resizeSection(0, 320);
    tree->header()->setDefaultAlignment(Qt::AlignCenter);

    // A refused change puts the old index back with signals blocked, so this handler does not run
    // again for the reset; m_page always holds the last accepted page.
    connect(ui->pcGroup, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == m_page)
            return;
        if (!pcGroupChanging(m_page)) {
            QSignalBlocker block(ui->pcGroup);
            ui->pcGroup->setCurrentIndex(m_page);
            return;
        }
        m_page = index;
        pcGroupChange();
    });
    connect(ui->cbSelectAll, &QCheckBox::clicked, this, [this] { ErrorBox::guard([this] { cbSelectAllClick(); }); });
    connect(ui->speOk, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { btnOKClick(); }); });
    connect(ui->speCancel, &QPushButton::clicked, this, &TfrmGroupEdit::btnCancelClick);
    // Defines cdsTempMenu's fields, which must exist before InitData's BuildMenuTree fills them.
    FormCreate();
}

TfrmGroupEdit::~TfrmGroupEdit() = default;

void TfrmGroupEdit::FormCreate()
{
    cdsTempMenu->addFieldDef(QStringLiteral("ParentID"), FieldType::String, 100);
    cdsTempMenu->addFieldDef(QStringLiteral("MenuName"), FieldType::String, 50);
    cdsTempMenu->addFieldDef(QStringLiteral("RightLevel"), FieldType::Integer);
    cdsTempMenu->addFieldDef(QStringLiteral("MenuNameC"), FieldType::String, 200);
    // Creates the empty in-memory table before the tree is bound to it.
    cdsTempMenu->createDataSet();
    ui->dbtrlRight->setDataSet(cdsTempMenu);
}

// Order matters: the group row and its stored rights are read before the tree rows take their
// marks, and the member data sets are handed to TMemberLists only once both are loaded. On a
// failure the message is copied to ErrorText and the exception is rethrown, so false is never
// returned.
bool TfrmGroupEdit::InitData(QString &ErrorText)
{
    ErrorText.clear();
    try {
        SetEditMode();
        BuildMenuTree();
        LoadOperators();
        LoadMembers();
        Members->SetDataSets(cdsLeft, cdsRight);
        ui->dbtrlRight->expandAll();
        return true;
    } catch (const std::exception &e) {
        ErrorText = exceptionMessage(e);
        throw;
    }
}

void TfrmGroupEdit::SetEditMode()
{
    if (EditMode == TEditMode::New) {
        setWindowTitle(QStringLiteral("新增组"));
    } else {
        setWindowTitle(QStringLiteral("编辑组"));
        // An existing group's ID is its key and cannot be edited.
        ui->leGroupID->setReadOnly(true);
    }
}

// For a new group the ID is recomputed from the typed text on every call.
QString TfrmGroupEdit::groupID() const
{
    if (EditMode == TEditMode::Edit)
        return RecordID;
    return NewGroupID(ui->leGroupID->text());
}

QString TfrmGroupEdit::NewGroupID(const QString &Typed) { return TOperatorStore::newGroupID(Typed); }

void TfrmGroupEdit::BuildMenuTree()
{
    // Fills cdsGroup with the group row and cdsMainMenuRight with its stored rights; the line
    // edits are bound only after that.
    TOperatorStore::readGroup(RecordID, EditMode, cdsGroup, cdsMainMenuRight);
    FieldLinks::bindLineEdit(ui->leGroupID, cdsGroup, QStringLiteral("GroupID"));
    FieldLinks::bindLineEdit(ui->leGroupName, cdsGroup, QStringLiteral("GroupName"));
    if (EditMode == TEditMode::Edit) {
        // The key of a stored group is not changed here.
        FieldLink *link = FieldLinks::linkOf(ui->leGroupID);
        // The bound link is made read-only and then told its editing state changed.
        link->setReadOnly(true);
        link->onEditingChange();
    }

    const QList<MenuCommandNode> commands = MainMenuCommands();
    // Controls are detached while rows are added; on a failure the catch re-attaches them and
    // moves to the first row before rethrowing, so the data set is left usable.
    cdsTempMenu->disableControls();
    try {
        cdsTempMenu->emptyDataSet();
        for (const MenuCommandNode &item : commands) {
            if (item.Name.compare(WindowMenuName, Qt::CaseInsensitive) == 0)
                continue;
            // Top-level entries get ParentID "0"; AddSubMenuItems then adds their entries with the
            // parent's Name as ParentID.
            appendMenuRow(item, QStringLiteral("0"));
            AddSubMenuItems(item);
        }
    } catch (...) {
        cdsTempMenu->enableControls();
        cdsTempMenu->first();
        throw;
    }
    cdsTempMenu->enableControls();
    cdsTempMenu->first();
}

void TfrmGroupEdit::appendMenuRow(const MenuCommandNode &Item, const QString &ParentID)
{
    // The stored level is looked up in cdsMainMenuRight by the command's name before the row is
    // appended.
    const int level = TOperatorStore::storedRight(cdsMainMenuRight, Item.Name);
    cdsTempMenu->append();
    cdsTempMenu->fieldByName(QStringLiteral("MenuNameC"))->setValue(Item.Caption);
    cdsTempMenu->fieldByName(QStringLiteral("MenuName"))->setValue(Item.Name);
    cdsTempMenu->fieldByName(QStringLiteral("ParentID"))->setValue(ParentID);
    cdsTempMenu->fieldByName(QStringLiteral("RightLevel"))->setValue(level);
    cdsTempMenu->post();
}

// Depth first: each child row follows its parent and comes before its own children; an empty
// Children list ends the recursion.
void TfrmGroupEdit::AddSubMenuItems(const MenuCommandNode &Item)
{
    for (const MenuCommandNode &child : Item.Children) {
        appendMenuRow(child, Item.Name);
        AddSubMenuItems(child);
    }
}

void TfrmGroupEdit::LoadOperators() { TOperatorStore::readOperatorsToAdd(RecordID, cdsLeft); }

void TfrmGroupEdit::LoadMembers() { TOperatorStore::readMembers(RecordID, cdsRight); }

void TfrmGroupEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing starts on the first page without running the leave check, and pcGroupChange is
    // called directly to set the select-all box for that page.
    QSignalBlocker block(ui->pcGroup);
    ui->pcGroup->setCurrentIndex(0);
    m_page = 0;
    pcGroupChange();
    ui->leGroupID->setFocus();
}

bool TfrmGroupEdit::pcGroupChanging(int from)
{
    // Only leaving the basic-info page is checked; any other page may be left freely.
    if (from != ui->pcGroup->indexOf(ui->tsBaseInfo))
        return true;
    return CheckBasicInfo();
}

bool TfrmGroupEdit::CheckBasicInfo()
{
    // Blanks alone count as nothing typed: such an ID could never be found again.
    if (ui->leGroupID->text().trimmed().isEmpty()) {
        MsgBox::show(this, MsgBox::untitledError(QStringLiteral("  请输入组编号!  ")));
        return false;
    }
    if (ui->leGroupName->text().trimmed().isEmpty()) {
        MsgBox::show(this, MsgBox::untitledError(QStringLiteral("  请输入组名称!  ")));
        return false;
    }
    return true;
}

void TfrmGroupEdit::pcGroupChange()
{
    // The select-all box is visible only on the menu-rights page.
    ui->cbSelectAll->setVisible(ui->pcGroup->currentWidget() == ui->tbMenuRight);
}

void TfrmGroupEdit::cbSelectAllClick()
{
    const int level = ui->cbSelectAll->isChecked() ? 1 : 0;
    // A pending edit is posted first, so the bookmark refers to a stored row and each edit in the
    // loop starts from browse state.
    postPending(cdsTempMenu);
    // The current row is restored after the loop, or after a failure; a negative bookmark means
    // there was no row to return to.
    const qint64 mark = cdsTempMenu->bookmark();
    cdsTempMenu->disableControls();
    try {
        Field *f = cdsTempMenu->fieldByName(QStringLiteral("RightLevel"));
        for (cdsTempMenu->first(); !cdsTempMenu->eof(); cdsTempMenu->next()) {
            cdsTempMenu->edit();
            f->setValue(level);
            cdsTempMenu->post();
        }
    } catch (...) {
        cdsTempMenu->enableControls();
        if (mark >= 0)
            cdsTempMenu->gotoBookmark(mark);
        throw;
    }
    cdsTempMenu->enableControls();
    if (mark >= 0)
        cdsTempMenu->gotoBookmark(mark);
}

void TfrmGroupEdit::btnOKClick()
{
    // An ID or name of blanks alone is refused as on leaving 基本信息; an empty
    // box is left to the save as before.
    const bool blankID = !ui->leGroupID->text().isEmpty() && ui->leGroupID->text().trimmed().isEmpty();
    const bool blankName = !ui->leGroupName->text().isEmpty() && ui->leGroupName->text().trimmed().isEmpty();
    // CheckBasicInfo runs only for blank-only text, where it always fails and names the first box
    // that is missing.
    if ((blankID || blankName) && !CheckBasicInfo())
        return;
    if (EditMode == TEditMode::New) {
        // A pending edit is posted first. The normalised ID is then checked by groupIDRefusal
        // against the field's size, and any refusal text is shown with the dialog left open.
        postPending(cdsGroup);
        Field *id = cdsGroup->fieldByName(QStringLiteral("GroupID"));
        const QString newID = NewGroupID(ui->leGroupID->text());
        if (const QString refusal = TOperatorStore::groupIDRefusal(newID, id->size()); !refusal.isEmpty()) {
            MsgBox::plain(this, refusal);
            return;
        }
        // Written only when it differs, so an unchanged row is not put into edit state.
        if (id->asString() != newID) {
            cdsGroup->edit();
            id->setValue(newID);
            cdsGroup->post();
        }
    }
    QString errorText;
    if (SaveGroup(errorText)) {
        // Closes the dialog as accepted only after the save returned.
        accept();
        return;
    }
    setResult(0);
    MsgBox::plain(this, errorText);
}

void TfrmGroupEdit::btnCancelClick() { reject(); }

// Walks every row of cdsTempMenu and reads a null RightLevel as 0; a pending edit is posted first,
// so the mark just clicked is included.
QList<TOperatorStore::RightMark> TfrmGroupEdit::RightMarks()
{
    postPending(cdsTempMenu);
    QList<TOperatorStore::RightMark> marks;
    const qint64 mark = cdsTempMenu->bookmark();
    cdsTempMenu->disableControls();
    try {
        Field *name = cdsTempMenu->fieldByName(QStringLiteral("MenuName"));
        Field *level = cdsTempMenu->fieldByName(QStringLiteral("RightLevel"));
        for (cdsTempMenu->first(); !cdsTempMenu->eof(); cdsTempMenu->next())
            marks << TOperatorStore::RightMark{name->asString(), level->isNull() ? 0 : int(level->asInteger())};
    } catch (...) {
        cdsTempMenu->enableControls();
        throw;
    }
    cdsTempMenu->enableControls();
    if (mark >= 0)
        cdsTempMenu->gotoBookmark(mark);
    return marks;
}

bool TfrmGroupEdit::SaveGroup(QString &ErrorText)
{
    ErrorText.clear();
    // RightMarks is evaluated before saveGroup is called, so the tree's pending edit is posted
    // before anything is saved.
    TOperatorStore::saveGroup(cdsGroup, cdsRight, cdsMainMenuRight, RightMarks());
    return true;
}

#include "moc_GroupEditFrm.cpp"
