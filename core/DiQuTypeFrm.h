#pragma once
// The regions: provinces, their cities and further levels, five levels of three digits.
// Its strings and columns are its row of MasterDataKinds.h.
#include "core/TreeGridFrm.h"

class TfrmDiQuType : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmDiQuType(QWidget *owner = nullptr);
};
