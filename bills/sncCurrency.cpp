#include "bills/sncCurrency.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

int floorMod(int a, int b)
{
    const int m = a % b;
    return m < 0 ? m + b : m;
}

// ---- exact decimal text --------------------------------------------------
// A magnitude is kept as text: integer digits without leading zeros ("0" for
// none), optionally "." and fraction digits without trailing zeros.

QString canonical(const QString &text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? text : text.left(dot);
    QString fp = dot < 0 ? QString() : text.mid(dot + 1);
    int i = 0;
    while (i < ip.size() - 1 && ip.at(i) == QLatin1Char('0'))
        ++i;
    ip = ip.mid(i);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    while (!fp.isEmpty() && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    return fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp;
}

bool isDigits(const QString &s)
{
    for (QChar ch : s)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

bool isZeroText(const QString &mag)
{
    for (QChar ch : mag)
        if (ch != QLatin1Char('0') && ch != QLatin1Char('.'))
            return false;
    return true;
}

// Adds one unit in the last place of a string of digits ("999" -> "1000").
QString incrementDigits(QString digits)
{
    int i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    return digits;
}

// The number text T: at least one integer digit, exactly k decimals, rounded
// half away from zero, "." as the point when k > 0.
QString formatFixed(const QString &mag, int k)
{
    const int dot = mag.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? mag : mag.left(dot);
    QString fp = dot < 0 ? QString() : mag.mid(dot + 1);
    bool roundUp = fp.size() > k && fp.at(k) >= QLatin1Char('5');
    fp = fp.left(k).leftJustified(k, QLatin1Char('0'));
    if (roundUp) {
        QString all = incrementDigits(ip + fp);
        ip = all.left(all.size() - k);
        fp = all.right(k);
    }
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    return k > 0 ? ip + QLatin1Char('.') + fp : ip;
}

// The decimal text of a double's magnitude: its exact decimal expansion (so that
// rounding it to the cells' decimals rounds the stored value, as the capital
// words and the print do); beyond 1e15, where a double has no fraction, the
// shortest text that reads back to it.
QString fromDouble(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    const double m = std::fabs(v);
    if (m < 1e15) {
        char buf[128];
        const auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::fixed, 60);
        if (r.ec == std::errc())
            return canonical(QString::fromLatin1(buf, int(r.ptr - buf)));
    }
    return canonical(QString::number(m, 'f', QLocale::FloatingPointShortest));
}

// Reads back an edited number text (integer part possibly empty).
QString readBack(const QString &text)
{
    return canonical(text.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + text : text);
}

int defaultFrame(bool single, bool ctl3d)
{
    return single ? (ctl3d ? 2 : 1) : 0;
}

QColor windowColor()
{
    return QApplication::palette().color(QPalette::Base);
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
        const int x = cellLeft(i) - lineWidth;
        p.fillRect(QRect(x, top, lineWidth, bottom - top), c);
    }
}

// ---- the header ----------------------------------------------------------

TsncCurrencyLabel::TsncCurrencyLabel(QWidget *parent)
    : QWidget(parent)
    , m_color(windowColor())
{
    m_decimalSymbols = {QStringLiteral("角"), QStringLiteral("分")};
    m_digitalSymbols = {QStringLiteral("元"), QStringLiteral("十"), QStringLiteral("百"),
                        QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十"),
                        QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("亿"),
                        QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千"),
                        QStringLiteral("万")};
    setFocusPolicy(Qt::NoFocus);
    resize(121, 25);
}

void TsncCurrencyLabel::updateFrame()
{
    m_frame = defaultFrame(m_borderStyle == bsSingle, m_ctl3D);
}

void TsncCurrencyLabel::setBorderStyle(TBorderStyle v)
{
    m_borderStyle = v;
    updateFrame();
    fitSize();
    update();
}

void TsncCurrencyLabel::setCellWidth(int v)
{
    m_cellWidth = v;
    fitSize();
    update();
}

void TsncCurrencyLabel::setColor(const QColor &v)
{
    m_color = v;
    update();
}

void TsncCurrencyLabel::setCtl3D(bool v)
{
    m_ctl3D = v;
    if (m_borderStyle == bsSingle)
        updateFrame();
    fitSize();
    update();
}

