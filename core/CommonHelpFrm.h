#pragma once
// The flat picker: a keyword-filtered list over the caller's dataset.
#include <QDialog>
#include <QVariant>
#include <functional>
#include <memory>

namespace Ui {
class TfrmCommonHelp;
}
class ClientDataSet;
class Field;
class KeywordFilter;
class QAction;
class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class DataGrid;

// Works directly on a dataset the caller owns: sorts it by the key field (it
// stays sorted), filters it by the keyword while open, and returns the key and
// name of the chosen row. The key field is the first visible field, the name
// field the next visible one (or none).
// The keys every picker dialog answers once its focused control has seen them:
// Enter presses OK (after its state is brought up to date by updateOk) when it
// is enabled, Esc presses Cancel, Down in the keyword box moves into the list
// (on its current row). Returns false for any other key.
bool PickerDialogKey(QKeyEvent *event, const std::function<void()> &updateOk, QAbstractButton *ok,
                     QAbstractButton *cancel, QLineEdit *keyword, DataGrid *list);

class TfrmCommonHelp : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCommonHelp(QWidget *parent = nullptr);
    ~TfrmCommonHelp() override;

    // True when a row was chosen; Key and Name then hold its key and name (Name
    // is Null without a name field). On Cancel, false and both unchanged. A Key
    // that is neither Null nor empty positions the list on that key.
    bool Pick(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, const QString &Caption);
    // As Pick; on OK also ValueA and ValueB: Null with fewer than 3 fields, the
    // fields FieldA and FieldB when both are named, otherwise the third and the
    // fourth field. When they cannot be read both become Null and the error is
    // raised.
    bool PickEx(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, QVariant &ValueA, QVariant &ValueB,
                const QString &Caption, const QString &FieldA, const QString &FieldB);

    QAction *actOk = nullptr;
    // Enables OK exactly when the list is not empty.
    void actOkUpdate();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void PrepareGrid();
    bool KeywordFilterRecord(ClientDataSet &ds);
    void timChangeTimer();
    void actOkExecute();
    void finish();
    bool pick(ClientDataSet *DataSet, QVariant &Key, QVariant &Name, QVariant *ValueA, QVariant *ValueB,
              const QString &Caption, const QString &FieldA, const QString &FieldB);

    std::unique_ptr<Ui::TfrmCommonHelp> ui;
    KeywordFilter *m_keyword = nullptr;
    ClientDataSet *m_ds = nullptr;
    Field *m_keyField = nullptr;
    Field *m_nameField = nullptr;
};
