#pragma once
// Digit-cell amount controls: the row of place names printed above the boxes of
// a bank form (TsncCurrencyLabel) and the amount edit in which an amount is
// typed digit by digit into the same boxes (TsncCustomCurrencyEdit; its
// data-aware descendant TsncDBCurrencyEdit lives in sncDBCurrency.h and is made
// available through this header too).
//
// Cell geometry, common to both: D cells numbered 0 .. D-1 from the left, k of
// them decimal cells; U = D - k - 1 is the units cell (元). Every property a
// form layout sets is a Q_PROPERTY under its design name.
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QStringList>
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

class TsncCurrencyLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int CellWidth READ CellWidth WRITE setCellWidth)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE setCtl3D)
    Q_PROPERTY(int DecimalNumber READ DecimalNumber WRITE setDecimalNumber)
    Q_PROPERTY(QColor DecimalSeparatorColor READ DecimalSeparatorColor WRITE setDecimalSeparatorColor)
    Q_PROPERTY(QStringList DecimalSymbols READ DecimalSymbols WRITE setDecimalSymbols)
    Q_PROPERTY(int DigitalNumber READ DigitalNumber WRITE setDigitalNumber)
    Q_PROPERTY(QStringList DigitalSymbols READ DigitalSymbols WRITE setDigitalSymbols)
    Q_PROPERTY(QColor GridLineColor READ GridLineColor WRITE setGridLineColor)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE setGridLineWidth)
    Q_PROPERTY(QColor KilobitSeparatorColor READ KilobitSeparatorColor WRITE setKilobitSeparatorColor)
    Q_PROPERTY(TTextLayout TextLayout READ TextLayout WRITE setTextLayout)

public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    explicit TsncCurrencyLabel(QWidget *parent = nullptr);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle v);
    int CellWidth() const { return m_cellWidth; }
    void setCellWidth(int v);
    QColor Color() const { return m_color; }
    void setColor(const QColor &v);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool v);
    int DecimalNumber() const { return m_decimals; }
    void setDecimalNumber(int v); // taken when 0 <= v <= DigitalNumber
    QColor DecimalSeparatorColor() const { return m_decimalColor; }
    void setDecimalSeparatorColor(const QColor &v);
    QStringList DecimalSymbols() const { return m_decimalSymbols; }
    void setDecimalSymbols(const QStringList &v);
    int DigitalNumber() const { return m_digits; }
    void setDigitalNumber(int v); // taken when v >= DecimalNumber
    QStringList DigitalSymbols() const { return m_digitalSymbols; }
    void setDigitalSymbols(const QStringList &v);
    QColor GridLineColor() const { return m_gridColor; }
    void setGridLineColor(const QColor &v);
    int GridLineWidth() const { return m_lineWidth; }
    void setGridLineWidth(int v);
    QColor KilobitSeparatorColor() const { return m_kilobitColor; }
    void setKilobitSeparatorColor(const QColor &v);
    TTextLayout TextLayout() const { return m_textLayout; }
    void setTextLayout(TTextLayout v);

    // Frame width b: 0 without border, 1 plain, 2 sunken.
    int frameWidth() const { return m_frame; }
    // The place name each cell shows, left to right ("" for a blank cell).
    QStringList cellTexts() const;
    SncCellGeometry geometryNow() const;

    QSize sizeHint() const override { return QSize(121, 25); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void updateFrame();
    void fitSize();

    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    int m_frame = 2;
    int m_cellWidth = -1;
    int m_decimals = 2;
    int m_digits = 10;
    int m_lineWidth = 1;
    QColor m_color;
    QColor m_decimalColor = QColor(255, 0, 0);
    QColor m_gridColor = QColor(0xC0, 0xC0, 0xC0);
    QColor m_kilobitColor = QColor(0, 0, 0);
    QStringList m_decimalSymbols;
    QStringList m_digitalSymbols;
    TTextLayout m_textLayout = tlCenter;
    bool m_fixedWidth = false;
};

