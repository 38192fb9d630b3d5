#pragma once
// The operator editor: a new operator or an existing one, its ID, its name and
// the groups it belongs to. The operator row and its memberships are saved in
// one transaction. A new operator gets the empty password, no administrator
// flag and State "1"; an existing one keeps its own.
//
// The caller sets RecordID and EditMode, calls InitData (which raises when the
// data cannot be loaded; the dialog is then freed unshown), shows it modally and
// frees it. The dialog closes itself only after its save succeeded, or on 取消.
#include "core/PubConstant.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TfrmUserEdit;
}
class ClientDataSet;
class TMemberLists;

class TfrmUserEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUserEdit(QWidget *parent = nullptr);
    ~TfrmUserEdit() override;

    // The OperatorID edited (empty for a new operator); follows the ID box.
    QString RecordID;
    TEditMode EditMode = TEditMode::New;

    // Loads the operator, the groups it may join and its memberships; true, or
    // raises (ErrorText then holds the message).
    bool InitData(QString &ErrorText);
    void SetEditMode();
    void LoadOperator();
    void LoadGroups();
    void LoadMemberships();
    // ID and name must not be empty; false with ErrorText, the first page shown
    // and the box focused otherwise.
    bool CheckInput(QString &ErrorText);
    // Saves the operator and its memberships in one transaction. False (with
    // ErrorText) when CheckInput refuses; a failing save raises "可能是用户编号重复!"
    // with the database's message on the next line, and nothing is written.
    bool SaveOperator(QString &ErrorText);

    ClientDataSet *cdsOperators = nullptr;
    ClientDataSet *cdsLeft = nullptr;
    ClientDataSet *cdsRight = nullptr;
    TMemberLists *Members = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();
    void btnCancelClick();
    // Leaving 基本信息 with an empty ID or name is refused.
    bool pcOperatorsChanging(int from);

    std::unique_ptr<Ui::TfrmUserEdit> ui;
    int m_page = 0;
};
