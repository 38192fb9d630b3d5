#include "core/CPDanWeiFrm.h"

#include "system/windowfactory.h"

#include <QTabWidget>

QX_REGISTER_WINDOW(TfrmCPDanWei)

TfrmCPDanWei::TfrmCPDanWei(QWidget *owner) : TfrmCustomer(owner, staticMetaObject.className())
{
    // The record page is the customers' only.
    pcMain->setTabVisible(pcMain->indexOf(tbsTwo), false);
}

#include "moc_CPDanWeiFrm.cpp"
