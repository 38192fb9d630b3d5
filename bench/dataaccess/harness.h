#pragma once
// The harness of the data-access benchmark: its options, the lines it prints and the
// targets missed, times taken in turns and compared pair by pair, memory read from
// /proc.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace bench {

struct Options
{
    int small = 10000;
    int rows = 100000;
    int big = 1000000;
    int rounds = 7;
    int registerFew = 3000;
    int registerMany = 30000;
    int registerHuge = 300000; // 开始添加 only, against registerFew
    int registerAdd = 10000;
    int registerDelete = 200;
    int saves = 15;
    QStringList only;
    QString source;
};

extern QTextStream out;
extern QStringList missed; // targets not met, for the closing line

// "met" or "not met"; a target not met is added to 'missed'.
QString verdict(bool ok, const QString &what);
QString secs(double s);
QString ratio(double r);
QString mb(double m);
double median(QList<double> v);

// A figure of this process from /proc/self/status in MB (VmHWM: peak, VmRSS: now).
double memoryMb(const char *key);
double residentMb();
double peakMb();
// Gives freed memory back and sets the high-water mark to the resident size, so
// that the next peak read is that of what follows.
void resetPeak();

// Times fns[0..n) in turn for 'rounds' rounds, the first of a round moving on by one
// each round; returns the times per function.
QList<QList<double>> interleave(int rounds, const QList<std::function<double()>> &fns);
// a[i] / b[i] for each pair.
QList<double> ratios(const QList<double> &a, const QList<double> &b);
// Seconds fn takes.
double timed(const std::function<void()> &fn);

// The check of a database file that every start runs in the background, started and
// its verdict waited for: a figure times the program after that check, as a clerk
// meets it some time after the start, not the check itself (the check figure does).
void checkNow(const QString &dbFile);

} // namespace bench
