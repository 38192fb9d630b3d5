#pragma once
// The data-aware amount edit: TsncCustomCurrencyEdit bound to a floating-point
// field of a client dataset through a field link. The field is read whenever the
// row, the field or the dataset's state changes; what is typed reaches the field
// when the edit is left or when the dataset posts, not before.
#include "bills/sncCurrency.h"

class ClientDataSet;
class FieldLink;

class TsncDBCurrencyEdit : public TsncCustomCurrencyEdit
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)

public:
    explicit TsncDBCurrencyEdit(QWidget *parent = nullptr);
    ~TsncDBCurrencyEdit() override;

    // The bound field, by name, and the dataset that holds it (the data source).
    QString DataField() const;
    void setDataField(const QString &v);
    ClientDataSet *DataSource() const;
    void setDataSource(ClientDataSet *ds);
    // The link's own read-only switch.
    bool ReadOnly() const;
    void setReadOnly(bool v);

    // Puts the dataset into edit state; true when it is being edited.
    bool EditCanModify();
    // Drops a typed change and shows the field's stored amount again.
    void ResetValue();
    FieldLink *dataLink() const { return m_link; }

protected:
    void DoBeforeChange() override;
    void DoEnter() override;
    bool DoExit() override;
    bool DoSpecialKey(QKeyEvent *e) override;

private:
    void dataChange();
    void editingChange();
    void updateData();

    FieldLink *m_link = nullptr;
    bool m_focused = false;
};
