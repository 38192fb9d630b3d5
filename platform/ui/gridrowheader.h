#pragma once
// The row header of a grid. Every row of a grid is as high as the next, so a
// row that goes can be taken off the end of the header: Qt's own handling of a
// removed row walks every row the header holds, which made each row deleted
// from a list of tens of thousands cost in proportion to the list. Where the
// rows differ (a row resized or hidden, rows moved) Qt's own handling runs.
#include <QHeaderView>
#include <QMetaMethod>

class GridRowHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridRowHeader(QWidget *parent = nullptr);

    // Connects before the header's own handling, so that a view is always told
    // after the header has dropped the rows, as with Qt's handling.
    void setModel(QAbstractItemModel *model) override;

    // True while removals are taken off the end of the header; false when this
    // Qt's header does not expose the handling it replaces (then Qt's runs).
    bool takesRemovals() const;

private:
    void rowsGone(const QModelIndex &parent, int first, int last);
    bool uniform() const;

    QMetaMethod m_qtRemoval;            // QHeaderView's own handling of removed rows
    bool m_takesRemovals = false;
    mutable int m_uniform = -1;         // every row of the default height and shown: 1, 0, unknown -1
};
