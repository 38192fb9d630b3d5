/*
 * Implements the cell row shared by the amount header and the amount edit. SncCellGeometry turns
 * the cell count, grid-line width and inside width into cell positions, hit tests and coloured
 * grid lines. SncCellControl holds the layout and colour properties and builds that geometry over
 * the inside of its frame. Every setter repaints; setters that change the width call fitSize
 * first, and new cell or decimal counts are stored only after the subclass accepts them.
 */
#include "bills/sncCellControl.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

// Gives a remainder in 0 .. b-1 for b > 0 even when a is negative (floorMod(-1, 3) is 2).
int floorMod(int a, int b)
{
    const int m = a % b;
    return m < 0 ? m + b : m;
}

} // namespace

// ---- geometry ---------------------------------------------------------------

SncCellGeometry SncCellGeometry::compute(int digits, int decimals, int lineWidth, int cellWidthProperty,
                                         int insideWidth, int x0)
{
    SncCellGeometry g;
    g.digits = digits;
    g.decimals = decimals;
    g.lineWidth = lineWidth;
    g.x0 = x0;
    if (digits <= 0)
        return g;
    // Automatic width: the inside, minus the D-1 grid lines, is shared evenly and the remainder
    // becomes the left margin. For 117 inside pixels, 10 cells and 1-pixel lines: a = 108, w = 10,
    // r = 8.
    if (cellWidthProperty < 0) {
        const int a = insideWidth - (digits - 1) * lineWidth;
        g.cellWidth = a / digits;
        g.margin = a - digits * g.cellWidth;
    } else {
        g.cellWidth = cellWidthProperty;
        g.margin = 0;
    }
    return g;
}

int SncCellGeometry::hitCell(int x) const
{
    for (int i = 0; i < digits; ++i) {
        const int left = cellLeft(i);
        if (x >= left && x <= left + cellWidth - 1)
            return i;
    }
    return -1;
}

SncCellGeometry::LineKind SncCellGeometry::lineKind(int i) const
{
    const int sep = digits - decimals;
    // sep is the line just right of the units cell, and every third line counted from it is a
    // thousands line. With D = 10 and k = 2, the decimal line is 8 and the thousands lines are 5
    // and 2.
    if (decimals > 0 && i == sep)
        return DecimalLine;
    if (floorMod(sep - i, 3) == 0)
        return KilobitLine;
    return GridLine;
}

void SncCellGeometry::drawGridLines(QPainter &p, int top, int bottom, const QColor &gridColor,
                                    const QColor &decimalColor, const QColor &kilobitColor) const
{
    if (lineWidth <= 0)
        return;
    for (int i = 1; i < digits; ++i) {
        const QColor c = lineKind(i) == DecimalLine ? decimalColor
                         : lineKind(i) == KilobitLine ? kilobitColor
                                                      : gridColor;
        // Each line fills the lineWidth-pixel gap just left of cell i.
        const int x = cellLeft(i) - lineWidth;
        p.fillRect(QRect(x, top, lineWidth, bottom - top), c);
    }
}

// ---- the shared properties ----------------------------------------------------

SncCellControl::SncCellControl(QWidget *parent)
    : QWidget(parent)
    , m_color(QApplication::palette().color(QPalette::Base))
{
    resize(121, 25);
}

int SncCellControl::frameWidth() const
{
    return m_borderStyle == bsSingle ? (m_ctl3D ? 2 : 1) : 0;
}

SncCellGeometry SncCellControl::cellGeometry(int x0) const
{
    return SncCellGeometry::compute(m_digits, m_decimals, m_lineWidth, m_cellWidth, width() - 2 * frameWidth(), x0);
}

int SncCellControl::textOffset(int insideHeight, int lineHeight) const
{
    if (m_textLayout == tlCenter)
        return (insideHeight - lineHeight) / 2 + 1;
    if (m_textLayout == tlBottom)
        return insideHeight - lineHeight;
    return 0;
}

void SncCellControl::fitSize()
{
    if (m_cellWidth < 0) {
        // The width limits are released only if fitSize set them, so limits set elsewhere stay.
        if (m_fixedWidth) {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
            m_fixedWidth = false;
        }
        return;
    }
    // D cells, D-1 lines and the frame on both sides. Cell width 12, 10 cells, 1-pixel lines and a
    // sunken frame give 120 + 9 + 4 = 133.
    setFixedWidth(std::max(0, m_cellWidth * m_digits + (m_digits - 1) * m_lineWidth + 2 * frameWidth()));
    m_fixedWidth = true;
}

void SncCellControl::setBorderStyle(TBorderStyle v)
{
    m_borderStyle = v;
    fitSize();
    update();
}

void SncCellControl::setCellWidth(int v)
{
    m_cellWidth = v;
    fitSize();
    update();
}

void SncCellControl::setColor(const QColor &v)
{
    m_color = v;
    update();
}

void SncCellControl::setCtl3D(bool v)
{
    m_ctl3D = v;
    fitSize();
    update();
}

void SncCellControl::setDecimalNumber(int v)
{
    if (!acceptDecimals(v))
        return;
    m_decimals = v;
    update();
}

void SncCellControl::setDecimalSeparatorColor(const QColor &v)
{
    m_decimalColor = v;
    update();
}

void SncCellControl::setDigitalNumber(int v)
{
    if (!acceptDigits(v))
        return;
    m_digits = v;
    fitSize();
    update();
}

void SncCellControl::setGridLineColor(const QColor &v)
{
    m_gridColor = v;
    update();
}

void SncCellControl::setGridLineWidth(int v)
{
    m_lineWidth = v;
    fitSize();
    update();
}

void SncCellControl::setKilobitSeparatorColor(const QColor &v)
{
    m_kilobitColor = v;
    update();
}

void SncCellControl::setTextLayout(TTextLayout v)
{
    m_textLayout = v;
    update(cellsRect());
}

#include "moc_sncCellControl.cpp"
