#pragma once
// The program's help: the manual compiled into a help file beside the program,
// shown in a help window of its own.
#include <QString>

class HelpViewer;

// The help file in the program folder.
inline const QString HelpFileName = QStringLiteral("Billtrove帮助系统.qch");

// Shows the default topic of the help file in the help window and brings the
// window to the front; returns the window. One window serves every request; it
// stays open beside the program until the operator closes it. A help file that
// is missing or cannot be read raises a message saying so, and a window already
// open stays as it was.
HelpViewer *ShowHtmlHelp(const QString &FileName);

// The help window while it is open, else nullptr.
HelpViewer *HelpWindow();
