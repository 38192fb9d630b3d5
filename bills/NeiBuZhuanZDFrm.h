#pragma once
// The 内部转账结算单 window: bill kind "006" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmNeiBuZhuanZD : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmNeiBuZhuanZD(QWidget *owner = nullptr);
};
