/*
 * Registers the 内部转账结算单 window with the window factory and builds its bill page over the bill base
 * window.
 */
#include "bills/NeiBuZhuanZDFrm.h"
#include "ui_NeiBuZhuanZDFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmNeiBuZhuanZD)

TfrmNeiBuZhuanZD::TfrmNeiBuZhuanZD(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeNeiBuZhuanZD)
{
    SetupBillPage(Ui::TfrmNeiBuZhuanZD());
}
