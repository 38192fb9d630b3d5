/*
 * Moves columns between a grid and a list of its hidden columns by drag and drop, each drag
 * carrying the column number as decimal text under MimeType. The list drags its entries out and
 * accepts only drops from elsewhere, which hide the column. The form filters the grid's header and
 * row viewports, accepting only drops from its own list, which show the column at the visual slot
 * under the cursor. Pulling a header section far above or below the header turns it into such a
 * drag. Each change ends in refresh.
 */
#include "ui/gridcustomizationform.h"

#include "ui/datagrid.h"
#include "dataset/clientdataset.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

const char *GridCustomizationForm::MimeType = "application/x-qxpd-grid-column";

namespace {

// Gives -1 when the format is missing or its bytes are not an integer, so callers test for >= 0
// before using the column.
int columnFromMime(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(GridCustomizationForm::MimeType)))
        return -1;
    bool ok = false;
    const int c = QString::fromLatin1(mime->data(QString::fromLatin1(GridCustomizationForm::MimeType))).toInt(&ok);
    return ok ? c : -1;
}

QMimeData *mimeFor(int column)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(GridCustomizationForm::MimeType), QByteArray::number(column));
    return mime;
}

// The list: a drag source of its entries and the drop target of grid headers.
class ColumnList : public QListWidget
{
public:
    ColumnList(GridCustomizationForm *form) : QListWidget(form), m_form(form)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    // An entry without a column number starts no drag; the drop on the grid is handled by the
    // form's event filter.
    void startDrag(Qt::DropActions) override
    {
        QListWidgetItem *item = currentItem();
        const int column = GridCustomizationForm::columnOf(item);
        if (column < 0)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(mimeFor(column));
        drag->exec(Qt::MoveAction);
    }
    // A drag that began in this list is refused, so letting an entry go over the list changes
    // nothing.
    bool fromGrid(QDropEvent *e) const { return columnFromMime(e->mimeData()) >= 0 && e->source() != this; }
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (fromGrid(e))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (fromGrid(e))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent *e) override
    {
        if (!fromGrid(e)) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        m_form->hideColumn(columnFromMime(e->mimeData()));
    }

private:
    GridCustomizationForm *m_form;
};

} // namespace

GridCustomizationForm::GridCustomizationForm(DataGrid *grid, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("TcxGridTableCustomizationForm"));
    setWindowTitle(QStringLiteral("自定义"));
    m_list = new ColumnList(this);
    m_list->setObjectName(QStringLiteral("ItemsListBox"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_list);
    resize(200, 260);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &GridCustomizationForm::itemDoubleClicked);

    // Header and rows both accept drops, so an entry can land anywhere over the grid; both
    // viewports are filtered for drags and header presses.
    if (m_grid) {
        QHeaderView *h = m_grid->view()->horizontalHeader();
        h->viewport()->installEventFilter(this);
        h->viewport()->setAcceptDrops(true);
        m_grid->view()->viewport()->installEventFilter(this);
        m_grid->view()->viewport()->setAcceptDrops(true);
    }
    refresh();
}

GridCustomizationForm::~GridCustomizationForm()
{
    // m_grid is a QPointer: when the grid is already gone there is nothing to undo.
    if (m_grid) {
        QHeaderView *h = m_grid->view()->horizontalHeader();
        h->viewport()->removeEventFilter(this);
        h->viewport()->setAcceptDrops(false);
        m_grid->view()->viewport()->removeEventFilter(this);
        m_grid->view()->viewport()->setAcceptDrops(false);
    }
}

int GridCustomizationForm::columnOf(const QListWidgetItem *item)
{
    if (!item)
        return -1;
    bool ok = false;
    const int c = item->data(Qt::UserRole).toInt(&ok);
    return ok ? c : -1;
}

void GridCustomizationForm::refresh()
{
    // The current entry is remembered by column number, so it stays current across the rebuild
    // while that column is still hidden.
    const int current = columnOf(m_list->currentItem());
    m_list->clear();
    if (!m_grid)
        return;
    ClientDataSet *ds = m_grid->dataSet();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        if (m_grid->isColumnVisible(c))
            continue;
        // A field the program hides is no column the operator can show.
        Field *f = ds ? ds->findField(m_grid->columnFieldName(c)) : nullptr;
        if (f && !f->isVisible())
            continue;
        auto *item = new QListWidgetItem(m_grid->columnCaption(c), m_list);
        item->setData(Qt::UserRole, c);
        if (c == current)
            m_list->setCurrentItem(item);
    }
}

