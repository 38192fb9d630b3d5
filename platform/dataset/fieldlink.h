#pragma once
// Field links: bind an editor to a field of a client dataset, so that a row change,
// an edit, a post and a cancel reach the editor, and what the user types reaches the
// field (written when the dataset posts, or when the editor is left).
//
// A FieldLink is the generic data link (as a data-aware control keeps one); the bind*
// helpers wire the common Qt editors with it. A link belongs to its editor (child
// QObject) and ends with it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "dataset/clientdataset.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class FieldLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr);
    ~FieldLink() override;

    void setDataSet(ClientDataSet *ds);        // the dataset (nullptr: unbound)
    ClientDataSet *dataSet() const;            // the dataset
    void setFieldName(const QString &name);    // the field, by name without regard to case
    QString fieldName() const;                 // the field name
    Field *field() const;                      // the field when the dataset is open and has it; else nullptr
    bool isActive() const;                     // the dataset is open

    bool editing() const;      // the dataset is in Edit or Insert state
    bool canModify() const;    // not read-only, the field exists and may be edited, the dataset is writable
    bool edit();               // puts the dataset into Edit unless editing; true when now editing
    void setModified();        // marks the editor's value as changed (written at the next updateRecord)
    bool isModified() const;   // the editor holds an unwritten change
    void reset();              // drops the editor's change and re-reads the field (runs onDataChange)
    void updateRecord();       // writes the editor's change now (runs onUpdateData if modified)
    void setReadOnly(bool r);  // the link's own read-only switch
    bool readOnly() const;     // the link's read-only switch

    // Callbacks of the editor (set once, usually by the bind* helpers):
    std::function<void()> onDataChange;    // the field's value changed or the row moved: show it
    std::function<void()> onEditingChange; // Edit/Insert began or ended: adjust read-only look
    std::function<void()> onUpdateData;    // write the editor's value into field()

private:
    void connectDataSet();
    void dataChanged();
    QPointer<ClientDataSet> m_ds;
    QString m_fieldName;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_editing = false;
    bool m_updating = false;
    QList<QMetaObject::Connection> m_connections;
};

// Helpers that bind common editors. Each returns the link (owned by the editor).
namespace FieldLinks {
FieldLink *bindLineEdit(QLineEdit *edit, ClientDataSet *ds, const QString &fieldName);   // text
FieldLink *bindPlainTextEdit(QPlainTextEdit *edit, ClientDataSet *ds, const QString &fieldName); // long text
FieldLink *bindDateEdit(QDateEdit *edit, ClientDataSet *ds, const QString &fieldName);   // date; Null shows the minimum date as blank
FieldLink *bindComboBox(QComboBox *combo, ClientDataSet *ds, const QString &fieldName);  // current text (editable or picked)
// Check box: checked when the field equals checkedValue; writes checkedValue/uncheckedValue.
FieldLink *bindCheckBox(QCheckBox *box, ClientDataSet *ds, const QString &fieldName,
                        const QVariant &checkedValue = QStringLiteral("1"),
                        const QVariant &uncheckedValue = QStringLiteral("0"));
FieldLink *linkOf(QWidget *editor); // the link bound to an editor, or nullptr
} // namespace FieldLinks
