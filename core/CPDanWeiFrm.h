#pragma once
// The company's own accounts (the drawers of the bills): the customers' list
// over CPDanWei, the payment password shown masked, no record page. Its strings
// and columns are its row of MasterDataKinds.h.
#include "core/CustomerFrm.h"

class TfrmCPDanWei : public TfrmCustomer
{
    Q_OBJECT
public:
    explicit TfrmCPDanWei(QWidget *owner = nullptr);
};