// The amount edit. The amount is kept exactly as decimal digits (never as a
// binary fraction), so every amount the cells can hold is stored as typed.
class TsncCustomCurrencyEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int CellWidth READ CellWidth WRITE setCellWidth)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE setCtl3D)
    Q_PROPERTY(QString CurrencySymbol READ CurrencySymbol WRITE setCurrencySymbol)
    Q_PROPERTY(bool CurrencySymbolAligned READ CurrencySymbolAligned WRITE setCurrencySymbolAligned)
    Q_PROPERTY(int DecimalNumber READ DecimalNumber WRITE setDecimalNumber)
    Q_PROPERTY(QColor DecimalSeparatorColor READ DecimalSeparatorColor WRITE setDecimalSeparatorColor)
    Q_PROPERTY(int DigitalNumber READ DigitalNumber WRITE setDigitalNumber)
    Q_PROPERTY(QColor FocusedColor READ FocusedColor WRITE setFocusedColor)
    Q_PROPERTY(QColor GridLineColor READ GridLineColor WRITE setGridLineColor)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE setGridLineWidth)
    Q_PROPERTY(QColor KilobitSeparatorColor READ KilobitSeparatorColor WRITE setKilobitSeparatorColor)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(bool MoveOutAllowed READ MoveOutAllowed WRITE setMoveOutAllowed)
    Q_PROPERTY(QColor NegativeColor READ NegativeColor WRITE setNegativeColor)
    Q_PROPERTY(QFont NegativeFont READ NegativeFont WRITE setNegativeFont)
    Q_PROPERTY(bool ShowNegativeColor READ ShowNegativeColor WRITE setShowNegativeColor)
    Q_PROPERTY(bool ShowNegativeFont READ ShowNegativeFont WRITE setShowNegativeFont)
    Q_PROPERTY(bool ShowNegativeSign READ ShowNegativeSign WRITE setShowNegativeSign)
    Q_PROPERTY(TTextLayout TextLayout READ TextLayout WRITE setTextLayout)
    Q_PROPERTY(bool ZeroEmpty READ ZeroEmpty WRITE setZeroEmpty)
    Q_PROPERTY(double Value READ Value WRITE setValue)

public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    explicit TsncCustomCurrencyEdit(QWidget *parent = nullptr);
    ~TsncCustomCurrencyEdit() override;

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle v);
    int CellWidth() const { return m_cellWidth; }
    void setCellWidth(int v);
    QColor Color() const { return m_color; }
    void setColor(const QColor &v);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool v);
    QString CurrencySymbol() const { return m_symbol; }
    void setCurrencySymbol(const QString &v);
    bool CurrencySymbolAligned() const { return m_symbolAligned; }
    void setCurrencySymbolAligned(bool v);
    int DecimalNumber() const { return m_decimals; }
    void setDecimalNumber(int v); // taken when 0 <= v < DigitalNumber
    QColor DecimalSeparatorColor() const { return m_decimalColor; }
    void setDecimalSeparatorColor(const QColor &v);
    int DigitalNumber() const { return m_digits; }
    void setDigitalNumber(int v); // taken when DecimalNumber < v <= 18
    QColor FocusedColor() const { return m_focusedColor; }
    void setFocusedColor(const QColor &v);
    QColor GridLineColor() const { return m_gridColor; }
    void setGridLineColor(const QColor &v);
    int GridLineWidth() const { return m_lineWidth; }
    void setGridLineWidth(int v);
    QColor KilobitSeparatorColor() const { return m_kilobitColor; }
    void setKilobitSeparatorColor(const QColor &v);
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int v); // taken when 0 <= v <= 18
    bool MoveOutAllowed() const { return m_moveOutAllowed; }
    void setMoveOutAllowed(bool v) { m_moveOutAllowed = v; }
    QColor NegativeColor() const { return m_negativeColor; }
    void setNegativeColor(const QColor &v);
    QFont NegativeFont() const { return m_negativeFont; }
    void setNegativeFont(const QFont &v);
    bool ShowNegativeColor() const { return m_showNegativeColor; }
    void setShowNegativeColor(bool v);
    bool ShowNegativeFont() const { return m_showNegativeFont; }
    void setShowNegativeFont(bool v);
    bool ShowNegativeSign() const { return m_showNegativeSign; }
    void setShowNegativeSign(bool v);
    TTextLayout TextLayout() const { return m_textLayout; }
    void setTextLayout(TTextLayout v);
    bool ZeroEmpty() const { return m_zeroEmpty; }
    void setZeroEmpty(bool v);

    // The amount: sign x magnitude. Writing it is the programmatic set (no event).
    double Value() const;
    void setValue(double v);
    // The same amount as exact decimal text ("-123.45", "0").
    QString valueText() const;
    void setValueText(const QString &text);

    // What the cells show now, left to right ("" for an empty cell), the symbol
    // and a sign included; and the caret cell (may be -1 before the first cell).
    QStringList cellTexts() const;
    int caretCell() const { return m_caret; }
    bool caretShown() const { return m_caretShown; }
    bool isReadOnlyNow() const { return m_readOnly; }
    SncCellGeometry geometryNow() const;

    QSize sizeHint() const override { return QSize(121, 25); }

