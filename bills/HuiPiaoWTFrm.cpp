#include "bills/HuiPiaoWTFrm.h"
#include "ui_HuiPiaoWTFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmHuiPiaoWT)

namespace {
const QString kIniStem = QStringLiteral("HuiPiaoWT");
} // namespace

TfrmHuiPiaoWT::TfrmHuiPiaoWT(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmHuiPiaoWT), face(new BillFace(this))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    face->installPage(page, [this] { dbCedtXiaoxieChange(); });
    BillFace::addButton(ui->dbedtBiZhong, [this] { dbedtBiZhongPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtZhaiYao, [this] { dbedtZhaiYaoPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPBankName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPName, [this] { dbedtCPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMJ, [this] { dbedtKMJPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMD, [this] { dbedtKMDPropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
}

TfrmHuiPiaoWT::~TfrmHuiPiaoWT()
{
    delete ui;
}

void TfrmHuiPiaoWT::FormCreate()
{
    SetBillKind(PJTypeHuiPiaoWT);
    TemplateFile = QStringLiteral("汇票委托书.rmf");
    TitleText = QStringLiteral("汇票委托书");
    StubText = QStringLiteral("汇票委托书");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmHuiPiaoWT::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmHuiPiaoWT::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmHuiPiaoWT::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmHuiPiaoWT::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmHuiPiaoWT::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmHuiPiaoWT::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmHuiPiaoWT::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmHuiPiaoWT::dbedtCPNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmHuiPiaoWT::dbedtKMJPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMJ"));
}

void TfrmHuiPiaoWT::dbedtKMDPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMD"));
}

void TfrmHuiPiaoWT::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmHuiPiaoWT::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
