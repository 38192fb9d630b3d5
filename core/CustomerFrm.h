#pragma once
// The customers (the payees of the bills): a keyword-filtered list with a page
// that shows one record at a time. Its strings and columns are its row of
// MasterDataKinds.h.
#include "core/TreeGridDoubleFrm.h"

class QLineEdit;
class QPushButton;

class TfrmCustomer : public TfrmTreeGridDouble
{
    Q_OBJECT
public:
    explicit TfrmCustomer(QWidget *owner = nullptr);

    // Loads the table (see TfrmTreeGridDouble::LoadGridTable).
    void LoadData() override;
    // Appends a record keyed by the largest CustomID + 1, padded with "0" to the
    // column's width ("1" padded in an empty table), with an empty KHTypeID.
    void bbtnAddClick() override;
    // Also a box of the record page typed in and not yet left whose text
    // differs from the record's value.
    bool HasUnsavedChanges() const override;

    // The column buttons: a region's name into the bank's province or city, a
    // head-office bank's name; true when a pick was written (and posted).
    bool dbgDataSPShengPropertiesButtonClick();
    bool dbgDataSPShiPropertiesButtonClick();
    bool dbgDataZongBankNamePropertiesButtonClick();

    // The page "逐条显示": the grid's current record in labelled edits, and
    // buttons that move through the records (the grid follows).
    QWidget *tbsTwo = nullptr;
    QLineEdit *dbedtCustomID = nullptr;
    QLineEdit *dbedtCustomName = nullptr;
    QLineEdit *dbedtSimpName = nullptr;
    QLineEdit *dbedtBankName = nullptr;
    QLineEdit *dbedtBankAcc = nullptr;
    QLineEdit *dbedtRemark = nullptr;
    QLineEdit *edtKHType = nullptr;  // "类型", bound to no column
    QLineEdit *edtDQType = nullptr;  // "地区分类", bound to no column
    QPushButton *btnFirst = nullptr; // "首条"
    QPushButton *btnPrior = nullptr; // "上一条"
    QPushButton *btnNext = nullptr;  // "下一条"
    QPushButton *btnLast = nullptr;  // "末条"

protected:
    // The list of another window class with the customers' columns and record
    // page (the own accounts).
    TfrmCustomer(QWidget *owner, const char *windowClass);

private:
    bool pickRegion(const QString &field);
    // 上一条 (-1) or 下一条 (+1): the row shown before or after the current one,
    // taken before the page's edits are posted (a posted record may leave the
    // keyword's rows).
    void step(int delta);
    QList<QLineEdit *> pageEdits() const;
};
