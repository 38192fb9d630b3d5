/*
 * Shows a client dataset in a table view whose model carries every field as a column. A column
 * number is therefore the field's position in m_fieldNames, and fields flagged not visible become
 * hidden columns. setDataSet and the dataset's dataReset signal lead to rebuildColumns, which
 * resets captions, header alignment, order and visibility. The accessors, layout save/restore and
 * export all work in these logical indexes while the horizontal header maps them to screen
 * positions. A footer repaints on every header, scroll and model change to draw the row count
 * under one column. Model removal and reset signals record keyboard focus beforehand and return it
 * afterwards. KeywordFilter turns a line edit's typing into one delayed triggered signal.
 */
#include "ui/datagrid.h"
#include "ui/datagridtableview.h"
#include "ui/gridrowheader.h"

#include "dataset/clientdataset.h"
#include "dataset/datasetmodel.h"
#include "ui/gridexport.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyleOption>
#include <QTableView>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

// The footer strip: the row count under one column, following the header's
// geometry and scrolling.
class DataGridFooter : public QWidget
{
public:
    // Starts hidden; setFooterCountField shows it only for a non-empty field name.
    DataGridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) { hide(); }
    QString field;

    QString text() const
    {
        ClientDataSet *ds = m_grid->dataSet();
        // The dataset's record count, or 0 with no dataset or an inactive one.
        return QString::number(ds && ds->isActive() ? ds->recordCount() : 0);
    }
    // One text line plus 8 px tall; the vertical layout sets the actual width.
    QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().mid().color());
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // With no column for the field, or a hidden one, only the bordered strip is drawn.
        const int col = m_grid->columnForField(field);
        if (col < 0 || !m_grid->isColumnVisible(col))
            return;
        QTableView *v = m_grid->view();
        // The column's left edge in footer coordinates: view frame, plus row header width when
        // shown, plus the section's viewport position, which already reflects scrolling and moved
        // sections. For example, frame 1, no row header and a section at 120 give x 121, so the
        // cell starts at 123.
        const int x = v->frameWidth() + (v->verticalHeader()->isVisible() ? v->verticalHeader()->width() : 0)
                      + v->horizontalHeader()->sectionViewportPosition(col);
        // The cell is inset 2 px on every side of the section.
        const QRect cell(x + 2, 2, v->horizontalHeader()->sectionSize(col) - 4, height() - 4);
        p.setPen(palette().text().color());
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    DataGrid *m_grid;
};


DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
{
    m_view = new DataGridTableView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setVerticalHeader(new GridRowHeader(m_view));
    // Every field is a column, so a column's number is its field's position;
    // the grid hides the columns of hidden fields itself.
    m_model = new DataSetModel(this);
    m_model->setHiddenFieldsIncluded(true);
    m_view->setModel(m_model);
    m_model->setCursorView(m_view);
    m_delegate = new DataGridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->installEventFilter(m_delegate); // a button cell's key (DropDownKey)
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are one text line plus 8 px high, fixed until setRowSizing turns sizing on.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    // The viewport filter lets eventFilter see double-clicks on empty space too, not only on
    // cells.
    m_view->viewport()->installEventFilter(this);
    m_footer = new DataGridFooter(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view);
    lay->addWidget(m_footer);

    // Each connection only schedules a repaint; paintEvent recomputes position and count every
    // time.
    auto repaintFooter = [this] { m_footer->update(); };
    QHeaderView *h = m_view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, repaintFooter);
    connect(h, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(h, &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(m_model, &QAbstractItemModel::modelReset, this, repaintFooter);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, repaintFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, repaintFooter);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, repaintFooter);
    // Rows that go (a delete, a filter, a reload) close an editor on them; the
    // keyboard stays in the grid when it was there.
    auto noteFocus = [this] { m_focusInView = m_view->isAncestorOf(QApplication::focusWidget()) || m_view->hasFocus(); };
    // Each "about to" signal records focus and its matching "done" signal acts on it. The flag is
    // cleared afterwards so a later, unrelated change does not pull focus back.
    auto keepFocus = [this] {
        if (m_focusInView && !m_view->hasFocus() && !m_view->isAncestorOf(QApplication::focusWidget())
            && m_view->isVisible())
            m_view->setFocus();
        m_focusInView = false;
    };
    // A click on a control that takes no focus (a bar button) hands the keyboard
    // to the nearest frame that does (the child window's frame): it comes back
    // to the grid, so arrows and typing go on working there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Acts only when focus leaves the view or one of its editors for a widget that contains
        // the grid; focus moving to a sibling control is left alone.
        if (!old || !now || !(old == m_view || m_view->isAncestorOf(old)) || !now->isAncestorOf(this))
            return;
        // Deferred to the next event loop pass. The QPointers cover the view or frame being
        // deleted meanwhile, and focus comes back only if the frame still holds it, so any later
        // move elsewhere wins.
        QTimer::singleShot(0, m_view, [view = QPointer<QTableView>(m_view), frame = QPointer<QWidget>(now)] {
            if (view && view->isVisible() && frame && QApplication::focusWidget() == frame)
                view->setFocus(Qt::OtherFocusReason);
        });
    });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, noteFocus);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, noteFocus);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, keepFocus);
    connect(m_model, &QAbstractItemModel::modelReset, this, keepFocus);
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, noteFocus);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, keepFocus);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // With the chooser off, a right-click on the header does nothing.
        if (!m_columnChooser)
            return;
        QMenu *menu = createColumnMenu(this);
        // Parented to the grid and deleted when closed, so repeated right-clicks do not pile up
        // menus.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_view->horizontalHeader()->mapToGlobal(pos));
    });
    // Goes through setReadOnly so the edit triggers are set together with the model's flag.
    setReadOnly(false);
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::view() const { return m_view; }
QAbstractItemModel *DataGrid::model() const { return m_model; }
ClientDataSet *DataGrid::dataSet() const { return m_ds; }

