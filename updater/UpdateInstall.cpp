// The installation of an update run, what follows it, and the repair at the next
// start of an installation that was cut short.
#include "updater/UpdateRun.h"

#include "system/apperror.h"
#include "system/clock.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "system/shell.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateJournal.h"
#include "updater/ZipFunction.h"

#include <QDir>
#include <QHash>

using namespace UpdateFunc;
using namespace UpdateFiles;

namespace {

std::function<void(const QString &)> g_stepHook;

// The largest registration batch read back (one line per library).
constexpr qint64 MaxRegBatBytes = qint64(4) * 1024 * 1024;

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// A file the installation writes: none yet, or a regular file. A link, a folder
// or anything else there is refused, worded as the checked writer words it.
void checkTarget(const SafeDir &folder, const QString &name)
{
    QString why;
    switch (folder.entry(name).kind) {
    case SafeDir::Kind::Missing:
    case SafeDir::Kind::Regular: return;
    case SafeDir::Kind::Link: why = QStringLiteral("这是一个符号链接，不能写入"); break;
    case SafeDir::Kind::Folder: why = QStringLiteral("这是一个文件夹"); break;
    case SafeDir::Kind::Other: why = QStringLiteral("这不是一个普通文件"); break;
    }
    throw AppError(WriteFailure.arg(native(folder.filePath(name)), why));
}

void appendRegLines(const SafeDir &dll, const QStringList &lines)
{
    const QString regBat = QStringLiteral("Reg.bat");
    QByteArray bytes;
    if (dll.entry(regBat).kind != SafeDir::Kind::Missing)
        bytes = dll.readFile(regBat, MaxRegBatBytes);
    for (const QString &line : lines)
        bytes += line.toLocal8Bit() + "\r\n";
    SafeFile::write(dll, regBat, bytes, WriteFailure);
}

QFileDevice::Permissions programBits(const QString &name)
{
    return IsProgramName(name) ? ExecutePermissions : QFileDevice::Permissions();
}

// A regular file of folder, never a link planted in its place.
bool isRegularFile(const SafeDir &folder, const QString &name)
{
    try {
        return folder.entry(name).kind == SafeDir::Kind::Regular;
    } catch (const AppError &) {
        return false;
    }
}

} // namespace

void TUpdateRun::setStepHook(std::function<void(const QString &)> hook) { g_stepHook = std::move(hook); }

void TUpdateRun::step(const QString &what)
{
    if (g_stepHook)
        g_stepHook(what);
}

SafeDir TUpdateRun::programFolder()
{
    if (!m_dir.isValid())
        m_dir = OpenProgramFolder();
    return m_dir;
}

bool TUpdateRun::takeLock(QString *why)
{
    try {
        return m_lock.acquire(programFolder(), why);
    } catch (const std::exception &e) {
        *why = exceptionMessage(e);
        return false;
    }
}

bool TUpdateRun::recover(QString *why)
{
    auto logLine = [this](const QString &line) { log(line); };
    auto stepLine = [](const QString &what) { step(what); };
    try {
        const SafeDir program = programFolder();
        if (!m_lock.acquire(program, why))
            return false;
        if (!UpdateJournal::Exists(program))
            return true;
        log(QStringLiteral("上次的升级没有完成，现在把它替换过的文件从备份恢复"));
        const QList<UpdateJournal::Planned> files = UpdateJournal::Read(program);
        const SafeDir backup = OpenOwnWorkFolder(program, QStringLiteral("Backup"));
        const QStringList failed = UpdateJournal::RollBack(program, backup, files, true, logLine, stepLine);
        if (!failed.isEmpty()) {
            *why = QStringLiteral("上次没有完成的升级未能撤销，以下文件没能从备份恢复：\n") + failed.join(QLatin1Char('\n'));
            return false;
        }
        step(QStringLiteral("journal removed"));
        UpdateJournal::Remove(program);
        log(QStringLiteral("上次没有完成的升级已撤销，文件已恢复为升级前的样子"));
        m_recovered = true;
        return true;
    } catch (const std::exception &e) {
        *why = QStringLiteral("上次没有完成的升级未能撤销：") + exceptionMessage(e);
        return false;
    }
}

