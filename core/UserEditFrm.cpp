#include "core/UserEditFrm.h"
#include "ui_UserEditFrm.h"

#include "core/EncodePsw.h"
#include "core/MemberLists.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "dataset/fieldlink.h"
#include "db/sqldialect.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/msgbox.h"

#include <QTabBar>

namespace {
const QString MembershipColumnsQuery =
    QStringLiteral(" Select A.GROUPID,A.OPERATORID,B.GroupName,C.OperatorName  From PUBOPERVSGROUP  A, PUBOPERATORGROUP B, "
                   "PUBOperator C  Where A.GROUPID = B.GROUPID ");
} // namespace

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
    Members->FillChosen = [this](ClientDataSet &chosen) {
        chosen.fieldByName(QStringLiteral("OPERATORID"))->setValue(RecordID);
    };
    connect(ui->leOperatorID, &QLineEdit::textChanged, this, [this](const QString &text) { RecordID = text; });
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
        SetEditMode();
        LoadOperator();
        LoadGroups();
        LoadMemberships();
        Members->SetDataSets(cdsLeft, cdsRight);
        return true;
    } catch (const std::exception &e) {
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
    if (EditMode == TEditMode::Edit) {
        cdsOperators->setData(
            QueryData(QStringLiteral(" Select * From PUBOperator Where OperatorID = ") + SqlDialect::quote(RecordID)));
    } else {
        cdsOperators->setData(QueryData(QStringLiteral(" Select * From PUBOperator Where 1 = 2 ")));
        cdsOperators->append();
        cdsOperators->fieldByName(QStringLiteral("OperatorID"))->setValue(QString());
        cdsOperators->fieldByName(QStringLiteral("IsSysDefine"))->setValue(FlagNo);
        cdsOperators->fieldByName(QStringLiteral("IsAdmin"))->setValue(FlagNo);
        cdsOperators->fieldByName(QStringLiteral("State"))->setValue(QStringLiteral("1"));
        cdsOperators->fieldByName(QStringLiteral("Pswd"))->setValue(EncryptPassword(QString()));
        cdsOperators->post();
    }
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

void TfrmUserEdit::LoadGroups()
{
    try {
        cdsLeft->setData(QueryData(QStringLiteral("select GroupID, GroupName From PUBOperatorGroup Where GroupID Not In  "
                                                  "( select GroupID from PUBOperVsGroup where OperatorID = ") +
                                   SqlDialect::quote(RecordID) + QStringLiteral(")")));
    } catch (const std::exception &) {
        // The groups to choose from are a convenience: without them the dialog opens all the same.
        cdsLeft->close();
        cdsLeft->addFieldDef(QStringLiteral("GroupID"), FieldType::String, 8);
        cdsLeft->addFieldDef(QStringLiteral("GroupName"), FieldType::String, 20);
        cdsLeft->createDataSet();
    }
}

void TfrmUserEdit::LoadMemberships()
{
    const QString where = EditMode == TEditMode::Edit
                              ? QStringLiteral("   and A.OperatorID = C.OperatorID     and A.OperatorID = ") +
                                    SqlDialect::quote(RecordID)
                              : QStringLiteral("  and  A.OperatorID = C.OperatorID    and  1 = 2 ");
    DataPacket data;
    QueryDataForUpdate(MembershipColumnsQuery + where, {QStringLiteral("GroupName"), QStringLiteral("OperatorName")},
                       data);
    cdsRight->setData(data);
}

void TfrmUserEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QSignalBlocker block(ui->pcOperators);
    ui->pcOperators->setCurrentIndex(0);
    m_page = 0;
    ui->leOperatorID->setFocus();
}

bool TfrmUserEdit::pcOperatorsChanging(int from)
{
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
    ErrorText.clear();
    auto firstPage = [this] {
        QSignalBlocker block(ui->pcOperators);
        ui->pcOperators->setCurrentWidget(ui->tsBasicInfo);
        m_page = ui->pcOperators->currentIndex();
    };
    if (ui->leOperatorID->text().trimmed().isEmpty()) {
        ErrorText = QStringLiteral("用户编码不能为空!");
        firstPage();
        ui->leOperatorID->setFocus();
        return false;
    }
    if (ui->leOperatorName->text().trimmed().isEmpty()) {
        ErrorText = QStringLiteral("用户名称不能为空!");
        firstPage();
        ui->leOperatorName->setFocus();
        return false;
    }
    return true;
}

bool TfrmUserEdit::SaveOperator(QString &ErrorText)
{
    try {
        for (ClientDataSet *ds : {cdsOperators, cdsRight})
            if (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)
                ds->post();
        ErrorText.clear();
        if (!CheckInput(ErrorText))
            return false;
        // Memberships added here carry the ID the operator is saved with, even when
        // the ID was changed after they were added.
        const QVariant id = cdsOperators->fieldByName(QStringLiteral("OperatorID"))->value();
        const qint64 mark = cdsRight->bookmark();
        cdsRight->disableControls();
        try {
            for (cdsRight->first(); !cdsRight->eof(); cdsRight->next()) {
                Field *op = cdsRight->fieldByName(QStringLiteral("OPERATORID"));
                if (cdsRight->updateStatus() == RowStatus::Inserted && op->asString() != id.toString()) {
                    cdsRight->edit();
                    op->setValue(id);
                    cdsRight->post();
                }
            }
        } catch (...) {
            cdsRight->enableControls();
            throw;
        }
        if (mark >= 0)
            cdsRight->gotoBookmark(mark);
        cdsRight->enableControls();
        ApplyDataSets({cdsOperators, cdsRight}, {QStringLiteral("PUBOperator"), QStringLiteral("PUBOPERVSGROUP")});
        cdsOperators->mergeChangeLog();
        cdsRight->mergeChangeLog();
        return true;
    } catch (const std::exception &e) {
        ErrorText = exceptionMessage(e);
        throw AppError(QStringLiteral("可能是用户编号重复!") + QStringLiteral("\r\n") + ErrorText);
    }
}

void TfrmUserEdit::btnOKClick()
{
    QString errorText;
    if (SaveOperator(errorText)) {
        accept();
        return;
    }
    MsgBox::plain(this, errorText);
}

void TfrmUserEdit::btnCancelClick() { reject(); }

#include "moc_UserEditFrm.cpp"
