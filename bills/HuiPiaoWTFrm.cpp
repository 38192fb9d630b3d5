#include "HuiPiaoWTFrm.h"
#include "ui_HuiPiaoWTFrm.h"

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

QX_REGISTER_WINDOW(TfrmHuiPiaoWT)

namespace {
const QString kIniStem = QStringLiteral("HuiPiaoWT");
} // namespace

TfrmHuiPiaoWT::TfrmHuiPiaoWT(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmHuiPiaoWT), face(new BillFace(this))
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
    TableName = BillTableName;
    BillTypeID = PJTypeHuiPiaoWT;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("汇票委托书.rmf");
    TitleText = QStringLiteral("汇票委托书");
    StubText = QStringLiteral("汇票委托书");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("汇票委托书.rmf");
    }
    face->refresh();
}

void TfrmHuiPiaoWT::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + TitleText);
    ui->lbZPHeader2->setText(B + StubText);
}

void TfrmHuiPiaoWT::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmHuiPiaoWT::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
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
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("汇票委托书.rmf");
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
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}
