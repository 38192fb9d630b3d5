#include "bills/DaiJiPZFrm.h"
#include "ui_DaiJiPZFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmDaiJiPZ)

namespace {
const QString kIniStem = QStringLiteral("DaiJiPZ");
} // namespace

TfrmDaiJiPZ::TfrmDaiJiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmDaiJiPZ), face(new BillFace(this))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    face->installPage(page, [this] { dbCedtXiaoxieChange(); });
    BillFace::addButton(ui->dbedtBiZhong, [this] { dbedtBiZhongPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtZhaiYao, [this] { dbedtZhaiYaoPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPBankName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName2, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPBankName2, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPBankName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPName2, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPBankName2, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
}

TfrmDaiJiPZ::~TfrmDaiJiPZ()
{
    delete ui;
}

void TfrmDaiJiPZ::FormCreate()
{
    SetBillKind(PJTypeDaiJiPZ);
    TemplateFile = QStringLiteral("贷记凭证.rmf");
    TitleText = QStringLiteral("贷记凭证");
    StubText = QStringLiteral("贷记凭证");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmDaiJiPZ::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmDaiJiPZ::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, true);
}

void TfrmDaiJiPZ::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmDaiJiPZ::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmDaiJiPZ::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie});
}

void TfrmDaiJiPZ::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmDaiJiPZ::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmDaiJiPZ::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmDaiJiPZ::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmDaiJiPZ::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
