#include "core/CustomerFrm.h"

#include "core/QXPubDataCenter.h"
#include "dataset/clientdataset.h"
#include "dataset/fieldlink.h"
#include "system/windowfactory.h"
#include "ui/application.h"
#include "ui/datagrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

QX_REGISTER_WINDOW(TfrmCustomer)

namespace {
// A column button's routine runs from the event loop: its failure is shown.
bool guardedPick(const std::function<bool()> &pick)
{
    bool written = false;
    ErrorBox::guard([&] { written = pick(); });
    return written;
}
} // namespace

TfrmCustomer::TfrmCustomer(QWidget *owner)
    : TfrmTreeGridDouble(owner)
{
    tbsTwo = new QWidget;
    tbsTwo->setObjectName(QStringLiteral("tbsTwo"));
    auto *page = new QVBoxLayout(tbsTwo);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    auto addEdit = [&](int row, int col, const QString &caption, const char *name) {
        auto *label = new QLabel(caption, tbsTwo);
        auto *edit = new QLineEdit(tbsTwo);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(260);
        label->setBuddy(edit);
        form->addWidget(label, row, col * 2, Qt::AlignRight);
        form->addWidget(edit, row, col * 2 + 1);
        return edit;
    };
    dbedtCustomID = addEdit(0, 0, QStringLiteral("编号"), "dbedtCustomID");
    edtKHType = addEdit(0, 1, QStringLiteral("类型"), "edtKHType");
    dbedtCustomName = addEdit(1, 0, QStringLiteral("名称"), "dbedtCustomName");
    dbedtSimpName = addEdit(1, 1, QStringLiteral("简称"), "dbedtSimpName");
    dbedtBankName = addEdit(2, 0, QStringLiteral("开户银行"), "dbedtBankName");
    dbedtBankAcc = addEdit(2, 1, QStringLiteral("银行账号"), "dbedtBankAcc");
    edtDQType = addEdit(3, 0, QStringLiteral("地区分类"), "edtDQType");
    dbedtRemark = addEdit(3, 1, QStringLiteral("备注"), "dbedtRemark");
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    page->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, tbsTwo);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    btnFirst = addButton(QStringLiteral("首条"), "btnFirst");
    btnPrior = addButton(QStringLiteral("上一条"), "btnPrior");
    btnNext = addButton(QStringLiteral("下一条"), "btnNext");
    btnLast = addButton(QStringLiteral("末条"), "btnLast");
    page->addLayout(buttons);
    page->addStretch(1);
    pcMain->addTab(tbsTwo, QStringLiteral("逐条显示"));

    FieldLinks::bindLineEdit(dbedtCustomID, cdsGrid, QStringLiteral("CustomID"));
    FieldLinks::bindLineEdit(dbedtCustomName, cdsGrid, QStringLiteral("CustomName"));
    FieldLinks::bindLineEdit(dbedtSimpName, cdsGrid, QStringLiteral("SimpName"));
    FieldLinks::bindLineEdit(dbedtBankName, cdsGrid, QStringLiteral("BankName"));
    FieldLinks::bindLineEdit(dbedtBankAcc, cdsGrid, QStringLiteral("BankAcc"));
    FieldLinks::bindLineEdit(dbedtRemark, cdsGrid, QStringLiteral("Remark"));
    auto move = [this](void (ClientDataSet::*step)()) {
        ErrorBox::guard([this, step] {
            if (!cdsGrid->isActive())
                return;
            PostEdits();
            (cdsGrid->*step)();
        });
    };
    connect(btnFirst, &QPushButton::clicked, this, [move] { move(&ClientDataSet::first); });
    connect(btnPrior, &QPushButton::clicked, this, [move] { move(&ClientDataSet::prior); });
    connect(btnNext, &QPushButton::clicked, this, [move] { move(&ClientDataSet::next); });
    connect(btnLast, &QPushButton::clicked, this, [move] { move(&ClientDataSet::last); });
}

void TfrmCustomer::FormCreate()
{
    setWindowTitle(QStringLiteral("客户信息"));
    GridTable = QStringLiteral("SPDanWei");
    GridKeyField = QStringLiteral("CustomID");
    KeyField = QStringLiteral("KHTypeID");
    TreeTable.clear();
    SetUnitColumns(false);
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGridDouble::FormCreate();
}

