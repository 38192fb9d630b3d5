#include "QXPubFunc.h"

#include "application.h"
#include "appdirs.h"
#include "inifile.h"
#include "uPubVar.h"

QString ReadIniString(const QString &section, const QString &key)
{
    return IniFile(AppDirs::iniPath()).readString(section, key);
}

bool WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile(AppDirs::iniPath()).writeString(section, key, value);
    return true;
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
