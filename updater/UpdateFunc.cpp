#include "updater/UpdateFunc.h"

#include "settings/inifile.h"
#include "system/appdirs.h"
#include "system/apperror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace UpdateFunc {

namespace {

QString programName(const QString &base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

bool hasSuffix(const QString &name, QLatin1String suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); }

} // namespace

QString MainProgramName() { return programName(QStringLiteral("QXPD")); }
QString UpdaterProgramName() { return programName(QCoreApplication::applicationName()); }
QString SelfUpdateProgramName() { return programName(QStringLiteral("UpdateSelf")); }

QString IniPath() { return AppDirs::programDir() + QCoreApplication::applicationName() + QStringLiteral(".ini"); }

QString ReadSetting(const QString &section, const QString &key, const QString &def)
{
    const IniFile ini(IniPath());
    if (key.compare(QLatin1String("sys_id"), Qt::CaseInsensitive) == 0)
        return ini.readString(QStringLiteral("QXPD"), QStringLiteral("htm"), def);
    return ini.readString(section, key, def);
}

void WriteDefaultSettings()
{
    const IniFile ini(IniPath());
    ini.writeString(QStringLiteral("update"), DefaultServerName, DefaultServerUrl);
    ini.writeString(QStringLiteral("QXPD"), QStringLiteral("htm"), ListName);
    ini.writeString(QStringLiteral("QXPD"), QStringLiteral("no_update"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("QXPD"), QStringLiteral("exe"), MainProgramName());
}

void EnsureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw AppError(QStringLiteral("创建目录[") + path + QStringLiteral("]失败！ "));
}

bool GetLocalFileTime(const QString &name, QDateTime *time)
{
    const QString path = hasSuffix(name, QLatin1String(".dll")) ? AppDirs::programDir() + QStringLiteral("DLL/") + name
                                                                : AppDirs::programDir() + name;
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    *time = fi.lastModified();
    return true;
}

QString CleanUpdatePath(const QString &updatePath)
{
    QString p = updatePath.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QDateTime ParseListDateTime(const QString &text)
{
    const QString t = text.simplified();
    if (t.isEmpty())
        return {};
    const QLocale sys = QLocale::system();
    QDateTime dt = sys.toDateTime(t, QLocale::ShortFormat);
    if (dt.isValid())
        return dt;
    dt = sys.toDateTime(t, sys.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + QStringLiteral("H:mm:ss"));
    if (dt.isValid())
        return dt;
    static const char *const forms[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
                                        "yyyy.M.d H:m:s", "yyyy.M.d H:m", "yyyy-M-d",       "yyyy/M/d"};
    for (const char *f : forms) {
        dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt.toLocalTime();
    return {};
}

bool IsNewer(const QDateTime &listed, const QDateTime &local)
{
    return listed.toSecsSinceEpoch() > local.toSecsSinceEpoch();
}

QString FormatByteCount(qint64 n)
{
    if (n == 0)
        return QString();
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed() || name.startsWith(QLatin1Char('.')))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

InstallKind KindOf(const QString &name)
{
    const QString n = name.trimmed();
    const QString self = UpdaterProgramName();
    if (n.compare(self, Qt::CaseInsensitive) == 0)
        return InstallKind::SelfUpdate;
    if (n.compare(self + QStringLiteral(".cab"), Qt::CaseInsensitive) == 0)
        return InstallKind::SelfUpdatePackage;
    if (hasSuffix(n, QLatin1String(".frf")))
        return InstallKind::Report;
    if (hasSuffix(n, QLatin1String(".sql")))
        return InstallKind::Script;
    if (hasSuffix(n, QLatin1String(".dll")))
        return InstallKind::Library;
    if (hasSuffix(n, QLatin1String(".cab")))
        return InstallKind::Package;
    return InstallKind::Plain;
}

QString InstallTarget(const QString &name)
{
    const QString n = name.trimmed();
    const QString dir = AppDirs::programDir();
    switch (KindOf(n)) {
    case InstallKind::SelfUpdate:
    case InstallKind::SelfUpdatePackage:
        return QString();
    case InstallKind::Report:
        return dir + QStringLiteral("Report/") + n;
    case InstallKind::Script:
        return dir + QStringLiteral("Data/") + n;
    case InstallKind::Library:
        return dir + QStringLiteral("DLL/") + n;
    case InstallKind::Package:
        return dir + n.left(n.size() - 4);
    case InstallKind::Plain:
        break;
    }
    return dir + n;
}

void CopyFileReplacing(const QString &source, const QString &dest)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取文件[%1]：%2").arg(QDir::toNativeSeparators(source), in.errorString()));
    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(QDir::toNativeSeparators(dest), out.errorString()));
    QByteArray chunk;
    while (!(chunk = in.read(256 * 1024)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            break;
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        throw AppError(QStringLiteral("无法读取文件[%1]：%2").arg(QDir::toNativeSeparators(source), in.errorString()));
    }
    if (!out.commit())
        throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(QDir::toNativeSeparators(dest), out.errorString()));
}

} // namespace UpdateFunc
