#pragma once
// The main window's background: the panel "PanelBackGroud" with the picture
// "MainImage" that shows while no child window is open, and its context menu
// "PopupMenuMain" (help, minimise, another picture, the desktop accessories, the
// maker, about).
#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;

class MainBackground : public QWidget
{
    Q_OBJECT
public:
    // minimize runs the menu's "最小化" (the main window to the task bar).
    MainBackground(QWidget *parent, std::function<void()> minimize);

    // The picture named in the settings (BackGround/BmpName), when one is named;
    // one that cannot be loaded is said in the error box and the picture stays.
    void LoadBackground();
    // "更改背景图案...": asks for a picture, shows it and names it in the settings;
    // a file that is no picture raises with the reader's reason and the picture stays.
    void ChangeBackground();

    QMenu *menu() const { return PopupMenuMain; }

private:
    QLabel *MainImage = nullptr;
    QMenu *PopupMenuMain = nullptr;
    QPixmap m_picture;
};
