#include "bills/XJJiaoNaDanFrm.h"
#include "ui_XJJiaoNaDanFrm.h"

#include "bills/BillFace.h"
#include "bills/BillKinds.h"
#include "core/PubConstant.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QLineEdit>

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

// A count typed into its box: the bill stores it and its denomination's amount.
// A count that is not a whole number (or above the most a box takes) is refused
// without a message: the box returns to the stored count and the row's other
// pending edits stay.
void TfrmXJJiaoNaDan::ZSNum1PropertiesChange(QLineEdit *Sender, const QString &text)
{
    const int n = m_countBoxes.indexOf(Sender) + 1;
    if (n < 1)
        return;
    if (!Bill()->setDenominationCount(n, text)) {
        // The box shows the stored count again, also while it has the focus.
        Sender->setText(Bill()->displayText(QStringLiteral("ZSNum%1").arg(n)));
    }
}
