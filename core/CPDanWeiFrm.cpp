#include "core/CPDanWeiFrm.h"

#include "system/windowfactory.h"

#include <QTabWidget>

QX_REGISTER_WINDOW(TfrmCPDanWei)

TfrmCPDanWei::TfrmCPDanWei(QWidget *owner) : TfrmCustomer(owner)
{
    // The record page is the customers' only.
    pcMain->setTabVisible(pcMain->indexOf(tbsTwo), false);
}

void TfrmCPDanWei::FormCreate()
{
    setWindowTitle(QStringLiteral("本单位信息"));
    GridTable = QStringLiteral("CPDanWei");
    GridKeyField = QStringLiteral("CustomID");
    KeyField = QStringLiteral("KHTypeID");
    TreeTable.clear();
    SetUnitColumns(true);
    LinkButtons({bbtnAdd, bbtnDelete, bbtnRefresh, bbtnSave, bbtnExit});
    TfrmTreeGridDouble::FormCreate();
}

#include "moc_CPDanWeiFrm.cpp"
