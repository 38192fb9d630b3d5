// Capital money and date words.
#include "bills/Daxie.h"
#include "report/reportformat.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestDaxie : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amount_data();
    void amount();
    void cents_data();
    void cents();
    void date_data();
    void date();
    void everyDayAndMonth();
};

void TestDaxie::amount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    // Each row pairs an amount with its expected capital words; an empty string means no words are
    // written: zero, an amount that rounds to zero cents, or one that reaches 1,000,000,000,000.00
    // after rounding.
    const struct { double a; const char *w; } rows[] = {
        {0, ""},
        {0.01, "壹分"},
        {0.1, "壹角整"},
        {0.55, "伍角伍分"},
        {1, "壹元整"},
        {1.05, "壹元零伍分"},
        {1.5, "壹元伍角整"},
        {10, "壹拾元整"},
        {10.5, "壹拾元零伍角整"},
        {10.05, "壹拾元零伍分"},
        {101, "壹佰零壹元整"},
        {1010, "壹仟零壹拾元整"},
        {10001, "壹万零壹元整"},
        {100005, "壹拾万零伍元整"},
        {110000, "壹拾壹万元整"},
        {20000000.5, "贰仟万元零伍角整"},
        {100000000, "壹亿元整"},
        {100000001, "壹亿零壹元整"},
        {100010000, "壹亿零壹万元整"},
        {1000000000, "壹拾亿元整"},
        {1002003004.05, "壹拾亿零贰佰万叁仟零肆元零伍分"},
        {1234567890.12, "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元零壹角贰分"},
        {2147483647.99, "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒元玖角玖分"},
        {-1, "负壹元整"},
        {-0.5, "负伍角整"},
        // Rounding on the stored value, half away from zero.
        {0.005, "壹分"},
        {0.004, ""},
        {2.675, "贰元陆角柒分"},
        {0.125, "壹角叁分"},     // an exact tie: away from zero (printf's even rule gives 0.12)
        {1.125, "壹元壹角叁分"},
        {-0.125, "负壹角叁分"},
        {1.115, "壹元壹角壹分"},  // stored below 1.115; x*100 rounds up to 111.5 and would give 1.12
        {-0.004, ""},            // rounds to nothing: no lone sign
        // Beyond the 32-bit integer part: up to the twelve-digit amount box.
        {2147483648.0, "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾捌元整"},
        {3000000000.0, "叁拾亿元整"},
        {100000000000.0, "壹仟亿元整"},
        {300000000000.5, "叁仟亿元零伍角整"},
        {500000000010.0, "伍仟亿零壹拾元整"},
        {909090909090.09, "玖仟零玖拾亿玖仟零玖拾万玖仟零玖拾元零玖分"},
        {999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {-999999999999.99, "负玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {1000000000000.0, ""},
        {999999999999.996, ""},   // rounds up to 1,000,000,000,000.00
        {1e300, ""},
    };
    // Each row is named by its amount to three decimals, so a failure reads as "2.675" rather than
    // a row index.
    for (const auto &r : rows)
        QTest::addRow("%.3f", r.a) << r.a << QString::fromUtf8(r.w);
    // NaN and infinity get names of their own and, like the amounts too large for the box, expect
    // no words.
    QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::addRow("inf") << std::numeric_limits<double>::infinity() << QString();
}

void TestDaxie::amount()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    // The whole conversion is checked at once, so the expected text covers sign, units, 零
    // placement and the closing 整 together.
    QCOMPARE(AmountToDaxie(amount), words);
}

