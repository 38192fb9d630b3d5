/*
 * Paints, edits and sizes a data grid's cells by the editor kind each column has in columns; a
 * column with no entry gets a default-constructed Column. Check box cells are painted as a centred
 * indicator and toggled by editorEvent between the column's checked and unchecked values; other
 * cells take a Fusion-only text path or the style. For a view, eventFilter turns the drop-down key
 * into a Button column's routine, and between beginMeasure and endMeasure sizeHint caches sizes by
 * column and text.
 */
#include "ui/grideditors.h"

#include "ui/dropdownkey.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QTimer>

namespace {

// Three dots in the palette's text colour at x 3.5, 8 and 12.5 on y 11.5, on a transparent 16×16
// image.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QApplication::palette().text());
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(3.5 + 4.5 * i, 11.5), 1.4, 1.4);
    return QIcon(pm);
}

} // namespace

DataGridDelegate::Column DataGridDelegate::column(int c) const { return columns.value(c); }

bool DataGridDelegate::isChecked(const QModelIndex &index, const Column &col)
{
    const QVariant v = index.data(Qt::EditRole);
    // Compared as text, so a stored integer 1 matches a checked value of "1"; Null, invalid or any
    // other value counts as unchecked.
    return v.isValid() && !v.isNull() && v.toString() == col.checked.toString();
}

QRect DataGridDelegate::checkRect(const QStyleOptionViewItem &option, const QWidget *widget)
{
    QStyle *st = widget ? widget->style() : QApplication::style();
    QStyleOptionButton probe;
    // Only the indicator's size comes from the style; it is then centred in the cell whatever the
    // cell's alignment.
    const QRect ind = st->subElementRect(QStyle::SE_CheckBoxIndicator, &probe, widget);
    QRect r(QPoint(0, 0), ind.size());
    r.moveCenter(option.rect.center());
    return r;
}

// A cell of one line of text as the style draws it (its background, its text
// with the alignment and pen the style gives it, the focus frame), with the text
// laid out once. The style lays a cell's text out five times to draw it: for the
// sizes of its check box, picture and text, for eliding it and for drawing it. A
// text that does not fit (elided), that breaks into lines, a cell with a check box
// or a picture, one being edited, and other styles than the one this follows are
// left to the style.
bool DataGridDelegate::paintTextCell(QPainter *painter, const QStyleOptionViewItem &opt, const QStyle *style)
{
    using Features = QStyleOptionViewItem::ViewItemFeature;
    // Only HasDisplay and Alternate may be set: any other feature, such as a check indicator, a
    // decoration or wrapping, sends the cell to the style.
    if (qstrcmp(style->metaObject()->className(), "QFusionStyle") != 0
        || (opt.features & ~QStyleOptionViewItem::ViewItemFeatures(Features::HasDisplay | Features::Alternate))
        || (opt.state & QStyle::State_Editing) || opt.direction != Qt::LeftToRight
        || (opt.decorationPosition != QStyleOptionViewItem::Left && opt.decorationPosition != QStyleOptionViewItem::Right))
        return false;
    const QWidget *w = opt.widget;
    // Without a check box and a picture the text takes the whole cell, less its
    // margins, and is placed as the style places it when it fits.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setCacheEnabled(true); // the glyphs shaped for the layout are the ones drawn
    QPointF at;
    if (!opt.text.isEmpty()) {
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        // The first line must hold the whole text: an explicit line separator ends it early, and
        // text wider than the cell fails the width test below, so both go to the style.
        const bool oneLine = line.textStart() == 0 && line.textLength() == opt.text.size();
        layout.endLayout();
        if (!oneLine || line.naturalTextWidth() > textRect.width())
            return false;
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout.boundingRect().size().toSize(), textRect);
        // The text option aligns horizontally within the line width, so only the vertical offset
        // comes from alignedRect: a 16-high text centred in a 24-high cell at y 0 starts at y 4.
        at = QPointF(textRect.x(), placed.top());
    }

    painter->save();
    painter->setClipRegion(painter->hasClipping() ? painter->clipRegion() & opt.rect : QRegion(opt.rect));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
    if (!opt.text.isEmpty()) {
        // Disabled cells use the Disabled group; enabled cells in an inactive window use Inactive.
        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        painter->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
        layout.draw(painter, at);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, w);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
    }
    painter->restore();
    return true;
}

void DataGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto col = columns.constFind(index.column());
    const bool checkBox = col != columns.cend() && col->kind == GridColumnEditor::CheckBox;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *w = option.widget;
    QStyle *st = w ? w->style() : QApplication::style();
    if (!checkBox) {
        if (!paintTextCell(painter, opt, st))
            st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        return;
    }
    // With the text cleared the style draws only background and selection; the indicator then goes
    // over the cell's centre, always drawn enabled.
    opt.text.clear();
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    QStyleOptionButton box;
    box.rect = checkRect(option, w);
    box.state = QStyle::State_Enabled | (isChecked(index, *col) ? QStyle::State_On : QStyle::State_Off);
    st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
}

