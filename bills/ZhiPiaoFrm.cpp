#include "bills/ZhiPiaoFrm.h"
#include "ui_ZhiPiaoFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmZhiPiao)

namespace {
const QString kIniStem = QStringLiteral("ZhiPiao");
} // namespace

TfrmZhiPiao::TfrmZhiPiao(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmZhiPiao), face(new BillFace(this, BillFace::Headings::SubKindBefore))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    face->installPage(page, [this] { dbCedtXiaoxieChange(); });
    BillFace::addButton(ui->dbedtBiZhong, [this] { dbedtBiZhongPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtZhaiYao, [this] { dbedtZhaiYaoPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtZhaiYao2, [this] { dbedtZhaiYaoPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPName2, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPBankName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMJ, [this] { dbedtKMJPropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtKMD, [this] { dbedtKMDPropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
    face->bindSubKind(ui->cmbZPType, QStringLiteral("PJChildName"), [this] { cxDBComboBox1PropertiesChange(); });
    connect(ui->cxCheckBox1, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { cxCheckBox1PropertiesChange(); }); });
}

TfrmZhiPiao::~TfrmZhiPiao()
{
    delete ui;
}

void TfrmZhiPiao::FormCreate()
{
    SetBillKind(PJTypeZhiPiao);
    TemplateFile = QStringLiteral("支票.rmf");
    TemplateBase = QStringLiteral("支票.rmf");
    TitleText = QStringLiteral("支票");
    StubText = QStringLiteral("支票存根");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

QString TfrmZhiPiao::TemplateNameFor(const QString &subType) const
{
    const QString sub = BillFace::fileNamePart(subType);
    return sub + QStringLiteral("支票.rmf");
}

// The operator changed the sub-kind: headings and template path follow, with the
// head-office bank as stored.
void TfrmZhiPiao::cxDBComboBox1PropertiesChange()
{
    face->subKindChanged();
}

void TfrmZhiPiao::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmZhiPiao::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, true);
}

void TfrmZhiPiao::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmZhiPiao::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmZhiPiao::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie});
}

void TfrmZhiPiao::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmZhiPiao::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmZhiPiao::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmZhiPiao::dbedtKMJPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMJ"));
}

void TfrmZhiPiao::dbedtKMDPropertiesButtonClick()
{
    face->pickSubject(QStringLiteral("KMD"));
}

void TfrmZhiPiao::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmZhiPiao::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}

// 是否填写密码: the payment password's caption and box show while it is ticked.
// The password echoes as a password field; the column is not touched.
void TfrmZhiPiao::cxCheckBox1PropertiesChange()
{
    const bool shown = ui->cxCheckBox1->isChecked();
    ui->lbPassword->setVisible(shown);
    ui->dbedtZFPassword->setVisible(shown);
}
