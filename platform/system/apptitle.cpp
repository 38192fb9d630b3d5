/*
 * Keeps the title from set(); get() falls back to the application name while the title is empty.
 */
#include "system/apptitle.h"

#include <QCoreApplication>

namespace {
QString g_title;
} // namespace

namespace AppTitle {

void set(const QString &title) { g_title = title; }

QString get()
{
    return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title;
}

} // namespace AppTitle
