#pragma once
// The 支票 window: bill kind "001" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmZhiPiao;
}

class TfrmZhiPiao : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmZhiPiao(QWidget *owner = nullptr);
    ~TfrmZhiPiao() override;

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
    void cxDBComboBox1PropertiesChange();
    void bbtnSaveClick() override;
    void cxCheckBox1PropertiesChange();

    Ui::TfrmZhiPiao *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
};
