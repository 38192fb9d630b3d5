#pragma once
// The 承兑汇票 window: bill kind "009" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmHuiPiaoCD;
}

class TfrmHuiPiaoCD : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoCD(QWidget *owner = nullptr);
    ~TfrmHuiPiaoCD() override;

    void UpdateControls() override;
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void UpdateDaxie() override;
    void NewBill() override;
    void OpenBill(const QString &BillID) override;
    QString TemplateNameFor(const QString &subType) const override;

    // Handlers bound by the form.
    void dbCedtXiaoxieChange();
    void dbedtBiZhongPropertiesButtonClick();
    void dbedtSPNamePropertiesButtonClick();
    void dbedtCPBankNamePropertiesButtonClick();
    void ckbBiZhongPropertiesChange();
    void cmbZPTypePropertiesChange();
    void bbtnSaveClick() override;

    Ui::TfrmHuiPiaoCD *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
