#pragma once
// The hourglass cursor for the length of a scope:
//
//     WaitCursor wait; // the wait cursor until the scope is left, by any way
//
// Nests. Without a GUI application (a console test), or off the GUI thread, it
// does nothing. Boxes and
// dialogs shown through the seams (MsgBox, Modal) show the arrow over a wait.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

class WaitCursor
{
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_shown = true;
            ++s_shown;
        }
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // How often a wait cursor was shown in this run: a test reads it before and
    // after a command to learn whether the command showed one.
    static int timesShown() { return s_shown; }

private:
    bool m_shown = false;
    static inline int s_shown = 0;
};

// The ordinary arrow for the length of a scope in which a person answers a box
// or a dialog, also when it opens in the middle of a wait: a busy cursor over a
// question would say the program is not listening.
class DialogCursor
{
public:
    DialogCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::overrideCursor()) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            m_shown = true;
        }
    }
    ~DialogCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    DialogCursor(const DialogCursor &) = delete;
    DialogCursor &operator=(const DialogCursor &) = delete;

private:
    bool m_shown = false;
};
