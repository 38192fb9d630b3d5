#include "bills/HuiPiaoCDFrm.h"
#include "ui_HuiPiaoCDFrm.h"

#include "bills/BillFace.h"
#include "bills/Daxie.h"
#include "core/PubConstant.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "system/windowfactory.h"

#include <QScopeGuard>

QX_REGISTER_WINDOW(TfrmHuiPiaoCD)

TfrmHuiPiaoCD::TfrmHuiPiaoCD(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeHuiPiaoCD)
{
    SetupBillPage(Ui::TfrmHuiPiaoCD());
}

void TfrmHuiPiaoCD::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    try {
        if (Sender.fieldName().compare(QStringLiteral("HPDaoQiRi"), Qt::CaseInsensitive) == 0) {
            const QDate v = Sender.isNull() ? Clock::today() : Sender.asDate();
            const DaxieDate d = DateToDaxie(v);
            Text = d.year + QStringLiteral("年") + d.month + QStringLiteral("月") + d.day + QStringLiteral("日");
        }
    } catch (...) {
        Text.clear();
    }
}

void TfrmHuiPiaoCD::dbedtSPNamePropertiesButtonClick()
{
    Face()->pickPayee(true);
}

// A new draft is due 180 days after today; the due date's capital words follow.
void TfrmHuiPiaoCD::NewBill()
{
    TfrmBaseToolPiaoJu::NewBill();
    cdsData->edit();
    cdsData->fieldByName(QStringLiteral("HPDaoQiRi"))->setAsDate(Clock::today().addDays(180));
    cdsData->post();
    cdsData->edit();
}

void TfrmHuiPiaoCD::AttachFieldHooks()
{
    TfrmBaseToolPiaoJu::AttachFieldHooks();
    Field *due = cdsData->fieldByName(QStringLiteral("HPDaoQiRi"));
    due->setOnChange([this](Field &f) { FieldChange(f); });
    due->setOnGetText([this](Field &f, QString &text, bool display) { FieldGetText(f, text, display); });
}

// Loads a stored draft (an empty BillID: the empty bill NewBill starts from).
// Unlike the other bills, the head-office bank stays that of the drawer last
// filled in by this window; the template path follows the stored draft.
void TfrmHuiPiaoCD::OpenBill(const QString &BillID)
{
    const auto keepBank = qScopeGuard([this, bank = HeadBankName] { HeadBankName = bank; });
    TfrmBaseToolPiaoJu::OpenBill(BillID);
}
