#pragma once
// The 现金交纳单 window: bill kind "010" laid out like the bank's form. Beyond
// its kind's row it adds the thirteen denominations: a count typed into a
// denomination's box gives its amount (the bill reckons it and keeps each
// amount within the cells of its row on the form); loading a slip recomputes
// nothing, as only the operator's typing reaches the bill.
#include "bills/BaseToolPiaoJuFrm.h"

#include <QList>

class QLineEdit;

class TfrmXJJiaoNaDan : public TfrmBaseToolPiaoJu
{
    Q_OBJECT
public:
    explicit TfrmXJJiaoNaDan(QWidget *owner = nullptr);

    void ZSNum1PropertiesChange(QLineEdit *Sender, const QString &text);

private:
    QList<QLineEdit *> m_countBoxes;
};