void TfrmCustomer::SetUnitColumns(bool ownAccounts)
{
    auto col = [](const char *field, const QString &caption, bool readOnly = false, bool hidden = false,
                  TListColumn::Editor editor = TListColumn::Text, std::function<bool()> pick = {}) {
        return TListColumn{QString::fromLatin1(field), caption, readOnly, hidden, editor, std::move(pick)};
    };
    QList<TListColumn> c{
        col("CustomID", QStringLiteral("编号"), true),
        col("CustomName", QStringLiteral("名称")),
        col("SimpName", QStringLiteral("简称"), false, true),
        col("ZongBankName", QStringLiteral("银行总行名称"), false, false, TListColumn::Pick,
            [this] { return guardedPick([this] { return dbgDataZongBankNamePropertiesButtonClick(); }); }),
        col("BankName", QStringLiteral("开户银行名称")),
        col("BankAcc", QStringLiteral("开户银行账号")),
        col("SPSheng", QStringLiteral("银行所属省份"), false, false, TListColumn::Pick,
            [this] { return guardedPick([this] { return dbgDataSPShengPropertiesButtonClick(); }); }),
        col("SPShi", QStringLiteral("银行所属城市"), false, false, TListColumn::Pick,
            [this] { return guardedPick([this] { return dbgDataSPShiPropertiesButtonClick(); }); }),
        col("BankHangHao", QStringLiteral("银行行号")),
    };
    // The payment password is a secret in both lists: masked, never searched.
    const QList<TListColumn> contact{
        col("Mobile", QStringLiteral("手机号"), false, true),
        col("Tel", QStringLiteral("联系电话"), false, true),
        col("ContactMan", QStringLiteral("联系人"), false, true),
        col("Post", QStringLiteral("邮编"), false, true),
        col("Address", QStringLiteral("地址"), false, true),
        col("Email", QStringLiteral("电子邮箱"), false, true),
        col("SuiAcc", QStringLiteral("税号"), false, true),
    };
    if (ownAccounts) {
        c << col("ZFPassword", QStringLiteral("支付密码"), false, false, TListColumn::Password)
          << col("Remark", QStringLiteral("备注")) << contact;
    } else {
        c << col("ZFPassword", QStringLiteral("支付密码"), false, true, TListColumn::Password) << contact
          << col("Remark", QStringLiteral("备注"));
    }
    Columns.columns = c;
}

void TfrmCustomer::LoadData()
{
    TfrmTreeGridDouble::LoadData();
    LoadGridTable();
    // The page's edits were bound before the table was open: their read-only
    // look is taken again now that the fields exist.
    for (QLineEdit *e : {dbedtCustomID, dbedtCustomName, dbedtSimpName, dbedtBankName, dbedtBankAcc, dbedtRemark})
        if (FieldLink *link = FieldLinks::linkOf(e))
            link->setReadOnly(false);
}

void TfrmCustomer::bbtnAddClick()
{
    if (!cdsGrid->isActive())
        return;
    PostEdits();
    const QString id = NextFreeKey();
    cdsGrid->append();
    SetRecordValue(cdsGrid, QStringLiteral("CustomID"), id);
    SetRecordValue(cdsGrid, KeyField, QString());
    cdsGrid->post();
    FocusRecordCell(dbgDataParent, QString(), GridKeyField);
}

bool TfrmCustomer::pickRegion(const QString &field)
{
    QVariant key, name;
    if (!SelectDQType(key, name))
        return false;
    cdsGrid->edit();
    SetRecordValue(cdsGrid, field, name);
    cdsGrid->post();
    return true;
}

bool TfrmCustomer::dbgDataSPShengPropertiesButtonClick() { return pickRegion(QStringLiteral("SPSheng")); }

bool TfrmCustomer::dbgDataSPShiPropertiesButtonClick() { return pickRegion(QStringLiteral("SPShi")); }

bool TfrmCustomer::dbgDataZongBankNamePropertiesButtonClick()
{
    QVariant key, name;
    if (!SelectBank(key, name))
        return false;
    cdsGrid->edit();
    SetRecordValue(cdsGrid, QStringLiteral("ZongBankName"), name);
    cdsGrid->post();
    return true;
}

#include "moc_CustomerFrm.cpp"
