#include "settings/regstore.h"

#include <QSettings>

namespace {

// "SoftWare\QXERP\PJ\Column" -> group path "SoftWare/QXERP/PJ/Column"
QString groupOf(RegStore::Root root, const QString &keyPath)
{
    QString g = keyPath;
    g.replace('\\', '/');
    while (g.startsWith('/'))
        g.remove(0, 1);
    const QString hive = root == RegStore::Root::LocalMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCU");
    return hive + '/' + g;
}


} // namespace

namespace RegStore {

void writeString(Root root, const QString &keyPath, const QString &name, const QString &value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QXERP"), QStringLiteral("PJ"));
    s.beginGroup(groupOf(root, keyPath));
    s.setValue(name, value);
    s.endGroup();
    s.sync();
}

QString readString(Root root, const QString &keyPath, const QString &name, const QString &def)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QXERP"), QStringLiteral("PJ"));
    s.beginGroup(groupOf(root, keyPath));
    return s.value(name, def).toString();
}

bool valueExists(Root root, const QString &keyPath, const QString &name)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QXERP"), QStringLiteral("PJ"));
    s.beginGroup(groupOf(root, keyPath));
    return s.contains(name);
}

void deleteValue(Root root, const QString &keyPath, const QString &name)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QXERP"), QStringLiteral("PJ"));
    s.beginGroup(groupOf(root, keyPath));
    s.remove(name);
    s.endGroup();
    s.sync();
}

QStringList valueNames(Root root, const QString &keyPath)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QXERP"), QStringLiteral("PJ"));
    s.beginGroup(groupOf(root, keyPath));
    return s.childKeys();
}

} // namespace RegStore
