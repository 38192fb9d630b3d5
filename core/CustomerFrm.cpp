/*
 * The customer list window, built on TfrmTreeGridDouble. It adds column buttons that write a
 * picked region or head-office bank name into the current record and post it. It also adds a
 * record page whose edits are bound to cdsGrid fields, with buttons that move through cdsGrid.
 * LoadData, adding and the unsaved-changes check are extended for that page. The protected
 * constructor lets another window class reuse the whole setup.
 */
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
    // When the routine throws, ErrorBox::guard takes the error and written stays false.
    bool written = false;
    ErrorBox::guard([&] { written = pick(); });
    return written;
}
} // namespace

// Without a window class given, the class's own name is used.
TfrmCustomer::TfrmCustomer(QWidget *owner) : TfrmCustomer(owner, staticMetaObject.className()) {}

TfrmCustomer::TfrmCustomer(QWidget *owner, const char *windowClass)
    : TfrmTreeGridDouble(owner, windowClass)
{
    // The column buttons: a head-office bank, a region as the bank's province or city.
    Columns.setPick(QStringLiteral("ZongBankName"),
                    [this] { return guardedPick([this] { return dbgDataZongBankNamePropertiesButtonClick(); }); });
    Columns.setPick(QStringLiteral("SPSheng"),
                    [this] { return guardedPick([this] { return dbgDataSPShengPropertiesButtonClick(); }); });
    Columns.setPick(QStringLiteral("SPShi"),
                    [this] { return guardedPick([this] { return dbgDataSPShiPropertiesButtonClick(); }); });

    tbsTwo = new QWidget;
    tbsTwo->setObjectName(QStringLiteral("tbsTwo"));
    auto *page = new QVBoxLayout(tbsTwo);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    // Caption and edit take grid columns col*2 and col*2+1, so the left pair uses columns 0–1 and
    // the right pair 2–3. The stretch on columns 1 and 3 widens only the edits.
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

    // Bound before the table is open; LoadData sets each link's read-only state again once the
    // fields exist.
    FieldLinks::bindLineEdit(dbedtCustomID, cdsGrid, QStringLiteral("CustomID"));
    FieldLinks::bindLineEdit(dbedtCustomName, cdsGrid, QStringLiteral("CustomName"));
    FieldLinks::bindLineEdit(dbedtSimpName, cdsGrid, QStringLiteral("SimpName"));
    FieldLinks::bindLineEdit(dbedtBankName, cdsGrid, QStringLiteral("BankName"));
    FieldLinks::bindLineEdit(dbedtBankAcc, cdsGrid, QStringLiteral("BankAcc"));
    FieldLinks::bindLineEdit(dbedtRemark, cdsGrid, QStringLiteral("Remark"));
    // Used for first and last. An inactive table does nothing, and pending edits are posted before
    // the move.
    auto move = [this](void (ClientDataSet::*to)()) {
        ErrorBox::guard([this, to] {
            if (!cdsGrid->isActive())
                return;
            PostEdits();
            (cdsGrid->*to)();
        });
    };
    connect(btnFirst, &QPushButton::clicked, this, [move] { move(&ClientDataSet::first); });
    // Prior and next go through step, which takes the target row before posting.
    connect(btnPrior, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { step(-1); }); });
    connect(btnNext, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { step(1); }); });
    connect(btnLast, &QPushButton::clicked, this, [move] { move(&ClientDataSet::last); });
}

QList<QLineEdit *> TfrmCustomer::pageEdits() const
{
    // The two unbound edits are left out, since they have no field link.
    return {dbedtCustomID, dbedtCustomName, dbedtSimpName, dbedtBankName, dbedtBankAcc, dbedtRemark};
}

void TfrmCustomer::step(int delta)
{
    if (!cdsGrid->isActive() || cdsGrid->isEmpty())
        return;
    // A negative bookmark means there is no row at that position, so the current record stays.
    const qint64 target = cdsGrid->bookmarkAt(cdsGrid->recNo() + delta);
    PostEdits();
    if (target >= 0)
        cdsGrid->gotoBookmark(target);
}

bool TfrmCustomer::HasUnsavedChanges() const
{
    if (TfrmTreeGridDouble::HasUnsavedChanges())
        return true;
    for (QLineEdit *e : pageEdits()) {
        const FieldLink *link = FieldLinks::linkOf(e);
        const Field *f = link ? link->field() : nullptr;
        // An edit counts only when it is linked, its link is modified, and its text matches
        // neither the field's text nor its display text. Typing back the stored value is therefore
        // no change.
        if (f && link->isModified() && e->text() != f->text() && e->text() != f->displayText())
            return true;
    }
    return false;
}

void TfrmCustomer::LoadData()
{
    // The base load comes first; LoadGridTable then opens the table the page's links refer to.
    TfrmTreeGridDouble::LoadData();
    LoadGridTable();
    // The page's edits were bound before the table was open: their read-only
    // look is taken again now that the fields exist.
    for (QLineEdit *e : pageEdits())
        if (FieldLink *link = FieldLinks::linkOf(e))
            link->setReadOnly(false);
}

void TfrmCustomer::bbtnAddClick()
{
    if (!PrepareAdd())
        return;
    // The key is computed before append, while the new row is not yet in the table.
    const QString id = NextFreeKey();
    cdsGrid->append();
    SetRecordValue(cdsGrid, QStringLiteral("CustomID"), id);
    SetRecordValue(cdsGrid, KeyField, QString());
    // Posting at once makes the new record a stored row before the focus moves to it.
    cdsGrid->post();
    if (pcMain->currentWidget() == tbsTwo) {
        // On the record page the keyboard goes into the new record's name.
        dbedtCustomName->setFocus();
        dbedtCustomName->selectAll();
        return;
    }
    // On the grid page, the focus goes to the new record's cell instead.
    FocusRecordCell(dbgDataParent, QString(), GridKeyField);
}

bool TfrmCustomer::pickRegion(const QString &field)
{
    QVariant key, name;
    // Cancelling the picker returns false without editing the record.
    if (!SelectDQType(key, name))
        return false;
    cdsGrid->edit();
    // The picked name, not its key, is written and posted at once.
    SetRecordValue(cdsGrid, field, name);
    cdsGrid->post();
    return true;
}

bool TfrmCustomer::dbgDataSPShengPropertiesButtonClick() { return pickRegion(QStringLiteral("SPSheng")); }

bool TfrmCustomer::dbgDataSPShiPropertiesButtonClick() { return pickRegion(QStringLiteral("SPShi")); }

bool TfrmCustomer::dbgDataZongBankNamePropertiesButtonClick()
{
    QVariant key, name;
    // As with the regions: cancelling writes nothing, and OK writes the bank's name and posts it.
    if (!SelectBank(key, name))
        return false;
    cdsGrid->edit();
    SetRecordValue(cdsGrid, QStringLiteral("ZongBankName"), name);
    cdsGrid->post();
    return true;
}

#include "moc_CustomerFrm.cpp"
