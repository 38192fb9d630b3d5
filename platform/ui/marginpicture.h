#pragma once
// The blue picture in the left margin of the program's small dialogs (login,
// password change, the updater): a vertical gradient from dark to light blue. A
// dialog paints its own emblem on it.
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSize>

inline QPixmap marginPicture(const QSize &size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x8d, 0xb6, 0xe6));
    p.fillRect(pm.rect(), g);
    return pm;
}
