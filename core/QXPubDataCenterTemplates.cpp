#include "core/QXPubDataCenterTemplates.h"

#include "core/PubConstant.h"
#include "core/TiShiFrm.h"
#include "core/dmConnection.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "report/reporttemplate.h"
#include "system/safedir.h"
#include "system/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWindow>
#include <memory>

namespace {

[[noreturn]] void folderFailed(const QString &folder)
{
    throw AppError(QStringLiteral("创建目录[") + QDir::toNativeSeparators(folder) + QStringLiteral("]失败！ "));
}

// The folder name below parent, made when missing, opened without following a
// link: the copies never land outside Report/ and Backup/. A link in its place
// (Report/ itself included) is refused, not followed.
SafeDir forceFolder(const SafeDir &parent, const QString &name)
{
    const QString folder = parent.filePath(name);
    try {
        if (parent.entry(name).kind != SafeDir::Kind::Link) {
            parent.makeFolder(name);
            return parent.folder(name);
        }
    } catch (const AppError &) {
        if (parent.entry(name).kind != SafeDir::Kind::Link)
            folderFailed(folder);
    }
    throw AppError(QStringLiteral("目录[") + QDir::toNativeSeparators(folder) + QStringLiteral("]是一个符号链接，不能使用！"));
}

// A bank name that names one folder right below Report/ and Backup/: not empty,
// no path separator, not "." or "..", no character a folder name cannot hold.
bool isFolderName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
#ifdef Q_OS_WIN
        if (QStringLiteral("<>:\"|?*").contains(c))
            return false;
#endif
    }
    return true;
}

// Copies name from one folder over the file of the same name in the other. A
// missing source is no error (the bank has no such template); any other failure
// raises and leaves the target as it was. Neither is read or written through a
// link: a source or target that is a link, a pipe, a device or a folder is
// refused, naming it; a read-only target is left as it is, as a copy by hand
// would leave it.
void copyOver(const SafeDir &from, const SafeDir &to, const QString &name)
{
    const QString source = from.filePath(name);
    const QString target = to.filePath(name);
    try {
        if (from.entry(name).kind == SafeDir::Kind::Missing)
            return;
        const SafeDir::Entry old = to.entry(name);
        if (old.kind == SafeDir::Kind::Regular && !(old.mode & 0200))
            throw AppError(QStringLiteral("无法写入文件 %1：文件是只读的，不能覆盖").arg(QDir::toNativeSeparators(target)));
        SafeFile::write(to, name, from.readFile(name, ReportTemplate::MaxFileSize));
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("复制模版文件[") + QDir::toNativeSeparators(source) + QStringLiteral("]到[")
                       + QDir::toNativeSeparators(target) + QStringLiteral("]失败！") + exceptionMessage(e));
    }
}

bool copyTemplates(bool toBackup)
{
    // 1. The wait window, painted before the work starts.
    std::unique_ptr<TfrmTiShi> wait(new TfrmTiShi);
    wait->show();
    QElapsedTimer shown;
    shown.start();
    do
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    while (wait->windowHandle() && !wait->windowHandle()->isExposed() && shown.elapsed() < 1000);
    wait->repaint();

    // 2.
    std::unique_ptr<ClientDataSet> banks(OpenQuery(QStringLiteral("Select BankName From Banks ")));
    const QStringList names = TemplateNames();
    // 3.
    for (banks->first(); !banks->eof(); banks->next()) {
        const QString bank = banks->fieldByName(QStringLiteral("BankName"))->asString().trimmed();
        for (const QString &name : names)
            CopyTemplateFile(bank, name, toBackup);
    }
    // 4.
    return true;
}

} // namespace

QStringList TemplateNames()
{
    QStringList names;
    for (const QString &n : BillTemplateNames.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << n.trimmed();
    return names;
}

void CopyTemplateFile(const QString &Bank, const QString &Name, bool ToBackup)
{
    const QString program = AppDirs::programDir();
    QString why;
    const SafeDir root = SafeDir::tryOpen(program, SafeDir::Links::Follow, &why);
    if (!root.isValid())
        folderFailed(program + QStringLiteral("Backup"));
    // 1.
    const SafeDir backupRoot = forceFolder(root, QStringLiteral("Backup"));
    // 2.
    if (!isFolderName(Bank))
        folderFailed(backupRoot.filePath(Bank));
    const SafeDir backupBank = forceFolder(backupRoot, Bank);
    // 3.
    const SafeDir reportBank = forceFolder(forceFolder(root, QStringLiteral("Report")), Bank);
    // 4.
    const QString file = Name + QStringLiteral(".rmf");
    if (ToBackup)
        copyOver(reportBank, backupBank, file);
    else
        copyOver(backupBank, reportBank, file);
}

bool BackupTemplates() { return copyTemplates(true); }

bool RestoreTemplates() { return copyTemplates(false); }
