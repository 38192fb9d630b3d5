#include "core/ZhaiYaoFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmZhaiYao)

TfrmZhaiYao::TfrmZhaiYao(QWidget *owner) : TfrmTreeGrid(owner) {}

void TfrmZhaiYao::FormCreate()
{
    setWindowTitle(QStringLiteral("用途信息"));
    TreeTable = QStringLiteral("ZhaiYao");
    KeyField = QStringLiteral("SID");
    ListField = QStringLiteral("ZYName");
    ParentField = QStringLiteral("ParentID");
    RootCaption = QStringLiteral("用途摘要");
    // column, caption; read-only; hidden; editor
    Columns.columns = {
        {QStringLiteral("SID"), QStringLiteral("编号"), true},
        {QStringLiteral("ZYName"), QStringLiteral("名称")},
        {QStringLiteral("ZYZJM"), QStringLiteral("助记码")},
        {QStringLiteral("IsSysDefine"), QStringLiteral("是否内定"), false, false, TListColumn::Flag},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
        {QStringLiteral("ParentID"), QStringLiteral("ParentID"), false, true},
    };
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGrid::FormCreate();
}

QList<int> TfrmZhaiYao::GetCodeLevels() const { return {3}; }

#include "moc_ZhaiYaoFrm.cpp"
