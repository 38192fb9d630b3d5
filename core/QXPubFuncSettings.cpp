#include "core/QXPubFuncSettings.h"

#include "core/PubConstant.h"
#include "core/uPubVar.h"
#include "settings/inifile.h"
#include "settings/regstore.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/application.h"

#include <QDebug>

QString ReadIniString(const QString &section, const QString &key)
{
    return IniFile(AppDirs::iniPath()).readString(section, key);
}

bool WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile(AppDirs::iniPath()).writeString(section, key, value);
    return true;
}

bool WriteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    IniFile(AppDirs::iniPath()).writeStrings(section, values);
    return true;
}

bool NoteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    try {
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
        caption = QStringLiteral("管理系统");
        WriteIniString(QStringLiteral("AppCaption"), QStringLiteral("AppCaptionName"), caption);
    }
    AppCaptionText = caption;
    if (setTitle)
        Application::setTitle(caption);
    return caption;
}

QString DefaultConnectionString()
{
    return QStringLiteral("Provider=SQLite;Data Source=") + AppDirs::programDir() + QStringLiteral("Data/PJMain.db");
}

QString GetConnectionString()
{
    QString cs = ReadIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"));
    if (cs.isEmpty()) {
        cs = DefaultConnectionString();
        WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), cs);
    }
    return cs;
}

void ResetConnectionString()
{
    const QString cs = DefaultConnectionString();
    WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), cs);
    DBConnectionString = cs;
}

void WriteRegString(const QString &Name, const QString &Value)
{
    QString keyPath = RegKeyProgram;
    QString valueName = Name;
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
