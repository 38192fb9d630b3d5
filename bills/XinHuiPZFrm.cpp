#include "XinHuiPZFrm.h"
#include "ui_XinHuiPZFrm.h"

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

QX_REGISTER_WINDOW(TfrmXinHuiPZ)

namespace {
const QString kIniStem = QStringLiteral("DianHui");
} // namespace

TfrmXinHuiPZ::TfrmXinHuiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmXinHuiPZ), face(new BillFace(this))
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
    BillFace::addButton(ui->dbedtCPBankName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
}

TfrmXinHuiPZ::~TfrmXinHuiPZ()
{
    delete ui;
}

void TfrmXinHuiPZ::FormCreate()
{
    TableName = BillTableName;
    BillTypeID = PJTypeXinHuiPZ;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("信汇凭证.rmf");
    TitleText = QStringLiteral("信汇凭证");
    StubText = QStringLiteral("信汇凭证");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("信汇凭证.rmf");
    }
    face->refresh();
}

void TfrmXinHuiPZ::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + TitleText);
    ui->lbZPHeader2->setText(B + StubText);
}

void TfrmXinHuiPZ::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmXinHuiPZ::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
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

void TfrmXinHuiPZ::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmXinHuiPZ::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmXinHuiPZ::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmXinHuiPZ::dbedtZhaiYaoPropertiesButtonClick()
{
    face->pickPurpose();
}

void TfrmXinHuiPZ::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee();
}

void TfrmXinHuiPZ::dbedtCPBankNamePropertiesButtonClick()
{
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("信汇凭证.rmf");
}

void TfrmXinHuiPZ::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmXinHuiPZ::bbtnSaveClick()
{
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}
