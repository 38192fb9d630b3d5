#pragma once
// The key that opens a box's list or calendar: Alt+Down, as a combo box and a
// date edit open theirs, and F4. A box whose list opens from a button of its own
// (a picker button inside a line edit, a grid cell's "…") answers the same key.

#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QWidget;

namespace DropDownKey {

// Alt+Down (Alt alone, or Alt with the keypad's Down) or F4 with no modifier.
bool matches(const QKeyEvent *event);

// While the focus is in `box`, the key triggers `action` (when it is enabled and
// visible) and goes no further. Owned by the box.
void attach(QWidget *box, QAction *action);

} // namespace DropDownKey
