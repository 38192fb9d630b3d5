#pragma once
// The 电汇凭证 window: bill kind "004" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmDianHuiPZ;
}

class TfrmDianHuiPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmDianHuiPZ(QWidget *owner = nullptr);
    ~TfrmDianHuiPZ() override;

    void UpdateControls() override;
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void UpdateDaxie() override;

    // Handlers bound by the form.
    void dbCedtXiaoxieChange();
    void dbedtBiZhongPropertiesButtonClick();
    void dbedtZhaiYaoPropertiesButtonClick();
    void dbedtSPNamePropertiesButtonClick();
    void dbedtCPBankNamePropertiesButtonClick();
    void ckbBiZhongPropertiesChange();
    void bbtnSaveClick() override;

    Ui::TfrmDianHuiPZ *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
