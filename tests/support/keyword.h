#pragma once
// The keyword box of a list without its wait: a test that types a keyword runs
// the box's delay out at once instead of sleeping through it.
class KeywordFilter;
class QObject;

// A change of a keyword box starts the box's timer (KeywordFilter::DelayMs);
// when it runs out the list filters. This lets it run out now: a waiting
// filter fires through the event loop, as its timer would, and keeps its
// interval. Returns whether the filter was waiting and has fired; a filter not
// waiting is left alone, as the passing of the delay would leave it.
bool runOutKeywordDelay(KeywordFilter *filter);
// The same for the one keyword filter of a window (false when it has none).
bool runOutKeywordDelay(const QObject *window);
