/*
 * Draws the template's page at the current zoom, each item as the shared renderer prints it with a
 * frame over it, and turns mouse and key input into edits made through the callbacks. Painting and
 * hit tests convert millimetres to pixels with pxPerMm and the fixed margin origin, so the canvas
 * keeps only drag state. A left press picks a handle of the selected item or selects the topmost
 * item, then stores the press point and that item's starting rectangle. Each later move rebuilds
 * the rectangle from that start, opens one undo step on the first real change and passes the
 * result to setRect.
 */
#include "report/designcanvas.h"

#include "report/reportrenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace ReportDesign {

const QString kBackgroundPicture = QStringLiteral("Picture1");

// Rounds to three decimals, e.g. 12.34567 becomes 12.346 and 0.1 + 0.2 (0.30000000000000004)
// becomes 0.3.
double snap(double mm) { return std::round(mm * 1000.0) / 1000.0; }

// Each of x, y, width and height is snapped on its own; the right edge is the sum of two snapped
// values.
QRectF snapRect(const QRectF &r) { return QRectF(snap(r.x()), snap(r.y()), snap(r.width()), snap(r.height())); }

} // namespace ReportDesign

using ReportDesign::kBackgroundPicture;
using ReportDesign::snapRect;

DesignCanvas::DesignCanvas(Callbacks cb) : m_cb(std::move(cb))
{
    setObjectName(QStringLiteral("canvas"));
    // Strong focus lets arrow and Delete keys reach keyPressEvent; mousePressEvent also takes
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    // With tracking on, moves arrive with no button held, so cursorMm follows the pointer at all
    // times.
    setMouseTracking(true);
    setAutoFillBackground(false);
}

void DesignCanvas::setZoom(double z)
{
    m_zoom = z;
    updateSize();
}

void DesignCanvas::updateSize()
{
    const QSizeF page = m_cb.doc().pageSize;
    // For example, a 210 mm page at 96 dpi and zoom 1 gives 210 × 3.7795 = 793.7, truncated to
    // 793, plus 24 for the two margins: 817 px.
    setFixedSize(int(page.width() * pxPerMm()) + 2 * kMargin, int(page.height() * pxPerMm()) + 2 * kMargin);
    update();
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const ReportTemplate &doc = m_cb.doc();
    const double k = pxPerMm();
    const QRectF page(origin(), doc.pageSize * k);
    p.fillRect(page, Qt::white);
    for (const ReportItem &it : doc.items) {
        PreparedItem pi;
        pi.item = it;
        switch (it.kind) {
        case ReportItem::Text:
            pi.text = it.text;
            // Doubled brackets are shown single; single-bracket field references stay as written
            // because no data is merged here.
            pi.text.replace(QStringLiteral("[["), QStringLiteral("[")).replace(QStringLiteral("]]"), QStringLiteral("]"));
            break;
        case ReportItem::Digits: {
            // Sample digits in every cell, so the operator sees where each one falls.
            int digit = 0;
            // With 5 cells and a currency symbol the cells read symbol, 1, 2, 3, 4; without it 1
            // to 5. A tenth digit shows 0 (10 % 10).
            for (int i = 0; i < it.cells; ++i) {
                if (i == 0 && !it.currency.isEmpty())
                    pi.cellTexts << it.currency;
                else
                    pi.cellTexts << QString::number((digit++ + 1) % 10);
            }
            break;
        }
        case ReportItem::Picture:
            pi.image = m_cb.image(it);
            break;
        default:
            break;
        }
        // Hidden items stay on the canvas, faded, so they can still be seen and selected; opacity
        // is reset before the frame.
        if (!it.visible)
            p.setOpacity(0.35);
        // A picture whose image is null gets a grey placeholder naming its file instead of the
        // renderer.
        if (it.kind == ReportItem::Picture && pi.image.isNull()) {
            const QRectF r(origin() + it.rect.topLeft() * k, it.rect.size() * k);
            p.fillRect(r, QColor(0xee, 0xee, 0xee));
            p.setPen(Qt::darkGray);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("图片文件不存在：%1").arg(it.file));
        } else {
            ReportRenderer::drawItem(&p, pi, k, origin());
        }
        p.setOpacity(1.0);
        drawFrame(&p, it, it.name == m_cb.selected());
    }
}

