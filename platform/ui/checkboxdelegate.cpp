/*
 * Draws a cell as a check box centred in it, ticked when the cell's edit value as text equals the
 * checked value given at construction. The cell's own background, selection and focus come first,
 * drawn by the style with the text removed. Only the check box indicator's size sets the size
 * hint. No editor is ever made and no event is consumed.
 */
#include "ui/checkboxdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

CheckBoxDelegate::CheckBoxDelegate(const QString &checkedValue, QObject *parent)
    : QStyledItemDelegate(parent), m_checked(checkedValue)
{
}

bool CheckBoxDelegate::isChecked(const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    // The null test keeps a Null cell unticked even when the checked value is empty, because a
    // null QVariant converts to an empty string.
    return !v.isNull() && v.toString() == m_checked;
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without text, the style paints only the background, selection and focus of the item.
    opt.text.clear();
    const QWidget *widget = option.widget;
    // The application style is the fallback when the option names no widget.
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The cell's background and selection as any other cell, without text.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionButton box;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget);
    // Centres the indicator with integer division. For example, a cell at x 10 and 100 wide with a
    // 13 px indicator puts the box at 10 + 43 = 53.
    box.rect = QRect(option.rect.x() + (option.rect.width() - w) / 2, option.rect.y() + (option.rect.height() - h) / 2,
                     w, h);
    // Always drawn enabled, whatever state the option carries.
    box.state = QStyle::State_Enabled | (isChecked(index) ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

QSize CheckBoxDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    // An invalid index gives the height of a plain row, independent of this cell's data.
    const QSize base = QStyledItemDelegate::sizeHint(option, QModelIndex());
    Q_UNUSED(index);
    // For example, a 13×13 indicator and a 20 px base give 21×20.
    return QSize(w + 8, qMax(h + 4, base.height()));
}

QWidget *CheckBoxDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No editor, so edit triggers on this column open nothing.
    return nullptr;
}

bool CheckBoxDelegate::editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &)
{
    return false; // shown only: clicks select the row as in any other cell
}

#include "moc_checkboxdelegate.cpp"