void GridCustomizationForm::hideColumn(int column)
{
    if (!m_grid || column < 0 || column >= m_grid->columnCount())
        return;
    m_grid->setColumnVisible(column, false);
    refresh();
}

void GridCustomizationForm::showColumn(int column, int position)
{
    if (!m_grid || column < 0 || column >= m_grid->columnCount())
        return;
    m_grid->setColumnVisible(column, true);
    if (!m_grid->isColumnVisible(column))
        return; // a field the program hides
    QHeaderView *h = m_grid->view()->horizontalHeader();
    // from is the visual slot the column kept while hidden; position is a visual slot as
    // dropPosition gives it.
    const int from = h->visualIndex(column);
    // With 5 sections, the column at slot 1 and position 4, to becomes 4 and then 3 below;
    // position 7 gives 4 without the decrement, and a negative position gives 0.
    int to = position >= h->count() ? h->count() - 1 : std::max(0, position);
    if (from < to && position < h->count())
        --to; // the column itself leaves its old place first
    m_grid->moveColumn(column, to);
    refresh();
}

int GridCustomizationForm::dropPosition(QObject *target, const QPoint &pos) const
{
    QHeaderView *h = m_grid->view()->horizontalHeader();
    // The header and the rows share their horizontal coordinates.
    Q_UNUSED(target);
    // Rounds to the nearer gap: a section at x 100 and 80 wide has its middle at 140, so over its
    // visual slot 2 x 150 gives 3 and x 120 gives 2; past the last section visualIndexAt is -1 and
    // the end (count) is returned.
    const int visual = h->visualIndexAt(pos.x());
    if (visual < 0)
        return h->count();
    const int logical = h->logicalIndex(visual);
    const int middle = h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2;
    return pos.x() > middle ? visual + 1 : visual;
}

// The drag image is the section's area grabbed from the header viewport, held at its centre.
void GridCustomizationForm::startHeaderDrag(int column)
{
    QHeaderView *h = m_grid->view()->horizontalHeader();
    auto *drag = new QDrag(h);
    drag->setMimeData(mimeFor(column));
    const QRect section(h->sectionViewportPosition(column), 0, h->sectionSize(column), h->height());
    drag->setPixmap(h->viewport()->grab(section));
    drag->setHotSpot(QPoint(section.width() / 2, section.height() / 2));
    drag->exec(Qt::MoveAction);
}

bool GridCustomizationForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_grid)
        return QWidget::eventFilter(watched, event);
    QHeaderView *h = m_grid->view()->horizontalHeader();
    const bool onHeader = watched == h->viewport();
    const bool onRows = watched == m_grid->view()->viewport();
    if (!onHeader && !onRows)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        // Only entries of this form's own list are accepted; any other drag is left to the grid.
        if (columnFromMime(e->mimeData()) >= 0 && e->source() == m_list) {
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const int column = columnFromMime(e->mimeData());
        if (column >= 0 && e->source() == m_list) {
            e->acceptProposedAction();
            showColumn(column, dropPosition(watched, e->position().toPoint()));
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (onHeader) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Only a left press on a section arms the pull-out; the press point is kept for the
            // release sent below.
            m_pressColumn = e->button() == Qt::LeftButton ? h->logicalIndexAt(e->position().toPoint()) : -1;
            m_pressPos = e->position().toPoint();
        }
        break;
    case QEvent::MouseButtonRelease:
        // A release disarms the pull-out, except the one this filter sends itself while
        // m_releasing is set.
        if (onHeader && !m_releasing)
            m_pressColumn = -1;
        break;
    case QEvent::MouseMove:
        if (onHeader && m_pressColumn >= 0) {
            auto *e = static_cast<QMouseEvent *>(event);
            const int y = e->position().toPoint().y();
            // The pull-out needs the cursor well outside the header: with a drag distance of 10
            // the margin is 30, so on a 24-pixel header y must go below -30 or above 54.
            const int margin = QApplication::startDragDistance() * 3;
            if ((e->buttons() & Qt::LeftButton) && (y < -margin || y > h->height() + margin)) {
                // The header leaves the grid: end the header's own move where it
                // began, then carry the column to the list.
                const int column = m_pressColumn;
                m_pressColumn = -1;
                m_releasing = true;
                // Sent at the press point, the release ends the header's section move where it
                // began; m_pressColumn is cleared first so the drag starts only once.
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), h->viewport()->mapToGlobal(QPointF(m_pressPos)),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(h->viewport(), &release);
                m_releasing = false;
                startHeaderDrag(column);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_gridcustomizationform.cpp"
