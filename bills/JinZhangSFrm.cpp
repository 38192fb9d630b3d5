/*
 * Registers the 进帐单 window with the window factory and builds its bill page over the bill base
 * window.
 */
#include "bills/JinZhangSFrm.h"
#include "ui_JinZhangSFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmJinZhangS)

TfrmJinZhangS::TfrmJinZhangS(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeJinZhangS)
{
    SetupBillPage(Ui::TfrmJinZhangS());
}
