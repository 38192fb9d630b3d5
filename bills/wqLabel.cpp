#include "bills/wqLabel.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

TwqLabel::TwqLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TwqLabel::TwqLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TwqLabel::changed()
{
    ++m_repaints;
    update();
}

void TwqLabel::setGradient(bool v)
{
    if (v == m_gradient)
        return;
    m_gradient = v;
    changed();
}

void TwqLabel::setGradientColor(const QColor &v)
{
    if (v == m_gradientColor)
        return;
    m_gradientColor = v;
    changed();
}

void TwqLabel::setGradientRtoL(bool v)
{
    if (v == m_gradientRtoL)
        return;
    m_gradientRtoL = v;
    changed();
}

void TwqLabel::setLine(bool v)
{
    if (v == m_line)
        return;
    m_line = v;
    changed();
}

void TwqLabel::setLineStyle(Qt::PenStyle v)
{
    if (v == m_lineStyle)
        return;
    m_lineStyle = v;
    changed();
}

void TwqLabel::setLineColor(const QColor &v)
{
    if (v == m_lineColor)
        return;
    m_lineColor = v;
    changed();
}

void TwqLabel::setLineWidth(int v)
{
    if (v == m_lineWidth)
        return;
    m_lineWidth = std::max(v, 1);
    changed();
}

void TwqLabel::setShadow(bool v)
{
    if (v == m_shadow)
        return;
    m_shadow = v;
    changed();
}

void TwqLabel::setShadowColor(const QColor &v)
{
    if (v == m_shadowColor)
        return;
    m_shadowColor = v;
    changed();
}

void TwqLabel::setShadowSize(int v)
{
    if (v == m_shadowSize)
        return;
    m_shadowSize = std::max(v, 1);
    changed();
}

void TwqLabel::setShadowPos(TShadowPosition v)
{
    if (v == m_shadowPos)
        return;
    m_shadowPos = v;
    changed();
}

QColor TwqLabel::gradientStep(const QColor &start, int s, int width)
{
    // Each component runs from its own value towards 255; halves round to even.
    auto comp = [s, width](int c) {
        return std::clamp(c + int(std::nearbyint(double(s) / width * (255 - c))), 0, 255);
    };
    const QColor rgb = start.toRgb();
    return QColor(comp(rgb.red()), comp(rgb.green()), comp(rgb.blue()));
}

void TwqLabel::paintEvent(QPaintEvent *e)
{
    // With a gradient or a shadow the caption is drawn below, once, at the
    // label's caption position; otherwise the label paints itself.
    const bool ownCaption = m_gradient || m_shadow;
    if (!ownCaption)
        QLabel::paintEvent(e);

    QPainter p(this);
    if (ownCaption)
        drawFrame(&p);
    const int W = width();
    const int H = height();

    if (m_gradient) {
        for (int i = 0; i < W; ++i) {
            const int x = m_gradientRtoL ? W - 1 - i : i;
            p.fillRect(QRect(x, 0, 1, H), gradientStep(m_gradientColor, i + 1, W));
        }
    }

    if (m_line) {
        QPen pen(m_lineColor, m_lineWidth, m_lineStyle, Qt::FlatCap);
        p.setPen(pen);
        // Through the pixel centres of the bottom row, from x = 1 up to W - 1 (excluded).
        if (W - 1 > 1)
            p.drawLine(QLineF(1, H - 0.5, W - 1, H - 0.5));
    }

    if ((m_gradient || m_shadow) && !text().isEmpty()) {
        // One line of plain text: no accelerator, no wrap, transparent background.
        QString caption = text();
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        caption.remove(QLatin1Char('&'));
        caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        // Placed as the label places its own caption, so that the copy on
        // top covers it exactly.
        p.setFont(font());
        const QRect box = contentsRect();
        const int flags = Qt::TextSingleLine | int(alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
        if (m_shadow) {
            const int s = m_shadowSize;
            const int dx = (m_shadowPos == spRightBottom || m_shadowPos == spRightTop) ? s : -s;
            const int dy = (m_shadowPos == spLeftBottom || m_shadowPos == spRightBottom) ? s : -s;
            p.setPen(m_shadowColor);
            p.drawText(box.translated(dx, dy), flags, caption);
        }
        p.setPen(palette().color(foregroundRole()));
        p.drawText(box, flags, caption);
    }
}

#include "moc_wqLabel.cpp"
