#pragma once
// The head-office banks. Nothing in the program adds or removes them (their names
// name the template folders); only the mnemonic code can be changed here.
#include "core/TreeGridFrm.h"

class TfrmBanks : public TfrmTreeGrid
{
    Q_OBJECT
public:
    explicit TfrmBanks(QWidget *owner = nullptr);
    // One level: codes "001" to "999" under the root.
    QList<int> GetCodeLevels() const override;

protected:
    void FormCreate() override;
};
