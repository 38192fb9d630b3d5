#pragma once
// The two lists of a record editor's membership page (the operator's groups, the
// group's operators): the rows that may be chosen on the left, the chosen ones on
// the right. Four buttons and drag and drop move rows between them, in memory;
// the editor saves the right list's change log.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class ClientDataSet;
class DataGrid;
class QAbstractButton;

class TMemberLists : public QObject
{
    Q_OBJECT
public:
    // KeyField identifies a row in both lists (the drag key); NameField is shown
    // beside it. Both lists show just these two, captioned 编号 and 名称.
    TMemberLists(DataGrid *Left, DataGrid *Right, QAbstractButton *AddButton, QAbstractButton *AddAllButton,
                 QAbstractButton *BackButton, QAbstractButton *BackAllButton, const QString &KeyField,
                 const QString &NameField, QObject *parent);

    // Fills the rest of a chosen row being added (the editor's own ID), before it is posted.
    std::function<void(ClientDataSet &Chosen)> FillChosen;

    // The lists' datasets, loaded by the editor.
    void SetDataSets(ClientDataSet *Available, ClientDataSet *Chosen);

    // Moves the current row of the left list to the right one; nothing when the left is empty.
    void Add();
    void AddAll();
    // Moves the current row of the right list back to the left one (a stored row
    // becomes a delete); nothing when the right is empty.
    void Remove();
    void RemoveAll();

    // A drop onto one list of a row dragged from the other: the row of that key
    // (exact match) moves over; a drop onto the list it came from does nothing.
    void DropOnRight(const QString &LeftDragKey);
    void DropOnLeft(const QString &RightDragKey);

    // The format of the drag data: "L" or "R" (the list it came from), a line
    // feed and the key.
    static const char *const MimeType;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareGrid(DataGrid *Grid, ClientDataSet *DataSet);
    void startDrag(DataGrid *Grid);
    void guarded(const std::function<void()> &fn);

    DataGrid *m_left;
    DataGrid *m_right;
    QString m_keyField, m_nameField;
    QPointer<ClientDataSet> m_available, m_chosen;
    QPoint m_pressPos;
    bool m_pressed = false;
};
