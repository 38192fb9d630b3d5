// The lunar calendar: lunar dates and their texts over 1901 to 2050. The expected
// dates are those of the published calendar (an astronomical computation of it),
// not of the year table under test.
#include "core/nongli.h"

#include <QtTest>

class TestNongli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lunarDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");

        // Examples of the lunar calendar as the status panel shows it.
        QTest::newRow("1901-01-01") << QDate(1901, 1, 1) << 1111 << "十一月十一";
        QTest::newRow("2020 new year") << QDate(2020, 1, 25) << 101 << "正月初一";
        QTest::newRow("2020 leap 4th month") << QDate(2020, 5, 23) << -401 << "闰四月初一";
        QTest::newRow("2020 5th month") << QDate(2020, 6, 21) << 501 << "五月初一";
        QTest::newRow("2023 leap 2nd month") << QDate(2023, 3, 22) << -201 << "闰二月初一";
        QTest::newRow("2023 new year") << QDate(2023, 1, 22) << 101 << "正月初一";
        QTest::newRow("2024 new year") << QDate(2024, 2, 10) << 101 << "正月初一";
        QTest::newRow("2050-12-31") << QDate(2050, 12, 31) << 1118 << "十一月十八";

        // 1989: the 6th month has 30 days, the 7th begins on 2 August.
        QTest::newRow("1989 new year") << QDate(1989, 2, 6) << 101 << "正月初一";
        QTest::newRow("1989 6th month, day 30") << QDate(1989, 8, 1) << 630 << "六月三十";
        QTest::newRow("1989 7th month") << QDate(1989, 8, 2) << 701 << "七月初一";
        QTest::newRow("1989 8th month") << QDate(1989, 8, 31) << 801 << "八月初一";
        QTest::newRow("1990 new year") << QDate(1990, 1, 27) << 101 << "正月初一";
        QTest::newRow("1990 leap 5th month") << QDate(1990, 6, 23) << -501 << "闰五月初一";
        // 2013: the 4th month has 29 days, the 5th begins on 8 June and has 30.
        QTest::newRow("2012 leap 4th month") << QDate(2012, 5, 21) << -401 << "闰四月初一";
        QTest::newRow("2013 new year") << QDate(2013, 2, 10) << 101 << "正月初一";
        QTest::newRow("2013 4th month, day 29") << QDate(2013, 6, 7) << 429 << "四月廿九";
        QTest::newRow("2013 5th month") << QDate(2013, 6, 8) << 501 << "五月初一";
        QTest::newRow("2013 5th month, day 30") << QDate(2013, 7, 7) << 530 << "五月三十";
        QTest::newRow("2013 6th month") << QDate(2013, 7, 8) << 601 << "六月初一";
        QTest::newRow("2014 new year") << QDate(2014, 1, 31) << 101 << "正月初一";
        QTest::newRow("2014 leap 9th month") << QDate(2014, 10, 24) << -901 << "闰九月初一";

        // Across the range.
        QTest::newRow("1901 new year") << QDate(1901, 2, 19) << 101 << "正月初一";
        QTest::newRow("1903 leap 5th month") << QDate(1903, 6, 25) << -501 << "闰五月初一";
        QTest::newRow("1912 new year") << QDate(1912, 2, 18) << 101 << "正月初一";
        QTest::newRow("1984 leap 10th month") << QDate(1984, 11, 23) << -1001 << "闰十月初一";
        QTest::newRow("2033 leap 11th month") << QDate(2033, 12, 22) << -1101 << "闰十一月初一";
        QTest::newRow("2034 12th month") << QDate(2034, 1, 20) << 1201 << "腊月初一";
        QTest::newRow("2049 new year") << QDate(2049, 2, 2) << 101 << "正月初一";
        QTest::newRow("2050 new year") << QDate(2050, 1, 23) << 101 << "正月初一";
        QTest::newRow("2050 leap 3rd month") << QDate(2050, 4, 21) << -301 << "闰三月初一";

        // A 1 January inside a leap month keeps the leap sign of 31 December.
        QTest::newRow("2033-12-31 in leap 11th") << QDate(2033, 12, 31) << -1110 << "闰十一月初十";
        QTest::newRow("2034-01-01 in leap 11th") << QDate(2034, 1, 1) << -1111 << "闰十一月十一";
        QTest::newRow("2035-01-01 ordinary") << QDate(2035, 1, 1) << 1122 << "十一月廿二";
    }

    void lunarDate()
    {
        QFETCH(QDate, date);
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(GetLunarDate(date), value);
        QCOMPARE(LunarDateText(date), text);
        QCOMPARE(LunarMonthText(date) + LunarDayText(date), text);
    }

    void monthAndDayTexts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::newRow("leap month") << QDate(2020, 5, 27) << "闰四月" << "初五";
        QTest::newRow("month 11") << QDate(1901, 1, 1) << "十一月" << "十一";
        QTest::newRow("month 12 is 腊") << QDate(2034, 1, 20) << "腊月" << "初一";
        QTest::newRow("day 20") << QDate(2020, 2, 13) << "正月" << "二十";
        QTest::newRow("day 21") << QDate(2020, 2, 14) << "正月" << "廿一";
        QTest::newRow("day 30") << QDate(2013, 7, 7) << "五月" << "三十";
    }

    void monthAndDayTexts()
    {
        QFETCH(QDate, date);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QCOMPARE(LunarMonthText(date), month);
        QCOMPARE(LunarDayText(date), day);
    }

    void outsideTheRangeIsEmpty_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("1900-12-31") << QDate(1900, 12, 31);
        QTest::newRow("2051-01-01") << QDate(2051, 1, 1);
        QTest::newRow("1800-06-01") << QDate(1800, 6, 1);
        QTest::newRow("9999-12-31") << QDate(9999, 12, 31);
        QTest::newRow("invalid") << QDate();
    }

    void outsideTheRangeIsEmpty()
    {
        QFETCH(QDate, date);
        QCOMPARE(GetLunarDate(date), 0);
        QCOMPARE(LunarMonthText(date), QString());
        QCOMPARE(LunarDayText(date), QString());
        QCOMPARE(LunarDateText(date), QString());
    }

    void dayOfYear_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("day");
        QTest::newRow("1 January") << QDate(1901, 1, 1) << 1;
        QTest::newRow("1 March, leap year") << QDate(2000, 3, 1) << 61;
        QTest::newRow("1 March, 1900 not leap") << QDate(1900, 3, 1) << 60;
        QTest::newRow("31 December") << QDate(2023, 12, 31) << 365;
        QTest::newRow("31 December, leap year") << QDate(2024, 12, 31) << 366;
    }

    void dayOfYear()
    {
        QFETCH(QDate, date);
        QFETCH(int, day);
        QCOMPARE(GetDayOfYear(date), day);
    }

    // Every day of the range: the lunar day goes up by one, or a new month
    // begins after day 29 or 30 with the next month or the leap month of the one
    // before; a leap month follows its ordinary month directly; every new year
    // falls between 21 January and 20 February.
    void everyDayFollowsTheDayBefore()
    {
        QDate day(1901, 1, 1);
        int previous = GetLunarDate(day);
        int newYears = 0;
        for (day = day.addDays(1); day <= QDate(2050, 12, 31); day = day.addDays(1)) {
            const int value = GetLunarDate(day);
            const int month = value / 100, dayOfMonth = std::abs(value) % 100;
            const int prevMonth = previous / 100, prevDay = std::abs(previous) % 100;
            const QByteArray where = day.toString(Qt::ISODate).toLatin1();
            QVERIFY2(value != 0 && dayOfMonth >= 1 && dayOfMonth <= 30, where);
            if (dayOfMonth == prevDay + 1) {
                QVERIFY2(month == prevMonth, where);
            } else {
                QVERIFY2(dayOfMonth == 1 && (prevDay == 29 || prevDay == 30), where);
                const bool next = month == std::abs(prevMonth) % 12 + 1;
                const bool leapAfter = month == -prevMonth && prevMonth > 0;
                QVERIFY2(next || leapAfter, where);
                if (month == 1) {
                    ++newYears;
                    QVERIFY2(day >= QDate(day.year(), 1, 21) && day <= QDate(day.year(), 2, 20), where);
                }
            }
            previous = value;
        }
        QCOMPARE(newYears, 150); // one new year in each year of the range
    }
};

QTEST_GUILESS_MAIN(TestNongli)
#include "tst_nongli.moc"
