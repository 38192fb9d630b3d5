/*
 * Draws the window's pictures with QPainter at run time instead of loading files. MainGlyph paints
 * a 32 px tile with a vertical gradient and the caption's first character, and ToolBarGlyph picks
 * that character and a colour for each command. BuiltInBackground paints a 1024 by 700 gradient
 * with diagonal stripes and two centred lines of text.
 */
#include "core/MainPictures.h"

#include "core/MainCommands.h"
#include "core/PubConstant.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <utility>

QIcon MainGlyph(const QString &caption, const QColor &color)
{
    QPixmap pm(32, 32);
    // Transparent fill so the rounded corners show what lies behind the icon.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    // The top of the tile is the colour lightened to 140 percent, fading to the given colour at
    // the bottom.
    g.setColorAt(0, color.lighter(140));
    g.setColorAt(1, color);
    p.setBrush(g);
    p.setPen(color.darker(130));
    // Inset by 1.5 px with a 29 px side, so the 1 px border falls on whole pixels inside the 32 px
    // image.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // Only the first character is drawn; an empty caption gives a tile with no text.
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, caption.left(1));
    return QIcon(pm);
}

QPixmap BuiltInBackground()
{
    QPixmap pm(1024, 700);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x2f, 0x5f, 0x9e));
    g.setColorAt(1, QColor(0xd8, 0xe6, 0xf5));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Starting at x = -700 lets each line run from (x, 700) to (x + 700, 0) at 45 degrees, so the
    // stripes also cover the lower-left corner of the picture; one is drawn every 48 px.
    for (int x = -pm.height(); x < pm.width(); x += 48)
        p.drawLine(x, pm.height(), x + pm.height(), 0);
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    // The text rectangle is shortened by 120 px at the bottom, which puts this line's centre 60 px
    // above the middle.
    p.drawText(pm.rect().adjusted(0, 0, 0, -120), Qt::AlignCenter, QStringLiteral("银行票据打印"));
    f.setPixelSize(20);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    // Shortened by 20 px, so the version line is centred 10 px above the middle, below the title.
    p.drawText(pm.rect().adjusted(0, 0, 0, -20), Qt::AlignCenter, QStringLiteral("QixelBilltrove ") + VersionText);
    return pm;
}

QIcon ToolBarGlyph(const MainCommand &c)
{
    // Built once on first call. The lookup uses the exact name, unlike BarItem, which ignores
    // case.
    static const QHash<QString, std::pair<QString, QColor>> linked = {
        {QStringLiteral("btnBackup"), {QStringLiteral("备"), QColor(0x8a, 0x6d, 0x3b)}},
        {QStringLiteral("bbtnHelpContent"), {QStringLiteral("?"), QColor(0x6b, 0x6b, 0x6b)}},
        {QStringLiteral("bbtnAbout"), {QStringLiteral("i"), QColor(0x6b, 0x6b, 0x6b)}},
        {QStringLiteral("bbtnExit"), {QStringLiteral("退"), QColor(0xa9, 0x3a, 0x3a)}},
    };
    if (const auto it = linked.constFind(c.name); it != linked.cend())
        return MainGlyph(it->first, it->second);
    // Commands opening TfrmCustomer get a green tile and all others blue, both using the caption's
    // first character.
    const QColor colour = c.formClass == QLatin1String("TfrmCustomer") ? QColor(0x3c, 0x8d, 0x5a) : QColor(0x2f, 0x5f, 0x9e);
    return MainGlyph(c.caption, colour);
}