void TsncCurrencyLabel::setDecimalNumber(int v)
{
    if (v < 0 || v > m_digits)
        return;
    m_decimals = v;
    update();
}

void TsncCurrencyLabel::setDecimalSeparatorColor(const QColor &v)
{
    m_decimalColor = v;
    update();
}

void TsncCurrencyLabel::setDecimalSymbols(const QStringList &v)
{
    m_decimalSymbols = v;
    update();
}

void TsncCurrencyLabel::setDigitalNumber(int v)
{
    if (v < m_decimals)
        return;
    m_digits = v;
    fitSize();
    update();
}

void TsncCurrencyLabel::setDigitalSymbols(const QStringList &v)
{
    m_digitalSymbols = v;
    update();
}

void TsncCurrencyLabel::setGridLineColor(const QColor &v)
{
    m_gridColor = v;
    update();
}

void TsncCurrencyLabel::setGridLineWidth(int v)
{
    m_lineWidth = v;
    fitSize();
    update();
}

void TsncCurrencyLabel::setKilobitSeparatorColor(const QColor &v)
{
    m_kilobitColor = v;
    update();
}

void TsncCurrencyLabel::setTextLayout(TTextLayout v)
{
    m_textLayout = v;
    update();
}

SncCellGeometry TsncCurrencyLabel::geometryNow() const
{
    return SncCellGeometry::compute(m_digits, m_decimals, m_lineWidth, m_cellWidth,
                                    width() - 2 * m_frame, m_frame);
}

QStringList TsncCurrencyLabel::cellTexts() const
{
    QStringList cells;
    const int u = m_digits - m_decimals - 1;
    for (int j = 0; j < m_digits; ++j) {
        QString name;
        if (j <= u) {
            if (u - j < m_digitalSymbols.size())
                name = m_digitalSymbols.at(u - j);
        } else if (j - u - 1 < m_decimalSymbols.size()) {
            name = m_decimalSymbols.at(j - u - 1);
        }
        cells << name;
    }
    return cells;
}

void TsncCurrencyLabel::fitSize()
{
    if (m_cellWidth < 0) {
        if (m_fixedWidth) {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
            m_fixedWidth = false;
        }
        return;
    }
    // A fixed cell width fixes the width of the header, in a layout or not.
    setFixedWidth(std::max(0, m_cellWidth * m_digits + (m_digits - 1) * m_lineWidth + 2 * m_frame));
    m_fixedWidth = true;
}

void TsncCurrencyLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    const int b = m_frame;

    if (m_borderStyle == bsSingle && m_ctl3D) {
        // Sunken three-colour frame; every polyline leaves out its last point.
        auto poly = [&p](const QColor &c, QList<QPoint> pts) {
            p.setPen(QPen(c, 1));
            for (int i = 0; i + 1 < pts.size(); ++i) {
                QPoint a = pts[i], z = pts[i + 1];
                // draw from a towards z, z itself excluded
                QPoint step((z.x() > a.x()) - (z.x() < a.x()), (z.y() > a.y()) - (z.y() < a.y()));
                QPoint end = z - step;
                if (end != a - step)
                    p.drawLine(a, end);
            }
        };
        p.fillRect(QRect(b, b, W - 2 * b, H - 2 * b), m_color);
        poly(QColor(0x80, 0x80, 0x80), {QPoint(0, H - 1), QPoint(0, 0), QPoint(W, 0)});
        poly(QColor(0, 0, 0), {QPoint(1, H - 2), QPoint(1, 1), QPoint(W - 1, 1)});
        poly(QColor(255, 255, 255), {QPoint(0, H - 1), QPoint(W - 1, H - 1), QPoint(W - 1, -1)});
        poly(QColor(0xC0, 0xC0, 0xC0), {QPoint(0, H - 2), QPoint(W - 2, H - 2), QPoint(W - 2, 0)});
    } else {
        p.fillRect(rect(), m_color);
        p.setPen(QPen(m_borderStyle == bsSingle ? QColor(0, 0, 0) : m_color, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, W - 1, H - 1));
    }

    if (m_digits <= 0)
        return;
    const SncCellGeometry g = geometryNow();
    g.drawGridLines(p, b, H - b, m_gridColor, m_decimalColor, m_kilobitColor);

    if (m_digitalSymbols.isEmpty() && m_decimalSymbols.isEmpty())
        return;
    p.setFont(font());
    const QFontMetrics fm(font());
    // Every name is measured with the font's line height, so the first name
    // (or, without digit names, the first decimal name) gives the same offset.
    const int th = fm.height();
    int a = 0;
    if (m_textLayout == tlCenter)
        a = (H - 2 * b - th) / 2 + 1;
    else if (m_textLayout == tlBottom)
        a = H - 2 * b - th;

    const QStringList names = cellTexts();
    const int u = m_digits - m_decimals - 1;
    p.setPen(palette().color(QPalette::WindowText));
    for (int j = 0; j < m_digits; ++j) {
        const QString &name = names.at(j);
        const int left = g.cellLeft(j);
        const int shift = j > u ? 1 : 0; // decimal names one pixel right and down
        const QRect clip(QPoint(left + shift, b + shift), QPoint(left + g.cellWidth - 1, H - b - 1));
        if (name.isEmpty() || clip.width() <= 0 || clip.height() <= 0)
            continue;
        p.save();
        p.setClipRect(clip);
        p.fillRect(clip, m_color);
        const int x = left + shift + (g.cellWidth - fm.horizontalAdvance(name)) / 2;
        p.drawText(x, b + shift + a + fm.ascent(), name);
        p.restore();
    }
}

