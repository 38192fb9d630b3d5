/*
 * Registers the 电汇凭证 window with the window factory and builds its bill page over the bill base
 * window.
 */
#include "bills/DianHuiPZFrm.h"
#include "ui_DianHuiPZFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmDianHuiPZ)

TfrmDianHuiPZ::TfrmDianHuiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeDianHuiPZ)
{
    SetupBillPage(Ui::TfrmDianHuiPZ());
}
