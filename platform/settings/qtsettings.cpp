#include "settings/qtsettings.h"

#include "settings/regstore.h"
#include "system/apperror.h"
#include "system/safedir.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace {

const QString FileName = QStringLiteral("QtProject.conf");

QString g_folder;
std::unique_ptr<QTemporaryDir> g_scratch; // the run's own folder, when needed

void pointQtAt(const QString &folder)
{
    g_folder = folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

// The file is none yet or a regular file below the cap, in a folder of ours
// closed to others.
bool usable(const SafeDir &folder)
{
    const SafeDir::Entry e = folder.entry(FileName);
    if (e.kind == SafeDir::Kind::Missing)
        return true;
    return e.kind == SafeDir::Kind::Regular && e.size <= QtSettings::MaxFileSize
           && e.owner == SafeDir::currentUser();
}

#ifndef Q_OS_WIN
// <config>/QXERP/Qt, made when missing, no link on the way; the owner's alone.
SafeDir openPrivateFolder()
{
    const QString config = RegStore::configFolder();
    QDir().mkpath(config);
    const SafeDir qxerp = SafeDir::openBelow(config, QStringLiteral("QXERP"), true, 0700);
    const SafeDir qt = qxerp.folder(QStringLiteral("Qt"), true, 0700);
    const SafeDir::Entry own = qxerp.entry(QStringLiteral("Qt"));
    if (own.owner != SafeDir::currentUser())
        throw AppError(QStringLiteral("文件夹不是本用户的"));
    if (own.mode & 077)
        qt.setOwnMode(0700);
    return qt;
}
#endif

void useScratch()
{
    if (!g_scratch)
        g_scratch = std::make_unique<QTemporaryDir>();
    // No folder at all rather than one Qt would take relative to the working folder.
    pointQtAt(g_scratch->isValid() ? g_scratch->path() : QStringLiteral("/dev/null/qt"));
}

} // namespace

namespace QtSettings {

void keepPrivate()
{
#ifdef Q_OS_WIN
    // Qt keeps its own settings in the registry there.
#else
    try {
        const SafeDir qt = openPrivateFolder();
        if (usable(qt)) {
            pointQtAt(qt.path());
            return;
        }
    } catch (const AppError &) {
        // the run's own folder below
    }
    useScratch();
#endif
}

void check()
{
#ifndef Q_OS_WIN
    if (g_folder.isEmpty() || (g_scratch && g_folder == g_scratch->path()))
        return;
    try {
        if (usable(SafeDir::open(g_folder)))
            return;
    } catch (const AppError &) {
        // the run's own folder below
    }
    useScratch();
#endif
}

QString folder() { return g_folder; }

} // namespace QtSettings