void TUpdateRun::sweep()
{
    // What a killed updater (or a failed installation) left behind: the
    // temporary files of the checked writer in every folder the updater writes,
    // and every download and unpacked file in update/ (each run fetches what it
    // installs afresh). The list kept for the record and a new updater waiting
    // for the self-update program stay. A folder that is a link is left alone.
    try {
        const SafeDir program = programFolder();
        RemoveStaleTemporaryFiles(program);
        for (const QString &name : {QStringLiteral("Backup"), QStringLiteral("Report"), QStringLiteral("Data"),
                                    QStringLiteral("DLL"), QStringLiteral("update")}) {
            if (program.entry(name).kind != SafeDir::Kind::Folder)
                continue;
            const SafeDir folder = program.folder(name);
            RemoveStaleTemporaryFiles(folder);
            if (name != QLatin1String("update"))
                continue;
            for (const QString &file : folder.entryNames()) {
                if (file == QLatin1String("update.ini") || file == UpdaterProgramName())
                    continue;
                const SafeDir::Kind kind = folder.entry(file).kind;
                if (kind == SafeDir::Kind::Regular || kind == SafeDir::Kind::Link)
                    folder.remove(file);
            }
        }
    } catch (const std::exception &e) {
        log(exceptionMessage(e)); // left for the next start; nothing depends on them
    }
}

