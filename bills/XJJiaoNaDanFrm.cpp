#include "bills/XJJiaoNaDanFrm.h"
#include "ui_XJJiaoNaDanFrm.h"

#include "bills/BillFace.h"
#include "bills/BillKinds.h"
#include "core/PubConstant.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QLineEdit>
#include <QScopeGuard>

QX_REGISTER_WINDOW(TfrmXJJiaoNaDan)

TfrmXJJiaoNaDan::TfrmXJJiaoNaDan(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeXJJiaoNaDan)
{
    SetupBillPage(Ui::TfrmXJJiaoNaDan());
    for (int n = 1; n <= 13; ++n) {
        auto *box = findChild<QLineEdit *>(QStringLiteral("ZSNum%1").arg(n));
        m_countBoxes << box;
        Face()->bindCustom(box, QStringLiteral("ZSNum%1").arg(n),
                           [this, box](const QString &text) { ZSNum1PropertiesChange(box, text); });
    }
}

namespace {
// Face values of the thirteen denominations in cents: 一百元 .. 一分.
const int kFaceCents[13] = {10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
} // namespace

// A count typed into its box: stored, and its denomination's amount computed.
// A count that is not a whole number is refused without a message: the box
// returns to the stored count and the row's other pending edits stay.
void TfrmXJJiaoNaDan::ZSNum1PropertiesChange(QLineEdit *Sender, const QString &text)
{
    if (m_loading)
        return;
    const int n = m_countBoxes.indexOf(Sender) + 1;
    if (n < 1)
        return;
    const QString t = text.trimmed();
    bool ok = true;
    const qlonglong count = t.isEmpty() ? 0 : t.toLongLong(&ok);
    if (!ok || count < 0 || count > 100000000) {
        // The box shows the stored count again, also while it has the focus.
        const Field *num = Bill()->hasRow() ? cdsData->findField(QStringLiteral("ZSNum%1").arg(n)) : nullptr;
        Sender->setText(num ? num->displayText() : QString());
        return;
    }
    cdsData->setReadOnly(false);
    if (cdsData->state() == DataSetState::Browse)
        cdsData->edit();
    Field *num = cdsData->fieldByName(QStringLiteral("ZSNum%1").arg(n));
    if (t.isEmpty())
        num->clear();
    else
        num->setAsInteger(count);
    cdsData->post();
    CalcZSMoney(Sender);
}

// The amount of the denomination whose count box is given: count times the
// face value, computed in cents and divided by 100 (3 x 0.1 gives 0.3).
void TfrmXJJiaoNaDan::CalcZSMoney(QLineEdit *Sender)
{
    cdsData->edit();
    const int n = m_countBoxes.indexOf(Sender) + 1;
    if (n >= 1) {
        const qlonglong count = cdsData->fieldByName(QStringLiteral("ZSNum%1").arg(n))->asInteger();
        cdsData->fieldByName(QStringLiteral("ZSMoney%1").arg(n))->setAsFloat(double(count * kFaceCents[n - 1]) / 100.0);
    }
    cdsData->post();
}

// Loading a slip recomputes no amount.
void TfrmXJJiaoNaDan::OpenBill(const QString &BillID)
{
    m_loading = true;
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    TfrmBaseToolPiaoJu::OpenBill(BillID);
}
