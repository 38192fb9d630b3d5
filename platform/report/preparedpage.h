#pragma once
// A template prepared for one data row: its pages with every item's data resolved,
// ready for the renderer to draw (the engine makes them, the renderer draws them).
#include "report/reporttemplate.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// One item of a prepared page: the template item with its data resolved.
struct PreparedItem
{
    ReportItem item;
    QString text;   // "text": the final text; "digits": one string per cell in cellTexts
    QStringList cellTexts; // "digits": cells from the left, empty string = blank cell
    QImage image;   // "picture"
};

struct PreparedPage
{
    QSizeF sizeMm;
    QList<PreparedItem> items; // visible items only, in drawing order
};
