#pragma once
// The bill template figure of the benchmark: a template of very many items
// loaded from its file and prepared with a bill's row, as 预览 does.
#include <QString>

namespace bench {

// Loads and prepares a template of 'items' text and digit items (the file
// written into dir) with a stored bill's row, 'rounds' times; the median
// against its target.
void figureTemplate(const QString &dir, int rounds, int items);

} // namespace bench
