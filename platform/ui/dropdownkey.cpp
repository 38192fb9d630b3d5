/*
 * Lets a box answer the drop-down key by triggering an action: attach installs a filter, parented
 * to the box, that tests each key event with matches and consumes it when the action still exists,
 * is enabled and is visible.
 */
#include "ui/dropdownkey.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace {

class DropDownKeyFilter : public QObject
{
public:
    DropDownKeyFilter(QWidget *box, QAction *action) : QObject(box), m_action(action) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        // ShortcutOverride is claimed too, so a window shortcut on F4 never takes the key; only
        // KeyPress triggers, so the action runs once per press.
        if ((t == QEvent::KeyPress || t == QEvent::ShortcutOverride)
            && DropDownKey::matches(static_cast<QKeyEvent *>(event)) && m_action && m_action->isEnabled()
            && m_action->isVisible()) {
            event->accept();
            if (t == QEvent::KeyPress)
                m_action->trigger();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAction> m_action;
};

} // namespace

bool DropDownKey::matches(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F4)
        return mods == Qt::NoModifier;
    return event->key() == Qt::Key_Down && mods == Qt::AltModifier;
}

void DropDownKey::attach(QWidget *box, QAction *action)
{
    box->installEventFilter(new DropDownKeyFilter(box, action));
}
