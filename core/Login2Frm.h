#pragma once
// The login dialog: the operator picks or types his ID and his password.
// A successful login sets CurrentOperatorID and CurrentOperatorName, remembers
// the ID in the settings file (Login/LoginID) and ends the dialog with OK;
// Cancel ends the program.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmLogin2;
}

class TfrmLogin2 : public QDialog
{
    Q_OBJECT
public:
    // Created without an owner; the creation step (operator list, last ID,
    // caption) runs while it is constructed.
    explicit TfrmLogin2(QWidget *parent = nullptr);
    ~TfrmLogin2() override;

    // The login test of the OK button; raises "此操作员不存在！" or
    // "密码输入错误，请重新输入！" and leaves the dialog as it was.
    void Login();

    // The operator ID of a combo text: the part before the first ":", trimmed.
    static QString OperatorIDOf(const QString &comboText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void btnOKClick();
    void btnCancelClick();

    std::unique_ptr<Ui::TfrmLogin2> ui;
};
