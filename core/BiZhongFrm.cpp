/*
 * Currencies tree-grid window, registered with the window factory by class name.
 */
#include "core/BiZhongFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmBiZhong)

TfrmBiZhong::TfrmBiZhong(QWidget *owner) : TfrmTreeGrid(owner, staticMetaObject.className()) {}

#include "moc_BiZhongFrm.cpp"
