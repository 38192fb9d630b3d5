/*
 * Reads and sets one named column of a bill window's dataset; setting wraps the value in edit and
 * post.
 */
#include "support/billfields.h"

#include "bills/BaseToolPiaoJuFrm.h"
#include "dataset/clientdataset.h"

void setField(TfrmBaseToolPiaoJu *w, const char *name, const QVariant &v)
{
    w->cdsData->edit();
    w->cdsData->fieldByName(QLatin1String(name))->setValue(v);
    w->cdsData->post();
}

QString fieldText(TfrmBaseToolPiaoJu *w, const char *name)
{
    return w->cdsData->fieldByName(QLatin1String(name))->asString();
}
