/*
 * Maps the registry-style calls onto QSettings. Each public call runs its work inside withStore:
 * on Windows that is the registry for organisation QXERP, application PJ; elsewhere it is a
 * QSettings on a temporary copy of QXERP/PJ.conf. For a read, the copy holds the file's bytes, or
 * none when the file is missing or refused, and is dropped afterwards. For a write, the copy is
 * synced and its bytes replace the file through SafeFile. Failures become the default value,
 * false, or nothing, so no call lets an exception out.
 */
#include "settings/regstore.h"

#include "system/apperror.h"

#include <QSettings>

#ifndef Q_OS_WIN
#include "system/safedir.h"
#include "system/safefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#endif

namespace {

// "SoftWare\QXERP\PJ\Column" -> group path "SoftWare/QXERP/PJ/Column"
QString groupOf(RegStore::Root root, const QString &keyPath)
{
    // Backslashes become slashes, leading slashes are dropped and the hive is put in front:
    // CurrentUser with "\SoftWare\QXERP" gives "HKCU/SoftWare/QXERP", so machine and user values
    // never share a group.
    QString g = keyPath;
    g.replace('\\', '/');
    while (g.startsWith('/'))
        g.remove(0, 1);
    const QString hive = root == RegStore::Root::LocalMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCU");
    return hive + '/' + g;
}

#ifdef Q_OS_WIN

// The registry itself.
template <typename Work>
auto withStore(bool, Work work)
{
    // The write flag plays no part here: QSettings reads and writes the registry itself, with a
    // fresh object on each call.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QXERP"), QStringLiteral("PJ"));
    return work(s);
}

#else

// Empty unless a test set it, in which case the user's generic config location is used instead.
QString g_configFolder;

const QString FileName = QStringLiteral("PJ.conf");

QString configFolderNow()
{
    return g_configFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    : g_configFolder;
}

// The store's folder, <config>/QXERP, opened without following a link there.
SafeDir storeFolder(bool create)
{
    const QString config = configFolderNow();
    if (create)
        QDir().mkpath(config);
    // Only a write creates the config folder and QXERP/, the latter with mode 0700; a read makes
    // no folder.
    return SafeDir::openBelow(config, QStringLiteral("QXERP"), create, 0700);
}

// The store is a file in the settings' own format. It is read by us (a regular
// file, never through a link, never waited on, up to a cap) and written through
// SafeFile; the settings class only ever sees a private copy of it.
template <typename Work>
auto withStore(bool write, Work work) -> decltype(work(std::declval<QSettings &>()))
{
    using Result = decltype(work(std::declval<QSettings &>()));
    // The copy lives in a temporary folder of this call, removed when scratch goes out of scope,
    // so QSettings never opens PJ.conf itself.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw AppError(QStringLiteral("无法建立临时文件夹"));
    const QString copy = scratch.filePath(FileName);
    SafeDir folder;
    QByteArray bytes;
    try {
        folder = storeFolder(write);
        const SafeDir::Entry e = folder.entry(FileName);
        if (e.kind != SafeDir::Kind::Missing)
            bytes = folder.readFile(FileName, RegStore::MaxFileSize);
    } catch (const AppError &) {
        // For a write, any failure to open or read the store raises, so nothing is saved over a
        // store that was refused; for a read, bytes stay empty and the work sees an empty store.
        if (write)
            throw;
        // Nothing to read: no store yet, or one that is refused.
    }
    QFile out(copy);
    // The copy is written even when empty, so QSettings always opens a file of ours; a short write
    // or a failed flush raises before any work runs.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw AppError(QStringLiteral("无法写入临时文件 %1").arg(copy));
    out.close();
    // Runs only after the work returns. It syncs the copy, checks the status and then hands the
    // copy's bytes to SafeFile to replace PJ.conf in the store folder with its private mode; a
    // read skips it.
    const auto finish = [&](QSettings &s) {
        if (!write)
            return;
        s.sync();
        if (s.status() != QSettings::NoError)
            throw AppError(QStringLiteral("设置无法保存"));
        QFile in(copy);
        if (!in.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("设置无法保存"));
        SafeFile::write(folder, FileName, in.readAll(), QString(), SafeFile::PrivateMode);
    };
    QSettings s(copy, QSettings::IniFormat);
    // Both branches let withStore serve value-returning reads and void writes alike; an exception
    // thrown by the work skips finish, so nothing is saved.
    if constexpr (std::is_void_v<Result>) {
        work(s);
        finish(s);
    } else {
        Result r = work(s);
        finish(s);
        return r;
    }
}

#endif

} // namespace

namespace RegStore {

#ifndef Q_OS_WIN
// Tests only; the path is worked out anew on each call, so the next call already uses the new
// folder.
void setConfigFolder(const QString &folder) { g_configFolder = folder; }
QString filePath() { return configFolderNow() + QStringLiteral("/QXERP/") + FileName; }
QString configFolder() { return configFolderNow(); }
#endif

bool writeString(Root root, const QString &keyPath, const QString &name, const QString &value, QString *why)
{
    try {
        withStore(true, [&](QSettings &s) {
            s.beginGroup(groupOf(root, keyPath));
            s.setValue(name, value);
            s.endGroup();
        });
        return true;
    } catch (const std::exception &e) {
        if (why) {
#ifdef Q_OS_WIN
            *why = exceptionMessage(e);
#else
            *why = QStringLiteral("设置文件 %1 不能使用：%2").arg(QDir::toNativeSeparators(filePath()), exceptionMessage(e));
#endif
        }
        return false;
    }
}

QString readString(Root root, const QString &keyPath, const QString &name, const QString &def)
{
    try {
        return withStore(false, [&](QSettings &s) {
            s.beginGroup(groupOf(root, keyPath));
            // Yields def when the name is missing; a stored value is turned into text by toString.
            return s.value(name, def).toString();
        });
    } catch (const std::exception &) {
        return def;
    }
}

bool valueExists(Root root, const QString &keyPath, const QString &name)
{
    try {
        return withStore(false, [&](QSettings &s) {
            s.beginGroup(groupOf(root, keyPath));
            return s.contains(name);
        });
    } catch (const std::exception &) {
        return false;
    }
}

// Failures are swallowed; off Windows, every call saves the store again, whether or not the name
// was present.
void deleteValue(Root root, const QString &keyPath, const QString &name)
{
    try {
        withStore(true, [&](QSettings &s) {
            s.beginGroup(groupOf(root, keyPath));
            s.remove(name);
            s.endGroup();
        });
    } catch (const std::exception &) {
        // ignored, as the callers expect
    }
}

QStringList valueNames(Root root, const QString &keyPath)
{
    try {
        return withStore(false, [&](QSettings &s) {
            s.beginGroup(groupOf(root, keyPath));
            // childKeys lists only the names directly in this group, not those of its subgroups.
            return s.childKeys();
        });
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace RegStore
