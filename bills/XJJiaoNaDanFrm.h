#pragma once
// The 现金交纳单 window: bill kind "010" laid out like the bank's form.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class BillFace;
class QLineEdit;

namespace Ui {
class TfrmXJJiaoNaDan;
}

class TfrmXJJiaoNaDan : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmXJJiaoNaDan(QWidget *owner = nullptr);
    ~TfrmXJJiaoNaDan() override;

    void UpdateControls() override;
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    void UpdateDaxie() override;
    void OpenBill(const QString &BillID) override;

    // Handlers bound by the form.
    void dbCedtXiaoxieChange();
    void dbedtBiZhongPropertiesButtonClick();
    void dbedtZhaiYaoPropertiesButtonClick();
    void dbedtCPBankNamePropertiesButtonClick();
    void ckbBiZhongPropertiesChange();
    void bbtnSaveClick() override;
    void ZSNum1PropertiesChange(QLineEdit *Sender, const QString &text);
    void CalcZSMoney(QLineEdit *Sender);

    Ui::TfrmXJJiaoNaDan *ui;

protected:
    void FormCreate() override;

private:
    BillFace *face;
    QList<QLineEdit *> m_countBoxes;
    bool m_loading = false;
};