Q_SIGNALS:
    // First user change of an edit cycle, before it is applied.
    void OnBeforeChange(QObject *sender);
    // After every user change.
    void OnChange(QObject *sender);
    // An arrow key left the control (only with MoveOutAllowed).
    void OnMoveOut(QObject *sender, int &key, Qt::KeyboardModifiers shift);

protected:
    virtual void DoBeforeChange();
    virtual void DoMoveOut(int &key, Qt::KeyboardModifiers shift);
    virtual void DoChange();
    // Entering: caret to the units cell. The data-aware edit re-reads its field.
    virtual void DoEnter();
    // Leaving; returns false to keep the focus (a failed write).
    virtual bool DoExit();
    // Keys the descendant consumes before the editing rules (Esc).
    virtual bool DoSpecialKey(QKeyEvent *e);

    void setInternalReadOnly(bool v) { m_readOnly = v; }

    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    struct CellLayout
    {
        QStringList texts;   // one entry a cell
        int symbolCell = -1; // the cell holding the currency symbol
    };
    CellLayout layoutCells() const;
    QColor backgroundColor() const;
    int frameWidth() const;
    QRect clientRect() const;
    QRect caretRect(int c) const;
    void fitSize();
    void redrawCells();
    void showCaret(bool on);
    void storeText(const QString &magnitude, int sign);
    void userChange(const QString &text, int sign);
    bool handleNavigation(QKeyEvent *e);
    bool handleEditing(QKeyEvent *e);
    bool handleDigit(QKeyEvent *e);
    void moveOut(QKeyEvent *e);
    void setCaret(int c);
    QString numberText() const; // T: the magnitude with exactly k decimals
    int firstDigitCell() const; // F
    int unitsCell() const { return m_digits - m_decimals - 1; }
    int intDigitCount() const;  // n

    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    int m_cellWidth = -1;
    QColor m_color;
    QString m_symbol;
    bool m_symbolAligned = false;
    int m_decimals = 2;
    int m_digits = 10;
    QColor m_decimalColor = QColor(255, 0, 0);
    QColor m_focusedColor = QColor(255, 255, 0);
    QColor m_gridColor = QColor(0xC0, 0xC0, 0xC0);
    int m_lineWidth = 1;
    QColor m_kilobitColor = QColor(0, 0, 0);
    int m_maxLength = 18;
    bool m_moveOutAllowed = false;
    QColor m_negativeColor = QColor(255, 0, 0);
    QFont m_negativeFont;
    bool m_showNegativeColor = false;
    bool m_showNegativeFont = false;
    bool m_showNegativeSign = true;
    TTextLayout m_textLayout = tlCenter;
    bool m_zeroEmpty = true;

    QString m_magnitude = QStringLiteral("0"); // exact decimal digits, never negative
    int m_sign = 1;
    int m_caret = 0;
    bool m_caretShown = false;
    bool m_editCycle = false;
    bool m_readOnly = false;
    bool m_focusByMouse = false;
    bool m_fixedWidth = false;
    QBasicTimer m_blink;
};

#include "bills/sncDBCurrency.h"
