#pragma once
// A window's commands before its text boxes' own keys: a text box claims some
// keys for itself (Ctrl+Ins is Copy, Shift+Del Cut, Ctrl+Del deletes a word),
// so a command of the window on such a key would run only while the caret is
// elsewhere. Kept over the text boxes, an enabled and visible action of the
// window runs on its shortcut wherever the focus is inside the window; a key no
// enabled command of the window has stays the text box's.

class QWidget;

namespace WindowShortcuts {

// For the actions added to `window` (QWidget::addAction), for as long as it lives.
void keepOverTextBoxes(QWidget *window);

} // namespace WindowShortcuts
