#pragma once
// The 汇票委托书 window: bill kind "011" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmHuiPiaoWT : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoWT(QWidget *owner = nullptr);
};
