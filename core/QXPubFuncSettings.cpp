/*
 * Reads and writes the settings file at AppDirs::iniPath(), opening a fresh IniFile on every call.
 * The caption and connection-string routines build on it: when the file holds an empty value they
 * fall back to a default and write that default back, so the next read finds it. ReadAppCaption
 * and ResetConnectionString also set the shared globals AppCaptionText and DBConnectionString.
 * WriteRegString writes under the program's key in the machine-wide store and swallows every
 * failure.
 */
#include "core/QXPubFuncSettings.h"

#include "core/PubConstant.h"
#include "core/uPubVar.h"
#include "settings/inifile.h"
#include "settings/regstore.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/application.h"

#include <QDebug>
#include <QDir>

QString ReadIniString(const QString &section, const QString &key)
{
    return IniFile(AppDirs::iniPath()).readString(section, key);
}

bool ReadIniBool(const QString &section, const QString &key)
{
    bool ok = false;
    // The text is trimmed and parsed as an integer: "1" or " 2 " give true and "0" gives false;
    // empty or non-numeric text such as "yes" fails toInt, so it gives false.
    const int v = ReadIniString(section, key).trimmed().toInt(&ok);
    return ok && v != 0;
}

bool WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile(AppDirs::iniPath()).writeString(section, key, value);
    // True whenever writeString returns; the result carries no other outcome.
    return true;
}

bool WriteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    IniFile(AppDirs::iniPath()).writeStrings(section, values);
    return true;
}

namespace {
const QString DefaultAppCaption = QStringLiteral("管理系统");
} // namespace

bool NoteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    try {
        // Only std::exception is caught; such a failure becomes a log line and false instead of
        // reaching the caller.
        return WriteIniStrings(section, values);
    } catch (const std::exception &e) {
        qWarning().noquote() << "settings not written:" << section << exceptionMessage(e);
        return false;
    }
}

QString ReadAppCaption(bool setTitle)
{
    QString caption = ReadIniString(QStringLiteral("AppCaption"), QStringLiteral("AppCaptionName"));
    if (caption.isEmpty()) {
        // An empty value and a missing key are treated alike: both get the default, which is
        // written back so the file holds the caption from then on.
        caption = DefaultAppCaption;
        WriteIniString(QStringLiteral("AppCaption"), QStringLiteral("AppCaptionName"), caption);
    }
    // The global is set on every call, whether or not the title changes.
    AppCaptionText = caption;
    if (setTitle)
        Application::setTitle(caption);
    return caption;
}

QString ReadStartUpCaption()
{
    // The default title is set before the file is read, so a box raised by a failed read carries
    // the default caption; the read itself passes setTitle false and leaves the title as it is.
    Application::setTitle(DefaultAppCaption);
    return ReadAppCaption(false);
}

QString DefaultConnectionString()
{
    // A line break in the folder's name cannot stand in the settings file: the
    // folder is the cause, and said to be.
    const QString folder = AppDirs::programDir();
    // The folder becomes part of a value written to the settings file, where a line break cannot
    // be stored, so it is refused with a message naming the folder in native separators.
    if (folder.contains(u'\n') || folder.contains(u'\r'))
        throw AppError(QStringLiteral("程序文件夹 %1 的名称中有换行符，数据库的位置不能写入设置文件。请把程序放到名称中没有换行符的文件夹中。")
                           .arg(QDir::toNativeSeparators(folder)));
    // The folder is joined to the rest with no separator in between; e.g. a folder "/opt/app/"
    // gives "Provider=SQLite;Data Source=/opt/app/Data/PJMain.db".
    return QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("Data/PJMain.db");
}

QString GetConnectionString()
{
    QString cs = ReadIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"));
    if (cs.isEmpty()) {
        // Same default-and-write-back rule as the caption; a program folder with a line break
        // makes this call raise.
        cs = DefaultConnectionString();
        WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), cs);
    }
    return cs;
}

void ResetConnectionString()
{
    const QString cs = DefaultConnectionString();
    WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), cs);
    // Unlike GetConnectionString, this also replaces the global; the file is written first, so if
    // the write raises, the global stays as it was.
    DBConnectionString = cs;
}

void WriteRegString(const QString &Name, const QString &Value)
{
    QString keyPath = RegKeyProgram;
    QString valueName = Name;
    // e.g. Name "Backup\Path" gives subkey RegKeyProgram\Backup and value name "Path"; a name
    // without a backslash is written directly under RegKeyProgram.
    const qsizetype cut = Name.lastIndexOf(u'\\');
    if (cut >= 0) {
        keyPath += u'\\' + Name.left(cut);
        valueName = Name.mid(cut + 1);
    }
    try {
        RegStore::writeString(RegStore::Root::LocalMachine, keyPath, valueName, Value);
    } catch (...) {
        // No right to write the machine-wide key and the like: ignored by design.
    }
}
