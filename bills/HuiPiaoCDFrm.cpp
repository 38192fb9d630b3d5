#include "bills/HuiPiaoCDFrm.h"
#include "ui_HuiPiaoCDFrm.h"

#include "bills/BillFace.h"
#include "core/PubConstant.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "core/dmConnection.h"
#include "db/sqldialect.h"
#include "system/clock.h"
#include "bills/Daxie.h"
#include "system/windowfactory.h"

#include <QCheckBox>
#include <QLineEdit>

QX_REGISTER_WINDOW(TfrmHuiPiaoCD)

namespace {
const QString kIniStem = QStringLiteral("HuiPiaoCD");
} // namespace

TfrmHuiPiaoCD::TfrmHuiPiaoCD(QWidget *owner) : TfrmBaseToolPiaoJu(owner), ui(new Ui::TfrmHuiPiaoCD), face(new BillFace(this, BillFace::Headings::SubKindBefore))
{
    auto *page = new QWidget(ClientArea());
    ui->setupUi(page);
    face->installPage(page, [this] { dbCedtXiaoxieChange(); });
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
    SetBillKind(PJTypeHuiPiaoCD);
    TemplateFile = QStringLiteral("承兑汇票.rmf");
    TitleText = QStringLiteral("承兑汇票");
    StubText = QStringLiteral("承兑汇票");
    TfrmBaseToolPiaoJu::FormCreate();
    face->restoreDrawer(kIniStem);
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
    face->subKindChanged();
}

void TfrmHuiPiaoCD::UpdateControls()
{
    TfrmBaseToolPiaoJu::UpdateControls();
    face->updateControls();
}

void TfrmHuiPiaoCD::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    TfrmBaseToolPiaoJu::FieldGetText(Sender, Text, DisplayText);
    face->issueDateText(Sender, Text, true);
    try {
        if (Sender.fieldName().compare(QStringLiteral("HPDaoQiRi"), Qt::CaseInsensitive) == 0) {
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
    face->pickDrawer();
}

void TfrmHuiPiaoCD::ckbBiZhongPropertiesChange()
{
    UpdateDaxie();
}

// 保存: the base's save click, then the remembered drawer and sub-kind, also
// when the save failed.
void TfrmHuiPiaoCD::bbtnSaveClick()
{
    face->saveClick(kIniStem);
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
