#pragma once
// The 汇票申请书 window: bill kind "007" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmHuiPiaoSQS;
}

class TfrmHuiPiaoSQS : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoSQS(QWidget *owner = nullptr);
    ~TfrmHuiPiaoSQS() override;

    void UpdateControls() override;
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void UpdateDaxie() override;

    // Handlers bound by the form.
    void dbCedtXiaoxieChange();
    void dbedtBiZhongPropertiesButtonClick();
    void dbedtZhaiYaoPropertiesButtonClick();
    void dbedtSPNamePropertiesButtonClick();
    void dbedtCPBankNamePropertiesButtonClick();
    void dbedtKMJPropertiesButtonClick();
    void dbedtKMDPropertiesButtonClick();
    void ckbBiZhongPropertiesChange();
    void bbtnSaveClick() override;

    Ui::TfrmHuiPiaoSQS *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
