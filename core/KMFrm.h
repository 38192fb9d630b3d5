#pragma once
// The accounting subjects: a keyword-filtered flat list.
// Its strings and columns are its row of MasterDataKinds.h.
#include "core/TreeGridDoubleFrm.h"

class TfrmKM : public TfrmTreeGridDouble
{
    Q_OBJECT
public:
    explicit TfrmKM(QWidget *owner = nullptr);

    void LoadData() override;
    // Appends a record keyed by the largest SID + 1, padded to the column's width.
    void bbtnAddClick() override;
    // Reloads only (no column fit).
    void bbtnRefreshClick() override;
};
