#pragma once
// The 贷记凭证 window: bill kind "003" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmDaiJiPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmDaiJiPZ(QWidget *owner = nullptr);
};
