#include "HuiPiaoCDFrm.h"
#include "ui_HuiPiaoCDFrm.h"

#include "BillFace.h"
#include "PubConstant.h"
#include "QXPubFunc.h"
#include "application.h"
#include "clientdataset.h"
#include "clock.h"
#include "Daxie.h"
#include "dmConnection.h"
#include "sqldialect.h"
#include "windowfactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSplitter>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

QX_REGISTER_WINDOW(TfrmHuiPiaoCD)

namespace {
const QString kIniStem = QStringLiteral("HuiPiaoCD");
} // namespace

TfrmHuiPiaoCD::TfrmHuiPiaoCD(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmHuiPiaoCD), face(new BillFace(this))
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
    BillFace::addButton(ui->dbedtSPName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtSPBankName, [this] { dbedtSPNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    BillFace::addButton(ui->dbedtCPBankName, [this] { dbedtCPBankNamePropertiesButtonClick(); });
    connect(ui->ckbBiZhong, &QCheckBox::toggled, this, [this] { ErrorBox::guard([this] { ckbBiZhongPropertiesChange(); }); });
    face->bindSubKind(ui->cmbZPType, QStringLiteral("PJChildName"), [this] { cmbZPTypePropertiesChange(); });
}

TfrmHuiPiaoCD::~TfrmHuiPiaoCD()
{
    delete ui;
}

void TfrmHuiPiaoCD::FormCreate()
{
    TableName = BillTableName;
    BillTypeID = PJTypeHuiPiaoCD;
    BillTypeName = NVL(QueryValue(QStringLiteral("Select BillClassName From BillClass Where BillClassSID = ")
                                  + SqlDialect::quote(BillTypeID)),
                       QString())
                       .toString();
    TemplateFile = QStringLiteral("承兑汇票.rmf");
    TitleText = QStringLiteral("承兑汇票");
    StubText = QStringLiteral("承兑汇票");
    TfrmBaseToolPiaoJu::FormCreate();
    const QString B = face->restoreDrawer(kIniStem);
    if (!B.isNull()) {
        SetHeadings(B);
        TemplateFile = HeadBankName + QStringLiteral("\\") + BillFace::fileNamePart(SubType) + QStringLiteral("承兑汇票.rmf");
    }
    face->refresh();
}

void TfrmHuiPiaoCD::SetHeadings(const QString &B)
{
    ui->lbZPHeader->setText(B + SubType + TitleText);
    ui->lbZPHeader2->setText(B + SubType + StubText);
}

QString TfrmHuiPiaoCD::TemplateNameFor(const QString &subType) const
{
    const QString sub = BillFace::fileNamePart(subType);
    return sub + QStringLiteral("承兑汇票.rmf");
}

// The operator changed the sub-kind: headings and template path follow, with the
// head-office bank as stored.
void TfrmHuiPiaoCD::cmbZPTypePropertiesChange()
{
    SubType = ui->cmbZPType->currentText();
    SetHeadings(HeadBankName);
    TemplateFile = HeadBankName + QStringLiteral("\\") + BillFace::fileNamePart(SubType) + QStringLiteral("承兑汇票.rmf");
}

void TfrmHuiPiaoCD::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    ui->dblbDaxie->setVisible(face->hasRow());
    ui->imgZuoFei->setVisible(face->state() == StateVoid);
}

void TfrmHuiPiaoCD::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    try {
        if (Sender.fieldName().compare(QStringLiteral("CPDate"), Qt::CaseInsensitive) == 0) {
            const QDate v = Sender.isNull() ? Clock::today() : Sender.asDate();
            Text = BillFace::capitalDateText(v);
            ui->lbCPDate->setText(BillFace::figureDateText(v));
        }
        else if (Sender.fieldName().compare(QStringLiteral("HPDaoQiRi"), Qt::CaseInsensitive) == 0) {
            const QDate v = Sender.isNull() ? Clock::today() : Sender.asDate();
            const DaxieDate d = DateToDaxie(v);
            Text = d.year + QStringLiteral("年") + d.month + QStringLiteral("月") + d.day + QStringLiteral("日");
        }
    } catch (...) {
        Text.clear();
    }
}

void TfrmHuiPiaoCD::UpdateDaxie()
{
    face->updateDaxie(ui->ckbBiZhong->isChecked());
}

void TfrmHuiPiaoCD::dbCedtXiaoxieChange()
{
    face->postAndEdit();
}

void TfrmHuiPiaoCD::dbedtBiZhongPropertiesButtonClick()
{
    face->pickCurrency({ui->dbCedtXiaoxie, ui->dbCedtXiaoxie2});
}

void TfrmHuiPiaoCD::dbedtSPNamePropertiesButtonClick()
{
    face->pickPayee(true);
}

void TfrmHuiPiaoCD::dbedtCPBankNamePropertiesButtonClick()
{
    const QString B = face->pickDrawer();
    if (B.isNull())
        return;
    SetHeadings(B);
    TemplateFile = HeadBankName + QStringLiteral("\\") + BillFace::fileNamePart(SubType) + QStringLiteral("承兑汇票.rmf");
}

void TfrmHuiPiaoCD::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmHuiPiaoCD::bbtnSaveClick()
{
    try {
        TfrmBaseToolPiaoJu::bbtnSaveClick();
    } catch (...) {
        face->rememberDrawer(kIniStem);
        throw;
    }
    face->rememberDrawer(kIniStem);
}

// A new draft is due 180 days after today; the due date's capital words follow.
void TfrmHuiPiaoCD::NewBill()
{
    TfrmBaseToolPiaoJu::NewBill();
    cdsData->edit();
    cdsData->fieldByName(QStringLiteral("HPDaoQiRi"))->setAsDate(Clock::today().addDays(180));
    cdsData->post();
    cdsData->edit();
}

// Loads a stored draft (an empty BillID: the empty bill NewBill starts from).
// Unlike the other bills, the head-office bank stays that of the drawer last
// filled in by this window; the template path follows the stored draft.
void TfrmHuiPiaoCD::OpenBill(const QString &BillID)
{
    cdsData->setReadOnly(false);
    cdsData->disableControls();
    try {
        cdsData->setData(QueryData(QStringLiteral("Select * From PiaoJu Where BillID = ") + SqlDialect::quote(BillID)));
        AttachFieldHooks();
        Field *due = cdsData->fieldByName(QStringLiteral("HPDaoQiRi"));
        due->setOnChange([this](Field &f) { FieldChange(f); });
        due->setOnGetText([this](Field &f, QString &text, bool display) { FieldGetText(f, text, display); });
        // A stored draft prints on its own bank's form of its own sub-kind.
        FollowStoredBillTemplate();
    } catch (...) {
        cdsData->enableControls();
        throw;
    }
    cdsData->enableControls();
}
