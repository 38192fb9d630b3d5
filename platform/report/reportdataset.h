#pragma once
// The current row of a client dataset as the data row of a report.

#include "report/reportengine.h"

class ClientDataSet;

// Looks columns up on the dataset's current row (names without regard to case;
// the raw field values, not their display texts). The dataset must outlive the
// lookup. With no row, every known column reads as NULL.
ReportRowLookup reportRowFromDataSet(const ClientDataSet *dataSet);