void DataGrid::setDataSet(ClientDataSet *dataSet)
{
    // Drops every connection from the old dataset to this grid, including its destroyed handler.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataSet;
    m_model->setDataSet(dataSet);
    if (m_ds) {
        // Columns are rebuilt only when the field names changed, so a reload with the same fields
        // keeps widths, order and captions.
        connect(m_ds, &ClientDataSet::dataReset, this, [this] {
            fieldsMaybeChanged();
            m_model->showCursorRow();
            m_footer->update();
        });
        // A deleted dataset detaches the grid, which also empties the columns.
        connect(m_ds, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    rebuildColumns();
    m_model->showCursorRow();
}

void DataGrid::fieldsMaybeChanged()
{
    // A missing or inactive dataset counts as no fields; the comparison is case- and
    // order-sensitive.
    const QStringList names = m_ds && m_ds->isActive() ? m_ds->fieldNames() : QStringList();
    if (names != m_fieldNames)
        rebuildColumns();
}

void DataGrid::rebuildColumns()
{
    // With no dataset the list is empty, so the loops below, which dereference m_ds, never run.
    m_fieldNames = m_ds && m_ds->isActive() ? m_ds->fieldNames() : QStringList();
    // Every field, as the dataset has them now: the model has them already when
    // its own reset on the dataset's came first.
    if (m_model->columns() != m_fieldNames)
        m_model->setColumns({});
    // The captions are the grid's own from here on: taken from the display
    // labels once, kept through reloads with the same fields.
    m_model->clearHeaderSettings();
    // A caption falls back to the field name when the field is not found. Alignment returns to
    // left, undoing any setHeaderCentered.
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        Field *f = m_ds->findField(m_fieldNames.at(i));
        m_model->setHeaderCaption(i, f ? f->displayLabel() : m_fieldNames.at(i));
        m_model->setHeaderAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    QHeaderView *h = m_view->horizontalHeader();
    // Back to field order.
    for (int i = 0; i < h->count(); ++i)
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
    // Saved widths belong to the old field set; until a column is hidden again, its width reads as
    // the header's default size.
    m_hiddenWidths.clear();
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        Field *f = m_ds->findField(m_fieldNames.at(i));
        // Visibility follows the Visible flag alone, so columns hidden by the operator or a layout
        // reappear. A field that is not found stays shown.
        m_view->setColumnHidden(i, f && !f->isVisible());
    }
    m_footer->update();
}

int DataGrid::columnCount() const { return int(m_fieldNames.size()); }

int DataGrid::columnForField(const QString &fieldName) const
{
    // Case-insensitive; the first match wins.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Out of range gives an empty string.
QString DataGrid::columnFieldName(int column) const { return m_fieldNames.value(column); }
QString DataGrid::columnCaption(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->headerCaption(column) : QString();
}

void DataGrid::setColumnCaption(int column, const QString &caption)
{
    if (column >= 0 && column < columnCount())
        m_model->setHeaderCaption(column, caption);
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !m_view->isColumnHidden(column);
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    // Returning when already in the requested state keeps a second hide from replacing the width
    // saved by the first.
    if (column < 0 || column >= columnCount() || visible == isColumnVisible(column))
        return;
    // A field the program hides (a secret) never becomes a column on screen,
    // whatever a stored layout says.
    if (visible && m_ds) {
        Field *f = m_ds->findField(m_fieldNames.at(column));
        if (f && !f->isVisible())
            return;
    }
    if (!visible) {
        m_hiddenWidths[column] = m_view->columnWidth(column);
        m_view->setColumnHidden(column, true);
    } else {
        m_view->setColumnHidden(column, false);
        // take() removes the entry. Without one (0), the view keeps whatever size it gives the
        // unhidden section.
        const int w = m_hiddenWidths.take(column);
        if (w > 0)
            m_view->setColumnWidth(column, w);
    }
    m_footer->update();
}

int DataGrid::columnWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    // A hidden column reports its saved width, or the default section size, so saveLayout stores a
    // usable width for it.
    if (m_view->isColumnHidden(column))
        return m_hiddenWidths.value(column, m_view->horizontalHeader()->defaultSectionSize());
    return m_view->columnWidth(column);
}

void DataGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnCount() || width <= 0)
        return;
    // Applied when the column is next shown.
    if (m_view->isColumnHidden(column))
        m_hiddenWidths[column] = width;
    else
        m_view->setColumnWidth(column, width);
}

