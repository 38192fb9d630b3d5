#pragma once
// A grid column that shows a flag as a check box: checked when the cell's value,
// as text, equals the checked value ("1" for the system's flags); unchecked for
// anything else, Null included. It only shows: the box cannot be toggled and
// opens no editor.
#include <QStyledItemDelegate>

class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CheckBoxDelegate(const QString &checkedValue = QStringLiteral("1"), QObject *parent = nullptr);

    QString checkedValue() const { return m_checked; }
    // Whether the cell shows a tick (its edit value as text equals the checked value).
    bool isChecked(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QString m_checked;
};
