#pragma once
#include <QDate>
#include <QDateTime>
#include <functional>

// The clock and sleeps: tests fix "now" and observe sleeps instead of waiting.
namespace Clock {
QDateTime now();
QDate today();
// Waits ms milliseconds (keeping the GUI alive); tests replace it.
void sleep(int ms);

void setNow(const QDateTime &fixed);   // an invalid value restores the real clock
void setSleepHandler(std::function<void(int)> handler); // empty restores the real sleep
} // namespace Clock
