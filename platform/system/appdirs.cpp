/*
 * Resolves the program folder and the executable name from the values tests set, falling back to
 * QCoreApplication; exePath and iniPath are built from these two.
 */
#include "system/appdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_dir;
QString g_exe;
}

namespace AppDirs {

QString programDir()
{
    QString d = g_dir;
    if (d.isEmpty())
        d = QCoreApplication::applicationDirPath();
    // Separators become '/' and one trailing '/' is ensured, so names can be appended directly.
    d = QDir::fromNativeSeparators(d);
    if (!d.endsWith('/'))
        d += '/';
    return d;
}

QString exeName()
{
    if (!g_exe.isEmpty())
        return g_exe;
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(path).fileName();
}

QString exePath() { return programDir() + exeName(); }

QString iniPath()
{
    const QString name = exeName();
    const int dot = name.lastIndexOf('.');
    // Only the last extension is cut, and a leading dot counts as none: "QXPD.exe" gives
    // "QXPD.ini", ".x" gives ".x.ini".
    return programDir() + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

void setProgramDir(const QString &dir) { g_dir = dir; }
void setExeName(const QString &name) { g_exe = name; }
void reset()
{
    g_dir.clear();
    g_exe.clear();
}

} // namespace AppDirs
