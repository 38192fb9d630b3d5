#pragma once
// The one drawing path of the report engine. Lengths in the template are in mm;
// the renderer maps them to the painter's device through pxPerMm and an origin,
// and sizes fonts for the painter's device, so the same page looks the same on a
// printer, in a PDF, on an image and on screen.

#include "report/reportengine.h"

#include <QFont>
#include <QPointF>

class QPainter;
class QPaintDevice;

namespace ReportRenderer {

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
