#include "bills/WeiTuoShouKuanPZFrm.h"
#include "ui_WeiTuoShouKuanPZFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmWeiTuoShouKuanPZ)

namespace {
const QString kIniStem = QStringLiteral("WeiTuoShouKuanPZ");
} // namespace

TfrmWeiTuoShouKuanPZ::TfrmWeiTuoShouKuanPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmWeiTuoShouKuanPZ), face(new BillFace(this))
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

TfrmWeiTuoShouKuanPZ::~TfrmWeiTuoShouKuanPZ()
{
    delete ui;
}

void TfrmWeiTuoShouKuanPZ::FormCreate()
{
    SetBillKind(PJTypeWeiTuoShouKuanPZ);
    TemplateFile = QStringLiteral("委托收款凭证.rmf");
    TitleText = QStringLiteral("委托收款凭证");
    StubText = QStringLiteral("委托收款凭证");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmWeiTuoShouKuanPZ::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmWeiTuoShouKuanPZ::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmWeiTuoShouKuanPZ::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmWeiTuoShouKuanPZ::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmWeiTuoShouKuanPZ::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmWeiTuoShouKuanPZ::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmWeiTuoShouKuanPZ::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmWeiTuoShouKuanPZ::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmWeiTuoShouKuanPZ::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmWeiTuoShouKuanPZ::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
