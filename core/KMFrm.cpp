#include "core/KMFrm.h"

#include "core/SharedEdits.h"

#include "dataset/clientdataset.h"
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
    if (!cdsGrid->isActive())
        return;
    PostEdits();
    const QString id = NextFreeKey();
    cdsGrid->append();
    SetRecordValue(cdsGrid, QStringLiteral("SID"), id);
    cdsGrid->post();
    FocusRecordCell(dbgDataParent, QString(), GridKeyField);
}

void TfrmKM::bbtnRefreshClick()
{
    // Unsaved changes are not dropped without a question.
    if (!AskBeforeDropping(this, HasUnsavedChanges()))
        return;
    LoadData();
}

#include "moc_KMFrm.cpp"
