#include "core/PJTypeFrm.h"

#include "core/ListGridColumns.h"
#include "core/PubConstant.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmPJType)

TfrmPJType::TfrmPJType(QWidget *owner) : TfrmTreeGrid(owner) {}

void TfrmPJType::FormCreate()
{
    setWindowTitle(QStringLiteral("票据类型"));
    TreeTable = QStringLiteral("BillClass");
    KeyField = QStringLiteral("BillClassSID");
    ListField = QStringLiteral("BillClassName");
    ParentField = QStringLiteral("ParentID");
    RootCaption = QStringLiteral("票据类型");
    // column, caption; read-only; hidden; editor
    Columns.columns = {
        {QStringLiteral("BillClassSID"), QStringLiteral("编号"), true},
        {QStringLiteral("BillClassName"), QStringLiteral("名称")},
        {QStringLiteral("IsSysDefine"), QStringLiteral("是否内定"), true, false, TListColumn::Flag},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
        {QStringLiteral("ParentID"), QStringLiteral("ParentID"), false, true},
    };
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGrid::FormCreate();
}

QList<int> TfrmPJType::GetCodeLevels() const { return {3}; }

void TfrmPJType::bbtnAddClick()
{
    if (!AddChildRecord())
        return; // refused: no record touched
    cdsGrid->edit();
    SetRecordValue(cdsGrid, QStringLiteral("TableName"), BillTableName);
    SetRecordValue(cdsGrid, QStringLiteral("FieldName"), QStringLiteral("BillID"));
    SetRecordValue(cdsGrid, QStringLiteral("IsVisible"), FlagYes);
    SetRecordValue(cdsGrid, QStringLiteral("IsSysDefine"), FlagNo);
    cdsGrid->post();
}

#include "moc_PJTypeFrm.cpp"
