#pragma once
// The company's own accounts (the drawers of the bills): the customers' list
// over CPDanWei, the payment password shown masked, no record page.
#include "core/CustomerFrm.h"

class TfrmCPDanWei : public TfrmCustomer
{
    Q_OBJECT
public:
    explicit TfrmCPDanWei(QWidget *owner = nullptr);

protected:
    void FormCreate() override;
};
