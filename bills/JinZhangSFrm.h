#pragma once
// The 进帐单 window: bill kind "002" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmJinZhangS;
}

class TfrmJinZhangS : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmJinZhangS(QWidget *owner = nullptr);
    ~TfrmJinZhangS() override;

    void UpdateControls() override;
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void UpdateDaxie() override;
    QString TemplateNameFor(const QString &subType) const override;

    // Handlers bound by the form.
    void dbCedtXiaoxieChange();
    void dbedtBiZhongPropertiesButtonClick();
    void dbedtZhaiYaoPropertiesButtonClick();
    void dbedtSPNamePropertiesButtonClick();
    void dbedtCPBankNamePropertiesButtonClick();
    void dbedtKMJPropertiesButtonClick();
    void dbedtKMDPropertiesButtonClick();
    void ckbBiZhongPropertiesChange();
    void cmbZPTypePropertiesChange();
    void bbtnSaveClick() override;

    Ui::TfrmJinZhangS *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
