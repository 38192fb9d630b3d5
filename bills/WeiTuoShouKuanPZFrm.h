#pragma once
// The 委托收款凭证 window: bill kind "008" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmWeiTuoShouKuanPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmWeiTuoShouKuanPZ(QWidget *owner = nullptr);
};
