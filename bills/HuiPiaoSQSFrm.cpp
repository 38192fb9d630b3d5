#include "bills/HuiPiaoSQSFrm.h"
#include "ui_HuiPiaoSQSFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmHuiPiaoSQS)

namespace {
const QString kIniStem = QStringLiteral("HuiPiaoSQS");
} // namespace

TfrmHuiPiaoSQS::TfrmHuiPiaoSQS(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmHuiPiaoSQS), face(new BillFace(this))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    face->installPage(page, [this] { dbCedtXiaoxieChange(); });
    BillFace::addButton(ui->dbedtBiZhong, [this] { dbedtBiZhongPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtZhaiYao, [this] { dbedtZhaiYaoPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPBankName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMJ, [this] { dbedtKMJPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMD, [this] { dbedtKMDPropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
}

TfrmHuiPiaoSQS::~TfrmHuiPiaoSQS()
{
    delete ui;
}

void TfrmHuiPiaoSQS::FormCreate()
{
    SetBillKind(PJTypeHuiPiaoSQS);
    TemplateFile = QStringLiteral("汇票申请书.rmf");
    TitleText = QStringLiteral("汇票申请书");
    StubText = QStringLiteral("汇票申请书");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmHuiPiaoSQS::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmHuiPiaoSQS::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmHuiPiaoSQS::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmHuiPiaoSQS::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmHuiPiaoSQS::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmHuiPiaoSQS::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmHuiPiaoSQS::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmHuiPiaoSQS::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmHuiPiaoSQS::dbedtKMJPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMJ"));
}

void TfrmHuiPiaoSQS::dbedtKMDPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMD"));
}

void TfrmHuiPiaoSQS::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmHuiPiaoSQS::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
