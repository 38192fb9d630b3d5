#pragma once
// The currencies, one level of three digits.
#include "core/TreeGridFrm.h"

class TfrmBiZhong : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmBiZhong(QWidget *owner = nullptr);
    // One level: codes "001" to "999" under the root.
    QList<int> GetCodeLevels() const override;

protected:
    void FormCreate() override;
};
