/*
 * A modal picker that lists bills between two dates and hands back the chosen BillID. Pick sets
 * the base query, an optional bill type and the column captions, loads today's bills and runs the
 * dialog. Changing either date reloads the list, and text in the position box filters rows when
 * the keyword filter triggers. OK is enabled only while the data set holds rows; the OK button and
 * a double-click copy the current row's BillID and accept.
 */
#include "core/BillIDSelectDefineFrm.h"

#include "ui_BillIDSelectDefineFrm.h"

#include "core/CommonHelpFrm.h"
#include "dataset/clientdataset.h"
#include "dataset/controlsguard.h"
#include "system/clock.h"
#include "ui/datagrid.h"
#include "core/dmConnection.h"
#include "settings/formatsettings.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QKeyEvent>
#include <QRegularExpression>

TfrmBillIDSelectDefine::TfrmBillIDSelectDefine(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmBillIDSelectDefine>())
{
    ui->setupUi(this);
    actOk = ui->actOk;
    cdsData = new ClientDataSet(this);
    cdsData->setObjectName(QStringLiteral("cdsData"));
    ui->dbgData->setReadOnly(true);
    ui->dbgData->setHeaderHeight(24);
    ui->dbgData->setDataSet(cdsData);
    // Typing in edtPosition is handed to KeywordFilter, whose triggered signal runs
    // timChangeTimer.
    m_keyword = new KeywordFilter(ui->edtPosition, this);
    m_keyword->timer()->setObjectName(QStringLiteral("timChange"));
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { timChangeTimer(); });
    connect(actOk, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    // The button's enabled state follows the action's, since the button is wired to speOkClick
    // directly rather than through the action.
    connect(actOk, &QAction::changed, this, [this] { ui->speOk->setEnabled(actOk->isEnabled()); });
    connect(ui->speOk, &QPushButton::clicked, this, [this] { speOkClick(); });
    connect(ui->speCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ui->dbgData, &DataGrid::doubleClicked, this, [this] { speOkClick(); });
    // Both dates share one handler. m_dateEventsOn is false while Pick sets them, so setting them
    // does not reload the list.
    connect(ui->dptBegin, &QDateEdit::dateChanged, this, [this] {
        if (m_dateEventsOn)
            dptBeginPropertiesChange();
    });
    connect(ui->dptEnd, &QDateEdit::dateChanged, this, [this] {
        if (m_dateEventsOn)
            dptBeginPropertiesChange();
    });
    // Any reload, removal or insertion recomputes whether OK has a row to accept.
    connect(cdsData, &ClientDataSet::dataReset, this, [this] { actOkUpdate(); });
    connect(cdsData, &ClientDataSet::rowRemoved, this, [this] { actOkUpdate(); });
    connect(cdsData, &ClientDataSet::rowInserted, this, [this] { actOkUpdate(); });
    actOkUpdate();
}

TfrmBillIDSelectDefine::~TfrmBillIDSelectDefine() { ui->dbgData->setDataSet(nullptr); }

QString TfrmBillIDSelectDefine::ListSQL() const
{
    QString kind;
    // Single quotes are doubled so the type code stays one SQL string literal. With an empty type,
    // no type condition is added.
    if (!m_pjTypeID.isEmpty())
        kind = QStringLiteral(" and PJTypeID = '") + QString(m_pjTypeID).replace(QLatin1Char('\''), QStringLiteral("''"))
               + QLatin1Char('\'');
    // Dates are stored as day text, so "up to the last day" is "before the day after it".
    return m_baseSQL + QStringLiteral(" Where (A.CPDate >= ") + FormatSettings::sqlDate(ui->dptBegin->date())
           + QStringLiteral(" and A.CPDate < ") + FormatSettings::sqlDate(ui->dptEnd->date().addDays(1))
           + QStringLiteral(")") + kind;
}

