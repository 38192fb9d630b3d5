/*
 * Keeps the main window reachable while it is minimised: shown in the notification area as an icon
 * whose menu offers help, about, open and exit, or left on the task bar. windowStateChanged reacts
 * to each minimisation, and m_toTaskBar marks one this code made itself, so that the state change
 * it causes does not send the window on to the tray. restore undoes either way and hides the icon.
 */
#include "core/MainTray.h"

#include "ui/application.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {
const QString TrayTip = QStringLiteral("QixelBilltrove");
}

MainTray::MainTray(QWidget *window, Commands commands)
    : QObject(window)
    , m_window(window)
{
    m_icon = new QSystemTrayIcon(this);
    m_icon->setObjectName(QStringLiteral("TrayIcon"));
    m_icon->setIcon(window->windowIcon());
    m_icon->setToolTip(TrayTip);
    // Only a double click restores the window; the context menu is shown by the icon itself.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            restore();
    });

    // The menu's parent is the window, so it lives as long as the window.
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("popTask"));
    auto *help = m_menu->addAction(QStringLiteral("  帮助 [&H]   "));
    help->setObjectName(QStringLiteral("ptHelp"));
    auto *about = m_menu->addAction(QStringLiteral("  关于 [&A] ..."));
    about->setObjectName(QStringLiteral("ptAbout"));
    m_menu->addSeparator();
    auto *open = m_menu->addAction(QStringLiteral("  打开 [&O]"));
    open->setObjectName(QStringLiteral("ptOpen"));
    m_menu->addSeparator();
    auto *quit = m_menu->addAction(QStringLiteral("  退出 [&X]"));
    quit->setObjectName(QStringLiteral("ptExit"));
    // Help and about run inside ErrorBox::guard; quit is called directly.
    connect(help, &QAction::triggered, this, [run = commands.help] { ErrorBox::guard(run); });
    connect(about, &QAction::triggered, this, [run = commands.about] { ErrorBox::guard(run); });
    connect(open, &QAction::triggered, this, &MainTray::restore);
    connect(quit, &QAction::triggered, this, [run = commands.quit] { run(); });
    m_icon->setContextMenu(m_menu);
}

void MainTray::minimize()
{
    // With a notification area the window hides altogether and only the icon remains.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon->show();
        m_window->hide();
    } else if (!m_window->isMinimized()) {
        // No notification area: the task bar keeps the window reachable.
        m_toTaskBar = true;
        m_window->showMinimized();
    }
}

void MainTray::minimizeToTaskBar()
{
    // The flag is set before showMinimized so that windowStateChanged, on the state change this
    // causes, clears it and leaves the window on the task bar.
    m_toTaskBar = true;
    m_window->showMinimized();
}

void MainTray::restore()
{
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_icon->hide();
}

void MainTray::hideIcon() { m_icon->hide(); }

void MainTray::windowStateChanged()
{
    // State changes that leave the window not minimised are ignored.
    if (!m_window->isMinimized())
        return;
    if (m_toTaskBar) {
        m_toTaskBar = false;
        return;
    }
    // The move to the tray waits for the next pass of the event loop; the check inside skips it
    // when the window was restored in between.
    QTimer::singleShot(0, this, [this] {
        if (m_window->isMinimized())
            minimize();
    });
}

#include "moc_MainTray.cpp"