void DesignCanvas::drawFrame(QPainter *p, const ReportItem &it, bool selected)
{
    const double k = pxPerMm();
    const QRectF r = itemRectPx(it);
    // Saved and restored so this pen and brush never carry over to the next item.
    p->save();
    if (it.kind == ReportItem::Digits) {
        QPen cellPen(QColor(0, 120, 215, 90), 0, Qt::DotLine);
        p->setPen(cellPen);
        // Dividers are counted from the right edge one pitch apart, e.g. 3 cells of 5 mm give
        // lines at 5 and 10 mm left of it; any extra width is left over on the left. Pen width 0
        // is one pixel at every zoom.
        for (int i = 1; i < it.cells; ++i) {
            const double x = r.right() - i * it.pitch * k;
            p->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        }
    }
    if (selected) {
        p->setPen(QPen(QColor(0, 90, 200), 0, Qt::SolidLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->setBrush(QColor(0, 90, 200));
        for (int h = TopLeft; h <= Left; ++h)
            p->drawRect(handleRect(r, Handle(h)));
    } else if (it.name != kBackgroundPicture) {
        p->setPen(QPen(QColor(0, 120, 215, 110), 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
    }
    p->restore();
}

QRectF DesignCanvas::itemRectPx(const ReportItem &it) const
{
    const double k = pxPerMm();
    // Normalised so a line with negative width or height still yields a proper rectangle for
    // handles and hit tests.
    return QRectF(origin() + it.rect.topLeft() * k, it.rect.size() * k).normalized();
}

QRectF DesignCanvas::handleRect(const QRectF &r, Handle h)
{
    // The points follow the Handle enum's order, so the enum value indexes this array; each handle
    // is a 6×6 square centred on its point.
    const QPointF pts[8] = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(),
                            QPointF(r.right(), r.center().y()), r.bottomRight(),
                            QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
    return QRectF(pts[h] - QPointF(3, 3), QSizeF(6, 6));
}

DesignCanvas::Handle DesignCanvas::handleAt(const QPointF &pos) const
{
    const ReportItem *it = m_cb.doc().item(m_cb.selected());
    if (!it)
        return None;
    const QRectF r = itemRectPx(*it);
    // Hit areas are widened to 10×10; where handles overlap on a tiny item the first in enum order
    // wins.
    for (int h = TopLeft; h <= Left; ++h)
        if (handleRect(r, Handle(h)).adjusted(-2, -2, 2, 2).contains(pos))
            return Handle(h);
    return None;
}

// The topmost item under a point. The scanned form lies under everything and is
// never taken by the mouse, so that a click on empty paper cannot drag it off the
// fields; it is selected in the item list and moved by keys or numbers.
QString DesignCanvas::itemAt(const QPointF &pos) const
{
    const ReportTemplate &doc = m_cb.doc();
    // Later items are painted over earlier ones, so scanning backwards returns the topmost.
    for (int i = doc.items.size() - 1; i >= 0; --i) {
        const ReportItem &it = doc.items[i];
        if (it.name == kBackgroundPicture)
            continue;
        QRectF r = itemRectPx(it);
        // A line can have zero width or height, so it gets 4 px of slack to be clickable.
        if (it.kind == ReportItem::Line)
            r = r.adjusted(-4, -4, 4, 4);
        if (r.contains(pos))
            return it.name;
    }
    return {};
}

void DesignCanvas::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    // Handles of the background picture are ignored; a press then reselects through itemAt, which
    // never returns it.
    m_handle = m_cb.selected() == kBackgroundPicture ? None : handleAt(e->position());
    if (m_handle == None) {
        const QString name = itemAt(e->position());
        m_cb.select(name);
    }
    // The selection is read again after select; a drag only starts when something ends up
    // selected.
    const ReportItem *it = m_cb.doc().item(m_cb.selected());
    m_dragging = it != nullptr;
    m_changed = false;
    m_pressMm = toMm(e->position());
    // Moves are always applied to this start rectangle, not added step by step, so rounding cannot
    // accumulate.
    if (it)
        m_startRect = it->rect;
    update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF mm = toMm(e->position());
    m_cb.cursorMm(mm);
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    // Drags move in steps of 0.1 mm.
    const double dx = std::round((mm.x() - m_pressMm.x()) * 10) / 10;
    const double dy = std::round((mm.y() - m_pressMm.y()) * 10) / 10;
    // Nothing happens until the first whole 0.1 mm step; after that a zero offset is still
    // applied, so returning to the press point restores the start.
    if (!m_changed && dx == 0 && dy == 0)
        return;
    QRectF r = m_startRect;
    switch (m_handle) {
    case None: r.translate(dx, dy); break;
    case TopLeft: r.setTopLeft(r.topLeft() + QPointF(dx, dy)); break;
    case Top: r.setTop(r.top() + dy); break;
    case TopRight: r.setTopRight(r.topRight() + QPointF(dx, dy)); break;
    case Right: r.setRight(r.right() + dx); break;
    case BottomRight: r.setBottomRight(r.bottomRight() + QPointF(dx, dy)); break;
    case Bottom: r.setBottom(r.bottom() + dy); break;
    case BottomLeft: r.setBottomLeft(r.bottomLeft() + QPointF(dx, dy)); break;
    case Left: r.setLeft(r.left() + dx); break;
    }
    const ReportItem *it = m_cb.doc().item(m_cb.selected());
    if (!it)
        return;
    // Resizing clamps width and height at zero for every kind but Line, whose negative size keeps
    // its direction.
    if (m_handle != None && it->kind != ReportItem::Line)
        r = QRectF(r.x(), r.y(), qMax(0.0, r.width()), qMax(0.0, r.height()));
    if (!m_changed) {
        // One undo step per drag, opened before the first setRect, so the whole drag undoes at
        // once.
        m_cb.beginChange();
        m_changed = true;
    }
    m_cb.setRect(it->name, snapRect(r));
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // m_changed is left as it is; the next press resets it.
    m_dragging = false;
    m_handle = None;
}

void DesignCanvas::keyPressEvent(QKeyEvent *e)
{
    const double step = (e->modifiers() & Qt::ShiftModifier) ? 1.0 : 0.1;
    // Shift sets a 1 mm step; Ctrl asks keyMove to resize instead of move. Unhandled keys go to
    // the base class unaccepted.
    const bool resize = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Left: m_cb.keyMove(-step, 0, resize); break;
    case Qt::Key_Right: m_cb.keyMove(step, 0, resize); break;
    case Qt::Key_Up: m_cb.keyMove(0, -step, resize); break;
    case Qt::Key_Down: m_cb.keyMove(0, step, resize); break;
    case Qt::Key_Delete: m_cb.deleteSelected(); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}
