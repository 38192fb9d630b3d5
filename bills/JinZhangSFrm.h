#pragma once
// The 进帐单 window: bill kind "002" laid out like the bank's form. What it
// shows and does beyond its form comes from its kind's row and the bill base window.
#include "bills/BaseToolPiaoJuFrm.h"

class TfrmJinZhangS : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmJinZhangS(QWidget *owner = nullptr);
};
