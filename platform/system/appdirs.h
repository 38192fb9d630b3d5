#pragma once
#include <QString>

// The program folder: everything the program keeps lies beside the executable.
// Tests point it at a temporary folder.
namespace AppDirs {
// The program folder with a trailing '/'.
QString programDir();
// File name of the executable (without folder), e.g. "QXPD".
QString exeName();
// Full path of the executable in the program folder.
QString exePath();
// Path of the executable's settings file: the executable path with its extension replaced by ".ini".
QString iniPath();
void setProgramDir(const QString &dir);
void setExeName(const QString &name);
void reset();
} // namespace AppDirs
