#include "core/BanksFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmBanks)

TfrmBanks::TfrmBanks(QWidget *owner) : TfrmTreeGrid(owner) {}

void TfrmBanks::FormCreate()
{
    setWindowTitle(QStringLiteral("银行信息"));
    TreeTable = QStringLiteral("Banks");
    KeyField = QStringLiteral("SID");
    ListField = QStringLiteral("BankName");
    ParentField = QStringLiteral("ParentID");
    RootCaption = QStringLiteral("基本银行");
    // column, caption; read-only; hidden; editor
    Columns.columns = {
        {QStringLiteral("SID"), QStringLiteral("编号"), true},
        {QStringLiteral("BankName"), QStringLiteral("名称"), true},
        {QStringLiteral("ZYZJM"), QStringLiteral("助记码")},
        {QStringLiteral("IsSysDefine"), QStringLiteral("是否内定"), true, false, TListColumn::Flag},
        {QStringLiteral("Remark"), QStringLiteral("备注"), true},
        {QStringLiteral("ParentID"), QStringLiteral("ParentID"), false, true},
    };
    LinkButtons({bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGrid::FormCreate();
}

QList<int> TfrmBanks::GetCodeLevels() const { return {3}; }

#include "moc_BanksFrm.cpp"
