#pragma once
// The cell editors of a grid's columns: how the cells of a column are shown and
// edited. The grid (DataGrid) keeps one DataGridDelegate for all its columns and
// records here the columns that are not plain text.
#include <QHash>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>

// How the cells of a column are shown and edited. Text: the display text, edited
// in a line edit. CheckBox: a check box, checked when the value equals the
// checked value (anything else, Null too, shows unchecked); a click or Space on
// an editable cell writes the other value. Button: edited in a line edit that
// carries an ellipsis button ("ellipsis"); the button ends the edit (keeping what
// was typed) and then runs the column's routine from the event loop; the routine
// writes the current record itself. Alt+Down and F4 press the button, in the
// editor and, on the grid, on the current cell of an editable Button column
// (the delegate watches its view for them). Password: edited in a line edit that shows
// no characters.
enum class GridColumnEditor { Text, CheckBox, Button, Password };

class DataGridDelegate : public QStyledItemDelegate
{
public:
    struct Column
    {
        GridColumnEditor kind = GridColumnEditor::Text;
        QVariant checked, unchecked; // CheckBox
        std::function<bool()> onButton; // Button
    };
    using QStyledItemDelegate::QStyledItemDelegate;

    // The columns (by logical index) that are not plain text.
    QHash<int, Column> columns;
    Column column(int c) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Draws a cell of one line of plain text as the style draws it, laying its text
    // out once; false (nothing drawn) for a cell it leaves to the style.
    static bool paintTextCell(QPainter *painter, const QStyleOptionViewItem &opt, const QStyle *style);

    // While a best fit measures the cells, a text met again in a column is
    // not laid out again: the cells of a column differ only in their text.
    void beginMeasure();
    void endMeasure();

private:
    bool m_measuring = false;
    mutable QHash<QPair<int, QString>, QSize> m_measured;

    static bool isChecked(const QModelIndex &index, const Column &col);
    // The check box centred in the cell.
    static QRect checkRect(const QStyleOptionViewItem &option, const QWidget *widget);
};
