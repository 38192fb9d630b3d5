#pragma once
// The customisation form of a grid: a small tool window listing the columns that
// are hidden in the grid. Dragging a column header from the grid into the list
// hides that column; dragging an entry from the list back onto the grid's header
// or rows shows the column again at the place it was dropped. Columns of fields
// the program hides never appear in the list.
//
//   auto *form = new GridCustomizationForm(grid, dialog);
//   connect(form, &GridCustomizationForm::itemDoubleClicked, ...); // e.g. rename
//   form->show();
#include <QPointer>
#include <QWidget>

class DataGrid;
class QListWidget;
class QListWidgetItem;

class GridCustomizationForm : public QWidget
{
    Q_OBJECT
public:
    // The form works on grid (not owned) and stays above parent.
    GridCustomizationForm(DataGrid *grid, QWidget *parent);
    ~GridCustomizationForm() override;

    DataGrid *grid() const { return m_grid; }
    // The list of hidden columns (objectName "ItemsListBox"); each entry carries
    // its column number in Qt::UserRole.
    QListWidget *itemsList() const { return m_list; }
    // The column of a list entry; -1 for none.
    static int columnOf(const QListWidgetItem *item);

    // Rebuilds the list from the grid's hidden columns, in the grid's column order.
    void refresh();
    // A column leaves the grid for the list (what dropping its header on the list does).
    void hideColumn(int column);
    // A listed column goes back into the grid at a screen position (what dropping
    // an entry on the grid does); a position past the last shows it at the end.
    void showColumn(int column, int position);

    // The drag format of a column (its number as text).
    static const char *MimeType;

Q_SIGNALS:
    // An entry was double-clicked (the column it stands for is columnOf(item)).
    void itemDoubleClicked(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startHeaderDrag(int column);
    int dropPosition(QObject *target, const QPoint &pos) const;

    QPointer<DataGrid> m_grid;
    QListWidget *m_list;
    int m_pressColumn = -1;
    QPoint m_pressPos;
    bool m_releasing = false;
};
