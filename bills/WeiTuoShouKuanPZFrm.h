#pragma once
// The 委托收款凭证 window: bill kind "008" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmWeiTuoShouKuanPZ;
}

class TfrmWeiTuoShouKuanPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmWeiTuoShouKuanPZ(QWidget *owner = nullptr);
    ~TfrmWeiTuoShouKuanPZ() override;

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

    Ui::TfrmWeiTuoShouKuanPZ *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