void TUpdateRun::install()
{
    using UpdateJournal::Planned;
    QList<Planned> plan;    // every file this installation replaces or creates
    QList<Planned> touched; // those really replaced or created so far
    QStringList unpacked;   // what this installation unpacked into update/ and still stands there
    QStringList regLines;
    bool journalWritten = false;
    m_selfUpdate = false;
    m_selfDigest.clear();
    qint64 budget = m_budget;
    SafeDir program;
    SafeDir update;
    SafeDir backup;
    try {
        // Every folder and file this installation writes is checked before anything
        // is written or removed: each folder a real folder of the program folder,
        // made when missing, never a link, and update/ and Backup/ the operator's
        // own, closed to others; each file none yet or a regular file. The folders
        // stay open: whatever becomes of their names meanwhile, the files go into
        // the folders checked here.
        program = programFolder();
        QString lockWhy;
        if (!m_lock.acquire(program, &lockWhy))
            throw AppError(lockWhy);
        update = OpenOwnWorkFolder(program, QStringLiteral("update"));
        backup = OpenOwnWorkFolder(program, QStringLiteral("Backup"));
        QHash<QString, SafeDir> folders{{QString(), program}};
        auto folderOf = [&](const QString &name) {
            const QString sub = PlaceOf(name).folder;
            auto it = folders.find(sub);
            if (it == folders.end())
                it = folders.insert(sub, OpenWorkFolder(program, sub));
            return *it;
        };
        auto backupOf = [](const QString &name) { return name + QStringLiteral(".bak"); };
        auto replaces = [](InstallKind kind) { return kind != InstallKind::SelfUpdate && kind != InstallKind::SelfUpdatePackage; };
        for (const Entry &e : std::as_const(m_entries)) {
            const QString name = e.listed.name.trimmed();
            const InstallKind kind = KindOf(name);
            if (e.refused)
                continue;
            if (kind == InstallKind::Library && (e.downloaded || e.state == StateNotNeeded))
                checkTarget(folderOf(name), QStringLiteral("Reg.bat"));
            if (!e.downloaded)
                continue;
            const InstallPlace place = PlaceOf(name);
            const SafeDir folder = folderOf(name);
            checkTarget(folder, place.name);
            if (folder.entry(place.name).kind == SafeDir::Kind::Regular)
                checkTarget(backup, backupOf(name));
            if (kind == InstallKind::Package || kind == InstallKind::SelfUpdatePackage)
                checkTarget(update, kind == InstallKind::Package ? name.left(name.size() - 4) : UpdaterProgramName());
        }

        // Backups of the files this installation replaces, before anything is
        // replaced, each read through one handle with its time and digest.
        for (const Entry &e : std::as_const(m_entries)) {
            if (!e.downloaded)
                continue;
            const QString name = e.listed.name.trimmed();
            const InstallPlace place = PlaceOf(name);
            const SafeDir folder = folderOf(name);
            Planned p{place.folder, place.name, QString(), false, QDateTime(), QByteArray()};
            if (folder.entry(place.name).kind == SafeDir::Kind::Regular) {
                step(QStringLiteral("backup ") + name);
                p.backupDigest = CopyChecked(folder, place.name, backup, backupOf(name), QByteArray(), {}, &p.modified);
                p.backup = backupOf(name);
                p.existed = true;
            }
            if (replaces(KindOf(name)))
                plan << p;
        }
        // From here on a cut-short installation is put back at the next start.
        if (!plan.isEmpty()) {
            step(QStringLiteral("journal"));
            UpdateJournal::Write(program, plan);
            journalWritten = true;
        }
        auto planned = [&](const InstallPlace &place) {
            for (const Planned &p : std::as_const(plan))
                if (p.folder == place.folder && p.name == place.name)
                    return p;
            return Planned{};
        };
        // What is installed is the very file that was checked: copied from one
        // open handle whose bytes have the download's digest. A copy that fails
        // leaves its target as it was: only a file that was really replaced is
        // put back.
        auto replace = [&](const QString &name, const QString &source, const QByteArray &digest) {
            const InstallPlace place = PlaceOf(name);
            const SafeDir folder = folderOf(name);
            step(QStringLiteral("install ") + name);
            CopyChecked(update, source, folder, place.name, digest, programBits(place.name));
            touched << planned(place);
        };
        auto removeFromUpdate = [&](const QString &file) {
            step(QStringLiteral("remove update/") + file);
            update.remove(file);
        };
        for (const Entry &e : std::as_const(m_entries)) {
            const QString name = e.listed.name.trimmed();
            if (e.refused)
                continue;
            const InstallKind kind = KindOf(name);
            switch (kind) {
            case InstallKind::SelfUpdate:
                if (e.downloaded) {
                    m_selfUpdate = true; // downloaded into update/ executable
                    m_selfDigest = e.digest;
                }
                break;
            case InstallKind::SelfUpdatePackage:
                if (e.downloaded) {
                    // The new updater lands in update/ under the updater's own name.
                    unpacked << UpdaterProgramName();
                    step(QStringLiteral("unpack ") + name);
                    UnpackFile(update, UpdaterProgramName(), update, name, &budget, ExecutePermissions, QString(),
                               e.digest, &m_selfDigest);
                    removeFromUpdate(name);
                    m_selfUpdate = true;
                }
                break;
            case InstallKind::Report:
            case InstallKind::Script:
            case InstallKind::Library:
            case InstallKind::Plain:
                if (e.downloaded) {
                    replace(name, DownloadName(name), e.digest);
                    removeFromUpdate(DownloadName(name));
                }
                // A library is registered when it stands installed as listed: put
                // in place now, or found as new as the list's. One whose download
                // failed or whose name was refused is not.
                if (kind == InstallKind::Library && (e.downloaded || e.state == StateNotNeeded))
                    regLines << RegLine(name);
                break;
            case InstallKind::Package:
                if (e.downloaded) {
                    const QString file = name.left(name.size() - 4);
                    unpacked << file;
                    QByteArray unpackedDigest;
                    step(QStringLiteral("unpack ") + name);
                    // The disk must take the unpacked file and its copy to the target.
                    UnpackFile(update, file, update, name, &budget, programBits(PlaceOf(name).name),
                               folderOf(name).filePath(PlaceOf(name).name), e.digest, &unpackedDigest);
                    replace(name, file, unpackedDigest);
                    removeFromUpdate(file);
                    unpacked.removeAll(file);
                    removeFromUpdate(name);
                }
                break;
            }
        }
        if (!regLines.isEmpty()) {
            step(QStringLiteral("register"));
            appendRegLines(folders.value(QStringLiteral("DLL")), regLines);
        }
        if (journalWritten) {
            step(QStringLiteral("journal removed"));
            UpdateJournal::Remove(program);
        }
    } catch (const std::exception &ex) {
        // What was unpacked is of no further use: a failed installation takes no room.
        for (const QString &file : std::as_const(unpacked)) {
            try {
                update.remove(file);
            } catch (const std::exception &removeError) {
                log(exceptionMessage(removeError));
            }
        }
        // Put back what was replaced. A restored file gets its old time back, so
        // that the next run compares the list with the file that is really there
        // and fetches the update again. What cannot be put back is named, and the
        // journal stays, so the next start tries again.
        QStringList failed;
        if (journalWritten) {
            failed = UpdateJournal::RollBack(program, backup, touched, false, [this](const QString &l) { log(l); },
                                             [](const QString &what) { step(what); });
            if (failed.isEmpty()) {
                try {
                    UpdateJournal::Remove(program);
                } catch (const std::exception &removeError) {
                    log(exceptionMessage(removeError));
                }
            }
        }
        m_selfUpdate = false;
        QString message = exceptionMessage(ex);
        if (!failed.isEmpty()) {
            message += QStringLiteral("\n升级没有完成，以下文件没能从备份恢复：\n") + failed.join(QLatin1Char('\n'));
            if (touched.size() > failed.size())
                message += QStringLiteral("\n其余已替换的文件已从备份恢复。");
        } else if (!touched.isEmpty()) {
            message += QStringLiteral("\n升级没有完成，已替换的文件已从备份恢复。");
        }
        throw AppError(message);
    }
    m_budget = budget;
    // What was installed is done with; a second run fetches only what is still missing.
    for (Entry &e : m_entries)
        e.downloaded = false;
}

