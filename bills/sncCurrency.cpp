/*
 * Implements the two widgets on the shared cell row. TsncCurrencyLabel paints a frame, the grid
 * lines and one unit name per cell: digit names counted leftwards from the units cell, decimal
 * names counted rightwards. TsncCustomCurrencyEdit keeps its amount and caret in an
 * SncAmountEntry. Keys and clicks become its Move and Edit requests, and the returned caret or
 * Change is applied through userChange, which emits OnBeforeChange once per edit cycle and
 * OnChange every time. While the edit has focus, a 500 ms timer blinks an XOR caret bar.
 */
#include "bills/sncCurrency.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>

// ---- the header ----------------------------------------------------------

TsncCurrencyLabel::TsncCurrencyLabel(QWidget *parent)
    : SncCellControl(parent)
{
    m_decimalSymbols = {QStringLiteral("角"), QStringLiteral("分")};
    m_digitalSymbols = {QStringLiteral("元"), QStringLiteral("十"), QStringLiteral("百"),
                        QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十"),
                        QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("亿"),
                        QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"),
                        QStringLiteral("万")};
    setFocusPolicy(Qt::NoFocus);
}

bool TsncCurrencyLabel::acceptDecimals(int v)
{
    // A decimal count equal to the cell count is accepted here; u is then -1 in cellTexts, so
    // every cell takes a decimal name.
    return v >= 0 && v <= DigitalNumber();
}

bool TsncCurrencyLabel::acceptDigits(int v)
{
    // Any cell count not below the decimal count is accepted, zero included; with zero cells
    // paintEvent draws only the frame.
    return v >= DecimalNumber();
}

void TsncCurrencyLabel::setDecimalSymbols(const QStringList &v)
{
    m_decimalSymbols = v;
    update();
}

void TsncCurrencyLabel::setDigitalSymbols(const QStringList &v)
{
    m_digitalSymbols = v;
    update();
}

QStringList TsncCurrencyLabel::cellTexts() const
{
    QStringList cells;
    const int u = DigitalNumber() - DecimalNumber() - 1;
    for (int j = 0; j < DigitalNumber(); ++j) {
        QString name;
        if (j <= u) {
            // With D = 10 and k = 2, u = 7, so cell 0 takes digit name 7 and cell 8 the first
            // decimal name. Cells beyond either list stay empty.
            if (u - j < m_digitalSymbols.size())
                name = m_digitalSymbols.at(u - j);
        } else if (j - u - 1 < m_decimalSymbols.size()) {
            name = m_decimalSymbols.at(j - u - 1);
        }
        cells << name;
    }
    return cells;
}

void TsncCurrencyLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    const int b = frameWidth();

    if (BorderStyle() == bsSingle && Ctl3D()) {
        // Sunken three-colour frame; every polyline leaves out its last point.
        auto poly = [&p](const QColor &c, QList<QPoint> pts) {
            p.setPen(QPen(c, 1));
            for (int i = 0; i + 1 < pts.size(); ++i) {
                QPoint a = pts[i], z = pts[i + 1];
                // draw from a towards z, z itself excluded
                QPoint step((z.x() > a.x()) - (z.x() < a.x()), (z.y() > a.y()) - (z.y() < a.y()));
                QPoint end = z - step;
                // Only a zero-length segment (a == z, step 0) is skipped; a one-pixel segment
                // draws just the point a.
                if (end != a - step)
                    p.drawLine(a, end);
            }
        };
        p.fillRect(QRect(b, b, W - 2 * b, H - 2 * b), Color());
        // Two pixel rings: gray outside and black inside along the top and left, white outside and
        // silver inside along the bottom and right. The white right edge ends at y = -1, so it
        // still reaches row 0 with its last point left out.
        poly(QColor(0x80, 0x80, 0x80), {QPoint(0, H - 1), QPoint(0, 0), QPoint(W, 0)});
        poly(QColor(0, 0, 0), {QPoint(1, H - 2), QPoint(1, 1), QPoint(W - 1, 1)});
        poly(QColor(255, 255, 255), {QPoint(0, H - 1), QPoint(W - 1, H - 1), QPoint(W - 1, -1)});
        poly(QColor(0xC0, 0xC0, 0xC0), {QPoint(0, H - 2), QPoint(W - 2, H - 2), QPoint(W - 2, 0)});
    } else {
        p.fillRect(rect(), Color());
        p.setPen(QPen(BorderStyle() == bsSingle ? QColor(0, 0, 0) : Color(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, W - 1, H - 1));
    }

    if (DigitalNumber() <= 0)
        return;
    const SncCellGeometry g = geometryNow();
    g.drawGridLines(p, b, H - b, GridLineColor(), DecimalSeparatorColor(), KilobitSeparatorColor());

    if (m_digitalSymbols.isEmpty() && m_decimalSymbols.isEmpty())
        return;
    p.setFont(font());
    const QFontMetrics fm(font());
    // Every name is measured with the font's line height, so the first name
    // (or, without digit names, the first decimal name) gives the same offset.
    const int th = fm.height();
    // Same rule as textOffset, over the height less both frames. With H = 25, b = 2 and a 17-pixel
    // line, tlCenter gives (21 - 17) / 2 + 1 = 3.
    int a = 0;
    if (TextLayout() == tlCenter)
        a = (H - 2 * b - th) / 2 + 1;
    else if (TextLayout() == tlBottom)
        a = H - 2 * b - th;

    const QStringList names = cellTexts();
    const int u = DigitalNumber() - DecimalNumber() - 1;
    p.setPen(palette().color(QPalette::WindowText));
    for (int j = 0; j < DigitalNumber(); ++j) {
        const QString &name = names.at(j);
        const int left = g.cellLeft(j);
        const int shift = j > u ? 1 : 0; // decimal names one pixel right and down
        // Each name is clipped to its cell from the shifted corner, the cell is refilled with the
        // background, and the name is centred by its own width; a name wider than the cell is cut
        // on both sides.
        const QRect clip(QPoint(left + shift, b + shift), QPoint(left + g.cellWidth - 1, H - b - 1));
        if (name.isEmpty() || clip.width() <= 0 || clip.height() <= 0)
            continue;
        p.save();
        p.setClipRect(clip);
        p.fillRect(clip, Color());
        const int x = left + shift + (g.cellWidth - fm.horizontalAdvance(name)) / 2;
        p.drawText(x, b + shift + a + fm.ascent(), name);
        p.restore();
    }
}