int DataGrid::columnPosition(int column) const { return m_view->horizontalHeader()->visualIndex(column); }

void DataGrid::moveColumn(int column, int position)
{
    QHeaderView *h = m_view->horizontalHeader();
    if (column < 0 || column >= h->count())
        return;
    // For example, with 5 columns a position of 9 becomes 4.
    position = std::clamp(position, 0, h->count() - 1);
    // moveSection works in visual indexes, so the column's current screen position is looked up
    // first.
    h->moveSection(h->visualIndex(column), position);
}

QList<int> DataGrid::visibleColumns() const
{
    QList<int> out;
    QHeaderView *h = m_view->horizontalHeader();
    // Walks screen positions, so the list runs left to right without hidden sections.
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        if (!h->isSectionHidden(col))
            out << col;
    }
    return out;
}

void DataGrid::setHeaderCentered(int column, bool centered)
{
    // Any negative column applies the alignment to all columns.
    for (int i = 0; i < columnCount(); ++i)
        if (column < 0 || column == i)
            m_model->setHeaderAlignment(i, centered ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignVCenter);
}

bool DataGrid::isHeaderCentered(int column) const
{
    // Only an exact AlignCenter counts; any other combination reads as not centred.
    return column >= 0 && column < columnCount() && m_model->headerAlignment(column) == Qt::AlignCenter;
}

void DataGrid::setHeaderHeight(int height)
{
    // The minimum is raised as well so a smaller existing minimum cannot hold the header below the
    // requested height.
    m_view->horizontalHeader()->setMinimumHeight(height);
    m_view->horizontalHeader()->setFixedHeight(height);
}

void DataGrid::bestFit()
{
    QHeaderView *h = m_view->horizontalHeader();
    // Stretch mode would override measured widths, so it is left for the fit and restored
    // afterwards.
    const bool stretch = m_autoWidth;
    if (stretch)
        h->setSectionResizeMode(QHeaderView::Interactive);
    m_delegate->beginMeasure();
    // The guard ends the delegate's measuring even if the fit throws.
    const auto measured = qScopeGuard([this] { m_delegate->endMeasure(); });
    static_cast<DataGridTableView *>(m_view)->fitColumnsToContents(DataGridTableView::FitSample);
    if (stretch)
        h->setSectionResizeMode(QHeaderView::Stretch);
}

void DataGrid::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    m_view->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

bool DataGrid::columnAutoWidth() const { return m_autoWidth; }

void DataGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    // In an editable grid, editing starts on a double-click, the edit key or any typed key.
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed);
}

