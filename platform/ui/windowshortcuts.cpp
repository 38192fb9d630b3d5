/*
 * Keeps a window's action shortcuts ahead of its text boxes. One application-wide event filter per
 * window watches ShortcutOverride events sent to widgets inside the window. When the key matches
 * an enabled, visible action of the window exactly, the filter consumes the event without
 * accepting it, so the key goes to the window's shortcut rather than the box.
 */
#include "ui/windowshortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

class WindowShortcutFilter : public QObject
{
public:
    // Parented to the window, the filter is deleted with it, which also takes it off the
    // application.
    explicit WindowShortcutFilter(QWidget *window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w == m_window || !m_window->isAncestorOf(w))
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key())));
        for (const QAction *a : m_window->actions()) {
            if (!a->isEnabled() || !a->isVisible())
                continue;
            for (const QKeySequence &s : a->shortcuts())
                if (s.matches(pressed) == QKeySequence::ExactMatch) {
                    // Left unaccepted: the key goes to the window's shortcut.
                    event->ignore();
                    return true;
                }
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void WindowShortcuts::keepOverTextBoxes(QWidget *window)
{
    new WindowShortcutFilter(window);
}
