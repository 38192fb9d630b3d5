#pragma once
// The one drawing path of the report engine. Lengths in the template are in mm;
// the renderer maps them to the painter's device through pxPerMm and an origin,
// and sizes fonts for the painter's device, so the same page looks the same on a
// printer, in a PDF, on an image and on screen.

#include "report/preparedpage.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>

class QPainter;
class QPaintDevice;

namespace ReportRenderer {

// The smallest font size, in points, a text item is shrunk to before its text is
// wrapped: small print a clerk still reads on a bank form.
constexpr double kMinimumFontSize = 7.0;
// The step by which a text item's font is shrunk, in points.
constexpr double kFontSizeStep = 0.5;

// How a text is set in its box on a device. A text stays inside its box:
//   1. at the item's font size, as it stands (one line per paragraph; with
//      "wrap", broken into lines at the box's width);
//   2. the font shrunk step by step down to kMinimumFontSize (not below the
//      item's own size), the text as in 1;
//   3. (an item without "wrap") broken into lines at the box's width, at the
//      largest of those sizes at which the lines fit the box's height;
//   4. otherwise, at the smallest size, broken into lines, the lines that fit
//      the box are kept and the rest is cut off (clipped).
struct TextLayout
{
    QFont font;              // the device font drawn with
    double size = 0;         // the font size chosen, in template points
    QStringList lines;       // the lines drawn, in order
    QList<QRectF> lineRects; // where each line's characters stand (device pixels)
    double ascent = 0;       // baseline below a line's top (device pixels)
    bool shrunk = false;     // drawn smaller than the item's size
    bool wrapped = false;    // broken into more lines than it has paragraphs
    bool clipped = false;    // part of the text does not fit and is not drawn

    // The extent of all lines together (empty for no text).
    QRectF boundingRect() const;
};

// Lays out a text item's text in 'box' (device pixels) as drawItem draws it.
TextLayout layoutText(const ReportItem &item, const QString &text, const QRectF &box, const QPaintDevice *device,
                      double pxPerMm);

// The text layouts of a prepared item as drawItem draws them (device pixels):
// one for a text item, one a filled cell for a digits item (empty otherwise).
QList<TextLayout> itemTextLayouts(const PreparedItem &item, const QPaintDevice *device, double pxPerMm,
                                  QPointF origin = {});
// The box of an item on the device (device pixels); for a digits item, the box
// of each cell from the left.
QRectF itemBox(const ReportItem &item, double pxPerMm, QPointF origin = {});
QList<QRectF> cellBoxes(const PreparedItem &item, double pxPerMm, QPointF origin = {});

// Draws a prepared page. The painter must have no scaling of its own (a
// translation is fine): pxPerMm device pixels make one millimetre, 'origin' is
// the page's top-left corner in device pixels.
void drawPage(QPainter *painter, const PreparedPage &page, double pxPerMm, QPointF origin = {});

// Draws one prepared item (the designer draws items one by one).
void drawItem(QPainter *painter, const PreparedItem &item, double pxPerMm, QPointF origin = {});

// The font for a template font on a device at pxPerMm device pixels a millimetre
// ("宋体" and "黑体" mapped to the installed CJK fonts).
QFont deviceFont(const ReportFont &font, const QPaintDevice *device, double pxPerMm);

// The installed family a template family name is drawn with.
QString resolveFamily(const QString &family);

} // namespace ReportRenderer