void DataGrid::postEditor()
{
    const QModelIndex idx = m_view->currentIndex();
    // Only an editor on the current cell counts; one open elsewhere is left alone.
    QWidget *editor = idx.isValid() ? m_view->indexWidget(idx) : nullptr;
    if (!editor)
        return;
    // As the view ends an edit itself: the value is written, the editor closed,
    // and the keyboard stays in the grid when it was in the editor.
    const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget()) || editor->hasFocus();
    // The delegate's own signals make the view run its usual commit and close. NoHint moves to no
    // other cell.
    Q_EMIT m_delegate->commitData(editor);
    Q_EMIT m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hadFocus && !m_view->hasFocus())
        m_view->setFocus();
}

void DataGrid::setColumnDecimals(int column, int decimals) { m_model->setDecimals(column, decimals); }
int DataGrid::columnDecimals(int column) const { return m_model->decimals(column); }

void DataGrid::setKeyFieldNames(const QString &names) { m_model->setKeyFieldNames(names); }
QString DataGrid::keyFieldNames() const { return m_model->keyFieldNames(); }

bool DataGrid::isEditorModified() const
{
    const QModelIndex idx = m_view->currentIndex();
    QWidget *editor = idx.isValid() ? m_view->indexWidget(idx) : nullptr;
    if (!editor)
        return false;
    // The editor's user property (a line edit's text, for example) is the value typed.
    const QMetaProperty user = editor->metaObject()->userProperty();
    if (!user.isValid())
        return false;
    const QVariant typed = user.read(editor);
    const QVariant stored = idx.data(Qt::EditRole);
    // Compared as text, with Null as empty: an empty editor on a Null cell is unmodified.
    return typed.toString() != (stored.isNull() ? QString() : stored.toString());
}

bool DataGrid::isReadOnly() const { return m_model->isReadOnly(); }

void DataGrid::setColumnCheckBox(int column, const QVariant &checkedValue, const QVariant &uncheckedValue)
{
    DataGridDelegate::Column c;
    c.kind = ColumnEditor::CheckBox;
    c.checked = checkedValue;
    c.unchecked = uncheckedValue;
    // Replaces any earlier setting for the column.
    m_delegate->columns.insert(column, c);
    // Repaints so the cells redraw as check boxes at once.
    m_view->viewport()->update();
}

void DataGrid::setColumnButton(int column, std::function<bool()> onButton)
{
    DataGridDelegate::Column c;
    c.kind = ColumnEditor::Button;
    c.onButton = std::move(onButton);
    m_delegate->columns.insert(column, c);
}

void DataGrid::setColumnPasswordEditor(int column)
{
    DataGridDelegate::Column c;
    c.kind = ColumnEditor::Password;
    m_delegate->columns.insert(column, c);
}

void DataGrid::setColumnTextEditor(int column)
{
    // Without an entry the column goes back to the delegate's plain editing.
    m_delegate->columns.remove(column);
    m_view->viewport()->update();
}

DataGrid::ColumnEditor DataGrid::columnEditor(int column) const { return m_delegate->column(column).kind; }

void DataGrid::setColumnChooser(bool on) { m_columnChooser = on; }
bool DataGrid::columnChooser() const { return m_columnChooser; }

void DataGrid::setRowSizing(bool on)
{
    QHeaderView *rows = m_view->verticalHeader();
    rows->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
    rows->setVisible(on);
}

bool DataGrid::rowSizing() const
{
    // Both conditions are what setRowSizing(true) sets; either one alone reads as off.
    return !m_view->verticalHeader()->isHidden()
           && m_view->verticalHeader()->sectionResizeMode(0) == QHeaderView::Interactive;
}

QMenu *DataGrid::createColumnMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("columnMenu"));
    QHeaderView *h = m_view->horizontalHeader();
    // Building the menu changes nothing; the actions it creates change the grid.
    auto *self = const_cast<DataGrid *>(this);
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        Field *f = m_ds ? m_ds->findField(columnFieldName(col)) : nullptr;
        if (!f || !f->isVisible())
            continue; // a column the program keeps out of view is not offered
        QAction *a = menu->addAction(columnCaption(col).trimmed());
        a->setObjectName(columnFieldName(col));
        a->setCheckable(true);
        a->setChecked(isColumnVisible(col));
        connect(a, &QAction::toggled, self, [self, col](bool shown) {
            // Counts sections on screen, so hiding is refused when no other column would remain
            // visible.
            if (!shown && self->visibleColumns().size() <= 1)
                return;
            self->setColumnVisible(col, shown);
        });
    }
    return menu;
}

