#include "bills/DianHuiPZFrm.h"
#include "ui_DianHuiPZFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmDianHuiPZ)

namespace {
const QString kIniStem = QStringLiteral("DianHui");
} // namespace

TfrmDianHuiPZ::TfrmDianHuiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmDianHuiPZ), face(new BillFace(this))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    face->installPage(page, [this] { dbCedtXiaoxieChange(); });
    BillFace::addButton(ui->dbedtBiZhong, [this] { dbedtBiZhongPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtZhaiYao, [this] { dbedtZhaiYaoPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPBankName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPBankName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
}

TfrmDianHuiPZ::~TfrmDianHuiPZ()
{
    delete ui;
}

void TfrmDianHuiPZ::FormCreate()
{
    SetBillKind(PJTypeDianHuiPZ);
    TemplateFile = QStringLiteral("电汇凭证.rmf");
    TitleText = QStringLiteral("电汇凭证");
    StubText = QStringLiteral("电汇凭证");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmDianHuiPZ::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmDianHuiPZ::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmDianHuiPZ::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmDianHuiPZ::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmDianHuiPZ::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmDianHuiPZ::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmDianHuiPZ::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmDianHuiPZ::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmDianHuiPZ::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmDianHuiPZ::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
