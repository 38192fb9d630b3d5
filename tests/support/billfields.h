#pragma once
// The columns of the bill a bill window shows, read and set as the tests do.
#include <QString>
#include <QVariant>

class TfrmBaseToolPiaoJu;

// Sets one column of the window's bill and posts it, as leaving a box does.
void setField(TfrmBaseToolPiaoJu *w, const char *name, const QVariant &v);
// One column of the window's bill as text.
QString fieldText(TfrmBaseToolPiaoJu *w, const char *name);
