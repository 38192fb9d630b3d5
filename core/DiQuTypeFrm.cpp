#include "core/DiQuTypeFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmDiQuType)

TfrmDiQuType::TfrmDiQuType(QWidget *owner) : TfrmTreeGrid(owner) {}

void TfrmDiQuType::FormCreate()
{
    setWindowTitle(QStringLiteral("地区分类"));
    TreeTable = QStringLiteral("DQType");
    KeyField = QStringLiteral("DQTypeID");
    ListField = QStringLiteral("DQTypeName");
    ParentField = QStringLiteral("ParentID");
    RootCaption = QStringLiteral("地区分类");
    // column, caption; read-only; hidden; editor
    Columns.columns = {
        {QStringLiteral("DQTypeID"), QStringLiteral("编号"), true},
        {QStringLiteral("DQTypeName"), QStringLiteral("名称")},
        {QStringLiteral("TelQuHao"), QStringLiteral("电话区号")},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
        {QStringLiteral("OutID"), QStringLiteral("外码")},
        {QStringLiteral("ParentID"), QStringLiteral("ParentID"), false, true},
    };
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGrid::FormCreate();
}

#include "moc_DiQuTypeFrm.cpp"
