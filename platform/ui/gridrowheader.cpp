#include "ui/gridrowheader.h"

#include <QAbstractItemModel>

GridRowHeader::GridRowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    // A row resized, hidden or shown, or the default height changed: whether
    // the rows are all alike is worked out again at the next removal.
    connect(this, &QHeaderView::sectionResized, this, [this] { m_uniform = -1; });
    connect(this, &QHeaderView::sectionMoved, this, [this] { m_uniform = -1; });
    connect(this, &QHeaderView::sectionCountChanged, this, [this](int oldCount, int newCount) {
        // Rows added come in with the default height: alike rows stay alike.
        if (newCount < oldCount || oldCount == 0)
            m_uniform = m_uniform == 1 && newCount > 0 ? 1 : -1;
    });
}

void GridRowHeader::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, &GridRowHeader::rowsGone);
    m_takesRemovals = false;
    m_uniform = -1;
    if (model)
        connect(model, &QAbstractItemModel::rowsRemoved, this, &GridRowHeader::rowsGone);
    QHeaderView::setModel(model);
    if (!model)
        return;
    const int slot = metaObject()->indexOfMethod("_q_sectionsRemoved(QModelIndex,int,int)");
    if (slot < 0)
        return;
    m_qtRemoval = metaObject()->method(slot);
    m_takesRemovals = disconnect(model, SIGNAL(rowsRemoved(QModelIndex,int,int)), this,
                                 SLOT(_q_sectionsRemoved(QModelIndex,int,int)));
}

bool GridRowHeader::takesRemovals() const { return m_takesRemovals; }

bool GridRowHeader::uniform() const
{
    if (m_uniform >= 0)
        return m_uniform == 1;
    bool alike = !sectionsMoved() && !sectionsHidden() && !stretchLastSection();
    const int size = defaultSectionSize();
    for (int i = 0, n = count(); alike && i < n; ++i)
        alike = sectionSize(i) == size;
    m_uniform = alike ? 1 : 0;
    return alike;
}

void GridRowHeader::rowsGone(const QModelIndex &parent, int first, int last)
{
    if (!m_takesRemovals)
        return;
    const int gone = last - first + 1;
    const int left = count() - gone;
    if (!parent.isValid() && first >= 0 && last < count() && left > 0 && uniform()) {
        // The same rows as before but one fewer at the end: positions stay valid.
        initializeSections(0, left - 1);
        return;
    }
    m_qtRemoval.invoke(this, Qt::DirectConnection, Q_ARG(QModelIndex, parent), Q_ARG(int, first), Q_ARG(int, last));
}
