#pragma once
// The 信汇凭证 window: bill kind "005" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmXinHuiPZ;
}

class TfrmXinHuiPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmXinHuiPZ(QWidget *owner = nullptr);
    ~TfrmXinHuiPZ() override;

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

    Ui::TfrmXinHuiPZ *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
