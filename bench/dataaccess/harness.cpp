#include "bench/dataaccess/harness.h"

#include "db/dbconnection.h"
#include "db/integritycheck.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <malloc.h>

namespace bench {

QTextStream out(stdout);
QStringList missed; // targets not met, for the closing line

QString verdict(bool ok, const QString &what)
{
    if (!ok)
        missed << what;
    return ok ? QStringLiteral("met") : QStringLiteral("not met");
}
QString secs(double s) { return QString::number(s, 'f', 3) + QStringLiteral(" s"); }
QString ratio(double r) { return QString::number(r, 'f', 2) + QLatin1Char('x'); }
QString mb(double m) { return QString::number(m, 'f', 0) + QStringLiteral(" MB"); }

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

// ---------------------------------------------------------------- memory

// A figure of this process from /proc/self/status in MB (VmHWM: peak, VmRSS: now).
double memoryMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
double residentMb() { return memoryMb("VmRSS:"); }
double peakMb() { return memoryMb("VmHWM:"); }

// Gives freed memory back and sets the high-water mark to the resident size, so
// that the next peak read is that of what follows.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Times fns[0..n) in turn for 'rounds' rounds, the first of a round moving on by one
// each round; returns the times per function.
QList<QList<double>> interleave(int rounds, const QList<std::function<double()>> &fns)
{
    QList<QList<double>> times(fns.size());
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < fns.size(); ++k) {
            const int i = int((r + k) % fns.size());
            times[i] << fns.at(i)();
        }
    return times;
}
QList<double> ratios(const QList<double> &a, const QList<double> &b)
{
    QList<double> r;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        r << (b.at(i) > 0 ? a.at(i) / b.at(i) : 0);
    return r;
}

double timed(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e9;
}

void checkNow(const QString &dbFile)
{
    IntegrityCheck::start(dbFile, DbConnection::busyTimeout());
    while (IntegrityCheck::verdict(dbFile) == IntegrityCheck::Verdict::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace bench