void TfrmBillIDSelectDefine::LoadBills()
{
    ControlsGuard pause(cdsData);
    cdsData->setData(QueryData(ListSQL()));
    // m_columns is a flat list of field-name/caption pairs. A trailing odd item is ignored and
    // unknown field names are skipped, so "BillID,单号,CPDate,日期" labels two fields.
    for (int i = 0; i + 1 < m_columns.size(); i += 2) {
        if (Field *f = cdsData->findField(m_columns.at(i)))
            f->setDisplayLabel(m_columns.at(i + 1));
    }
    ui->dbgData->rebuildColumns();
    // The headers of the first size/2 grid columns are centred, one per pair, counted by position
    // rather than by field name.
    if (!m_columns.isEmpty())
        for (int i = 0; i < m_columns.size() / 2; ++i)
            ui->dbgData->setHeaderCentered(i);
    // The footer count uses the first field; with no fields it gets an empty name.
    ui->dbgData->setFooterCountField(cdsData->fieldCount() > 0 ? cdsData->field(0)->fieldName() : QString());
}

bool TfrmBillIDSelectDefine::KeywordFilterRecord(ClientDataSet &ds)
{
    return KeywordFilter::matches(ds, ui->edtPosition->text());
}

void TfrmBillIDSelectDefine::timChangeTimer()
{
    // Turning filtering off and then on forces the filter to run again with the new text. Empty
    // text only removes the filter.
    if (!ui->edtPosition->text().isEmpty()) {
        cdsData->setFiltered(false);
        cdsData->setFiltered(true);
    } else {
        cdsData->setFiltered(false);
    }
    actOkUpdate();
}

void TfrmBillIDSelectDefine::dptBeginPropertiesChange()
{
    LoadBills();
    ui->dbgData->bestFit();
    actOkUpdate();
}

void TfrmBillIDSelectDefine::actOkUpdate()
{
    actOk->setEnabled(cdsData->isActive() && !cdsData->isEmpty());
}

void TfrmBillIDSelectDefine::speOkClick()
{
    // The check is repeated here because the button and a double-click reach this method without
    // going through the action's enabled state.
    if (!cdsData->isActive() || cdsData->isEmpty()) {
        MsgBox::plain(this, QStringLiteral("请选择数据"));
        return;
    }
    // The base query has to supply a BillID column for the current row to be read.
    m_billID = cdsData->fieldByName(QStringLiteral("BillID"))->asString();
    done(QDialog::Accepted);
}

void TfrmBillIDSelectDefine::keyPressEvent(QKeyEvent *event)
{
    // PickerDialogKey takes the picker's own keys; only a key it leaves falls through to QDialog.
    if (!PickerDialogKey(event, [this] { actOkUpdate(); }, ui->speOk, ui->speCancel, ui->edtPosition, ui->dbgData))
        QDialog::keyPressEvent(event);
}

bool TfrmBillIDSelectDefine::Pick(QString &BillID, const QString &PJTypeID, const QString &Caption,
                                  const QString &BaseSQL, const QString &Columns)
{
    m_pjTypeID = PJTypeID;
    m_baseSQL = BaseSQL;
    // Comma text: commas and blanks separate the items.
    m_columns = Columns.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    if (!Caption.isEmpty())
        setWindowTitle(Caption);

    // Switched off while both dates are set to today, so only the explicit LoadBills below loads
    // the list.
    m_dateEventsOn = false;
    ui->dptBegin->setDate(Clock::today());
    ui->dptEnd->setDate(Clock::today());
    LoadBills();
    // The callback is installed after the first load and only takes effect once timChangeTimer
    // turns filtering on.
    cdsData->setOnFilterRecord([this](ClientDataSet &ds) { return KeywordFilterRecord(ds); });
    m_dateEventsOn = true;
    ui->dbgData->bestFit();
    if (!cdsData->isEmpty())
        cdsData->first();
    actOkUpdate();
    ui->edtPosition->setFocus();

    // Any result but Accepted returns false and leaves BillID as it was passed in.
    if (Modal::exec(this) != QDialog::Accepted)
        return false;
    BillID = m_billID;
    return true;
}

#include "moc_BillIDSelectDefineFrm.cpp"
