#pragma once
// The currencies, one level of three digits.
// Its strings and columns are its row of MasterDataKinds.h.
#include "core/TreeGridFrm.h"

class TfrmBiZhong : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmBiZhong(QWidget *owner = nullptr);
};
