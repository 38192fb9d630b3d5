#pragma once
// The 贷记凭证 window: bill kind "003" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmDaiJiPZ;
}

class TfrmDaiJiPZ : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmDaiJiPZ(QWidget *owner = nullptr);
    ~TfrmDaiJiPZ() override;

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

    Ui::TfrmDaiJiPZ *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
