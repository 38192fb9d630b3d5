/*
 * Registers the 汇票申请书 window with the window factory and builds its bill page over the bill base
 * window.
 */
#include "bills/HuiPiaoSQSFrm.h"
#include "ui_HuiPiaoSQSFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmHuiPiaoSQS)

TfrmHuiPiaoSQS::TfrmHuiPiaoSQS(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeHuiPiaoSQS)
{
    SetupBillPage(Ui::TfrmHuiPiaoSQS());
}
