#include "DaiJiPZFrm.h"
#include "ui_DaiJiPZFrm.h"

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

QX_REGISTER_WINDOW(TfrmDaiJiPZ)

namespace {
const QString kIniStem = QStringLiteral("DaiJiPZ");
} // namespace

TfrmDaiJiPZ::TfrmDaiJiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmDaiJiPZ), face(new BillFace(this))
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
    TableName = BillTableName;
    BillTypeID = PJTypeDaiJiPZ;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("贷记凭证.rmf");
    TitleText = QStringLiteral("贷记凭证");
    StubText = QStringLiteral("贷记凭证");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("贷记凭证.rmf");
    }
    face->refresh();
}

void TfrmDaiJiPZ::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + TitleText);
    ui->lbZPHeader2->setText(B + StubText);
}

void TfrmDaiJiPZ::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmDaiJiPZ::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    try {
        if (Sender.fieldName().compare(QStringLiteral("CPDate"), Qt::CaseInsensitive) == 0) {
            const QDate v = Sender.isNull() ? Clock::today() : Sender.asDate();
            Text = BillFace::capitalDateText(v);
            ui->lbCPDate->setText(BillFace::figureDateText(v));
        }
    } catch (...) {
        Text.clear();
    }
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
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("贷记凭证.rmf");
}

void TfrmDaiJiPZ::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmDaiJiPZ::bbtnSaveClick()
{
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}
