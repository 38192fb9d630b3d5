#pragma once
// Shared data routines: the delta of a dataset and the picker routines.
#include <QVariant>

#include "clientdataset.h"

// delta := Null; ends a pending edit or insert (posted when a field was changed,
// cancelled otherwise); when the change count is not 0, delta := the dataset's delta
// (a DataPacket in the QVariant).
void GetDelta(ClientDataSet *dataSet, QVariant &delta);
