/*
 * Registers the region window with the window factory and builds it on the single tree-grid base.
 */
#include "core/DiQuTypeFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmDiQuType)

TfrmDiQuType::TfrmDiQuType(QWidget *owner) : TfrmTreeGrid(owner, staticMetaObject.className()) {}

#include "moc_DiQuTypeFrm.cpp"
