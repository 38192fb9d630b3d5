#pragma once
// The 汇票申请书 window: bill kind "007" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmHuiPiaoSQS : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoSQS(QWidget *owner = nullptr);
};
