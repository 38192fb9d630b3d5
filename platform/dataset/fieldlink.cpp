/*
 * Ties one Qt editor widget to one field of a ClientDataSet through a FieldLink object created as
 * the widget's child. The link listens to the dataset's reset, cursor, field, row, state and
 * update-request signals. It calls its onDataChange hook to refill the editor and onEditingChange
 * to set whether the editor may be changed; each bind function fills these hooks for its widget
 * type. A change by the user first puts the dataset into edit state through beginUserChange and
 * marks the link modified. updateRecord then writes the editor's content through onUpdateData when
 * the editor is left, an item is picked or the box is clicked. An editor holds one link at a time,
 * found by its object name.
 */
#include "dataset/fieldlink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

FieldLink::FieldLink(QObject *parent) : QObject(parent) {}

FieldLink::~FieldLink()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

// Giving the same dataset again does nothing. Any other value reconnects, which also refreshes the
// editor.
void FieldLink::setDataSet(ClientDataSet *ds)
{
    if (m_ds == ds)
        return;
    m_ds = ds;
    connectDataSet();
}

ClientDataSet *FieldLink::dataSet() const { return m_ds; }

void FieldLink::setFieldName(const QString &name)
{
    // Changing the field refreshes the editor at once and drops any typing not yet written.
    m_fieldName = name;
    dataChanged();
}

QString FieldLink::fieldName() const { return m_fieldName; }

Field *FieldLink::field() const
{
    // There is no field without a dataset, while the dataset is inactive, or without a name.
    // updateRecord checks this before it calls onUpdateData, which uses the field without
    // checking.
    if (!m_ds || !m_ds->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return m_ds->findField(m_fieldName);
}

bool FieldLink::isActive() const { return m_ds && m_ds->isActive(); }

bool FieldLink::editing() const
{
    return m_ds && (m_ds->state() == DataSetState::Edit || m_ds->state() == DataSetState::Insert);
}

bool FieldLink::canModify() const
{
    Field *f = field();
    return !m_readOnly && f && !f->isReadOnly() && !m_ds->readOnly();
}

bool FieldLink::edit()
{
    // The result is whether the dataset ended up in Edit or Insert, so a dataset that stays in
    // Browse gives false.
    if (!canModify())
        return false;
    if (!editing())
        m_ds->edit();
    return editing();
}

void FieldLink::setModified() { m_modified = true; }
bool FieldLink::isModified() const { return m_modified; }

void FieldLink::reset()
{
    m_modified = false;
    dataChanged();
}

void FieldLink::updateRecord()
{
    // m_updating stops re-entry while the field is being written, since the write can emit signals
    // that lead back here. The guard clears the flag even when the write throws. In that case
    // m_modified stays set, so the typing is not lost.
    if (!m_modified || m_updating)
        return;
    if (field() && onUpdateData) {
        m_updating = true;
        struct Done { bool &f; ~Done() { f = false; } } done{m_updating};
        onUpdateData();
    }
    m_modified = false;
}

void FieldLink::setReadOnly(bool r)
{
    m_readOnly = r;
    if (onEditingChange)
        onEditingChange();
}

bool FieldLink::readOnly() const { return m_readOnly; }

void FieldLink::dataChanged()
{
    // Any refresh drops the modified mark, so pending typing is discarded whenever the dataset
    // changes under the editor.
    m_modified = false;
    if (onDataChange)
        onDataChange();
}

void FieldLink::connectDataSet()
{
    // Old connections go first so that setting a dataset twice does not double the reactions.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_modified = false;
    if (m_ds) {
        ClientDataSet *ds = m_ds;
        m_connections << connect(ds, &ClientDataSet::dataReset, this, [this] { dataChanged(); });
        m_connections << connect(ds, &ClientDataSet::currentRowChanged, this, [this](int) { dataChanged(); });
        m_connections << connect(ds, &ClientDataSet::fieldChanged, this, [this](Field *f) {
            if (f == field())
                dataChanged();
        });
        m_connections << connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
            // Changes to the current row are ignored while editing, so a refresh does not
            // overwrite what the user is typing.
            if (m_ds && row == m_ds->recNo() && !editing())
                dataChanged();
        });
        m_connections << connect(ds, &ClientDataSet::stateChanged, this, [this](DataSetState) {
            const bool now = editing();
            // onEditingChange runs only when editing starts or stops. The data is refreshed on
            // every state change, so after a post or cancel the editor shows the stored value.
            if (now != m_editing) {
                m_editing = now;
                if (onEditingChange)
                    onEditingChange();
            }
            dataChanged();
        });
        m_connections << connect(ds, &ClientDataSet::updateRecordRequested, this, [this] { updateRecord(); });
        m_connections << connect(ds, &QObject::destroyed, this, [this] {
            // The connections are only forgotten here, since Qt drops a destroyed sender's
            // connections itself.
            m_connections.clear();
            dataChanged();
        });
    }
    // The first state and content are taken at once, without waiting for a signal.
    m_editing = editing();
    if (onEditingChange)
        onEditingChange();
    dataChanged();
}