// ---- the edit ---------------------------------------------------------------

TsncCustomCurrencyEdit::TsncCustomCurrencyEdit(QWidget *parent)
    : QWidget(parent)
    , m_color(windowColor())
    , m_symbol(QStringLiteral("￥"))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(121, 25);
    m_caret = unitsCell();
}

TsncCustomCurrencyEdit::~TsncCustomCurrencyEdit() = default;

int TsncCustomCurrencyEdit::frameWidth() const
{
    return defaultFrame(m_borderStyle == bsSingle, m_ctl3D);
}

QRect TsncCustomCurrencyEdit::clientRect() const
{
    const int b = frameWidth();
    return rect().adjusted(b, b, -b, -b);
}

void TsncCustomCurrencyEdit::fitSize()
{
    if (m_cellWidth < 0) {
        if (m_fixedWidth) {
            setMinimumWidth(0);
            setMaximumWidth(QWIDGETSIZE_MAX);
            m_fixedWidth = false;
        }
        return;
    }
    // A fixed cell width fixes the width of the control, in a layout or not.
    setFixedWidth(m_cellWidth * m_digits + (m_digits - 1) * m_lineWidth + 2 * frameWidth());
    m_fixedWidth = true;
}

void TsncCustomCurrencyEdit::setBorderStyle(TBorderStyle v)
{
    m_borderStyle = v;
    fitSize();
    update();
}

void TsncCustomCurrencyEdit::setCellWidth(int v)
{
    m_cellWidth = v;
    fitSize();
    update();
}

void TsncCustomCurrencyEdit::setColor(const QColor &v)
{
    m_color = v;
    update();
}

