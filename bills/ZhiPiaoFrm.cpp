#include "ZhiPiaoFrm.h"
#include "ui_ZhiPiaoFrm.h"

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

QX_REGISTER_WINDOW(TfrmZhiPiao)

namespace {
const QString kIniStem = QStringLiteral("ZhiPiao");
} // namespace

TfrmZhiPiao::TfrmZhiPiao(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmZhiPiao), face(new BillFace(this))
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
    TableName = BillTableName;
    BillTypeID = PJTypeZhiPiao;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("支票.rmf");
    TemplateBase = QStringLiteral("支票.rmf");
    TitleText = QStringLiteral("支票");
    StubText = QStringLiteral("支票存根");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + BillFace::fileNamePart(SubType) + QStringLiteral("支票.rmf");
    }
    face->refresh();
}

void TfrmZhiPiao::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + SubType + TitleText);
    ui->lbZPHeader2->setText(B + SubType + StubText);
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
    SubType = ui->cmbZPType->currentText();
    SetHeadings(HeadBankName);
    TemplateFile = HeadBankName + QStringLiteral("\\") + BillFace::fileNamePart(SubType) + QStringLiteral("支票.rmf");
}

void TfrmZhiPiao::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmZhiPiao::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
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
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + BillFace::fileNamePart(SubType) + QStringLiteral("支票.rmf");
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
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}

// 是否填写密码: the payment password's caption and box show while it is ticked.
// The password echoes as a password field; the column is not touched.
void TfrmZhiPiao::cxCheckBox1PropertiesChange()
{
    const bool shown = ui->cxCheckBox1->isChecked();
    ui->lbPassword->setVisible(shown);
    ui->dbedtZFPassword->setVisible(shown);
}
