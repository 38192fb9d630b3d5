#include "bills/sncDBCurrency.h"

#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "dataset/fieldlink.h"

#include <QKeyEvent>

TsncDBCurrencyEdit::TsncDBCurrencyEdit(QWidget *parent)
    : TsncCustomCurrencyEdit(parent)
    , m_link(new FieldLink(this))
{
    // Nothing may be typed until entering finds a field that can be modified.
    setInternalReadOnly(true);
    m_link->setObjectName(QStringLiteral("fieldLink"));
    m_link->onDataChange = [this] { dataChange(); };
    m_link->onEditingChange = [this] { editingChange(); };
    m_link->onUpdateData = [this] { updateData(); };
}

TsncDBCurrencyEdit::~TsncDBCurrencyEdit()
{
    // The link goes first, so that no callback reaches a half-destroyed edit.
    delete m_link;
    m_link = nullptr;
}

QString TsncDBCurrencyEdit::DataField() const
{
    return m_link->fieldName();
}

void TsncDBCurrencyEdit::setDataField(const QString &v)
{
    m_link->setFieldName(v);
}

ClientDataSet *TsncDBCurrencyEdit::DataSource() const
{
    return m_link->dataSet();
}

void TsncDBCurrencyEdit::setDataSource(ClientDataSet *ds)
{
    m_link->setDataSet(ds);
}

bool TsncDBCurrencyEdit::ReadOnly() const
{
    return m_link->readOnly();
}

void TsncDBCurrencyEdit::setReadOnly(bool v)
{
    m_link->setReadOnly(v);
}

bool TsncDBCurrencyEdit::EditCanModify()
{
    return m_link->edit();
}

void TsncDBCurrencyEdit::ResetValue()
{
    m_link->reset();
}

void TsncDBCurrencyEdit::dataChange()
{
    Field *f = m_link->field();
    setValue(f ? f->asFloat() : 0.0); // a null field reads as 0
    editingChange();
}

void TsncDBCurrencyEdit::editingChange()
{
    // Keys are taken whenever the field can be modified: the first change of an
    // edit cycle puts the dataset into edit. So a row posted while the operator
    // sits in the edit (a save button takes no focus) still takes an amount,
    // instead of dropping the keys until the edit is entered again.
    setInternalReadOnly(!m_link->canModify());
}

void TsncDBCurrencyEdit::updateData()
{
    m_link->field()->setAsFloat(Value());
}

void TsncDBCurrencyEdit::DoBeforeChange()
{
    m_link->edit();
    m_link->setModified();
    TsncCustomCurrencyEdit::DoBeforeChange();
}

void TsncDBCurrencyEdit::DoEnter()
{
    if (!m_focused) {
        m_focused = true;
        m_link->reset();
    }
    TsncCustomCurrencyEdit::DoEnter();
    editingChange();
}

bool TsncDBCurrencyEdit::DoExit()
{
    try {
        m_link->updateRecord();
    } catch (const std::exception &e) {
        // The typed amount stays; the operator corrects it in place.
        setFocus(Qt::OtherFocusReason);
        ErrorBox::show(e);
        return false;
    }
    m_focused = false;
    m_link->reset();
    return true;
}

bool TsncDBCurrencyEdit::DoSpecialKey(QKeyEvent *e)
{
    if (e->key() != Qt::Key_Escape || !m_link->editing())
        return false;
    m_link->reset();
    e->accept();
    return true;
}

#include "moc_sncDBCurrency.cpp"
