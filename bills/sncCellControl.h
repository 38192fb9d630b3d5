#pragma once
// What the amount header (TsncCurrencyLabel) and the amount edit
// (TsncCustomCurrencyEdit) share: the row of digit cells, its geometry and the
// eleven properties that lay the row out and colour it.
//
// Cell geometry: D cells numbered 0 .. D-1 from the left, k of them decimal
// cells; U = D - k - 1 is the units cell (元). Every property a form layout sets
// is a Q_PROPERTY under its design name.
#include <QColor>
#include <QWidget>

class QPainter;

// Cell geometry shared by the header and the edit: w = cell width, r = spare
// pixels on the left, g = grid-line width, x0 = left edge of the inside.
struct SncCellGeometry
{
    int digits = 10;   // D
    int decimals = 2;  // k
    int lineWidth = 1; // g
    int cellWidth = 0; // w
    int margin = 0;    // r
    int x0 = 0;        // frame width on the left (header) or 0 (edit client)

    // Computes w and r from the inside width; cellWidthProperty < 0 = automatic.
    static SncCellGeometry compute(int digits, int decimals, int lineWidth, int cellWidthProperty,
                                   int insideWidth, int x0);
    int cellLeft(int i) const { return x0 + margin + i * (cellWidth + lineWidth); }
    // The cell a point hits, or -1 (grid lines and the left margin hit no cell).
    int hitCell(int x) const;
    // Draws the D-1 vertical grid lines from top to bottom (inclusive-exclusive).
    void drawGridLines(QPainter &p, int top, int bottom, const QColor &gridColor,
                       const QColor &decimalColor, const QColor &kilobitColor) const;
    // The colour class of the line between cell i-1 and cell i.
    enum LineKind { GridLine, DecimalLine, KilobitLine };
    LineKind lineKind(int i) const;
};

class SncCellControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int CellWidth READ CellWidth WRITE setCellWidth)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE setCtl3D)
    Q_PROPERTY(int DecimalNumber READ DecimalNumber WRITE setDecimalNumber)
    Q_PROPERTY(QColor DecimalSeparatorColor READ DecimalSeparatorColor WRITE setDecimalSeparatorColor)
    Q_PROPERTY(int DigitalNumber READ DigitalNumber WRITE setDigitalNumber)
    Q_PROPERTY(QColor GridLineColor READ GridLineColor WRITE setGridLineColor)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE setGridLineWidth)
    Q_PROPERTY(QColor KilobitSeparatorColor READ KilobitSeparatorColor WRITE setKilobitSeparatorColor)
    Q_PROPERTY(TTextLayout TextLayout READ TextLayout WRITE setTextLayout)

public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    explicit SncCellControl(QWidget *parent = nullptr);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle v);
    int CellWidth() const { return m_cellWidth; }
    void setCellWidth(int v);
    QColor Color() const { return m_color; }
    void setColor(const QColor &v);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool v);
    int DecimalNumber() const { return m_decimals; }
    void setDecimalNumber(int v); // taken when the control accepts it (acceptDecimals)
    QColor DecimalSeparatorColor() const { return m_decimalColor; }
    void setDecimalSeparatorColor(const QColor &v);
    int DigitalNumber() const { return m_digits; }
    void setDigitalNumber(int v); // taken when the control accepts it (acceptDigits)
    QColor GridLineColor() const { return m_gridColor; }
    void setGridLineColor(const QColor &v);
    int GridLineWidth() const { return m_lineWidth; }
    void setGridLineWidth(int v);
    QColor KilobitSeparatorColor() const { return m_kilobitColor; }
    void setKilobitSeparatorColor(const QColor &v);
    TTextLayout TextLayout() const { return m_textLayout; }
    void setTextLayout(TTextLayout v);

    // Frame width b: 0 without border, 1 plain, 2 sunken.
    int frameWidth() const;

    QSize sizeHint() const override { return QSize(121, 25); }

protected:
    // A new cell count or decimal count is taken only when these say so; the
    // control brings its own state in line before they return true.
    virtual bool acceptDecimals(int v) = 0;
    virtual bool acceptDigits(int v) = 0;
    // The part repainted when the text layout changes.
    virtual QRect cellsRect() const { return rect(); }

    // The cell geometry over the inside of the frame, the first cell at x0 + r.
    SncCellGeometry cellGeometry(int x0) const;
    // The vertical offset of a text line of height lineHeight in an inside of
    // height insideHeight, after the text layout.
    int textOffset(int insideHeight, int lineHeight) const;
    // A fixed cell width fixes the width of the control, in a layout or not.
    void fitSize();

private:
    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    int m_cellWidth = -1;
    QColor m_color;
    int m_decimals = 2;
    int m_digits = 10;
    QColor m_decimalColor = QColor(255, 0, 0);
    QColor m_gridColor = QColor(0xC0, 0xC0, 0xC0);
    int m_lineWidth = 1;
    QColor m_kilobitColor = QColor(0, 0, 0);
    TTextLayout m_textLayout = tlCenter;
    bool m_fixedWidth = false;
};