void TsncCustomCurrencyEdit::setCtl3D(bool v)
{
    m_ctl3D = v;
    fitSize();
    update();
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

void TsncCustomCurrencyEdit::setDecimalNumber(int v)
{
    if (v < 0 || v >= m_digits)
        return;
    m_decimals = v;
    storeText(m_magnitude, m_sign);
    m_caret = unitsCell();
    update();
}

void TsncCustomCurrencyEdit::setDecimalSeparatorColor(const QColor &v)
{
    m_decimalColor = v;
    update();
}

void TsncCustomCurrencyEdit::setDigitalNumber(int v)
{
    // At least one integer cell: the units cell.
    if (v <= m_decimals || v > 18)
        return;
    m_digits = v;
    m_caret = unitsCell();
    fitSize();
    update();
}

void TsncCustomCurrencyEdit::setFocusedColor(const QColor &v)
{
    m_focusedColor = v;
    update();
}

void TsncCustomCurrencyEdit::setGridLineColor(const QColor &v)
{
    m_gridColor = v;
    update();
}

void TsncCustomCurrencyEdit::setGridLineWidth(int v)
{
    m_lineWidth = v;
    fitSize();
    update();
}

void TsncCustomCurrencyEdit::setKilobitSeparatorColor(const QColor &v)
{
    m_kilobitColor = v;
    update();
}

void TsncCustomCurrencyEdit::setMaxLength(int v)
{
    if (v < 0 || v > 18)
        return;
    m_maxLength = v;
}

void TsncCustomCurrencyEdit::setNegativeColor(const QColor &v)
{
    m_negativeColor = v;
    if (m_sign < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setNegativeFont(const QFont &v)
{
    m_negativeFont = v;
    if (m_sign < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setShowNegativeColor(bool v)
{
    m_showNegativeColor = v;
    if (m_sign < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setShowNegativeFont(bool v)
{
    m_showNegativeFont = v;
    if (m_sign < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setShowNegativeSign(bool v)
{
    m_showNegativeSign = v;
    if (m_sign < 0)
        redrawCells();
}

void TsncCustomCurrencyEdit::setTextLayout(TTextLayout v)
{
    m_textLayout = v;
    redrawCells();
}

void TsncCustomCurrencyEdit::setZeroEmpty(bool v)
{
    m_zeroEmpty = v;
    redrawCells();
}

// ---- amount ---------------------------------------------------------------

double TsncCustomCurrencyEdit::Value() const
{
    const double m = m_magnitude.toDouble();
    return m_sign < 0 ? -m : m;
}

QString TsncCustomCurrencyEdit::valueText() const
{
    return m_sign < 0 ? QLatin1Char('-') + m_magnitude : m_magnitude;
}

void TsncCustomCurrencyEdit::storeText(const QString &magnitude, int sign)
{
    // The amount holds what the cells show: rounded to the decimal cells, half
    // away from zero, so that Value() is the amount on screen.
    m_magnitude = canonical(formatFixed(canonical(magnitude), m_decimals));
    m_sign = (sign < 0 && !isZeroText(m_magnitude)) ? -1 : 1;
}

void TsncCustomCurrencyEdit::setValue(double v)
{
    setValueText(fromDouble(v).prepend(v < 0 ? QStringLiteral("-") : QString()));
}

void TsncCustomCurrencyEdit::setValueText(const QString &text)
{
    QString t = text.trimmed();
    int sign = 1;
    if (t.startsWith(QLatin1Char('-'))) {
        sign = -1;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    const QString ip = dot < 0 ? t : t.left(dot);
    const QString fp = dot < 0 ? QString() : t.mid(dot + 1);
    if (!isDigits(ip) || !isDigits(fp) || (ip.isEmpty() && fp.isEmpty()))
        t = QStringLiteral("0");
    storeText(ip.isEmpty() ? QLatin1Char('0') + t : t, sign);
    if (m_caret < firstDigitCell() - 1)
        m_caret = unitsCell();
    redrawCells();
    m_editCycle = false;
}

void TsncCustomCurrencyEdit::userChange(const QString &text, int sign)
{
    if (!m_editCycle) {
        DoBeforeChange();
        m_editCycle = true;
    }
    storeText(readBack(text), sign);
    redrawCells();
    DoChange();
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
    m_caret = unitsCell();
}

bool TsncCustomCurrencyEdit::DoExit()
{
    return true;
}

bool TsncCustomCurrencyEdit::DoSpecialKey(QKeyEvent *)
{
    return false;
}

QString TsncCustomCurrencyEdit::numberText() const
{
    return formatFixed(m_magnitude, m_decimals);
}

int TsncCustomCurrencyEdit::intDigitCount() const
{
    const QString t = numberText();
    return t.size() - (m_decimals > 0 ? 1 + m_decimals : 0);
}

int TsncCustomCurrencyEdit::firstDigitCell() const
{
    return unitsCell() - intDigitCount() + 1;
}

// ---- cells ------------------------------------------------------------------

QColor TsncCustomCurrencyEdit::backgroundColor() const
{
    if (hasFocus())
        return m_focusedColor;
    if (m_sign < 0 && m_showNegativeColor)
        return m_negativeColor;
    return m_color;
}

SncCellGeometry TsncCustomCurrencyEdit::geometryNow() const
{
    return SncCellGeometry::compute(m_digits, m_decimals, m_lineWidth, m_cellWidth, clientRect().width(), 0);
}

QStringList TsncCustomCurrencyEdit::cellTexts() const
{
    return layoutCells().texts;
}

TsncCustomCurrencyEdit::CellLayout TsncCustomCurrencyEdit::layoutCells() const
{
    CellLayout out;
    const int D = m_digits;
    const int k = m_decimals;
    const int p = k > 0 ? 1 : 0;
    const int U = unitsCell();
    out.texts = QStringList(QList<QString>(D));
    if (m_zeroEmpty && isZeroText(m_magnitude) && !hasFocus())
        return out;

    QString s = numberText();
    if (m_sign < 0 && m_showNegativeSign)
        s.prepend(QLatin1Char('-'));
    int n = s.size() - p;
    if (!m_symbol.isEmpty() && n >= D) {
        s = QString(D - k - 1, QLatin1Char('*')) + QString(p, QLatin1Char('.')) + QString(k, QLatin1Char('*'));
        n = D - 1;
    } else if (m_symbol.isEmpty() && n > D) {
        s = QString(D - k, QLatin1Char('*')) + QString(p, QLatin1Char('.')) + QString(k, QLatin1Char('*'));
        n = D;
    }
    if (!m_symbol.isEmpty()) {
        const int sc = D - n - 1;
        out.symbolCell = (m_symbolAligned || sc == 0) ? 0 : sc;
        out.texts[out.symbolCell] = m_symbol;
    }
    const QString intPart = s.left(n - k);
    for (int i = 1; i <= intPart.size(); ++i)
        out.texts[D - n - 1 + i] = intPart.at(i - 1);
    for (int j = 1; j <= k; ++j)
        out.texts[U + j] = s.at(s.size() - k + j - 1);
    return out;
}

void TsncCustomCurrencyEdit::redrawCells()
{
    // Only the cell row changes; the frame stays.
    update(clientRect());
}

QRect TsncCustomCurrencyEdit::caretRect(int c) const
{
    const QRect cr = clientRect();
    const QFont f = (m_sign < 0 && m_showNegativeFont) ? m_negativeFont : font();
    const QFontMetrics fm(f);
    const SncCellGeometry g = geometryNow();
    const int caretWidth = fm.horizontalAdvance(QLatin1Char('0')) + 2;
    int y0 = 0;
    if (m_textLayout == tlCenter)
        y0 = (cr.height() - fm.height()) / 2 + 1;
    else if (m_textLayout == tlBottom)
        y0 = cr.height() - fm.height();
    int row = fm.height() + y0;
    if (row >= cr.height() - 1)
        row = cr.height() - 2;
    const int x = g.cellLeft(c) + (g.cellWidth - caretWidth) / 2;
    return QRect(cr.left() + x, cr.top() + row, caretWidth, 2);
}

void TsncCustomCurrencyEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect cr = clientRect();
    const QColor bg = backgroundColor();

    // Frame: a sunken client edge, or a plain border.
    if (m_borderStyle == bsSingle) {
        if (m_ctl3D) {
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

    p.setClipRect(cr);
    p.translate(cr.topLeft());
    p.fillRect(QRect(0, 0, cr.width(), cr.height()), bg);
    const SncCellGeometry g = geometryNow();
    g.drawGridLines(p, 0, cr.height(), m_gridColor, m_decimalColor, m_kilobitColor);

    // The characters, each centred as if it were as wide as "0".
    const QFont f = (m_sign < 0 && m_showNegativeFont) ? m_negativeFont : font();
    p.setFont(f);
    const QFontMetrics fm(f);
    int y0 = 0;
    if (m_textLayout == tlCenter)
        y0 = (cr.height() - fm.height()) / 2 + 1;
    else if (m_textLayout == tlBottom)
        y0 = cr.height() - fm.height();
    const int zeroWidth = fm.horizontalAdvance(QLatin1Char('0'));
    p.setPen(palette().color(QPalette::Text));
    const CellLayout cells = layoutCells();
    for (int i = 0; i < m_digits; ++i) {
        const QString &t = cells.texts.at(i);
        if (t.isEmpty())
            continue;
        if (i == cells.symbolCell) {
            // The symbol cell 0 takes the left margin too.
            const int w = fm.horizontalAdvance(t);
            if (i == 0) {
                p.save();
                p.setClipRect(QRect(0, 0, g.cellWidth + g.margin, cr.height()), Qt::IntersectClip);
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
        p.drawText(g.cellLeft(i) + (g.cellWidth - zeroWidth) / 2, y0 + fm.ascent(), t);
        p.restore();
    }

    // The caret: an inverted bar under the caret cell.
    if (m_caretShown && hasFocus() && m_caret >= 0 && m_caret < m_digits) {
        p.resetTransform();
        p.setClipping(false);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caretRect(m_caret), m_color);
    }
}

// ---- caret and focus --------------------------------------------------------

void TsncCustomCurrencyEdit::setCaret(int c)
{
    // A moved caret shows at once in its new cell.
    update(caretRect(m_caret));
    m_caret = c;
    if (hasFocus())
        m_caretShown = true;
    update(caretRect(m_caret));
}

void TsncCustomCurrencyEdit::showCaret(bool on)
{
    if (m_caretShown == on)
        return;
    m_caretShown = on;
    update(caretRect(m_caret));
}

void TsncCustomCurrencyEdit::timerEvent(QTimerEvent *e)
{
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
    m_focusByMouse = e->reason() == Qt::MouseFocusReason;
    QWidget::focusInEvent(e);
    update();
    m_blink.start(500, this);
    m_caretShown = false;
    showCaret(true);
}

void TsncCustomCurrencyEdit::focusOutEvent(QFocusEvent *e)
{
    m_focusByMouse = false;
    QWidget::focusOutEvent(e);
    m_blink.stop();
    showCaret(false);
    update();
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        DoExit();
}

// ---- keys ---------------------------------------------------------------------

void TsncCustomCurrencyEdit::keyPressEvent(QKeyEvent *e)
{
    if (DoSpecialKey(e))
        return;
    if (handleNavigation(e) || handleEditing(e) || handleDigit(e)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TsncCustomCurrencyEdit::moveOut(QKeyEvent *e)
{
    if (!m_moveOutAllowed)
        return;
    const bool next = e->key() == Qt::Key_Right || e->key() == Qt::Key_Down;
    focusNextPrevChild(next);
    int key = e->key();
    DoMoveOut(key, e->modifiers() & ~Qt::KeypadModifier);
}

bool TsncCustomCurrencyEdit::handleNavigation(QKeyEvent *e)
{
    const int D = m_digits;
    const int U = unitsCell();
    const int F = firstDigitCell();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool exactlyCtrl = mods == Qt::ControlModifier;
    int c = m_caret;
    switch (e->key()) {
    case Qt::Key_Home:
        c = F - 1;
        break;
    case Qt::Key_End:
        c = D - 1;
        break;
    case Qt::Key_Left:
        if (!exactlyCtrl) {
            if (c > F - 1)
                --c;
            else
                return moveOut(e), true;
        } else {
            if (c <= F - 1)
                return moveOut(e), true;
            if (c <= U)
                c = std::max(c - 3 + floorMod(U - c, 3), F - 1);
            else if (c == U + 1)
                c = U;
            else
                c = c - 1 - floorMod(c - U - 2, 3);
        }
        break;
    case Qt::Key_Right:
        if (!exactlyCtrl) {
            if (c < D - 1)
                ++c;
            else
                return moveOut(e), true;
        } else {
            if (c >= D - 1)
                return moveOut(e), true;
            if (c < U)
                c = c + 1 + floorMod(U - c + 2, 3);
            else if (c == U)
                c = U + 1;
            else
                c = std::min(c + 3 - floorMod(c - U - 1, 3), D - 1);
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveOut(e);
        return true;
    default:
        return false;
    }
    setCaret(c);
    return true;
}

bool TsncCustomCurrencyEdit::handleEditing(QKeyEvent *e)
{
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    const int U = unitsCell();
    const int k = m_decimals;

    enum { None, Backspace, Delete, CtrlDelete, Plus, Minus, Point, Separator } what = None;
    if (key == Qt::Key_Backspace)
        what = Backspace;
    else if (key == Qt::Key_Delete && mods == Qt::NoModifier)
        what = Delete;
    else if (key == Qt::Key_Delete && mods == Qt::ControlModifier)
        what = CtrlDelete;
    else if (key == Qt::Key_Delete)
        return true; // other modifiers: nothing
    else if (key == Qt::Key_Plus && (keypad || mods == Qt::ShiftModifier))
        what = Plus;
    else if (key == Qt::Key_Equal && mods == Qt::ShiftModifier)
        what = Plus;
    else if (key == Qt::Key_Minus && (keypad || mods == Qt::NoModifier))
        what = Minus;
    else if (key == Qt::Key_Period && (keypad || mods == Qt::NoModifier))
        what = Point;
    else if (key == Qt::Key_Comma && !keypad && mods == Qt::NoModifier)
        what = Separator;
    if (what == None)
        return false;
    if (what == Separator)
        return true;
    if (what == Point) {
        if (k > 0)
            setCaret(m_caret <= U ? U + 1 : U);
        return true;
    }
    if (m_readOnly)
        return true;

    const QString t = numberText();
    QString ip = k > 0 ? t.left(t.size() - k - 1) : t;
    QString fp = k > 0 ? t.right(k) : QString();
    const int F = U - ip.size() + 1;
    int c = m_caret;

    switch (what) {
    case Backspace:
        if (c <= U) {
            if (c > F) {
                ip.remove(c - 1 - F, 1);
            } else if (c == F) {
                ip.remove(0, 1);
                if (c < U)
                    ++c;
            } else if (c < U) {
                ++c;
            }
        } else if (c > U + 1) {
            fp.remove(c - U - 2, 1);
            --c;
        } else {
            fp.remove(0, 1);
        }
        break;
    case Delete:
        if (c <= U) {
            if (c >= F)
                ip.remove(c - F, 1);
            if (c < U)
                ++c;
        } else {
            fp.remove(c - U - 1, 1);
        }
        break;
    case CtrlDelete:
        c = U;
        ip = QStringLiteral("0");
        fp.clear();
        break;
    case Plus:
        if (m_sign < 0)
            userChange(m_magnitude, 1);
        return true;
    case Minus:
        userChange(m_magnitude, -m_sign);
        return true;
    default:
        return true;
    }
    setCaret(c);
    userChange(fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp, m_sign);
    return true;
}

bool TsncCustomCurrencyEdit::handleDigit(QKeyEvent *e)
{
    const QString text = e->text();
    if (text.size() != 1 || text.at(0) < QLatin1Char('0') || text.at(0) > QLatin1Char('9'))
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int n = intDigitCount();
    if (m_readOnly || n >= m_maxLength)
        return true;

    const int U = unitsCell();
    const int k = m_decimals;
    const QString t = numberText();
    QString ip = k > 0 ? t.left(t.size() - k - 1) : t;
    QString fp = k > 0 ? t.right(k) : QString();
    const int F = U - ip.size() + 1;
    int c = m_caret;
    if (c <= U && ip == QLatin1String("0")) {
        // A zero integer part is replaced by the first digit, wherever the caret
        // stands among the integer cells (a second click may have put it left of
        // the "0"): typing 500 gives 500.00, not 5000.00. The caret goes to the
        // units cell, so the next digits follow it.
        ip = text;
        c = U;
    } else if (c <= U) {
        // A caret further left than the cell before the first digit (left behind
        // by removing a leading digit) types in front of the first digit.
        if (c < F - 1)
            c = F - 1;
        ip.insert(c - F + 1, text);
    } else {
        fp.insert(c - U - 1, text);
        if (fp.size() > k)
            fp.chop(1);
        if (c < m_digits - 1)
            ++c;
    }
    setCaret(c);
    userChange(fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp, m_sign);
    return true;
}

// ---- mouse --------------------------------------------------------------------

void TsncCustomCurrencyEdit::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    const bool focusing = m_focusByMouse;
    m_focusByMouse = false;
    if (e->button() != Qt::LeftButton || !hasFocus())
        return;
    const QRect cr = clientRect();
    const int i = geometryNow().hitCell(e->position().toPoint().x() - cr.left());
    const int F = firstDigitCell();
    if (focusing) {
        // The click that brought the focus: units cell unless a cell was hit.
        setCaret(i >= 0 ? std::max(i, F) : unitsCell());
    } else if (i >= 0) {
        setCaret(std::max(i, F - 1));
    }
}

#include "moc_sncCurrency.cpp"
