#pragma once
// The main window's place in the notification area: the tray icon "TrayIcon"
// with its menu "popTask", and the window's way there and back. A window the
// operator minimises goes to the tray; without a notification area it stays on
// the task bar, so it is never out of reach.
#include <QObject>
#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

class MainTray : public QObject
{
    Q_OBJECT
public:
    // The commands of the tray menu besides "打开" (which restores the window).
    struct Commands
    {
        std::function<void()> help;  // "帮助"
        std::function<void()> about; // "关于"
        std::function<void()> quit;  // "退出": ends the program at once
    };

    // The icon takes the window's icon; the menu belongs to the window.
    MainTray(QWidget *window, Commands commands);

    // To the tray (the window hides), or to the task bar when there is no
    // notification area.
    void minimize();
    // To the task bar, not the tray.
    void minimizeToTaskBar();
    // The window back from the tray or the task bar, in front; the icon goes.
    void restore();
    // The icon goes (the program ends).
    void hideIcon();
    // The window's minimised state changed: a window the operator minimised goes
    // on to the tray; one minimised to the task bar stays there.
    void windowStateChanged();

    QSystemTrayIcon *icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }

private:
    QWidget *m_window;
    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    bool m_toTaskBar = false;
};
