#pragma once
// The digit-entry rules of the amount edit, without a widget: the amount kept as
// exact decimal digits (never as a binary fraction), the caret cell, what each
// navigation, editing and digit key does to them, and what the cells show.
//
// The edit (TsncCustomCurrencyEdit) recognises the keys, asks this class what
// they do, moves its caret and applies the change as a user change (with its
// events); painting, focus and the blink timer stay with the edit.
//
// Notation: D cells, k decimals, U = D - k - 1 the units cell, T the number text
// (the magnitude with exactly k decimals), n its integer digits, F = U - n + 1
// the first digit cell.
#include <QString>
#include <QStringList>

#include <optional>

class SncAmountEntry
{
public:
    SncAmountEntry();

    // --- cells and limits; a value out of range is refused (false) and changes nothing
    int digits() const { return m_digits; }
    int decimals() const { return m_decimals; }
    bool setDigits(int d);   // k < d <= 18; the caret goes to U
    bool setDecimals(int k); // 0 <= k < D; the amount is rounded to k decimals, caret to U
    int maxLength() const { return m_maxLength; }
    bool setMaxLength(int n); // 0 <= n <= 18: typing stops at n integer digits
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }

    // --- the amount
    double value() const;
    QString valueText() const; // exact decimal text ("-123.45", "0")
    int sign() const { return m_sign; }
    QString magnitude() const { return m_magnitude; }
    bool isZero() const;
    // The programmatic set: stores the amount rounded to the decimals (text that is
    // no number reads as 0) and puts a caret left behind (c < F - 1) on U.
    void setValue(double v);
    void setValueText(const QString &text);
    // Stores a number text edited by a key (its integer part may be empty) with a sign.
    void store(const QString &editedText, int sign);

    // --- positions
    int caret() const { return m_caret; }
    void setCaret(int c) { m_caret = c; }
    int unitsCell() const { return m_digits - m_decimals - 1; }
    QString numberText() const; // T
    int intDigitCount() const;  // n
    int firstDigitCell() const; // F

    // --- what the cells show
    struct Cells
    {
        QStringList texts;   // one entry a cell, "" for an empty cell
        int symbolCell = -1; // the cell holding the currency symbol
    };
    // zeroEmpty and not focused: a zero amount shows empty cells.
    Cells cells(const QString &symbol, bool symbolAligned, bool showNegativeSign, bool zeroEmpty,
                bool focused) const;

    // --- keys. A result with a change carries the edited number text and sign,
    // to be stored by a user change after the caret has moved.
    struct Change
    {
        std::optional<int> caret; // the caret cell; nullopt: the caret is not moved
        QString text;
        int sign = 1;
    };
    enum class Move { Home, End, Left, Right, CtrlLeft, CtrlRight };
    // The caret cell after a navigation key, or nullopt when the key leaves the control.
    std::optional<int> navigate(Move key) const;

    enum class Edit { Backspace, Delete, CtrlDelete, Plus, Minus };
    // What an editing key does: nullopt when it changes nothing (read-only, "+" on a
    // positive amount). "." is no change: see pointCaret.
    std::optional<Change> edit(Edit key) const;
    // Where "." puts the caret, or nullopt when there are no decimals.
    std::optional<int> pointCaret() const;

    // What a digit key does; nullopt when it is refused (read-only, MaxLength).
    std::optional<Change> typeDigit(QChar digit) const;

    // The caret after a left click on cell hit (-1: no cell); focusing: the click
    // that brings the focus (entering put the caret on U).
    std::optional<int> clickCaret(int hit, bool focusing) const;

private:
    int m_digits = 10;
    int m_decimals = 2;
    int m_maxLength = 18;
    bool m_readOnly = false;
    QString m_magnitude = QStringLiteral("0"); // exact decimal digits, never negative
    int m_sign = 1;
    int m_caret = 7;
};