namespace FieldLinks {

namespace {
FieldLink *makeLink(QWidget *editor, ClientDataSet *ds, const QString &fieldName)
{
    // The old link is deleted first so that two links never drive one editor. The field name is
    // set before the dataset so the refresh done by connecting already finds the field.
    if (FieldLink *old = linkOf(editor))
        delete old;
    auto *link = new FieldLink(editor);
    link->setObjectName(QStringLiteral("fieldLink"));
    link->setFieldName(fieldName);
    link->setDataSet(ds);
    return link;
}

// Puts the dataset into edit state for a change the user just made in an editor,
// keeping what the user typed (entering edit state re-reads the field). When the
// dataset refuses, the editor shows the field's value again and false is returned.
template<typename Keep, typename Restore>
bool beginUserChange(FieldLink *link, Keep keep, Restore restore)
{
    // When the dataset is already editing, only the mark is set. Otherwise entering edit state
    // refreshes the editor and would wipe the user's change, so it is captured first and put back
    // afterwards.
    if (link->editing()) {
        link->setModified();
        return true;
    }
    auto typed = keep();
    if (!link->edit()) {
        link->reset();
        return false;
    }
    restore(typed);
    link->setModified();
    return true;
}
// A value longer than its box shows from its first character while the box is not
// being typed in (an account number whose first digits scrolled away reads as a
// different number). The cursor is parked at the start for that; the first key
// typed moves it back to the end, where setText leaves it, unless the operator has
// placed it (a click, Tab selecting the text) in between.
class CursorParking : public QObject
{
public:
    // Moving the cursor or the selection unparks. That is why park() needs the editor's signals
    // blocked: its own setCursorPosition(0) would otherwise unpark at once.
    explicit CursorParking(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::cursorPositionChanged, this, [this] { m_parked = false; });
        connect(edit, &QLineEdit::selectionChanged, this, [this] { m_parked = false; });
    }
    void park() // call with the editor's signals blocked
    {
        m_edit->setCursorPosition(0);
        m_parked = true;
    }
    void unpark() { m_parked = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // No event is consumed. The first key moves the cursor to the end without selecting,
        // before the line edit handles the key, so the character is added at the end.
        if (m_parked && watched == m_edit) {
            if (event->type() == QEvent::MouseButtonPress) {
                m_parked = false; // the click places the cursor
            } else if (event->type() == QEvent::KeyPress) {
                m_parked = false;
                m_edit->end(false);
            }
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    bool m_parked = false;
};
} // namespace

FieldLink *bindLineEdit(QLineEdit *edit, ClientDataSet *ds, const QString &fieldName)
{
    FieldLink *link = makeLink(edit, ds, fieldName);
    auto *parking = new CursorParking(edit);
    link->onDataChange = [edit, link, parking] {
        Field *f = link->field();
        QSignalBlocker block(edit);
        // A focused editor gets the text for editing; an unfocused one gets the display text. With
        // a width of 10, "ABC" limits typing to 10 characters, while a 12-character display text
        // sets the limit back to 32767, QLineEdit's default.
        const QString shown = f ? (edit->hasFocus() ? f->text() : f->displayText()) : QString();
        // A text column takes no more than its declared width: typing stops there,
        // as it would in any data-aware edit, instead of failing at the save. A display
        // text wider than the column (a state word, say) is not cut.
        const int width = f && f->dataType() == FieldType::String ? f->size() : 0;
        edit->setMaxLength(width > 0 && shown.size() <= width ? width : 32767);
        edit->setText(shown);
        // A focused editor is being typed in, so its cursor is not parked.
        if (edit->hasFocus())
            parking->unpark();
        else
            parking->park();
    };
    link->onEditingChange = [edit, link] { edit->setReadOnly(!link->canModify()); };
    // The text is written through setAsString, so blank text in a non-text field becomes Null.
    link->onUpdateData = [edit, link] { link->field()->setAsString(edit->text()); };
    QObject::connect(edit, &QLineEdit::textEdited, link, [edit, link](const QString &) {
        // Both the text and the cursor position are kept, so the caret stays where the user typed
        // once edit state has refilled the editor.
        beginUserChange(
            link, [edit] { return std::make_pair(edit->text(), edit->cursorPosition()); },
            [edit](const std::pair<QString, int> &t) {
                QSignalBlocker block(edit);
                edit->setText(t.first);
                edit->setCursorPosition(t.second);
            });
    });
    QObject::connect(edit, &QLineEdit::editingFinished, link, [link] { link->updateRecord(); });
    link->onEditingChange();
    link->onDataChange();
    return link;
}

FieldLink *bindPlainTextEdit(QPlainTextEdit *edit, ClientDataSet *ds, const QString &fieldName)
{
    FieldLink *link = makeLink(edit, ds, fieldName);
    // QPlainTextEdit reports changes made by code as well, so this flag, shared by the lambdas,
    // tells those changes apart from typing.
    auto setting = std::make_shared<bool>(false);
    link->onDataChange = [edit, link, setting] {
        Field *f = link->field();
        *setting = true;
        edit->setPlainText(f ? f->text() : QString());
        *setting = false;
    };
    link->onEditingChange = [edit, link] { edit->setReadOnly(!link->canModify()); };
    link->onUpdateData = [edit, link] { link->field()->setAsString(edit->toPlainText()); };
    QObject::connect(edit, &QPlainTextEdit::textChanged, link, [edit, link, setting] {
        if (*setting)
            return;
        beginUserChange(
            link, [edit] { return edit->toPlainText(); },
            [edit, setting](const QString &t) {
                *setting = true;
                edit->setPlainText(t);
                edit->moveCursor(QTextCursor::End);
                *setting = false;
            });
    });
    link->onEditingChange();
    link->onDataChange();
    return link;
}

FieldLink *bindDateEdit(QDateEdit *edit, ClientDataSet *ds, const QString &fieldName)
{
    FieldLink *link = makeLink(edit, ds, fieldName);
    // The special value text is shown at the minimum date, which stands for Null here. A blank
    // space makes a Null date show empty.
    if (edit->specialValueText().isEmpty())
        edit->setSpecialValueText(QStringLiteral(" "));
    auto setting = std::make_shared<bool>(false);
    link->onDataChange = [edit, link, setting] {
        Field *f = link->field();
        *setting = true;
        const QDate d = f ? f->asDate() : QDate();
        edit->setDate(d.isValid() ? d : edit->minimumDate());
        *setting = false;
    };
    link->onEditingChange = [edit, link] { edit->setReadOnly(!link->canModify()); };
    link->onUpdateData = [edit, link] {
        const QDate d = edit->date();
        // A date equal to the minimum date, even one picked by the user, is written as Null.
        link->field()->setAsDate(d == edit->minimumDate() ? QDate() : d);
    };
    QObject::connect(edit, &QDateEdit::dateChanged, link, [edit, link, setting](const QDate &) {
        if (*setting)
            return;
        beginUserChange(
            link, [edit] { return edit->date(); },
            [edit, setting](const QDate &d) {
                *setting = true;
                edit->setDate(d);
                *setting = false;
            });
    });
    QObject::connect(edit, &QDateEdit::editingFinished, link, [link] { link->updateRecord(); });
    link->onEditingChange();
    link->onDataChange();
    return link;
}

FieldLink *bindComboBox(QComboBox *combo, ClientDataSet *ds, const QString &fieldName)
{
    FieldLink *link = makeLink(combo, ds, fieldName);
    auto setting = std::make_shared<bool>(false);
    link->onDataChange = [combo, link, setting] {
        Field *f = link->field();
        const QString t = f ? f->text() : QString();
        *setting = true;
        if (combo->isEditable()) {
            combo->setEditText(t);
        } else {
            // Text that is not in the list gives -1, which leaves the box with no current item.
            const int i = combo->findText(t);
            combo->setCurrentIndex(i);
        }
        *setting = false;
    };
    link->onEditingChange = [combo, link] {
        // Only an editable combo has a line edit, so a non-editable combo is never made read-only
        // here.
        if (combo->lineEdit())
            combo->lineEdit()->setReadOnly(!link->canModify());
    };
    link->onUpdateData = [combo, link] { link->field()->setAsString(combo->currentText()); };
    auto userChange = [combo, link, setting] {
        if (*setting)
            return false;
        return beginUserChange(
            link, [combo] { return combo->currentText(); },
            [combo, setting](const QString &t) {
                *setting = true;
                if (combo->isEditable())
                    combo->setEditText(t);
                else
                    combo->setCurrentIndex(combo->findText(t));
                *setting = false;
            });
    };
    // A pick from the list is written at once; typed text when the editor is left.
    QObject::connect(combo, &QComboBox::textActivated, link, [link, userChange](const QString &) {
        // The pick is written only when the dataset accepted the change.
        if (userChange())
            link->updateRecord();
    });
    if (combo->lineEdit()) {
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, link, [userChange](const QString &) { userChange(); });
        QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, link, [link] { link->updateRecord(); });
    }
    link->onEditingChange();
    link->onDataChange();
    return link;
}

