#pragma once
// The 电汇凭证 window: bill kind "004" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmDianHuiPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmDianHuiPZ(QWidget *owner = nullptr);
};
