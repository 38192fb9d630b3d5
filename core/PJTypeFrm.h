#pragma once
// The bill kinds, one level of three digits. A new kind's bills go to PiaoJu keyed by BillID.
// Its strings and columns are its row of MasterDataKinds.h.
#include "core/TreeGridFrm.h"

class TfrmPJType : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmPJType(QWidget *owner = nullptr);
    // The add of the base; a new kind gets TableName "PiaoJu", FieldName
    // "BillID", IsVisible "1" and IsSysDefine "0".
    void bbtnAddClick() override;
};
