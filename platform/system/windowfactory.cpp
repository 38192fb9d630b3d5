#include "system/windowfactory.h"

#include <QMap>

namespace {
struct Entry
{
    QString name;
    WindowFactory::Creator creator;
};

// Keyed by the lower-case name; built on first use, so registrations from static
// initialisers of any translation unit find it ready.
QMap<QString, Entry> &registry()
{
    static QMap<QString, Entry> map;
    return map;
}
} // namespace

namespace WindowFactory {

bool registerClass(const QString &className, Creator creator)
{
    registry().insert(className.toLower(), Entry{className, std::move(creator)});
    return true;
}

void unregisterClass(const QString &className) { registry().remove(className.toLower()); }

bool isRegistered(const QString &className)
{
    return !className.trimmed().isEmpty() && registry().contains(className.toLower());
}

QStringList classNames()
{
    QStringList names;
    for (const Entry &e : std::as_const(registry()))
        names << e.name;
    names.sort(Qt::CaseInsensitive);
    return names;
}

QWidget *construct(const QString &className, QWidget *owner)
{
    auto it = registry().constFind(className.toLower());
    if (it == registry().constEnd() || !it->creator)
        return nullptr;
    return it->creator(owner);
}

QString notAvailableText(const QString &className)
{
    return QStringLiteral("本程序中没有窗口“%1”，无法打开。").arg(className);
}

} // namespace WindowFactory
