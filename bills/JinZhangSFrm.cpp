#include "bills/JinZhangSFrm.h"
#include "ui_JinZhangSFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmJinZhangS)

namespace {
const QString kIniStem = QStringLiteral("JinZhang");
} // namespace

TfrmJinZhangS::TfrmJinZhangS(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmJinZhangS), face(new BillFace(this, BillFace::Headings::SubKindInParentheses))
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
    BillFace::addButton(ui->dbedtKMJ, [this] { dbedtKMJPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMD, [this] { dbedtKMDPropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
    face->bindSubKind(ui->cmbZPType, QStringLiteral("PJChildName"), [this] { cmbZPTypePropertiesChange(); });
}

TfrmJinZhangS::~TfrmJinZhangS()
{
    delete ui;
}

void TfrmJinZhangS::FormCreate()
{
    SetBillKind(PJTypeJinZhangS);
    TemplateFile = QStringLiteral("银行进帐单.rmf");
    TitleText = QStringLiteral("银行进帐单");
    StubText = QStringLiteral("银行进帐单");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

QString TfrmJinZhangS::TemplateNameFor(const QString &subType) const
{
    const QString sub = BillFace::fileNamePart(subType);
    return QStringLiteral("银行进帐单") + sub + QStringLiteral(".rmf");
}

// The operator changed the sub-kind: headings and template path follow, with the
// head-office bank as stored.
void TfrmJinZhangS::cmbZPTypePropertiesChange()
{
    face->subKindChanged();
}

void TfrmJinZhangS::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmJinZhangS::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmJinZhangS::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmJinZhangS::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmJinZhangS::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmJinZhangS::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmJinZhangS::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmJinZhangS::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmJinZhangS::dbedtKMJPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMJ"));
}

void TfrmJinZhangS::dbedtKMDPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMD"));
}

void TfrmJinZhangS::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmJinZhangS::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
