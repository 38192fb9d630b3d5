/*
 * Registers the window with the factory and hands TfrmTreeGrid this class's own name.
 */
#include "core/ZhaiYaoFrm.h"

#include "system/windowfactory.h"

QX_REGISTER_WINDOW(TfrmZhaiYao)

TfrmZhaiYao::TfrmZhaiYao(QWidget *owner) : TfrmTreeGrid(owner, staticMetaObject.className()) {}

#include "moc_ZhaiYaoFrm.cpp"
