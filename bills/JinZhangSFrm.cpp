#include "JinZhangSFrm.h"
#include "ui_JinZhangSFrm.h"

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

QX_REGISTER_WINDOW(TfrmJinZhangS)

namespace {
const QString kIniStem = QStringLiteral("JinZhang");
} // namespace

TfrmJinZhangS::TfrmJinZhangS(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmJinZhangS), face(new BillFace(this))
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
    TableName = BillTableName;
    BillTypeID = PJTypeJinZhangS;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("银行进帐单.rmf");
    TitleText = QStringLiteral("银行进帐单");
    StubText = QStringLiteral("银行进帐单");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("银行进帐单") + BillFace::fileNamePart(SubType) + QStringLiteral(".rmf");
    }
    face->refresh();
}

void TfrmJinZhangS::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + TitleText + QStringLiteral("(") + SubType + QStringLiteral(")"));
    ui->lbZPHeader2->setText(B + StubText + QStringLiteral("(") + SubType + QStringLiteral(")"));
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
    SubType = ui->cmbZPType->currentText();
    SetHeadings(HeadBankName);
    TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("银行进帐单") + BillFace::fileNamePart(SubType) + QStringLiteral(".rmf");
}

void TfrmJinZhangS::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmJinZhangS::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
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
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + QStringLiteral("银行进帐单") + BillFace::fileNamePart(SubType) + QStringLiteral(".rmf");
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
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}
