#include "ui/grideditors.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {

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
    return v.isValid() && !v.isNull() && v.toString() == col.checked.toString();
}

QRect DataGridDelegate::checkRect(const QStyleOptionViewItem &option, const QWidget *widget)
{
    QStyle *st = widget ? widget->style() : QApplication::style();
    QStyleOptionButton probe;
    const QRect ind = st->subElementRect(QStyle::SE_CheckBoxIndicator, &probe, widget);
    QRect r(QPoint(0, 0), ind.size());
    r.moveCenter(option.rect.center());
    return r;
}

void DataGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Column col = column(index.column());
    if (col.kind != GridColumnEditor::CheckBox) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *w = option.widget;
    QStyle *st = w ? w->style() : QApplication::style();
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    QStyleOptionButton box;
    box.rect = checkRect(option, w);
    box.state = QStyle::State_Enabled | (isChecked(index, col) ? QStyle::State_On : QStyle::State_Off);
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
    if (!toggle || !(model->flags(index) & Qt::ItemIsEditable))
        return false;
    return model->setData(index, isChecked(index, col) ? col.unchecked : col.checked, Qt::EditRole);
}

QSize DataGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_measuring)
        return QStyledItemDelegate::sizeHint(option, index);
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
        const std::function<bool()> run = col.onButton;
        auto *self = const_cast<DataGridDelegate *>(this);
        const QPersistentModelIndex cellIndex(index);
        QObject::connect(ellipsis, &QAction::triggered, e, [self, e, run, cellIndex] {
            // The edit ends first, keeping what was typed; the routine runs
            // afterwards from the event loop, so that its dialog never works
            // on an editor that is being released.
            if (cellIndex.isValid()) {
                const QVariant stored = cellIndex.data(Qt::EditRole);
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
    return QStyledItemDelegate::createEditor(parent, option, index);
}
