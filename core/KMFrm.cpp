#include "core/KMFrm.h"

#include "core/SharedEdits.h"

#include "dataset/clientdataset.h"
#include "system/windowfactory.h"
#include "ui/datagrid.h"

#include <QTableView>

QX_REGISTER_WINDOW(TfrmKM)

TfrmKM::TfrmKM(QWidget *owner) : TfrmTreeGridDouble(owner) {}

void TfrmKM::FormCreate()
{
    setWindowTitle(QStringLiteral("会计科目"));
    GridTable = QStringLiteral("KM");
    GridKeyField = QStringLiteral("SID");
    KeyField = QStringLiteral("KHTypeID");
    TreeTable.clear();
    // column, caption: all editable
    Columns.columns = {
        {QStringLiteral("SID"), QStringLiteral("编号")},
        {QStringLiteral("KMName"), QStringLiteral("名称")},
        {QStringLiteral("KMZJM"), QStringLiteral("简称")},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
    };
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGridDouble::FormCreate();
}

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
