/*
 * Dialog that adds or edits one operator: a basic page whose ID and name are bound to
 * cdsOperators, and a page where TMemberLists moves groups between cdsLeft (groups to join) and
 * cdsRight (the operator's memberships). The caller sets RecordID and EditMode, then calls
 * InitData, which loads the three datasets through TOperatorStore before handing the two lists to
 * Members. OK posts pending edits, has the store check the ID and name, and saves operator and
 * memberships through saveOperator. The page guard and CheckInput keep the user on the basic page
 * while the ID or name is missing.
 */
#include "core/UserEditFrm.h"
#include "ui_UserEditFrm.h"

#include "core/MemberLists.h"
#include "core/OperatorStore.h"
#include "dataset/clientdataset.h"
#include "dataset/fieldlink.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/msgbox.h"

#include <QTabBar>

TfrmUserEdit::TfrmUserEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmUserEdit>())
{
    ui->setupUi(this);
    cdsOperators = new ClientDataSet(this);
    cdsOperators->setObjectName(QStringLiteral("cdsOperators"));
    cdsLeft = new ClientDataSet(this);
    cdsLeft->setObjectName(QStringLiteral("cdsLeft"));
    cdsRight = new ClientDataSet(this);
    cdsRight->setObjectName(QStringLiteral("cdsRight"));
    Members = new TMemberLists(ui->dbgLeft, ui->dbgRight, ui->spAdd, ui->spAddM, ui->spBack, ui->spBackM,
                               QStringLiteral("GroupID"), QStringLiteral("GroupName"), this);
    // Rows filled for the chosen list take RecordID as it stands at that moment; RecordID follows
    // the ID field as it is typed, so a new operator's memberships carry the typed ID.
    Members->FillChosen = [this](ClientDataSet &chosen) {
        chosen.fieldByName(QStringLiteral("OPERATORID"))->setValue(RecordID);
    };
    connect(ui->leOperatorID, &QLineEdit::textChanged, this, [this](const QString &text) { RecordID = text; });
    // currentChanged fires after the switch, so a refused change is undone by switching back with
    // signals blocked, which keeps the undo from running this check again; m_page holds the last
    // accepted page.
    connect(ui->pcOperators, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == m_page)
            return;
        if (!pcOperatorsChanging(m_page)) {
            QSignalBlocker block(ui->pcOperators);
            ui->pcOperators->setCurrentIndex(m_page);
            return;
        }
        m_page = index;
    });
    connect(ui->speOk, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { btnOKClick(); }); });
    connect(ui->speCancel, &QPushButton::clicked, this, &TfrmUserEdit::btnCancelClick);
}

TfrmUserEdit::~TfrmUserEdit() = default;

bool TfrmUserEdit::InitData(QString &ErrorText)
{
    ErrorText.clear();
    try {
        // LoadOperator must come before the other two loads: it sets RecordID from the bound ID
        // field, and the group and membership loads read it.
        SetEditMode();
        LoadOperator();
        LoadGroups();
        LoadMemberships();
        Members->SetDataSets(cdsLeft, cdsRight);
        return true;
    } catch (const std::exception &e) {
        // The message is handed back in ErrorText and the exception is also rethrown, so the
        // caller sees the failure either way.
        ErrorText = exceptionMessage(e);
        throw;
    }
}

void TfrmUserEdit::SetEditMode()
{
    if (EditMode == TEditMode::New) {
        setWindowTitle(QStringLiteral("新增用户"));
    } else {
        setWindowTitle(QStringLiteral("编辑用户"));
        ui->leOperatorID->setReadOnly(true);
    }
}

void TfrmUserEdit::LoadOperator()
{
    TOperatorStore::readOperator(RecordID, EditMode, cdsOperators);
    FieldLinks::bindLineEdit(ui->leOperatorID, cdsOperators, QStringLiteral("OperatorID"));
    FieldLinks::bindLineEdit(ui->leOperatorName, cdsOperators, QStringLiteral("OperatorName"));
    if (EditMode == TEditMode::Edit) {
        // The key of a stored operator is not changed here.
        FieldLink *link = FieldLinks::linkOf(ui->leOperatorID);
        link->setReadOnly(true);
        link->onEditingChange();
    }
    RecordID = ui->leOperatorID->text();
}

void TfrmUserEdit::LoadGroups() { TOperatorStore::readGroupsToJoin(RecordID, cdsLeft); }

void TfrmUserEdit::LoadMemberships() { TOperatorStore::readMemberships(RecordID, EditMode, cdsRight); }

void TfrmUserEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog always opens on the first page with the ID focused; signals are blocked so the
    // page guard does not run for this switch.
    QSignalBlocker block(ui->pcOperators);
    ui->pcOperators->setCurrentIndex(0);
    m_page = 0;
    ui->leOperatorID->setFocus();
}

bool TfrmUserEdit::pcOperatorsChanging(int from)
{
    // Only leaving the basic page is checked; any other page may always be left.
    if (from != ui->pcOperators->indexOf(ui->tsBasicInfo))
        return true;
    // Blanks alone count as nothing typed: such an ID could never be found again.
    if (ui->leOperatorID->text().trimmed().isEmpty()) {
        MsgBox::show(this, MsgBox::untitledError(QStringLiteral("  请输入用户编号!  ")));
        return false;
    }
    if (ui->leOperatorName->text().trimmed().isEmpty()) {
        MsgBox::show(this, MsgBox::untitledError(QStringLiteral("  请输入用户名称!  ")));
        return false;
    }
    return true;
}

bool TfrmUserEdit::CheckInput(QString &ErrorText)
{
    // The store decides which ID and name are refused; an empty text means both are accepted.
    ErrorText = TOperatorStore::operatorRefusal(ui->leOperatorID->text(), ui->leOperatorName->text());
    if (ErrorText.isEmpty())
        return true;
    {
        // Signals are blocked so the page handler does not run, and m_page is set here instead, to
        // keep it matching the shown page.
        QSignalBlocker block(ui->pcOperators);
        ui->pcOperators->setCurrentWidget(ui->tsBasicInfo);
        m_page = ui->pcOperators->currentIndex();
    }
    if (ui->leOperatorID->text().trimmed().isEmpty())
        ui->leOperatorID->setFocus();
    else
        ui->leOperatorName->setFocus();
    return false;
}

bool TfrmUserEdit::SaveOperator(QString &ErrorText)
{
    try {
        // Pending edits of the operator and its memberships are posted first, so the check and the
        // save work on posted rows.
        for (ClientDataSet *ds : {cdsOperators, cdsRight})
            if (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)
                ds->post();
    } catch (const std::exception &e) {
        ErrorText = exceptionMessage(e);
        // A failed post is raised again with the duplicate-number hint in front of the data
        // layer's text.
        throw AppError(QStringLiteral("可能是用户编号重复!") + QStringLiteral("\r\n") + ErrorText);
    }
    ErrorText.clear();
    if (!CheckInput(ErrorText))
        return false;
    TOperatorStore::saveOperator(cdsOperators, cdsRight);
    return true;
}

void TfrmUserEdit::btnOKClick()
{
    QString errorText;
    // A refusal keeps the dialog open and shows the store's text; an exception from the save goes
    // to the guard set on the OK button.
    if (SaveOperator(errorText)) {
        accept();
        return;
    }
    MsgBox::plain(this, errorText);
}

void TfrmUserEdit::btnCancelClick() { reject(); }

#include "moc_UserEditFrm.cpp"
