#pragma once
// The 汇票委托书 window: bill kind "011" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmHuiPiaoWT;
}

class TfrmHuiPiaoWT : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmHuiPiaoWT(QWidget *owner = nullptr);
    ~TfrmHuiPiaoWT() override;

    void UpdateControls() override;
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void UpdateDaxie() override;

    // Handlers bound by the form.
    void dbCedtXiaoxieChange();
    void dbedtBiZhongPropertiesButtonClick();
    void dbedtZhaiYaoPropertiesButtonClick();
    void dbedtSPNamePropertiesButtonClick();
    void dbedtCPNamePropertiesButtonClick();
    void dbedtKMJPropertiesButtonClick();
    void dbedtKMDPropertiesButtonClick();
    void ckbBiZhongPropertiesChange();
    void bbtnSaveClick() override;

    Ui::TfrmHuiPiaoWT *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
