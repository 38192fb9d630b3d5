#pragma once
// The head-office banks. Nothing in the program adds or removes them (their names
// name the template folders); only the mnemonic code can be changed here.
// Its strings and columns are its row of MasterDataKinds.h.
#include "core/TreeGridFrm.h"

class TfrmBanks : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmBanks(QWidget *owner = nullptr);
};
