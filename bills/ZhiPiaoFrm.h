#pragma once
// The 支票 window: bill kind "001" laid out like the bank's form. Beyond its
// kind's row (sub-kinds "现金"/"转帐", capital issue date, shown stub) it adds
// the payment password: "是否填写密码" shows or hides the password box, and
// "是否限额", which changes nothing.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmZhiPiao : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmZhiPiao(QWidget *owner = nullptr);

    // 是否填写密码: the payment password's caption and box show while it is ticked.
    void cxCheckBox1PropertiesChange();

protected:
    // The payment password prints only while "是否填写密码" is ticked; unticked,
    // the template reads it as empty (the column keeps it).
    bool PaymentPasswordShown() const override;
};
