/*
 * Registers the 汇票委托书 window with the window factory and builds its bill page over the bill base
 * window.
 */
#include "bills/HuiPiaoWTFrm.h"
#include "ui_HuiPiaoWTFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmHuiPiaoWT)

TfrmHuiPiaoWT::TfrmHuiPiaoWT(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeHuiPiaoWT)
{
    SetupBillPage(Ui::TfrmHuiPiaoWT());
}
