#pragma once
// The data-aware amount edit: TsncCustomCurrencyEdit bound to a floating-point
// field of a client dataset through a field link.
#include "sncCurrency.h"


class TsncDBCurrencyEdit : public TsncCustomCurrencyEdit
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)

public:
    explicit TsncDBCurrencyEdit(QWidget *parent = nullptr);
    ~TsncDBCurrencyEdit() override;

    QString DataField() const { return m_dataField; }
    void setDataField(const QString &v);
    bool ReadOnly() const { return m_linkReadOnly; }
    void setReadOnly(bool v);

private:
    QString m_dataField;
    bool m_linkReadOnly = false;
};

