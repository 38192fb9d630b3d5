#pragma once
// The 信汇凭证 window: bill kind "005" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmXinHuiPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmXinHuiPZ(QWidget *owner = nullptr);
};
