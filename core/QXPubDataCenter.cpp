#include "QXPubDataCenter.h"

// ---------------------------------------------------------------- GetDelta

void GetDelta(ClientDataSet *dataSet, QVariant &delta)
{
    delta = dsNull();
    if (!dataSet || !dataSet->isActive())
        return;
    if (dataSet->state() == DataSetState::Edit || dataSet->state() == DataSetState::Insert) {
        // Bound editors hand over what was typed before the pending row is judged.
        dataSet->updateRecord();
        if (dataSet->isModified())
            dataSet->post();
        else
            dataSet->cancel();
    }
    if (dataSet->changeCount() != 0)
        delta = dataSet->delta().toVariant();
}
