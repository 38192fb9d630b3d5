#include "HuiPiaoSQSFrm.h"
#include "ui_HuiPiaoSQSFrm.h"

#include "BillFace.h"
#include "PubConstant.h"
#include "QXPubFunc.h"
#include "application.h"
#include "clientdataset.h"
#include "clock.h"
#include "dmConnection.h"
#include "sqldialect.h"
#include "windowfactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSplitter>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

QX_REGISTER_WINDOW(TfrmHuiPiaoSQS)

namespace {
const QString kIniStem = QStringLiteral("HuiPiaoSQS");
} // namespace

TfrmHuiPiaoSQS::TfrmHuiPiaoSQS(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmHuiPiaoSQS), face(new BillFace(this))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    page->setObjectName(QStringLiteral("BillPage"));
    if (!ClientArea()->layout())
        new QVBoxLayout(ClientArea());
    ClientArea()->layout()->addWidget(page);
    setWindowTitle(page->windowTitle());
    // the stub keeps its width, the face takes the rest
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({228, 820});
    face->bindPage(page, [this] { dbCedtXiaoxieChange(); });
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
    TableName = BillTableName;
    BillTypeID = PJTypeHuiPiaoSQS;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("汇票申请书.rmf");
    TitleText = QStringLiteral("汇票申请书");
    StubText = QStringLiteral("汇票申请书");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("汇票申请书.rmf");
    }
    face->refresh();
}

void TfrmHuiPiaoSQS::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + TitleText);
    ui->lbZPHeader2->setText(B + StubText);
}

void TfrmHuiPiaoSQS::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmHuiPiaoSQS::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    try {
        if (Sender.fieldName().compare(QStringLiteral("CPDate"), Qt::CaseInsensitive) == 0) {
            const QDate v = Sender.isNull() ? Clock::today() : Sender.asDate();
            Text = BillFace::figureDateText(v);
            ui->lbCPDate->setText(BillFace::figureDateText(v));
        }
    } catch (...) {
        Text.clear();
    }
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
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("汇票申请书.rmf");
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
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}
