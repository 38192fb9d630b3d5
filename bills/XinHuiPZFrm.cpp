/*
 * Builds the window for one bill kind: the base window takes the kind's code, then this kind's
 * form page.
 */
#include "bills/XinHuiPZFrm.h"
#include "ui_XinHuiPZFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmXinHuiPZ)

TfrmXinHuiPZ::TfrmXinHuiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeXinHuiPZ)
{
    SetupBillPage(Ui::TfrmXinHuiPZ());
}
