/*
 * Lets a keyword filter's pending delay run out at once: its timer restarts with no interval, a
 * signal spy waits up to five seconds for triggered, and the old interval is put back.
 */
#include "support/keyword.h"

#include "ui/datagrid.h"

#include <QSignalSpy>
#include <QTimer>

bool runOutKeywordDelay(KeywordFilter *filter)
{
    if (!filter)
        return false;
    QTimer *timer = filter->timer();
    if (!timer->isActive())
        return false;
    const int interval = timer->interval();
    QSignalSpy fired(filter, &KeywordFilter::triggered);
    timer->start(0);
    const bool ok = fired.wait(5000);
    timer->setInterval(interval);
    return ok;
}

bool runOutKeywordDelay(const QObject *window)
{
    const auto filters = window->findChildren<KeywordFilter *>();
    return filters.size() == 1 && runOutKeywordDelay(filters.first());
}
