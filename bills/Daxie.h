#pragma once
// Capital money and date words for bank bills.

#include <QDate>
#include <QString>

// The amount in capital money words ("壹仟零壹拾元整", "负伍角整"), rounded to
// hundredths half away from zero on the decimal text of the stored value. Empty
// when the amount rounds to zero, is not a finite number or does not fit the
// amount box of a bill (integer part above 999999999999).
QString AmountToDaxie(double amount);

// The date in capital words: year "贰零零捌", month "零壹" .. "壹拾贰",
// day "零壹" .. "叁拾壹". An invalid date gives three empty texts.
struct DaxieDate
{
    QString year;
    QString month;
    QString day;
};
DaxieDate DateToDaxie(const QDate &date);
void DateToDaxie(const QDate &date, QString &year, QString &month, QString &day);
