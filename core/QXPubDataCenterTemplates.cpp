#include "core/QXPubDataCenterTemplates.h"

#include "core/PubConstant.h"
#include "core/TiShiFrm.h"
#include "core/dmConnection.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/regularfile.h"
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

// The folder, made when missing. A link in its place is refused, not followed:
// the copies never land outside Report/ and Backup/.
void forceFolder(const QString &folder)
{
    switch (RegularFile::kindAt(folder)) {
    case RegularFile::Kind::Folder: return;
    case RegularFile::Kind::Link:
        throw AppError(QStringLiteral("目录[") + QDir::toNativeSeparators(folder) + QStringLiteral("]是一个符号链接，不能使用！"));
    case RegularFile::Kind::Missing:
        if (QDir().mkpath(folder) && RegularFile::kindAt(folder) == RegularFile::Kind::Folder)
            return;
        folderFailed(folder);
    default: folderFailed(folder);
    }
}

// A bank name that names one folder right below Report/ and Backup/: no path
// separator, not "." or "..", no character a folder name cannot hold.
bool isFolderName(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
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

// Copies Source over Target. A missing source is no error (the bank has no such
// template); any other failure raises and leaves the target as it was. Neither
// is read or written through a link: a source or target that is a link, a pipe,
// a device or a folder is refused, naming it.
void copyOver(const QString &source, const QString &target)
{
    if (RegularFile::kindAt(source) == RegularFile::Kind::Missing)
        return;
    try {
        SafeFile::write(target, RegularFile::read(source, false));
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
    // 1.
    const QString backupRoot = program + QStringLiteral("Backup");
    forceFolder(backupRoot);
    // 2.
    const QString backupBank = backupRoot + QLatin1Char('/') + Bank;
    if (!isFolderName(Bank))
        folderFailed(backupBank);
    forceFolder(backupBank);
    // 3.
    const QString reportBank = program + QStringLiteral("Report/") + Bank;
    forceFolder(reportBank);
    // 4.
    const QString templateFile = reportBank + QLatin1Char('/') + Name + QStringLiteral(".rmf");
    const QString backupFile = backupBank + QLatin1Char('/') + Name + QStringLiteral(".rmf");
    if (ToBackup)
        copyOver(templateFile, backupFile);
    else
        copyOver(backupFile, templateFile);
}

bool BackupTemplates() { return copyTemplates(true); }

bool RestoreTemplates() { return copyTemplates(false); }
