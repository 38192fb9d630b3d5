/*
 * Tree-grid window of bill kinds: its add lets the base create the child record, then stamps the
 * fields every new kind needs.
 */
#include "core/PJTypeFrm.h"

#include "core/ListGridColumns.h"
#include "core/PubConstant.h"
#include "dataset/clientdataset.h"
#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmPJType)

TfrmPJType::TfrmPJType(QWidget *owner) : TfrmTreeGrid(owner, staticMetaObject.className()) {}

void TfrmPJType::bbtnAddClick()
{
    if (!AddChildRecord())
        return; // refused: no record touched
    // Put into edit so the four values are set and posted together as one change.
    cdsGrid->edit();
    SetRecordValue(cdsGrid, QStringLiteral("TableName"), BillTableName);
    SetRecordValue(cdsGrid, QStringLiteral("FieldName"), QStringLiteral("BillID"));
    SetRecordValue(cdsGrid, QStringLiteral("IsVisible"), FlagYes);
    SetRecordValue(cdsGrid, QStringLiteral("IsSysDefine"), FlagNo);
    cdsGrid->post();
}

#include "moc_PJTypeFrm.cpp"
