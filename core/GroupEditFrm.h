#pragma once
// The group editor: a new operator group or an existing one, its ID and name,
// its members, and its menu rights: one mark per command of the main window's
// menu (the window menu aside). The group row and the memberships are saved in
// one transaction, then the group's rights rows are rewritten in a second one.
// The main window applies the rights at the next login or operator switch.
//
// The caller sets RecordID and EditMode, calls InitData (which raises when the
// data cannot be loaded; the dialog is then freed unshown), shows it modally and
// frees it. The dialog closes itself only after its save succeeded, or on 取消.
#include "core/OperatorStore.h"
#include "core/PubConstant.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class TfrmGroupEdit;
}
class ClientDataSet;
class DBTreeList;
class TMemberLists;

// One command of the main window's menu bar: the component name of its bar
// item (what MainMenuRight stores), its caption as the menu shows it (with the
// accelerator marker) and, for a sub-menu, its entries in menu order.
struct MenuCommandNode
{
    QString Name;
    QString Caption;
    QList<MenuCommandNode> Children;
};

// The command list of the main window's menu bar, in menu order, read from the
// table the main window builds its menus from (core/MainCommands.h): the one
// source of the rights tree, so that a command added to the main window appears
// in the tree as well.
QList<MenuCommandNode> MainMenuCommands();

class TfrmGroupEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGroupEdit(QWidget *parent = nullptr);
    ~TfrmGroupEdit() override;

    // The GroupID edited (empty for a new group).
    QString RecordID;
    TEditMode EditMode = TEditMode::New;

    // Loads the group, its rights tree, the operators it may take and its
    // members; true, or raises (ErrorText then holds the message).
    bool InitData(QString &ErrorText);
    void SetEditMode();
    // The group row, its stored rights and the tree of menu commands with the
    // stored marks (0 where the group has no row).
    void BuildMenuTree();
    void AddSubMenuItems(const MenuCommandNode &Item);
    void LoadOperators();
    void LoadMembers();
    // Saves the group with its members, then its rights; true, or raises
    // "可能是组别编号重复，请检查!" followed by the failure's message.
    bool SaveGroup(QString &ErrorText);
    // The marks of the rights tree, one a menu entry in tree order.
    QList<TOperatorStore::RightMark> RightMarks();

    // The ID a new group is saved with: "G" before the ID upper-cased, unless it
    // starts with "g" or "G", when it is the ID trimmed and upper-cased.
    static QString NewGroupID(const QString &Typed);

    ClientDataSet *cdsGroup = nullptr;
    ClientDataSet *cdsLeft = nullptr;
    ClientDataSet *cdsRight = nullptr;
    ClientDataSet *cdsMainMenuRight = nullptr;
    ClientDataSet *cdsTempMenu = nullptr;
    TMemberLists *Members = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void btnOKClick();
    void btnCancelClick();
    void cbSelectAllClick();
    void pcGroupChange();
    // Leaving 基本信息 with an empty ID or name is refused.
    bool pcGroupChanging(int from);
    // ID and name hold more than blanks; otherwise says which is missing.
    bool CheckBasicInfo();
    void appendMenuRow(const MenuCommandNode &Item, const QString &ParentID);
    QString groupID() const;

    std::unique_ptr<Ui::TfrmGroupEdit> ui;
    int m_page = 0;
};
