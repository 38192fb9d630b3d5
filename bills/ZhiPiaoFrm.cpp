#include "bills/ZhiPiaoFrm.h"
#include "ui_ZhiPiaoFrm.h"

#include "core/PubConstant.h"
#include "ui/application.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmZhiPiao)

TfrmZhiPiao::TfrmZhiPiao(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeZhiPiao)
{
    SetupBillPage(Ui::TfrmZhiPiao());
    // The two ticks stand in the bottom strip between the serial number and the
    // maker, and take their turn there in the tab order.
    auto *strip = findChild<QFrame *>(QStringLiteral("PanelBottom"));
    auto *password = new QCheckBox(QStringLiteral("是否填写密码"), strip);
    password->setObjectName(QStringLiteral("cxCheckBox1"));
    password->setGeometry(270, 34, 110, 22);
    auto *limit = new QCheckBox(QStringLiteral("是否限额"), strip);
    limit->setObjectName(QStringLiteral("cxCheckBox2"));
    limit->setGeometry(384, 34, 90, 22);
    QWidget::setTabOrder(findChild<QLineEdit *>(QStringLiteral("dbedtBillID")), password);
    QWidget::setTabOrder(password, limit);
    QWidget::setTabOrder(limit, findChild<QLineEdit *>(QStringLiteral("dbedtCreateManName")));
    connect(password, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { cxCheckBox1PropertiesChange(); }); });
}

// The password echoes as a password field; the column is not touched.
void TfrmZhiPiao::cxCheckBox1PropertiesChange()
{
    const bool shown = findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"))->isChecked();
    findChild<QLabel *>(QStringLiteral("lbPassword"))->setVisible(shown);
    findChild<QLineEdit *>(QStringLiteral("dbedtZFPassword"))->setVisible(shown);
}

bool TfrmZhiPiao::PaymentPasswordShown() const
{
    const auto *password = findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"));
    return password && password->isChecked();
}
