#include "bills/sncAmountEntry.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

int floorMod(int a, int b)
{
    const int m = a % b;
    return m < 0 ? m + b : m;
}

// ---- exact decimal text --------------------------------------------------
// A magnitude is kept as text: integer digits without leading zeros ("0" for
// none), optionally "." and fraction digits without trailing zeros.

// A fixed text with 'decimals' fraction digits split into its integer and
// fraction digits, and put together again ("" fraction: no point).
std::pair<QString, QString> splitFixed(const QString &t, int decimals)
{
    if (decimals <= 0)
        return {t, QString()};
    return {t.left(t.size() - decimals - 1), t.right(decimals)};
}

QString joinFixed(const QString &ip, const QString &fp)
{
    return fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp;
}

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
    return joinFixed(ip, fp);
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

} // namespace

SncAmountEntry::SncAmountEntry()
{
    m_caret = unitsCell();
}

// ---- cells and limits ---------------------------------------------------------

bool SncAmountEntry::setDigits(int d)
{
    // At least one integer cell: the units cell.
    if (d <= m_decimals || d > 18)
        return false;
    m_digits = d;
    m_caret = unitsCell();
    return true;
}

bool SncAmountEntry::setDecimals(int k)
{
    if (k < 0 || k >= m_digits)
        return false;
    m_decimals = k;
    store(m_magnitude, m_sign);
    m_caret = unitsCell();
    return true;
}

bool SncAmountEntry::setMaxLength(int n)
{
    if (n < 0 || n > 18)
        return false;
    m_maxLength = n;
    return true;
}

// ---- the amount ---------------------------------------------------------------

double SncAmountEntry::value() const
{
    const double m = m_magnitude.toDouble();
    return m_sign < 0 ? -m : m;
}

QString SncAmountEntry::valueText() const
{
    return m_sign < 0 ? QLatin1Char('-') + m_magnitude : m_magnitude;
}

bool SncAmountEntry::isZero() const
{
    return isZeroText(m_magnitude);
}

void SncAmountEntry::store(const QString &editedText, int sign)
{
    // The amount holds what the cells show: rounded to the decimal cells, half
    // away from zero, so that value() is the amount on screen.
    m_magnitude = canonical(formatFixed(readBack(editedText), m_decimals));
    m_sign = (sign < 0 && !isZeroText(m_magnitude)) ? -1 : 1;
}

void SncAmountEntry::setValue(double v)
{
    setValueText(fromDouble(v).prepend(v < 0 ? QStringLiteral("-") : QString()));
}

void SncAmountEntry::setValueText(const QString &text)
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
    store(ip.isEmpty() ? QLatin1Char('0') + t : t, sign);
    if (m_caret < firstDigitCell() - 1)
        m_caret = unitsCell();
}

// ---- positions ------------------------------------------------------------------

QString SncAmountEntry::numberText() const
{
    return formatFixed(m_magnitude, m_decimals);
}

int SncAmountEntry::intDigitCount() const
{
    const QString t = numberText();
    return t.size() - (m_decimals > 0 ? 1 + m_decimals : 0);
}

int SncAmountEntry::firstDigitCell() const
{
    return unitsCell() - intDigitCount() + 1;
}

// ---- what the cells show ----------------------------------------------------------

SncAmountEntry::Cells SncAmountEntry::cells(const QString &symbol, bool symbolAligned, bool showNegativeSign,
                                            bool zeroEmpty, bool focused) const
{
    Cells out;
    const int D = m_digits;
    const int k = m_decimals;
    const int p = k > 0 ? 1 : 0;
    const int U = unitsCell();
    out.texts = QStringList(QList<QString>(D));
    if (zeroEmpty && isZero() && !focused)
        return out;

    QString s = numberText();
    if (m_sign < 0 && showNegativeSign)
        s.prepend(QLatin1Char('-'));
    int n = s.size() - p;
    if (!symbol.isEmpty() && n >= D) {
        s = QString(D - k - 1, QLatin1Char('*')) + QString(p, QLatin1Char('.')) + QString(k, QLatin1Char('*'));
        n = D - 1;
    } else if (symbol.isEmpty() && n > D) {
        s = QString(D - k, QLatin1Char('*')) + QString(p, QLatin1Char('.')) + QString(k, QLatin1Char('*'));
        n = D;
    }
    if (!symbol.isEmpty()) {
        const int sc = D - n - 1;
        out.symbolCell = (symbolAligned || sc == 0) ? 0 : sc;
        out.texts[out.symbolCell] = symbol;
    }
    const QString intPart = s.left(n - k);
    for (int i = 1; i <= intPart.size(); ++i)
        out.texts[D - n - 1 + i] = intPart.at(i - 1);
    for (int j = 1; j <= k; ++j)
        out.texts[U + j] = s.at(s.size() - k + j - 1);
    return out;
}