void TUpdateRun::startPrograms()
{
    // Only the regular files of the program folder and of its own DLL folder are
    // started, never a link that stands in their place.
    SafeDir program;
    try {
        program = programFolder();
    } catch (const std::exception &e) {
        log(exceptionMessage(e));
        return;
    }
    SafeDir dll;
    try {
        if (program.entry(QStringLiteral("DLL")).kind == SafeDir::Kind::Folder)
            dll = program.folder(QStringLiteral("DLL"));
    } catch (const AppError &) {
        dll = SafeDir();
    }
    if (dll.isValid() && isRegularFile(dll, QStringLiteral("Reg.bat"))) {
        const QString regBat = dll.filePath(QStringLiteral("Reg.bat"));
#ifdef Q_OS_WIN
        Shell::openDocument(regBat);
        Clock::sleep(1000);
#else
        log(QStringLiteral("组件注册批处理只在 Windows 上运行，已跳过：") + native(regBat));
#endif
    }
    if (isRegularFile(program, MainProgramName()))
        Shell::startProgram(program.filePath(MainProgramName()));
    if (m_selfUpdate && isRegularFile(program, SelfUpdateProgramName()))
        Shell::startProgram(program.filePath(SelfUpdateProgramName()));
}

bool TUpdateRun::replaceSelf()
{
    if (!m_selfUpdate)
        return false;
    const QString self = UpdaterProgramName();
    try {
        const SafeDir program = programFolder();
        if (isRegularFile(program, SelfUpdateProgramName()))
            return false;
        const SafeDir update = OpenOwnWorkFolder(program, QStringLiteral("update"));
        if (!isRegularFile(update, self) || program.entry(self).kind == SafeDir::Kind::Link) {
            log(QStringLiteral("新的升级程序不在 %1，升级程序没有替换").arg(native(update.filePath(self))));
            return false;
        }
        // Only the new updater that was checked, in a folder no one else may write to.
        if (!m_selfDigest.isEmpty() && DigestOf(update, self) != m_selfDigest)
            throw AppError(QStringLiteral("文件 %1 已不是检查过的那个文件（内容被改动过），没有使用它").arg(native(update.filePath(self))));
        // The running program keeps its open copy; the next start runs the new one.
        SafeDir::rename(update, self, program, self);
        program.setMode(self, program.entry(self).mode | 0111);
        log(QStringLiteral("升级程序已替换为新版本：") + native(program.filePath(self)));
    } catch (const std::exception &e) {
        log(QStringLiteral("升级程序没有替换：") + exceptionMessage(e));
        return false;
    }
    m_selfUpdate = false;
    return true;
}
