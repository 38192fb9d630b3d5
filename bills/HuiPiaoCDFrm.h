#pragma once
// The 承兑汇票 window: bill kind "009" laid out like the bank's form. Beyond its
// kind's row (sub-kinds "商业"/"银行", capital issue date) the bill adds the due
// date (TBill): a new draft is due 180 days ahead, the due date shows in capital
// words, and a reopened draft keeps the head-office bank of the drawer last
// filled in. The window adds that the payee's bank number comes with the payee.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmHuiPiaoCD : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoCD(QWidget *owner = nullptr);

    // The payee picker also fills the payee's bank number.
    void dbedtSPNamePropertiesButtonClick() override;
};
