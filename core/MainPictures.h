#pragma once
// The pictures the main window draws itself: the glyphs of its icon and tool
// bar, and the background shown while no child window is open.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

struct MainCommand;

// A glyph for the large buttons: the caption's first character on a coloured tile.
QIcon MainGlyph(const QString &caption, const QColor &color);
// The glyph of a tool-bar button: a tile with the caption's first character,
// green for the customers and blue for the bills; the menu items the bar links
// have tiles of their own.
QIcon ToolBarGlyph(const MainCommand &command);
// The built-in background picture.
QPixmap BuiltInBackground();
