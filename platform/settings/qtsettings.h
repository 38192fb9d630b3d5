#pragma once
#include <QString>

// Qt's own settings: the state its file dialogs keep (the folders last visited,
// the view) in QtProject.conf of the settings' user scope, which Qt opens by name
// whenever a file dialog opens and closes. They are kept where the program's
// own rules hold: in <config>/QXERP/Qt, a folder of the program's configuration
// reached without a link (as QXERP/PJ.conf is), the owner's alone. When that
// folder or the file in it cannot be used (a link, a named pipe, a folder,
// another account's, too large), Qt's settings go to a private folder of this
// run instead, so that a dialog never waits on a pipe or writes through a link.
namespace QtSettings {

// The largest QtProject.conf Qt is let read.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

// Points Qt's user-scope settings at the private folder. main() of each program
// calls it before any window is made.
void keepPrivate();
// Before one of Qt's own dialogs opens: the file is looked at again, and Qt's
// settings move to the run's private folder when it is no longer usable.
void check();
// The folder Qt's user-scope settings are kept in now; empty before keepPrivate().
QString folder();

} // namespace QtSettings
