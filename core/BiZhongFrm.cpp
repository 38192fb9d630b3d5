#include "core/BiZhongFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmBiZhong)

TfrmBiZhong::TfrmBiZhong(QWidget *owner) : TfrmTreeGrid(owner) {}

void TfrmBiZhong::FormCreate()
{
    setWindowTitle(QStringLiteral("币种类型"));
    TreeTable = QStringLiteral("BiZhong");
    KeyField = QStringLiteral("SID");
    ListField = QStringLiteral("BZName");
    ParentField = QStringLiteral("ParentID");
    RootCaption = QStringLiteral("币种类型");
    // column, caption; read-only; hidden; editor
    Columns.columns = {
        {QStringLiteral("SID"), QStringLiteral("编号"), true},
        {QStringLiteral("BZName"), QStringLiteral("名称")},
        {QStringLiteral("BZFuHao"), QStringLiteral("币种符号")},
        {QStringLiteral("IsSysDefine"), QStringLiteral("是否内定"), false, false, TListColumn::Flag},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
        {QStringLiteral("ParentID"), QStringLiteral("ParentID"), false, true},
    };
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGrid::FormCreate();
}

QList<int> TfrmBiZhong::GetCodeLevels() const { return {3}; }

#include "moc_BiZhongFrm.cpp"
