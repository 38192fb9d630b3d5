/*
 * A flat picker that works directly on the caller's dataset. pick stores the dataset in m_ds and
 * PrepareGrid chooses the key and name fields, sorts by the key, installs the keyword callback and
 * binds the grid. While the dialog is open, the KeywordFilter on edtPosition drives
 * timChangeTimer, which filters again. actOkUpdate keeps OK enabled only while rows are shown. On
 * leaving pick, finish removes the filter and signals, restores the chosen row and detaches the
 * grid. PickerDialogKey is the key handling shared with other pickers.
 */
#include "core/CommonHelpFrm.h"

#include "ui_CommonHelpFrm.h"

#include "system/apperror.h"
#include "dataset/clientdataset.h"
#include "ui/datagrid.h"
#include "ui/modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

TfrmCommonHelp::TfrmCommonHelp(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmCommonHelp>())
{
    ui->setupUi(this);
    actOk = ui->actOk;
    // The button is hidden but still wired to actOk below.
    ui->spbtnAppend->hide();
    ui->dbgData->setReadOnly(true);
    ui->dbgData->setHeaderHeight(24);
    m_keyword = new KeywordFilter(ui->edtPosition, this);
    m_keyword->timer()->setObjectName(QStringLiteral("timChange"));
    connect(m_keyword, &KeywordFilter::triggered, this, [this] { timChangeTimer(); });
    connect(actOk, &QAction::triggered, this, [this] { actOkExecute(); });
    connect(actOk, &QAction::changed, this, [this] {
        ui->speOk->setEnabled(actOk->isEnabled());
        ui->spbtnAppend->setEnabled(actOk->isEnabled());
    });
    connect(ui->speOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(ui->spbtnAppend, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(ui->speCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The state is brought up to date first, so a double-click on an empty or filtered-out list
    // does nothing.
    connect(ui->dbgData, &DataGrid::doubleClicked, this, [this] {
        actOkUpdate();
        if (actOk->isEnabled())
            actOk->trigger();
    });
    actOkUpdate();
}

TfrmCommonHelp::~TfrmCommonHelp()
{
    // finish does nothing once m_ds is null, so after pick's guard has run this call has no
    // effect.
    finish();
}

void TfrmCommonHelp::PrepareGrid()
{
    // The first shown field is the key, the second the name.
    const QList<Field *> shown = m_ds->visibleFields();
    // value() with a default gives null when there are too few visible fields. With one visible
    // field there is no name field; with none, no index is set and Key comes back empty.
    m_keyField = shown.value(0, nullptr);
    m_nameField = shown.value(1, nullptr);
    if (m_keyField)
        m_ds->setIndexFieldNames(m_keyField->fieldName());
    // The callback only takes effect once timChangeTimer turns filtering on.
    m_ds->setOnFilterRecord([this](ClientDataSet &ds) { return KeywordFilterRecord(ds); });
    ui->dbgData->setDataSet(m_ds);
    ui->dbgData->rebuildColumns();
    ui->dbgData->setHeaderCentered(-1);
    m_ds->first();
    ui->dbgData->bestFit();
    // These connections are removed in finish by the disconnect on m_ds.
    connect(m_ds, &ClientDataSet::dataReset, this, [this] { actOkUpdate(); });
    connect(m_ds, &ClientDataSet::rowInserted, this, [this] { actOkUpdate(); });
    connect(m_ds, &ClientDataSet::rowRemoved, this, [this] { actOkUpdate(); });
}

bool TfrmCommonHelp::KeywordFilterRecord(ClientDataSet &ds)
{
    return KeywordFilter::matches(ds, ui->edtPosition->text());
}

void TfrmCommonHelp::timChangeTimer()
{
    if (!m_ds)
        return;
    if (!ui->edtPosition->text().isEmpty()) {
        // Filtering is turned off and on again so the rows are tested again against the new text.
        // Empty text just shows every row.
        m_ds->setFiltered(false);
        m_ds->setFiltered(true);
    } else {
        m_ds->setFiltered(false);
    }
    actOkUpdate();
}

void TfrmCommonHelp::actOkUpdate()
{
    actOk->setEnabled(m_ds && m_ds->isActive() && !m_ds->isEmpty());
}

void TfrmCommonHelp::actOkExecute() { done(QDialog::Accepted); }

bool PickerDialogKey(QKeyEvent *event, const std::function<void()> &updateOk, QAbstractButton *ok,
                     QAbstractButton *cancel, QLineEdit *keyword, DataGrid *list)
{
    // Down counts only without modifiers and while the keyword box has the focus. When the list
    // has no current cell, the first visible column of row 0 becomes current. The key is consumed
    // even on an empty list.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && keyword && list
        && keyword->window()->focusWidget() == keyword) {
        QTableView *view = list->view();
        if (!view->currentIndex().isValid() && view->model() && view->model()->rowCount() > 0)
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (!view->isColumnHidden(c)) {
                    view->setCurrentIndex(view->model()->index(0, c));
                    break;
                }
        view->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The focused control has seen the key already; the dialog acts on it last.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The OK state is refreshed before it is checked, so the current filter result decides.
        updateOk();
        if (ok->isEnabled())
            ok->click();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel->click();
        return true;
    }
    return false;
}

void TfrmCommonHelp::keyPressEvent(QKeyEvent *event)
{
    if (!PickerDialogKey(event, [this] { actOkUpdate(); }, ui->speOk, ui->speCancel, ui->edtPosition, ui->dbgData))
        QDialog::keyPressEvent(event);
}

void TfrmCommonHelp::finish()
{
    if (!m_ds)
        return;
    // The caller's dataset keeps its index and its row, without the filter.
    disconnect(m_ds, nullptr, this, nullptr);
    // The bookmark is taken while filtered, so after the filter is removed the dataset returns to
    // the row that was current. A negative mark leaves the position where unfiltering put it.
    const qint64 mark = m_ds->bookmark();
    m_ds->setFiltered(false);
    // The callback is cleared so the dataset no longer calls into this dialog.
    m_ds->setOnFilterRecord({});
    if (mark >= 0)
        m_ds->gotoBookmark(mark);
    ui->dbgData->setDataSet(nullptr);
    m_ds = nullptr;
}

bool TfrmCommonHelp::Pick(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, const QString &Caption)
{
    return pick(DataSet, Key, Name, nullptr, nullptr, Caption, QString(), QString());
}

bool TfrmCommonHelp::PickEx(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, QVariant &ValueA,
                            QVariant &ValueB, const QString &Caption, const QString &FieldA, const QString &FieldB)
{
    return pick(DataSet, Key, Name, &ValueA, &ValueB, Caption, FieldA, FieldB);
}

bool TfrmCommonHelp::pick(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, QVariant *ValueA,
                          QVariant *ValueB, const QString &Caption, const QString &FieldA, const QString &FieldB)
{
    setWindowTitle(Caption);
    m_ds = DataSet;
    // The guard runs finish on every exit: after a Cancel, after a normal return, and when
    // PrepareGrid, locate, the dialog or the field reads throw. It runs after the results are
    // read, while the chosen row is still current.
    struct Finish
    {
        TfrmCommonHelp *f;
        ~Finish() { f->finish(); }
    } finishGuard{this};
    PrepareGrid();
    // A Null Key skips positioning. A key that is not found falls back to the first row.
    if (!Key.isNull() && m_keyField) {
        if (!m_ds->locate(m_keyField->fieldName(), Key))
            m_ds->first();
    }
    actOkUpdate();
    ui->edtPosition->setFocus();
    // On Cancel, Key and Name are left untouched.
    if (Modal::exec(this) != QDialog::Accepted)
        return false;

    Key = m_keyField ? m_keyField->value() : QVariant();
    Name = m_nameField ? m_nameField->value() : dsNull();
    // Pick passes null pointers, so it always returns here.
    if (!ValueA || !ValueB)
        return true;
    if (m_ds->fieldCount() < 3) {
        *ValueA = dsNull();
        *ValueB = dsNull();
    } else {
        try {
            // Example: three fields and no FieldA. ValueA is read from the third field, then the
            // missing fourth field raises the error, both values are reset to Null, and the error
            // is rethrown.
            if (!FieldA.isEmpty() && !FieldB.isEmpty()) {
                *ValueA = m_ds->fieldByName(FieldA)->value();
                *ValueB = m_ds->fieldByName(FieldB)->value();
            } else {
                *ValueA = m_ds->field(2)->value();
                if (m_ds->fieldCount() < 4)
                    throw AppError(QStringLiteral("List index out of bounds (3)"));
                *ValueB = m_ds->field(3)->value();
            }
        } catch (...) {
            *ValueA = dsNull();
            *ValueB = dsNull();
            // Rethrowing still runs finishGuard's finish on the way out.
            throw;
        }
    }
    return true;
}

#include "moc_CommonHelpFrm.cpp"
