#include "sncDBCurrency.h"

TsncDBCurrencyEdit::TsncDBCurrencyEdit(QWidget *parent)
    : TsncCustomCurrencyEdit(parent)
{
    // Nothing may be typed until a field that can be modified is bound.
    setInternalReadOnly(true);
}

TsncDBCurrencyEdit::~TsncDBCurrencyEdit() = default;

void TsncDBCurrencyEdit::setDataField(const QString &v)
{
    m_dataField = v;
}

void TsncDBCurrencyEdit::setReadOnly(bool v)
{
    m_linkReadOnly = v;
}

#include "moc_sncDBCurrency.cpp"