// ---- the edit ---------------------------------------------------------------

TsncCustomCurrencyEdit::TsncCustomCurrencyEdit(QWidget *parent)
    : SncCellControl(parent)
    , m_symbol(QStringLiteral("￥"))
{
    setFocusPolicy(Qt::StrongFocus);
    // With the input method off, keys come to keyPressEvent as key events rather than composed
    // input method text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

TsncCustomCurrencyEdit::~TsncCustomCurrencyEdit() = default;

QRect TsncCustomCurrencyEdit::clientRect() const
{
    const int b = frameWidth();
    return rect().adjusted(b, b, -b, -b);
}

void TsncCustomCurrencyEdit::setCurrencySymbol(const QString &v)
{
    m_symbol = v;
    redrawCells();
}

void TsncCustomCurrencyEdit::setCurrencySymbolAligned(bool v)
{
    m_symbolAligned = v;
    redrawCells();
}

void TsncCustomCurrencyEdit::setFocusedColor(const QColor &v)
{
    m_focusedColor = v;
    update();
}

void TsncCustomCurrencyEdit::setNegativeColor(const QColor &v)
{
    m_negativeColor = v;
    // These settings change only how a negative amount looks, so a positive amount is not
    // repainted.
    if (m_entry.sign() < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setNegativeFont(const QFont &v)
{
    m_negativeFont = v;
    if (m_entry.sign() < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setShowNegativeColor(bool v)
{
    m_showNegativeColor = v;
    if (m_entry.sign() < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setShowNegativeFont(bool v)
{
    m_showNegativeFont = v;
    if (m_entry.sign() < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setShowNegativeSign(bool v)
{
    m_showNegativeSign = v;
    if (m_entry.sign() < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setZeroEmpty(bool v)
{
    m_zeroEmpty = v;
    redrawCells();
}

// ---- amount ---------------------------------------------------------------

void TsncCustomCurrencyEdit::setValue(double v)
{
    m_entry.setValue(v);
    redrawCells();
    // A programmatic set emits nothing and ends the edit cycle, so the next user change emits
    // OnBeforeChange again.
    m_editCycle = false;
}

void TsncCustomCurrencyEdit::setValueText(const QString &text)
{
    m_entry.setValueText(text);
    redrawCells();
    m_editCycle = false;
}

void TsncCustomCurrencyEdit::userChange(const QString &text, int sign)
{
    // OnBeforeChange fires before the amount is stored, so its handlers still read the old amount.
    if (!m_editCycle) {
        DoBeforeChange();
        m_editCycle = true;
    }
    m_entry.store(text, sign);
    redrawCells();
    DoChange();
}

void TsncCustomCurrencyEdit::apply(const SncAmountEntry::Change &change)
{
    // The caret moves before the change is stored, so both events already see the new caret cell.
    // A Change without a caret (the sign keys) leaves the caret where it is.
    if (change.caret)
        setCaret(*change.caret);
    userChange(change.text, change.sign);
}

void TsncCustomCurrencyEdit::DoBeforeChange()
{
    Q_EMIT OnBeforeChange(this);
}

void TsncCustomCurrencyEdit::DoMoveOut(int &key, Qt::KeyboardModifiers shift)
{
    Q_EMIT OnMoveOut(this, key, shift);
}

void TsncCustomCurrencyEdit::DoChange()
{
    Q_EMIT OnChange(this);
}

void TsncCustomCurrencyEdit::DoEnter()
{
    m_entry.setCaret(m_entry.unitsCell());
}

bool TsncCustomCurrencyEdit::DoExit()
{
    return true;
}

bool TsncCustomCurrencyEdit::DoSpecialKey(QKeyEvent *)
{
    return false;
}

// ---- cells ------------------------------------------------------------------

QColor TsncCustomCurrencyEdit::backgroundColor() const
{
    // Focus wins over the negative colour: a focused negative amount shows the focused colour.
    if (hasFocus())
        return m_focusedColor;
    if (m_entry.sign() < 0 && m_showNegativeColor)
        return m_negativeColor;
    return Color();
}

SncAmountEntry::Cells TsncCustomCurrencyEdit::layoutCells() const
{
    // hasFocus is passed as focused, so with ZeroEmpty a zero amount shows its digits only while
    // the edit has focus.
    return m_entry.cells(m_symbol, m_symbolAligned, m_showNegativeSign, m_zeroEmpty, hasFocus());
}

void TsncCustomCurrencyEdit::redrawCells()
{
    // Only the cell row changes; the frame stays.
    update(clientRect());
}

QRect TsncCustomCurrencyEdit::caretRect(int c) const
{
    const QRect cr = clientRect();
    const QFont f = (m_entry.sign() < 0 && m_showNegativeFont) ? m_negativeFont : font();
    const QFontMetrics fm(f);
    const SncCellGeometry g = geometryNow();
    const int caretWidth = fm.horizontalAdvance(QLatin1Char('0')) + 2;
    int y0 = 0;
    if (TextLayout() == tlCenter)
        y0 = (cr.height() - fm.height()) / 2 + 1;
    else if (TextLayout() == tlBottom)
        y0 = cr.height() - fm.height();
    // The bar sits on the row just below the text line, pulled up to the second-last client row so
    // both its pixels stay inside. With a 21-pixel client and a 17-pixel line: y0 = 3, and row 20
    // becomes 19.
    int row = fm.height() + y0;
    if (row >= cr.height() - 1)
        row = cr.height() - 2;
    // The bar is as wide as "0" plus two pixels and is centred in the cell; the rectangle is
    // returned in widget coordinates.
    const int x = g.cellLeft(c) + (g.cellWidth - caretWidth) / 2;
    return QRect(cr.left() + x, cr.top() + row, caretWidth, 2);
}

void TsncCustomCurrencyEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect cr = clientRect();
    const QColor bg = backgroundColor();

    // Frame: a sunken client edge, or a plain border.
    if (BorderStyle() == bsSingle) {
        if (Ctl3D()) {
            const int W = width(), H = height();
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawLine(0, 0, W - 2, 0);
            p.drawLine(0, 0, 0, H - 2);
            p.setPen(QColor(0, 0, 0));
            p.drawLine(1, 1, W - 3, 1);
            p.drawLine(1, 1, 1, H - 3);
            p.setPen(QColor(255, 255, 255));
            p.drawLine(0, H - 1, W - 1, H - 1);
            p.drawLine(W - 1, 0, W - 1, H - 1);
            p.setPen(QColor(0xC0, 0xC0, 0xC0));
            p.drawLine(1, H - 2, W - 2, H - 2);
            p.drawLine(W - 2, 1, W - 2, H - 2);
        } else {
            p.setPen(QColor(0, 0, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(0, 0, width() - 1, height() - 1));
        }
    }

    // From here on the painter is clipped to the client and its origin is the client's corner.
    p.setClipRect(cr);
    p.translate(cr.topLeft());
    p.fillRect(QRect(0, 0, cr.width(), cr.height()), bg);
    const SncCellGeometry g = geometryNow();
    g.drawGridLines(p, 0, cr.height(), GridLineColor(), DecimalSeparatorColor(), KilobitSeparatorColor());

    // The characters, each centred as if it were as wide as "0".
    const QFont f = (m_entry.sign() < 0 && m_showNegativeFont) ? m_negativeFont : font();
    p.setFont(f);
    const QFontMetrics fm(f);
    int y0 = 0;
    if (TextLayout() == tlCenter)
        y0 = (cr.height() - fm.height()) / 2 + 1;
    else if (TextLayout() == tlBottom)
        y0 = cr.height() - fm.height();
    const int zeroWidth = fm.horizontalAdvance(QLatin1Char('0'));
    p.setPen(palette().color(QPalette::Text));
    const SncAmountEntry::Cells cells = layoutCells();
    for (int i = 0; i < DigitalNumber(); ++i) {
        const QString &t = cells.texts.at(i);
        if (t.isEmpty())
            continue;
        if (i == cells.symbolCell) {
            // The symbol cell 0 takes the left margin too.
            const int w = fm.horizontalAdvance(t);
            if (i == 0) {
                p.save();
                p.setClipRect(QRect(0, 0, g.cellWidth + g.margin, cr.height()), Qt::IntersectClip);
                // The span of margin plus cell is r + w wide, so its centred text starts at r / 2
                // + (w - width) / 2.
                p.drawText(g.margin / 2 + (g.cellWidth - w) / 2, y0 + fm.ascent(), t);
                p.restore();
            } else {
                p.save();
                p.setClipRect(QRect(g.cellLeft(i), 0, g.cellWidth, cr.height()), Qt::IntersectClip);
                p.drawText(g.cellLeft(i) + (g.cellWidth - w) / 2, y0 + fm.ascent(), t);
                p.restore();
            }
            continue;
        }
        p.save();
        p.setClipRect(QRect(g.cellLeft(i), 0, g.cellWidth, cr.height()), Qt::IntersectClip);
        // Centring by the width of "0" keeps the digits of a proportional font in line from cell
        // to cell.
        p.drawText(g.cellLeft(i) + (g.cellWidth - zeroWidth) / 2, y0 + fm.ascent(), t);
        p.restore();
    }

    // The caret: an inverted bar under the caret cell.
    if (m_caretShown && hasFocus() && m_entry.caret() >= 0 && m_entry.caret() < DigitalNumber()) {
        // The transform is reset because caretRect already adds the client corner. XOR with the
        // background colour inverts the bar against whatever lies beneath.
        p.resetTransform();
        p.setClipping(false);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caretRect(m_entry.caret()), Color());
    }
}

// ---- caret and focus --------------------------------------------------------

void TsncCustomCurrencyEdit::setCaret(int c)
{
    // A moved caret shows at once in its new cell.
    update(caretRect(m_entry.caret()));
    // Both the old and the new rectangle are repainted, so the bar leaves its old cell.
    m_entry.setCaret(c);
    if (hasFocus())
        m_caretShown = true;
    update(caretRect(m_entry.caret()));
}

void TsncCustomCurrencyEdit::showCaret(bool on)
{
    if (m_caretShown == on)
        return;
    m_caretShown = on;
    update(caretRect(m_entry.caret()));
}

void TsncCustomCurrencyEdit::timerEvent(QTimerEvent *e)
{
    // The blink timer, started at 500 ms on focus in, toggles the bar; other timers go on to
    // QWidget.
    if (e->timerId() == m_blink.timerId()) {
        showCaret(!m_caretShown);
        return;
    }
    QWidget::timerEvent(e);
}

void TsncCustomCurrencyEdit::focusInEvent(QFocusEvent *e)
{
    // Coming back to an active window is no new entry into the control.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        DoEnter();
    // When the mouse brought the focus, the press that follows counts as the focusing click in
    // mousePressEvent.
    m_focusByMouse = e->reason() == Qt::MouseFocusReason;
    QWidget::focusInEvent(e);
    update();
    m_blink.start(500, this);
    // The flag is cleared first so that showCaret sees a change and paints the bar at once.
    m_caretShown = false;
    showCaret(true);
}

void TsncCustomCurrencyEdit::focusOutEvent(QFocusEvent *e)
{
    m_focusByMouse = false;
    QWidget::focusOutEvent(e);
    m_blink.stop();
    showCaret(false);
    // The full repaint brings back the unfocused background and, with ZeroEmpty, the empty cells
    // of a zero amount.
    update();
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        DoExit();
}

// ---- keys ---------------------------------------------------------------------

void TsncCustomCurrencyEdit::keyPressEvent(QKeyEvent *e)
{
    if (DoSpecialKey(e))
        return;
    // The handlers are tried in this order. Each returns true for every key it owns, even a key
    // that changes nothing, so such keys never reach QWidget.
    if (handleNavigation(e) || handleEditing(e) || handleDigit(e)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TsncCustomCurrencyEdit::moveOut(QKeyEvent *e)
{
    // With move-out off, keys that would leave the control are still consumed and do nothing.
    if (!m_moveOutAllowed)
        return;
    // Right and Down go to the next control, Left and Up to the previous one; the focus moves
    // before OnMoveOut is emitted.
    const bool next = e->key() == Qt::Key_Right || e->key() == Qt::Key_Down;
    focusNextPrevChild(next);
    int key = e->key();
    DoMoveOut(key, e->modifiers() & ~Qt::KeypadModifier);
}

bool TsncCustomCurrencyEdit::handleNavigation(QKeyEvent *e)
{
    using Move = SncAmountEntry::Move;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // Ctrl changes Left and Right only as the sole modifier; Ctrl+Shift+Left moves like plain
    // Left.
    const bool exactlyCtrl = mods == Qt::ControlModifier;
    Move move;
    switch (e->key()) {
    case Qt::Key_Home:
        move = Move::Home;
        break;
    case Qt::Key_End:
        move = Move::End;
        break;
    case Qt::Key_Left:
        move = exactlyCtrl ? Move::CtrlLeft : Move::Left;
        break;
    case Qt::Key_Right:
        move = exactlyCtrl ? Move::CtrlRight : Move::Right;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveOut(e);
        return true;
    default:
        return false;
    }
    // nullopt means the caret is already at the edge for this key, so the key leaves the control
    // instead.
    if (const std::optional<int> c = m_entry.navigate(move))
        setCaret(*c);
    else
        moveOut(e);
    return true;
}

bool TsncCustomCurrencyEdit::handleEditing(QKeyEvent *e)
{
    using Edit = SncAmountEntry::Edit;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();

    if (key == Qt::Key_Period && (keypad || mods == Qt::NoModifier)) {
        if (const std::optional<int> c = m_entry.pointCaret())
            setCaret(*c);
        return true;
    }
    if (key == Qt::Key_Comma && !keypad && mods == Qt::NoModifier)
        return true; // the keypad separator: nothing
    // Plus is the keypad plus, or Shift with the plus key or the "=" key; minus needs the keypad
    // or no modifier.
    Edit what;
    if (key == Qt::Key_Backspace)
        what = Edit::Backspace;
    else if (key == Qt::Key_Delete && mods == Qt::NoModifier)
        what = Edit::Delete;
    else if (key == Qt::Key_Delete && mods == Qt::ControlModifier)
        what = Edit::CtrlDelete;
    else if (key == Qt::Key_Delete)
        return true; // other modifiers: nothing
    else if (key == Qt::Key_Plus && (keypad || mods == Qt::ShiftModifier))
        what = Edit::Plus;
    else if (key == Qt::Key_Equal && mods == Qt::ShiftModifier)
        what = Edit::Plus;
    else if (key == Qt::Key_Minus && (keypad || mods == Qt::NoModifier))
        what = Edit::Minus;
    else
        return false;
    // A refused edit (read-only, or plus on a positive amount) still consumes the key.
    if (const std::optional<SncAmountEntry::Change> change = m_entry.edit(what))
        apply(*change);
    return true;
}

bool TsncCustomCurrencyEdit::handleDigit(QKeyEvent *e)
{
    // Digits are read from the key's text, so both main-row and keypad digits count.
    const QString text = e->text();
    if (text.size() != 1 || text.at(0) < QLatin1Char('0') || text.at(0) > QLatin1Char('9'))
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // A refused digit (read-only, or MaxLength integer digits reached) still consumes the key.
    if (const std::optional<SncAmountEntry::Change> change = m_entry.typeDigit(text.at(0)))
        apply(*change);
    return true;
}

// ---- mouse --------------------------------------------------------------------

void TsncCustomCurrencyEdit::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    // The flag is read and cleared before any return, so only the first press after mouse focus is
    // a focusing click.
    const bool focusing = m_focusByMouse;
    m_focusByMouse = false;
    if (e->button() != Qt::LeftButton || !hasFocus())
        return;
    const QRect cr = clientRect();
    // The hit test uses client coordinates. With 123.45 in 10 cells and 2 decimals, F = 5: a
    // focusing click on cell 2 puts the caret on 5. A later click there puts it on 4, where a
    // typed digit becomes the new leading digit.
    const int i = geometryNow().hitCell(e->position().toPoint().x() - cr.left());
    if (const std::optional<int> c = m_entry.clickCaret(i, focusing))
        setCaret(*c);
}

#include "moc_sncCurrency.cpp"
