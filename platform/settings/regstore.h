#pragma once
#include <QString>
#include <QStringList>

// The registry-style store: values under a key path such as "SoftWare\QXERP\PJ",
// kept for organisation "QXERP", application "PJ": in the registry on Windows,
// elsewhere in the settings file <config>/QXERP/PJ.conf ($XDG_CONFIG_HOME or
// ~/.config), in the format the settings files of Qt programs have there.
// Machine-wide values (the program folder) and per-user values (grid layouts)
// are kept apart.
//
// That file is read and written as every file of the program is: only a
// regular file up to MaxFileSize, never through a link (QXERP/ and PJ.conf
// alike), never waiting on a named pipe, and written through SafeFile. A store
// that is refused reads as empty and takes no value.
namespace RegStore {
enum class Root { LocalMachine, CurrentUser };

constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

#ifndef Q_OS_WIN
// Tests: the folder holding QXERP/PJ.conf instead of the user's config folder;
// an empty text restores it.
void setConfigFolder(const QString &folder);
// The store's file.
QString filePath();
// The folder holding QXERP/ (the user's config folder unless a test set one).
QString configFolder();
#endif

// Writes a text value; a failure raises nothing, as the callers expect: the
// answer is false and *why (when given) holds the reason, the store's file named.
bool writeString(Root root, const QString &keyPath, const QString &name, const QString &value,
                 QString *why = nullptr);
QString readString(Root root, const QString &keyPath, const QString &name, const QString &def = QString());
bool valueExists(Root root, const QString &keyPath, const QString &name);
void deleteValue(Root root, const QString &keyPath, const QString &name);
QStringList valueNames(Root root, const QString &keyPath);
} // namespace RegStore
