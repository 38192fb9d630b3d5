#pragma once
// The password change of the logged-in operator (CurrentOperatorID): the current
// password is checked against the stored one after deciphering it, and the new
// one is stored enciphered.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmChangePass;
}

class TfrmChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePass(QWidget *parent = nullptr);
    ~TfrmChangePass() override;

    // Shows the dialog modally; returns its result.
    int Execute();

    // Checks the three boxes and stores the new password. Refusals are said in a
    // plain message box and give false; any failure of reading, deciphering or
    // saving gives false without a message and leaves the stored password as it
    // was. The new password is stored without the blanks around it, as the login
    // reads a typed password, so that it logs in whatever blanks were typed.
    bool ChangePassword();

private:
    void btnOKClick();
    void btnCancelClick();

    std::unique_ptr<Ui::TfrmChangePass> ui;
};
