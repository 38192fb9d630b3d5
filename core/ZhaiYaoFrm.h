#pragma once
// The purpose texts the bills pick from, one level of three digits.
// Its strings and columns are its row of MasterDataKinds.h.
#include "core/TreeGridFrm.h"

class TfrmZhaiYao : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmZhaiYao(QWidget *owner = nullptr);
};
