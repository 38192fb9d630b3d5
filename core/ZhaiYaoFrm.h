#pragma once
// The purpose texts the bills pick from, one level of three digits.
#include "core/TreeGridFrm.h"

class TfrmZhaiYao : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmZhaiYao(QWidget *owner = nullptr);
    // One level: codes "001" to "999" under the root.
    QList<int> GetCodeLevels() const override;

protected:
    void FormCreate() override;
};
