/*
 * Banks tree-grid window, registered with the window factory by class name.
 */
#include "core/BanksFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmBanks)

TfrmBanks::TfrmBanks(QWidget *owner) : TfrmTreeGrid(owner, staticMetaObject.className()) {}

#include "moc_BanksFrm.cpp"
