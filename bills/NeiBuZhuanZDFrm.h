#pragma once
// The 内部转账结算单 window: bill kind "006" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmNeiBuZhuanZD;
}

class TfrmNeiBuZhuanZD : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmNeiBuZhuanZD(QWidget *owner = nullptr);
    ~TfrmNeiBuZhuanZD() override;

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

    Ui::TfrmNeiBuZhuanZD *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