FieldLink *bindCheckBox(QCheckBox *box, ClientDataSet *ds, const QString &fieldName, const QVariant &checkedValue,
                        const QVariant &uncheckedValue)
{
    FieldLink *link = makeLink(box, ds, fieldName);
    link->onDataChange = [box, link, checkedValue] {
        Field *f = link->field();
        QSignalBlocker block(box);
        // The box is checked only when the field's text equals the checked value's text, compared
        // with case: with "Y" as the checked value, a field holding "y" or Null shows unchecked.
        box->setChecked(f && !f->isNull() && f->asString() == checkedValue.toString());
    };
    // The box is also disabled while the dataset is inactive.
    link->onEditingChange = [box, link] { box->setEnabled(link->isActive() && link->canModify()); };
    link->onUpdateData = [box, link, checkedValue, uncheckedValue] {
        link->field()->setValue(box->isChecked() ? checkedValue : uncheckedValue);
    };
    // clicked fires for the user's clicks, not for setChecked. The new state is therefore written
    // at once, once edit state is reached.
    QObject::connect(box, &QCheckBox::clicked, link, [box, link](bool) {
        if (beginUserChange(
                link, [box] { return box->isChecked(); },
                [box](bool c) {
                    QSignalBlocker block(box);
                    box->setChecked(c);
                }))
            link->updateRecord();
    });
    link->onEditingChange();
    link->onDataChange();
    return link;
}

FieldLink *linkOf(QWidget *editor)
{
    // Only direct children are searched, so a link belonging to a child widget is not found.
    return editor ? editor->findChild<FieldLink *>(QStringLiteral("fieldLink"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace FieldLinks
