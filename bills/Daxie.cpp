/*
 * Turns amounts and dates into the capital words printed on bank bills. AmountToDaxie rounds the
 * amount to cents and splits the integer part into 亿, 万 and unit groups of four digits. Each group
 * is spelled with 仟/佰/拾 position words, and a run of zeros folds into one 零. 角 and 分 follow, then
 * 整 when no 分 ends the text. Any exception on the way gives empty text. DateToDaxie spells each
 * year digit, and takes the month and day from fixed word forms.
 */
#include "bills/Daxie.h"

#include "report/reportformat.h"

#include <cmath>

namespace {

const QString kDigits[10] = {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"),
                             QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
                             QStringLiteral("捌"), QStringLiteral("玖")};
const QChar kZero = u'零';

// The largest integer part the amount box of a bill holds (twelve digits, up to 千亿).
constexpr qint64 kMaxInteger = 999999999999LL;

// Example 1010.00: cents 101000, groups {0,0,1010}. The first two groups add nothing to an empty
// text, and the last gives 壹仟, 零, 壹拾 and then 元, so the result is 壹仟零壹拾元整.
QString amountWords(double amount)
{
    const bool negative = amount < 0;
    const auto cents = ReportFormat::roundToCents(std::fabs(amount));
    // A failed rounding and a zero amount both end here, so no text is ever just 整 or 负.
    if (!cents || *cents == 0)
        return {};
    // For 1010.05, cents 101005 splits into integer 1010 and fraction 5.
    const qint64 integer = *cents / 100;
    const int fraction = int(*cents % 100);
    if (integer > kMaxInteger)
        return {};

    static const QString positionWords[3] = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾")};
    static const QString groupWords[3] = {QStringLiteral("亿"), QStringLiteral("万"), QStringLiteral("元")};
    // Example 100000123 gives groups {1, 0, 123}, which spells 壹亿零壹佰贰拾叁元整.
    const qint64 groups[3] = {integer / 100000000, (integer % 100000000) / 10000, integer % 10000};

    QString w;
    for (int g = 0; g < 3; ++g) {
        const int value = int(groups[g]);
        const int digits[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
        for (int pos = 0; pos < 4; ++pos) {
            const int d = digits[pos];
            // A zero digit adds 零 only after some text and only once in a row, so leading zeros of
            // the first nonzero group write nothing.
            if (pos < 3) {
                if (d != 0)
                    w += kDigits[d] + positionWords[pos];
                else if (!w.isEmpty() && !w.endsWith(kZero))
                    w += kZero;
            } else if (d != 0) {
                w += kDigits[d] + groupWords[g];
            } else {
                // Trailing 零 is dropped before a group word. An all-zero group with nothing before
                // it adds no group word at all.
                while (w.endsWith(kZero))
                    w.chop(1);
                if (!w.isEmpty()) {
                    w += groupWords[g];
                    // 壹亿 with an empty 万 group: the 万 becomes the zero before the units.
                    if (g == 1 && w.size() >= 2 && w.at(w.size() - 2) == u'亿')
                        w[w.size() - 1] = kZero;
                }
            }
        }
    }

    const int tenths = fraction / 10;
    const int hundredths = fraction % 10;
    // With integer text, w ends in 元, and the character before it decides. For 10.50 that
    // character is 拾, so 零 goes in: 壹拾元零伍角整. For 0.50, w is empty and the result is 伍角整.
    if (tenths > 0) {
        if (w.size() >= 2) {
            const QChar before = w.at(w.size() - 2);
            if (before == u'拾' || before == u'佰' || before == u'仟' || before == u'万' || before == u'亿')
                w += kZero;
        }
        w += kDigits[tenths] + QStringLiteral("角");
    }
    // A missing 角 between 元 and 分 is written as 零. For example, 1.05 gives 壹元零伍分.
    if (hundredths > 0) {
        if (tenths == 0 && !w.isEmpty())
            w += kZero;
        w += kDigits[hundredths] + QStringLiteral("分");
    }
    // An amount ending in 分 takes no 整.
    if (!w.isEmpty() && !w.endsWith(u'分'))
        w += QStringLiteral("整");
    if (negative)
        w.prepend(QStringLiteral("负"));
    return w;
}

} // namespace

QString AmountToDaxie(double amount)
{
    // Any exception from rounding or building the words becomes empty text, never a thrown error.
    try {
        return amountWords(amount);
    } catch (...) {
        return {};
    }
}

DaxieDate DateToDaxie(const QDate &date)
{
    DaxieDate r;
    if (!date.isValid())
        return r;
    // Only digit characters are spelled, so a sign in the year text is skipped.
    for (const QChar c : QString::number(date.year()))
        if (c.isDigit())
            r.year += kDigits[c.digitValue()];
    const int m = date.month();
    if (m <= 9)
        r.month = kDigits[0] + kDigits[m];
    else
        r.month = m == 10 ? QStringLiteral("零壹拾") : m == 11 ? QStringLiteral("壹拾壹") : QStringLiteral("壹拾贰");
    // This table is indexed by day minus one. The date was checked as valid above, so the day lies
    // in 1..31.
    static const char16_t *const days[31] = {
        u"零壹", u"零贰", u"零叁", u"零肆", u"零伍", u"零陆", u"零柒", u"零捌", u"零玖", u"零壹拾",
        u"壹拾壹", u"壹拾贰", u"壹拾叁", u"壹拾肆", u"壹拾伍", u"壹拾陆", u"壹拾柒", u"壹拾捌", u"壹拾玖", u"零贰拾",
        u"贰拾壹", u"贰拾贰", u"贰拾叁", u"贰拾肆", u"贰拾伍", u"贰拾陆", u"贰拾柒", u"贰拾捌", u"贰拾玖", u"零叁拾",
        u"叁拾壹"};
    r.day = QString::fromUtf16(days[date.day() - 1]);
    return r;
}

// Gives the same three texts as the struct form, through out-parameters.
void DateToDaxie(const QDate &date, QString &year, QString &month, QString &day)
{
    const DaxieDate r = DateToDaxie(date);
    year = r.year;
    month = r.month;
    day = r.day;
}
