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
    // Appends a record keyed by the largest numeric SID + 1, padded to the
    // column's width.
    void bbtnAddClick() override;
    // Reloads only (no column fit).
    void bbtnRefreshClick() override;
    // Refuses a subject whose 编号 the operator typed and that is no code
    // (CheckSubjectCodes) before the base's save.
    bool SaveData() override;

    // Every subject added, or whose 编号 was changed, has a 编号 of digits only
    // that no other subject of the window holds; the first that has not is
    // made the current cell and raised, naming the row. Subjects stored with
    // another 编号 (older data) and not re-keyed are left as they are.
    void CheckSubjectCodes();
};