void DataGrid::setFooterCountField(const QString &fieldName)
{
    m_footer->field = fieldName;
    // An empty name hides the footer as well as clearing its field.
    m_footer->setVisible(!fieldName.isEmpty());
    m_footer->update();
}

QString DataGrid::footerCountField() const { return m_footer->field; }
bool DataGrid::hasFooter() const { return !m_footer->field.isEmpty(); }
// Empty when there is no footer.
QString DataGrid::footerText() const { return hasFooter() ? m_footer->text() : QString(); }

// One JSON entry per column in field order, with position as the screen index. For example, a
// column shown first holds position 0 whatever its field order.
QString DataGrid::saveLayout() const
{
    QJsonArray cols;
    for (int i = 0; i < columnCount(); ++i) {
        QJsonObject c;
        c.insert(QStringLiteral("field"), m_fieldNames.at(i));
        c.insert(QStringLiteral("caption"), columnCaption(i));
        c.insert(QStringLiteral("visible"), isColumnVisible(i));
        c.insert(QStringLiteral("width"), columnWidth(i));
        c.insert(QStringLiteral("position"), columnPosition(i));
        cols.append(c);
    }
    QJsonObject o;
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("columns"), cols);
    // Compact JSON as UTF-8 text; restoreLayout reads the same shape.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void DataGrid::restoreLayout(const QString &layout)
{
    const QJsonDocument doc = QJsonDocument::fromJson(layout.toUtf8());
    // Text that does not parse to a JSON object leaves the layout untouched.
    if (!doc.isObject())
        return;
    struct Placed
    {
        int column;
        int position;
    };
    QList<Placed> placed;
    for (const QJsonValue &v : doc.object().value(QStringLiteral("columns")).toArray()) {
        const QJsonObject c = v.toObject();
        // Entries are matched by field name case-insensitively; unknown fields are skipped.
        const int col = columnForField(c.value(QStringLiteral("field")).toString());
        if (col < 0)
            continue;
        if (c.contains(QStringLiteral("caption")) && c.value(QStringLiteral("caption")).isString())
            setColumnCaption(col, c.value(QStringLiteral("caption")).toString());
        if (c.contains(QStringLiteral("width")))
            setColumnWidth(col, c.value(QStringLiteral("width")).toInt());
        if (c.contains(QStringLiteral("visible")))
            setColumnVisible(col, c.value(QStringLiteral("visible")).toBool());
        if (c.contains(QStringLiteral("position")))
            placed << Placed{col, c.value(QStringLiteral("position")).toInt()};
    }
    // Moves run from the lowest target position up; moveColumn clamps positions past the end.
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.position < b.position; });
    for (const Placed &p : placed)
        moveColumn(p.column, p.position);
    m_footer->update();
}

void DataGrid::exportToXls(const QString &fileName, const QString &sheetName) const
{
    QList<GridExport::Column> columns;
    // Screen order, hidden columns left out.
    for (int c : visibleColumns())
        columns.append({columnFieldName(c), columnCaption(c), columnWidth(c)});
    GridExport::writeXls(m_ds, columns, fileName, sheetName);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked();
        // True consumes the event so a read-only view does nothing more. An editable grid passes
        // it on, so double-click editing still starts.
        return isReadOnly(); // a read-only grid has nothing else to do with it
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

KeywordFilter::KeywordFilter(QLineEdit *edit, QObject *parent)
    : QObject(parent ? parent : edit)
    , m_edit(edit)
{
    // The owner is the given parent, or else the line edit. The timer is single-shot and restarted
    // on each change, so typing "abc" quickly emits once, DelayMs after the "c".
    m_timer.setInterval(DelayMs);
    m_timer.setSingleShot(true);
    // Taken at once so keyword() is right before the first change.
    m_text = edit->text();
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_text = text;
        m_timer.start();
    });
    connect(&m_timer, &QTimer::timeout, this, [this] { Q_EMIT triggered(keyword()); });
}

// Once the line edit is deleted, the keyword is empty.
QString KeywordFilter::keyword() const { return m_edit ? m_text : QString(); }

bool KeywordFilter::matches(const ClientDataSet &dataSet, const QString &keyword)
{
    // An empty keyword matches every row.
    return keyword.isEmpty() || dataSet.anyVisibleFieldContains(keyword);
}

#include "moc_datagrid.cpp"
