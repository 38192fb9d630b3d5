/*
 * Moves rows between two in-memory datasets shown in a pair of grids: an available list on the
 * left and a chosen list on the right. SetDataSets must be called before any move, since every
 * move reads and changes both datasets. Each move copies the key and name of the source's current
 * row into a new row of the other dataset, then deletes the source row. The buttons call the moves
 * directly. Drag and drop reaches the same moves through an event filter on both grids' viewports,
 * which carries the source side and the row key in a private MIME payload.
 */
#include "core/MemberLists.h"

#include "dataset/clientdataset.h"
#include "ui/application.h"
#include "ui/datagrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>

const char *const TMemberLists::MimeType = "application/x-qxpd-member";

TMemberLists::TMemberLists(DataGrid *Left, DataGrid *Right, QAbstractButton *AddButton, QAbstractButton *AddAllButton,
                           QAbstractButton *BackButton, QAbstractButton *BackAllButton, const QString &KeyField,
                           const QString &NameField, QObject *parent)
    : QObject(parent), m_left(Left), m_right(Right), m_keyField(KeyField), m_nameField(NameField)
{
    // Both grids get the same setup, so a row can be dragged either way and dropped on either
    // grid.
    for (DataGrid *g : {m_left, m_right}) {
        g->setReadOnly(true);
        g->setHeaderHeight(24);
        g->view()->setAcceptDrops(true);
        g->view()->viewport()->installEventFilter(this);
    }
    // Each button's work runs through guarded, so it goes through ErrorBox::guard.
    connect(AddButton, &QAbstractButton::clicked, this, [this] { guarded([this] { Add(); }); });
    connect(AddAllButton, &QAbstractButton::clicked, this, [this] { guarded([this] { AddAll(); }); });
    connect(BackButton, &QAbstractButton::clicked, this, [this] { guarded([this] { Remove(); }); });
    connect(BackAllButton, &QAbstractButton::clicked, this, [this] { guarded([this] { RemoveAll(); }); });
}

void TMemberLists::guarded(const std::function<void()> &fn) { ErrorBox::guard(fn); }

void TMemberLists::prepareGrid(DataGrid *Grid, ClientDataSet *DataSet)
{
    for (Field *f : DataSet->fields()) {
        // Field names are compared without regard to case, so the given field names need not match
        // the query's case.
        const bool key = f->fieldName().compare(m_keyField, Qt::CaseInsensitive) == 0;
        const bool name = f->fieldName().compare(m_nameField, Qt::CaseInsensitive) == 0;
        f->setVisible(key || name);
        if (key)
            f->setDisplayLabel(QStringLiteral("编号"));
        else if (name)
            f->setDisplayLabel(QStringLiteral("名称"));
    }
    Grid->setDataSet(DataSet);
    Grid->rebuildColumns();
    // Key first, name second, whatever the query's order.
    Grid->moveColumn(Grid->columnForField(m_keyField), 0);
    Grid->moveColumn(Grid->columnForField(m_nameField), 1);
    Grid->setHeaderCentered(-1);
    Grid->setColumnAutoWidth(true);
}

void TMemberLists::SetDataSets(ClientDataSet *Available, ClientDataSet *Chosen)
{
    m_available = Available;
    m_chosen = Chosen;
    prepareGrid(m_left, Available);
    prepareGrid(m_right, Chosen);
}

void TMemberLists::Add()
{
    // Both datasets are needed, because the row is copied from one to the other.
    if (!m_available || !m_chosen || m_available->isEmpty())
        return;
    const QVariant key = m_available->fieldByName(m_keyField)->value();
    const QVariant name = m_available->fieldByName(m_nameField)->value();
    m_chosen->append();
    m_chosen->fieldByName(m_keyField)->setValue(key);
    m_chosen->fieldByName(m_nameField)->setValue(name);
    // FillChosen runs after key and name are set and before post, so it can set the chosen row's
    // other fields.
    if (FillChosen)
        FillChosen(*m_chosen);
    m_chosen->post();
    // Deleting the source row comes last, because key and name are read from its current row
    // before the append.
    m_available->remove();
}

