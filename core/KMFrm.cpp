/*
 * Implements the subject window on the two-grid base. Loading also fills the grid table, and
 * adding appends a row keyed by the next free SID. Saving posts pending edits, then checks subject
 * codes before running the base's save.
 */
#include "core/KMFrm.h"

#include "core/MasterDataStore.h"
#include "core/SharedEdits.h"

#include "dataset/clientdataset.h"
#include "system/apperror.h"
#include "system/windowfactory.h"
#include "ui/datagrid.h"

#include <QTableView>

QX_REGISTER_WINDOW(TfrmKM)

TfrmKM::TfrmKM(QWidget *owner) : TfrmTreeGridDouble(owner, staticMetaObject.className()) {}

void TfrmKM::LoadData()
{
    TfrmTreeGridDouble::LoadData();
    LoadGridTable();
}

void TfrmKM::bbtnAddClick()
{
    if (!PrepareAdd())
        return;
    const QString id = NextFreeKey();
    cdsGrid->append();
    SetRecordValue(cdsGrid, QStringLiteral("SID"), id);
    cdsGrid->post();
    // With no field named, focus goes to the first visible editable column other than the key
    // field.
    FocusRecordCell(dbgDataParent, QString(), GridKeyField);
}

void TfrmKM::bbtnRefreshClick()
{
    // Unsaved changes are not dropped without a question.
    if (!AskBeforeDropping(this, HasUnsavedChanges()))
        return;
    LoadData();
}

bool TfrmKM::SaveData()
{
    try {
        PostEdits();
    } catch (const std::exception &e) {
        // A posting failure is rethrown as an AppError carrying the same message.
        throw AppError(exceptionMessage(e));
    }
    CheckSubjectCodes();
    return TfrmTreeGridDouble::SaveData();
}

void TfrmKM::CheckSubjectCodes()
{
    const TKeywordListStore::CodeFault fault = Store().CheckSubjectCodes(cdsGrid);
    if (fault.bookmark < 0)
        return;
    // Makes the faulty cell current. A row of 0 or less leaves out the row number, while row 3
    // named X reads "第 3 行“X”：" followed by the fault text and "，不能保存！".
    const int row = ShowRecordCell(fault.bookmark, GridKeyField);
    QString where = row > 0 ? QStringLiteral("第 %1 行").arg(row) : QString();
    if (!fault.name.isEmpty())
        where += QStringLiteral("“%1”").arg(fault.name);
    throw AppError((where.isEmpty() ? QString() : where + QStringLiteral("：")) + fault.text
                   + QStringLiteral("，不能保存！"));
}

#include "moc_KMFrm.cpp"
