#include "bills/XinHuiPZFrm.h"
#include "ui_XinHuiPZFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmXinHuiPZ)

namespace {
const QString kIniStem = QStringLiteral("DianHui");
} // namespace

TfrmXinHuiPZ::TfrmXinHuiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmXinHuiPZ), face(new BillFace(this))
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

TfrmXinHuiPZ::~TfrmXinHuiPZ()
{
    delete ui;
}

void TfrmXinHuiPZ::FormCreate()
{
    SetBillKind(PJTypeXinHuiPZ);
    TemplateFile = QStringLiteral("信汇凭证.rmf");
    TitleText = QStringLiteral("信汇凭证");
    StubText = QStringLiteral("信汇凭证");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmXinHuiPZ::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmXinHuiPZ::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmXinHuiPZ::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmXinHuiPZ::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmXinHuiPZ::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmXinHuiPZ::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmXinHuiPZ::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmXinHuiPZ::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmXinHuiPZ::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmXinHuiPZ::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
