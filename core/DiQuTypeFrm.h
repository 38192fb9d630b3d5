#pragma once
// The regions: provinces, their cities and further levels, five levels of three digits.
#include "core/TreeGridFrm.h"

class TfrmDiQuType : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmDiQuType(QWidget *owner = nullptr);

protected:
    void FormCreate() override;
};
