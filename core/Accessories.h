#pragma once
// The desktop accessories of the main window's background menu (计算器, 记事本 ...):
// each is started as the nearest program of the desktop that is installed.
#include <QList>
#include <QString>
#include <QStringList>

struct Accessory
{
    QString name;                 // the menu item's component name ("N8")
    QString caption;              // the menu item's caption ("计算器")
    QStringList windowsCommand;   // on Windows: the original program and its arguments
    QList<QStringList> candidates; // elsewhere: programs with their arguments, nearest first
};

// The accessories in menu order.
const QList<Accessory> &accessories();
// Starts the accessory of a name through the shell seam: on Windows its original
// program, elsewhere the first candidate that is installed. A failing start, an
// accessory that is not installed and an unknown name do nothing.
void startAccessory(const QString &name);
