/*
 * Builds the window for one bill kind: the base bill window gets the kind's code first, and this
 * kind's form is then set up on it.
 */
#include "bills/WeiTuoShouKuanPZFrm.h"
#include "ui_WeiTuoShouKuanPZFrm.h"

#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmWeiTuoShouKuanPZ)

TfrmWeiTuoShouKuanPZ::TfrmWeiTuoShouKuanPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeWeiTuoShouKuanPZ)
{
    SetupBillPage(Ui::TfrmWeiTuoShouKuanPZ());
}
