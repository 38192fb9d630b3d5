#pragma once
// The designer's canvas: the page at scale with every item drawn as it prints,
// the frame of each item, the selected item's eight handles; items are selected
// and dragged with the mouse (in steps of 0.1 mm), moved and resized with the
// arrow keys. The canvas owns no template: it reads and changes the designer's
// through its callbacks.

#include "report/reporttemplate.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace ReportDesign {
// The scanned blank form: the first picture, the whole page, under everything.
extern const QString kBackgroundPicture;
// Lengths are kept to the micrometre so that steps of 0.1 mm add up exactly.
double snap(double mm);
QRectF snapRect(const QRectF &r);
} // namespace ReportDesign

class DesignCanvas : public QWidget
{
public:
    struct Callbacks
    {
        std::function<const ReportTemplate &()> doc;
        std::function<QString()> selected;
        std::function<void(const QString &)> select;
        std::function<void()> beginChange;                 // an undo step before a drag
        std::function<void(const QString &, const QRectF &)> setRect; // during a drag, no undo step
        std::function<void(double, double, bool)> keyMove;  // dx, dy in mm, resize?
        std::function<void()> deleteSelected;
        std::function<QImage(const ReportItem &)> image;
        std::function<void(const QPointF &)> cursorMm;
    };

    explicit DesignCanvas(Callbacks cb);

    void setZoom(double z);
    double pxPerMm() const { return logicalDpiX() / 25.4 * m_zoom; }
    QPointF origin() const { return QPointF(kMargin, kMargin); }
    // Fits the canvas to the page at the zoom and repaints.
    void updateSize();
    QPointF toMm(const QPointF &px) const { return (px - origin()) / pxPerMm(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Handles of a selected item: 0..7 clockwise from the top-left corner.
    enum Handle { None = -1, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    void drawFrame(QPainter *p, const ReportItem &it, bool selected);
    QRectF itemRectPx(const ReportItem &it) const;
    static QRectF handleRect(const QRectF &r, Handle h);
    Handle handleAt(const QPointF &pos) const;
    QString itemAt(const QPointF &pos) const;

    static constexpr int kMargin = 12;
    Callbacks m_cb;
    double m_zoom = 1.0;
    bool m_dragging = false;
    bool m_changed = false;
    Handle m_handle = None;
    QPointF m_pressMm;
    QRectF m_startRect;
};
