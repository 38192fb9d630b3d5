#pragma once
// The login dialog: the operator picks or types his ID and his password.
// A successful login sets CurrentOperatorID and CurrentOperatorName, remembers
// the ID in the settings file (Login/LoginID) and ends the dialog with OK;
// Cancel ends the program.
#include <QDialog>
#include <exception>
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
    // "密码输入错误，请重新输入！" and leaves the dialog as it was. A database not
    // of the program's shape (RequireDatabaseShape) logs no one in: its reason is
    // raised, as when the dialog was made.
    void Login();

    // The operator ID of a combo text: the part before the first ":", trimmed.
    static QString OperatorIDOf(const QString &comboText);

    // True when the operator chose, while the dialog was made, to end the
    // program rather than switch databases; exec() then ends it with Cancel at once.
    bool EndsProgram() const { return m_endsProgram; }
    int exec() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The operator list, read once the database was found of the program's shape
    // (RequireDatabaseShape: a look at its schema, no full check).
    void FormCreate();
    // After the first operator query (or the shape's look) failed: a connection string of a provider
    // this program does not support is replaced by the default one silently;
    // a database another program holds is read again when the operator asks
    // ("重试") or the program ends ("取消"; nothing is changed); for a database
    // that is missing or unusable at a usable connection string the operator is
    // asked whether to use the program folder's own database ("是": reset) or
    // end the program ("否"; nothing is changed). True when the query is to be
    // run again; raises the failure again when there is nothing to switch to.
    bool RecoverFromFailedQuery(const std::exception &failure);
    // The operator chose to end the program: the dialog ends with Cancel.
    void endProgram();
    void btnOKClick();
    void btnCancelClick();

    std::unique_ptr<Ui::TfrmLogin2> ui;
    bool m_endsProgram = false;
};
