#pragma once
// Digit-cell amount controls: the row of place names printed above the boxes of
// a bank form (TsncCurrencyLabel) and the amount edit in which an amount is
// typed digit by digit into the same boxes (TsncCustomCurrencyEdit; its
// data-aware descendant TsncDBCurrencyEdit lives in sncDBCurrency.h). Both stand
// on SncCellControl (the cells and their eleven layout properties); the edit's
// digit-entry rules are SncAmountEntry.
#include "bills/sncAmountEntry.h"
#include "bills/sncCellControl.h"

#include <QBasicTimer>
#include <QFont>
#include <QStringList>

class TsncCurrencyLabel : public SncCellControl
{
    Q_OBJECT
    Q_PROPERTY(QStringList DecimalSymbols READ DecimalSymbols WRITE setDecimalSymbols)
    Q_PROPERTY(QStringList DigitalSymbols READ DigitalSymbols WRITE setDigitalSymbols)

public:
    explicit TsncCurrencyLabel(QWidget *parent = nullptr);

    QStringList DecimalSymbols() const { return m_decimalSymbols; }
    void setDecimalSymbols(const QStringList &v);
    QStringList DigitalSymbols() const { return m_digitalSymbols; }
    void setDigitalSymbols(const QStringList &v);

    // The place name each cell shows, left to right ("" for a blank cell).
    QStringList cellTexts() const;
    SncCellGeometry geometryNow() const { return cellGeometry(frameWidth()); }

protected:
    bool acceptDecimals(int v) override; // 0 <= v <= DigitalNumber
    bool acceptDigits(int v) override;   // v >= DecimalNumber
    void paintEvent(QPaintEvent *) override;

private:
    QStringList m_decimalSymbols;
    QStringList m_digitalSymbols;
};

// The amount edit. The amount is kept exactly as decimal digits (never as a
// binary fraction), so every amount the cells can hold is stored as typed.
class TsncCustomCurrencyEdit : public SncCellControl
{
    Q_OBJECT
    Q_PROPERTY(QString CurrencySymbol READ CurrencySymbol WRITE setCurrencySymbol)
    Q_PROPERTY(bool CurrencySymbolAligned READ CurrencySymbolAligned WRITE setCurrencySymbolAligned)
    Q_PROPERTY(QColor FocusedColor READ FocusedColor WRITE setFocusedColor)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(bool MoveOutAllowed READ MoveOutAllowed WRITE setMoveOutAllowed)
    Q_PROPERTY(QColor NegativeColor READ NegativeColor WRITE setNegativeColor)
    Q_PROPERTY(QFont NegativeFont READ NegativeFont WRITE setNegativeFont)
    Q_PROPERTY(bool ShowNegativeColor READ ShowNegativeColor WRITE setShowNegativeColor)
    Q_PROPERTY(bool ShowNegativeFont READ ShowNegativeFont WRITE setShowNegativeFont)
    Q_PROPERTY(bool ShowNegativeSign READ ShowNegativeSign WRITE setShowNegativeSign)
    Q_PROPERTY(bool ZeroEmpty READ ZeroEmpty WRITE setZeroEmpty)
    Q_PROPERTY(double Value READ Value WRITE setValue)

public:
    explicit TsncCustomCurrencyEdit(QWidget *parent = nullptr);
    ~TsncCustomCurrencyEdit() override;

    QString CurrencySymbol() const { return m_symbol; }
    void setCurrencySymbol(const QString &v);
    bool CurrencySymbolAligned() const { return m_symbolAligned; }
    void setCurrencySymbolAligned(bool v);
    QColor FocusedColor() const { return m_focusedColor; }
    void setFocusedColor(const QColor &v);
    int MaxLength() const { return m_entry.maxLength(); }
    void setMaxLength(int v) { m_entry.setMaxLength(v); } // taken when 0 <= v <= 18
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
    bool ZeroEmpty() const { return m_zeroEmpty; }
    void setZeroEmpty(bool v);

    // The amount: sign x magnitude. Writing it is the programmatic set (no event).
    double Value() const { return m_entry.value(); }
    void setValue(double v);
    // The same amount as exact decimal text ("-123.45", "0").
    QString valueText() const { return m_entry.valueText(); }
    void setValueText(const QString &text);

    // What the cells show now, left to right ("" for an empty cell), the symbol
    // and a sign included; and the caret cell (may be -1 before the first cell).
    QStringList cellTexts() const { return layoutCells().texts; }
    int caretCell() const { return m_entry.caret(); }
    bool caretShown() const { return m_caretShown; }
    bool isReadOnlyNow() const { return m_entry.readOnly(); }
    SncCellGeometry geometryNow() const { return cellGeometry(0); }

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

    void setInternalReadOnly(bool v) { m_entry.setReadOnly(v); }

    bool acceptDecimals(int v) override { return m_entry.setDecimals(v); } // 0 <= v < DigitalNumber
    bool acceptDigits(int v) override { return m_entry.setDigits(v); }     // DecimalNumber < v <= 18
    QRect cellsRect() const override { return clientRect(); }

    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    SncAmountEntry::Cells layoutCells() const;
    QColor backgroundColor() const;
    QRect clientRect() const;
    QRect caretRect(int c) const;
    void redrawCells();
    void showCaret(bool on);
    void userChange(const QString &text, int sign);
    void apply(const SncAmountEntry::Change &change);
    bool handleNavigation(QKeyEvent *e);
    bool handleEditing(QKeyEvent *e);
    bool handleDigit(QKeyEvent *e);
    void moveOut(QKeyEvent *e);
    void setCaret(int c);

    SncAmountEntry m_entry;
    QString m_symbol;
    bool m_symbolAligned = false;
    QColor m_focusedColor = QColor(255, 255, 0);
    bool m_moveOutAllowed = false;
    QColor m_negativeColor = QColor(255, 0, 0);
    QFont m_negativeFont;
    bool m_showNegativeColor = false;
    bool m_showNegativeFont = false;
    bool m_showNegativeSign = true;
    bool m_zeroEmpty = true;

    bool m_caretShown = false;
    bool m_editCycle = false;
    bool m_focusByMouse = false;
    QBasicTimer m_blink;
};
