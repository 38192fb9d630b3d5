#include "bills/NeiBuZhuanZDFrm.h"
#include "ui_NeiBuZhuanZDFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmNeiBuZhuanZD)

namespace {
const QString kIniStem = QStringLiteral("NeiBuZhuanZD");
} // namespace

TfrmNeiBuZhuanZD::TfrmNeiBuZhuanZD(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmNeiBuZhuanZD), face(new BillFace(this))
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

TfrmNeiBuZhuanZD::~TfrmNeiBuZhuanZD()
{
    delete ui;
}

void TfrmNeiBuZhuanZD::FormCreate()
{
    SetBillKind(PJTypeNeiBuZhuanZD);
    TemplateFile = QStringLiteral("内部转账结算单.rmf");
    TitleText = QStringLiteral("内部转账结算单");
    StubText = QStringLiteral("内部转账结算单");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
}

void TfrmNeiBuZhuanZD::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmNeiBuZhuanZD::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, false);
}

void TfrmNeiBuZhuanZD::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmNeiBuZhuanZD::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmNeiBuZhuanZD::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmNeiBuZhuanZD::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmNeiBuZhuanZD::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmNeiBuZhuanZD::dbedtCPBankNamePropertiesButtonClick()
{
    face->pickDrawer();
}

void TfrmNeiBuZhuanZD::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmNeiBuZhuanZD::bbtnSaveClick()
{
    face->saveClick(kIniStem);
}
