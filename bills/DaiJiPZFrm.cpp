/*
 * Registers the 贷记凭证 window with the window factory and builds its bill page over the bill base
 * window.
 */
#include "bills/DaiJiPZFrm.h"
#include "ui_DaiJiPZFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmDaiJiPZ)

TfrmDaiJiPZ::TfrmDaiJiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeDaiJiPZ)
{
    SetupBillPage(Ui::TfrmDaiJiPZ());
}
