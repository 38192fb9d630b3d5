#pragma once
// The caption control of the bill windows: a label with an optional horizontal
// colour gradient behind the caption, a line along its bottom edge and a shadow
// copy of the caption. Every decoration is a Q_PROPERTY under its design name,
// so that form layouts set them.
#include <QColor>
#include <QLabel>

class TwqLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool Gradient READ Gradient WRITE setGradient)
    Q_PROPERTY(QColor GradientColor READ GradientColor WRITE setGradientColor)
    Q_PROPERTY(bool GradientRtoL READ GradientRtoL WRITE setGradientRtoL)
    Q_PROPERTY(bool Line READ Line WRITE setLine)
    Q_PROPERTY(Qt::PenStyle LineStyle READ LineStyle WRITE setLineStyle)
    Q_PROPERTY(QColor LineColor READ LineColor WRITE setLineColor)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE setLineWidth)
    Q_PROPERTY(bool Shadow READ Shadow WRITE setShadow)
    Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE setShadowColor)
    Q_PROPERTY(int ShadowSize READ ShadowSize WRITE setShadowSize)
    Q_PROPERTY(TShadowPosition ShadowPos READ ShadowPos WRITE setShadowPos)

public:
    enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };
    Q_ENUM(TShadowPosition)

    explicit TwqLabel(QWidget *parent = nullptr);
    explicit TwqLabel(const QString &text, QWidget *parent = nullptr);

    bool Gradient() const { return m_gradient; }
    void setGradient(bool v);
    QColor GradientColor() const { return m_gradientColor; }
    void setGradientColor(const QColor &v);
    bool GradientRtoL() const { return m_gradientRtoL; }
    void setGradientRtoL(bool v);
    bool Line() const { return m_line; }
    void setLine(bool v);
    Qt::PenStyle LineStyle() const { return m_lineStyle; }
    void setLineStyle(Qt::PenStyle v);
    QColor LineColor() const { return m_lineColor; }
    void setLineColor(const QColor &v);
    int LineWidth() const { return m_lineWidth; }
    void setLineWidth(int v); // below 1 is stored as 1
    bool Shadow() const { return m_shadow; }
    void setShadow(bool v);
    QColor ShadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &v);
    int ShadowSize() const { return m_shadowSize; }
    void setShadowSize(int v); // below 1 is stored as 1
    TShadowPosition ShadowPos() const { return m_shadowPos; }
    void setShadowPos(TShadowPosition v);

    // Colour of gradient step s (1 .. width) for a label width W.
    static QColor gradientStep(const QColor &start, int s, int width);
    // Number of repaints the setters asked for (a setter that changes nothing asks none).
    int repaintRequests() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void changed();

    bool m_gradient = false;
    QColor m_gradientColor = QColor(0xFF, 0x00, 0xFF);
    bool m_gradientRtoL = false;
    bool m_line = false;
    Qt::PenStyle m_lineStyle = Qt::SolidLine;
    QColor m_lineColor = QColor(0, 0, 0);
    int m_lineWidth = 1;
    bool m_shadow = false;
    QColor m_shadowColor = QColor(0xFF, 0xFF, 0xFF);
    int m_shadowSize = 1;
    TShadowPosition m_shadowPos = spLeftTop;
    int m_repaints = 0;
};