bool DataGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const Column col = column(index.column());
    if (col.kind != GridColumnEditor::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A left release anywhere in the cell toggles, not only one on the indicator.
        toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                 && option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonDblClick:
        return true; // no text editor on a check box
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        break;
    }
    // Returning false when nothing toggles lets the view handle the event as usual; a cell the
    // model marks read-only never changes.
    if (!toggle || !(model->flags(index) & Qt::ItemIsEditable))
        return false;
    // Writes unchecked when the cell holds the checked value, otherwise checked, so a Null or
    // unknown value becomes checked.
    return model->setData(index, isChecked(index, col) ? col.unchecked : col.checked, Qt::EditRole);
}

bool DataGridDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = qobject_cast<QAbstractItemView *>(watched);
    if (!view) // an editor
        return QStyledItemDelegate::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Only the drop-down key is taken, and only for an editable current cell of a Button column
    // with a routine; anything else goes on to the view.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        || !DropDownKey::matches(static_cast<QKeyEvent *>(event)))
        return false;
    const QModelIndex index = view->currentIndex();
    if (!index.isValid() || view->editTriggers() == QAbstractItemView::NoEditTriggers
        || !(index.flags() & Qt::ItemIsEditable))
        return false;
    const Column col = column(index.column());
    if (col.kind != GridColumnEditor::Button || !col.onButton)
        return false;
    event->accept(); // the key is the cell's, before any window's shortcut (F4)
    // The routine runs on KeyPress only, its result unused; the accepted ShortcutOverride just
    // claims the key.
    if (type == QEvent::KeyPress)
        col.onButton();
    return true;
}

QSize DataGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_measuring)
        return QStyledItemDelegate::sizeHint(option, index);
    // Cells of one column with the same display text share one size: a column of many rows holding
    // only "Yes" or "No" is measured twice.
    const QPair<int, QString> key(index.column(), index.data(Qt::DisplayRole).toString());
    const auto known = m_measured.constFind(key);
    if (known != m_measured.cend())
        return *known;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    m_measured.insert(key, size);
    return size;
}

void DataGridDelegate::beginMeasure()
{
    // Cleared on entry as well as exit, so sizes from an earlier pass are never reused.
    m_measured.clear();
    m_measuring = true;
}

void DataGridDelegate::endMeasure()
{
    m_measuring = false;
    m_measured.clear();
}

QWidget *DataGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const Column col = column(index.column());
    switch (col.kind) {
    case GridColumnEditor::CheckBox:
        // No editor: a check box cell changes only through editorEvent.
        return nullptr;
    case GridColumnEditor::Password: {
        auto *e = new QLineEdit(parent);
        e->setEchoMode(QLineEdit::Password);
        e->setFrame(false);
        return e;
    }
    case GridColumnEditor::Button: {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        QAction *ellipsis = e->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        ellipsis->setObjectName(QStringLiteral("ellipsis"));
        ellipsis->setToolTip(QStringLiteral("..."));
        // Alt+Down or F4 in the editor triggers the ellipsis as a click does.
        DropDownKey::attach(e, ellipsis);
        // The routine is copied into the slot so it outlives the editor, which closes before it
        // runs; the persistent index follows the cell if rows move meanwhile.
        const std::function<bool()> run = col.onButton;
        auto *self = const_cast<DataGridDelegate *>(this);
        const QPersistentModelIndex cellIndex(index);
        // With e as context, the connection ends when the editor is deleted.
        QObject::connect(ellipsis, &QAction::triggered, e, [self, e, run, cellIndex] {
            // The edit ends first, keeping what was typed; the routine runs
            // afterwards from the event loop, so that its dialog never works
            // on an editor that is being released.
            if (cellIndex.isValid()) {
                const QVariant stored = cellIndex.data(Qt::EditRole);
                // Only a changed text is committed, Null read as empty, so pressing the button on
                // an untouched cell writes nothing.
                if (e->text() != (stored.isNull() ? QString() : stored.toString()))
                    Q_EMIT self->commitData(e);
            }
            Q_EMIT self->closeEditor(e, QAbstractItemDelegate::NoHint);
            QTimer::singleShot(0, self, [run] {
                if (run)
                    run();
            });
        });
        return e;
    }
    case GridColumnEditor::Text:
        break;
    }
    // Text columns get the default editor for the cell's data.
    return QStyledItemDelegate::createEditor(parent, option, index);
}