// ---- keys -----------------------------------------------------------------------------

std::optional<int> SncAmountEntry::navigate(Move key) const
{
    const int D = m_digits;
    const int U = unitsCell();
    const int F = firstDigitCell();
    int c = m_caret;
    switch (key) {
    case Move::Home:
        return F - 1;
    case Move::End:
        return D - 1;
    case Move::Left:
        if (c > F - 1)
            return c - 1;
        return std::nullopt;
    case Move::CtrlLeft:
        if (c <= F - 1)
            return std::nullopt;
        if (c <= U)
            return std::max(c - 3 + floorMod(U - c, 3), F - 1);
        if (c == U + 1)
            return U;
        return c - 1 - floorMod(c - U - 2, 3);
    case Move::Right:
        if (c < D - 1)
            return c + 1;
        return std::nullopt;
    case Move::CtrlRight:
        if (c >= D - 1)
            return std::nullopt;
        if (c < U)
            return c + 1 + floorMod(U - c + 2, 3);
        if (c == U)
            return U + 1;
        return std::min(c + 3 - floorMod(c - U - 1, 3), D - 1);
    }
    return std::nullopt;
}

std::optional<int> SncAmountEntry::pointCaret() const
{
    if (m_decimals <= 0)
        return std::nullopt;
    return m_caret <= unitsCell() ? unitsCell() + 1 : unitsCell();
}

std::optional<SncAmountEntry::Change> SncAmountEntry::edit(Edit key) const
{
    if (m_readOnly)
        return std::nullopt;
    if (key == Edit::Plus) {
        if (m_sign < 0)
            return Change{std::nullopt, m_magnitude, 1};
        return std::nullopt;
    }
    if (key == Edit::Minus)
        return Change{std::nullopt, m_magnitude, -m_sign};

    const int U = unitsCell();
    const int k = m_decimals;
    auto [ip, fp] = splitFixed(numberText(), k);
    const int F = U - ip.size() + 1;
    int c = m_caret;

    switch (key) {
    case Edit::Backspace:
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
    case Edit::Delete:
        if (c <= U) {
            if (c >= F)
                ip.remove(c - F, 1);
            if (c < U)
                ++c;
        } else {
            fp.remove(c - U - 1, 1);
        }
        break;
    case Edit::CtrlDelete:
        c = U;
        ip = QStringLiteral("0");
        fp.clear();
        break;
    case Edit::Plus:
    case Edit::Minus:
        break;
    }
    return Change{c, joinFixed(ip, fp), m_sign};
}

std::optional<SncAmountEntry::Change> SncAmountEntry::typeDigit(QChar digit) const
{
    if (m_readOnly || intDigitCount() >= m_maxLength)
        return std::nullopt;

    const int U = unitsCell();
    const int k = m_decimals;
    auto [ip, fp] = splitFixed(numberText(), k);
    const int F = U - ip.size() + 1;
    int c = m_caret;
    if (c <= U && ip == QLatin1String("0")) {
        // A zero integer part is replaced by the first digit, wherever the caret
        // stands among the integer cells (a second click may have put it left of
        // the "0"): typing 500 gives 500.00, not 5000.00. The caret goes to the
        // units cell, so the next digits follow it.
        ip = digit;
        c = U;
    } else if (c <= U) {
        // A caret further left than the cell before the first digit (left behind
        // by removing a leading digit) types in front of the first digit.
        if (c < F - 1)
            c = F - 1;
        ip.insert(c - F + 1, digit);
    } else {
        fp.insert(c - U - 1, digit);
        if (fp.size() > k)
            fp.chop(1);
        if (c < m_digits - 1)
            ++c;
    }
    return Change{c, joinFixed(ip, fp), m_sign};
}

std::optional<int> SncAmountEntry::clickCaret(int hit, bool focusing) const
{
    const int F = firstDigitCell();
    if (focusing)
        return hit >= 0 ? std::max(hit, F) : unitsCell();
    if (hit >= 0)
        return std::max(hit, F - 1);
    return std::nullopt;
}
