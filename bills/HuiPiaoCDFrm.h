#pragma once
// The 承兑汇票 window: bill kind "009" laid out like the bank's form. Beyond its
// kind's row (sub-kinds "商业"/"银行", capital issue date) it adds the due date:
// a new draft is due 180 days ahead, the due date shows in capital words, the
// payee's bank number comes with the payee, and a reopened draft keeps the
// head-office bank of the drawer last filled in.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmHuiPiaoCD : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoCD(QWidget *owner = nullptr);

    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void NewBill() override;
    void OpenBill(const QString &BillID) override;

    // The payee picker also fills the payee's bank number.
    void dbedtSPNamePropertiesButtonClick() override;

protected:
    // Also the due date: its change to FieldChange, its text to FieldGetText.
    void AttachFieldHooks() override;
};
