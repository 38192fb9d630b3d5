#pragma once
// Waiting for work that other threads or the network finish: the event loop
// runs until a condition holds, woken by each event as it arrives (QTRY_ and
// QTest::qWait look only every 10-50 ms, which adds up over many short waits).
#include <functional>

// Runs the event loop until 'done' holds or 'ms' milliseconds have passed;
// returns whether it holds. 'done' is asked after every pass of the loop.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);
