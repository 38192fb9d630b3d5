#pragma once
// The table view inside a DataGrid: its fit of columns to their contents, its
// geometry placed when shown, and the one highlighted row.
#include <QTableView>

// The table of the grid. One row is highlighted, the current one: a click
// highlights the row it made current, also when a post on the way moved the
// rows under the mouse.
class DataGridTableView : public QTableView
{
public:
    using QTableView::QTableView;

    // The rows a best fit measures, as many as Qt's own fit measures.
    static constexpr int FitSample = 1000;

    // Fits every shown column to its caption and to the cells of up to 'sample'
    // rows (those in sight first, then alternately the rows below and above them),
    // as resizeColumnsToContents does, but without laying out every cell: the texts
    // of a column are compared by the widths of their characters, laid out from the
    // widest down only until none left can be wider, and the widest is measured as
    // the delegate draws it.
    void fitColumnsToContents(int sample);

protected:
    // The header and scroll bars are placed when the grid is shown, not each time
    // a column comes, goes or moves while it is hidden (a window building its
    // grid moves and hides its columns one by one).
    void updateGeometries() override
    {
        if (!isVisible()) {
            m_geometriesPending = true;
            return;
        }
        m_geometriesPending = false;
        QTableView::updateGeometries();
    }
    void showEvent(QShowEvent *event) override
    {
        placePending();
        QTableView::showEvent(event);
    }

public:
    // A row scrolled to while hidden is scrolled to within the scroll bars' ranges.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        placePending();
        QTableView::scrollTo(index, hint);
    }

protected:
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override
    {
        const QModelIndex cur = currentIndex();
        if (!cur.isValid() || selectionMode() != SingleSelection || selectionBehavior() != SelectRows) {
            QTableView::setSelection(rect, command);
            return;
        }
        if (command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle))
            selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

private:
    void placePending()
    {
        if (m_geometriesPending) {
            m_geometriesPending = false;
            QTableView::updateGeometries();
        }
    }
    bool m_geometriesPending = false;
};
