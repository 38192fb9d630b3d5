#pragma once
#include <QString>
#include <QStringList>

// The registry-style store: values under a key path such as "SoftWare\QXERP\PJ",
// kept in the platform's native settings store for organisation "QXERP",
// application "PJ". Machine-wide values (the program folder) and per-user values
// (grid layouts) are kept apart. Tests redirect the store with
// QSettings::setPath for the native format.
namespace RegStore {
enum class Root { LocalMachine, CurrentUser };

// Writes a text value; failures are ignored, as the callers expect.
void writeString(Root root, const QString &keyPath, const QString &name, const QString &value);
QString readString(Root root, const QString &keyPath, const QString &name, const QString &def = QString());
bool valueExists(Root root, const QString &keyPath, const QString &name);
void deleteValue(Root root, const QString &keyPath, const QString &name);
QStringList valueNames(Root root, const QString &keyPath);
} // namespace RegStore
