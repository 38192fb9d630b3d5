/*
 * Registers the 承兑汇票 window, builds its bill page, and has the payee picker go through the bill
 * face so the payee's bank number is filled too.
 */
#include "bills/HuiPiaoCDFrm.h"
#include "ui_HuiPiaoCDFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmHuiPiaoCD)

TfrmHuiPiaoCD::TfrmHuiPiaoCD(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeHuiPiaoCD)
{
    SetupBillPage(Ui::TfrmHuiPiaoCD());
}

void TfrmHuiPiaoCD::dbedtSPNamePropertiesButtonClick()
{
    Face()->pickPayee(true);
}
