#pragma once
// The Chinese lunar (农历) month and day of a Gregorian date of the years 1901
// to 2050, and their names ("正月初一", "闰四月初五").
#include <QDate>
#include <QString>

// The day of the year, 1 for 1 January.
int GetDayOfYear(const QDate &Date);

// The lunar date as month * 100 + day; negative, -(month * 100 + day), in a leap
// month; 0 for a date outside 1901 to 2050 (or an invalid date).
int GetLunarDate(const QDate &Date);

// "正月", "十一月", "腊月", "闰四月"; empty when the date has no lunar date.
QString LunarMonthText(const QDate &Date);
// "初一" .. "三十"; empty when the date has no lunar date.
QString LunarDayText(const QDate &Date);
// The month's text followed by the day's, e.g. "正月初一"; empty when the date
// has no lunar date.
QString LunarDateText(const QDate &Date);
