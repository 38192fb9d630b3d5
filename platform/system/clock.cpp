/*
 * Lets tests fix now() and replace sleep(); otherwise both use the real clock and a waiting loop.
 */
#include "system/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {
QDateTime g_fixed;
std::function<void(int)> g_sleep;
}

namespace Clock {

QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }

void sleep(int ms)
{
    if (g_sleep) {
        g_sleep(ms);
        return;
    }
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Waits in slices of 1 to 20 ms, processing events between them while an application
        // exists; for example, 45 ms is waited as 20, 20 and 5.
        QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime())));
    }
}

void setNow(const QDateTime &fixed) { g_fixed = fixed; }
void setSleepHandler(std::function<void(int)> handler) { g_sleep = std::move(handler); }

} // namespace Clock