void TMemberLists::AddAll()
{
    // Each Add removes the current available row, so the loop ends once the left list is empty.
    while (m_available && !m_available->isEmpty())
        Add();
}

void TMemberLists::Remove()
{
    if (!m_available || !m_chosen || m_chosen->isEmpty())
        return;
    const QVariant key = m_chosen->fieldByName(m_keyField)->value();
    const QVariant name = m_chosen->fieldByName(m_nameField)->value();
    // Only key and name go back; any field FillChosen set stays behind in the deleted chosen row.
    m_available->append();
    m_available->fieldByName(m_keyField)->setValue(key);
    m_available->fieldByName(m_nameField)->setValue(name);
    m_available->post();
    m_chosen->remove();
}

void TMemberLists::RemoveAll()
{
    while (m_chosen && !m_chosen->isEmpty())
        Remove();
}

void TMemberLists::DropOnRight(const QString &LeftDragKey)
{
    // locate makes the dragged row current, so Add moves that row and not whichever row was
    // current before.
    if (m_available && m_available->locate(m_keyField, LeftDragKey))
        Add();
}

void TMemberLists::DropOnLeft(const QString &RightDragKey)
{
    if (m_chosen && m_chosen->locate(m_keyField, RightDragKey))
        Remove();
}

void TMemberLists::startDrag(DataGrid *Grid)
{
    ClientDataSet *ds = Grid == m_left ? m_available.data() : m_chosen.data();
    if (!ds || ds->isEmpty())
        return;
    // The drag carries the current row's key; for key "0012" dragged from the left grid, the
    // payload is "L\n0012".
    const QString key = ds->fieldByName(m_keyField)->asString();
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(MimeType),
                  (QString::fromLatin1(Grid == m_left ? "L" : "R") + QLatin1Char('\n') + key).toUtf8());
    auto *drag = new QDrag(Grid->view());
    drag->setMimeData(mime);
    // exec blocks until the drop ends; the move itself happens in the target grid's Drop handler.
    drag->exec(Qt::MoveAction);
}

bool TMemberLists::eventFilter(QObject *watched, QEvent *event)
{
    DataGrid *grid = nullptr;
    if (watched == m_left->view()->viewport())
        grid = m_left;
    else if (watched == m_right->view()->viewport())
        grid = m_right;
    if (!grid)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Only a left-button press arms a drag; the press position is kept for the distance check.
        m_pressed = me->button() == Qt::LeftButton;
        m_pressPos = me->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        return false;
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!m_pressed || !(me->buttons() & Qt::LeftButton))
            return false;
        // The left list waits for the system's drag distance, the right one starts at once.
        if (grid == m_left &&
            (me->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        // The press is cleared before the drag starts, so one press starts at most one drag;
        // returning true keeps the grid from handling this move.
        m_pressed = false;
        guarded([this, grid] { startDrag(grid); });
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDropEvent *>(event);
        // Only drags carrying this class's MIME format are accepted, so other drags are refused
        // over both grids.
        if (de->mimeData()->hasFormat(QString::fromLatin1(MimeType)))
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        const QString text = QString::fromUtf8(de->mimeData()->data(QString::fromLatin1(MimeType)));
        const qsizetype nl = text.indexOf(QLatin1Char('\n'));
        // A payload with no line feed is not in this class's format, so it is dropped without any
        // move.
        if (nl < 0)
            return true;
        const QString from = text.left(nl), key = text.mid(nl + 1);
        de->acceptProposedAction();
        // The move runs only when the payload came from the other grid; a drop onto its own grid
        // is accepted but moves nothing.
        if (grid == m_right && from == QLatin1String("L"))
            guarded([this, key] { DropOnRight(key); });
        else if (grid == m_left && from == QLatin1String("R"))
            guarded([this, key] { DropOnLeft(key); });
        return true;
    }
    default:
        return false;
    }
}

#include "moc_MemberLists.cpp"