// Rounding to cents decides on the exact decimal expansion of the double.
void TestDaxie::cents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("cents");
    // The stored double for 2.675 is just under 2.675, so it rounds down to 267 even though the
    // decimal text looks like a tie.
    QTest::addRow("2.675") << 2.675 << qint64(267);
    QTest::addRow("0.005") << 0.005 << qint64(1);
    QTest::addRow("1.005") << 1.005 << qint64(100); // stored 1.00499..
    // 0.125 is exactly representable, so this is a true tie; it goes away from zero, giving 13
    // and, for the negative value, -13.
    QTest::addRow("0.125") << 0.125 << qint64(13);
    QTest::addRow("-0.125") << -0.125 << qint64(-13);
    QTest::addRow("1.115") << 1.115 << qint64(111);
    QTest::addRow("8.345") << 8.345 << qint64(835); // stored 8.3450000000000006..
    // 99,999,999,999,999 cents does not fit in 32 bits, which is why the column is qint64.
    QTest::addRow("max") << 999999999999.99 << qint64(99999999999999);
}

void TestDaxie::cents()
{
    QFETCH(double, value);
    QFETCH(qint64, cents);
    // roundToCents returns an optional, so each expected count is wrapped before the comparison.
    QCOMPARE(ReportFormat::roundToCents(value), std::optional<qint64>(cents));
}

void TestDaxie::date_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    // The year is written digit by digit; months and days below ten take a leading 零, so January 1
    // gives 零壹 for both.
    QTest::addRow("2008-01-01") << QDate(2008, 1, 1) << "贰零零捌" << "零壹" << "零壹";
    QTest::addRow("2008-10-10") << QDate(2008, 10, 10) << "贰零零捌" << "零壹拾" << "零壹拾";
    QTest::addRow("2008-11-20") << QDate(2008, 11, 20) << "贰零零捌" << "壹拾壹" << "零贰拾";
    QTest::addRow("2008-12-30") << QDate(2008, 12, 30) << "贰零零捌" << "壹拾贰" << "零叁拾";
    QTest::addRow("2026-07-31") << QDate(2026, 7, 31) << "贰零贰陆" << "零柒" << "叁拾壹";
    QTest::addRow("2019-09-19") << QDate(2019, 9, 19) << "贰零壹玖" << "零玖" << "壹拾玖";
    // An invalid date is expected to give all three parts empty.
    QTest::addRow("invalid") << QDate() << "" << "" << "";
}

void TestDaxie::date()
{
    QFETCH(QDate, date);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QString y, m, d;
    // This form fills three out-parameters; everyDayAndMonth uses the form that returns a value
    // with month and day members.
    DateToDaxie(date, y, m, d);
    QCOMPARE(y, year);
    QCOMPARE(m, month);
    QCOMPARE(d, day);
}

// Days and months below ten and the round tens carry a leading 零 so that nothing
// can be written in front; the others are the plain capital numbers.
void TestDaxie::everyDayAndMonth()
{
    const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Builds the capital number without any leading 零, for example 19 gives 壹拾玖 and 20 gives 贰拾,
    // because the units digit is skipped when it is zero.
    auto plain = [&](int n) {
        if (n < 10)
            return QString(digits[n]);
        QString s = QString(digits[n / 10]) + QStringLiteral("拾");
        if (n % 10)
            s += digits[n % 10];
        return s;
    };
    for (int day = 1; day <= 31; ++day) {
        // For example, 20 gives 零贰拾 and 21 gives 贰拾壹.
        const QString expected = (day < 10 || day % 10 == 0) ? QString(digits[0]) + plain(day) : plain(day);
        // January 2024 has 31 days, so every day number from 1 to 31 makes a valid date.
        QCOMPARE(DateToDaxie(QDate(2024, 1, day)).day, expected);
    }
    for (int month = 1; month <= 12; ++month) {
        // Among months 1 to 12, ten is the only round ten, so the rule matches the one used for
        // days.
        const QString expected = (month < 10 || month == 10) ? QString(digits[0]) + plain(month) : plain(month);
        QCOMPARE(DateToDaxie(QDate(2024, month, 1)).month, expected);
    }
}

QTEST_MAIN(TestDaxie)
#include "tst_daxie.moc"
