#pragma once
// Shared routines of the main program.
#include <QString>

// Settings file (the executable's path with ".ini").
QString ReadIniString(const QString &section, const QString &key);
bool WriteIniString(const QString &section, const QString &key, const QString &value);
// Reads AppCaption/AppCaptionName ("管理系统" written back when empty) into
// AppCaptionText; with setTitle the application title becomes the caption.
QString ReadAppCaption(bool setTitle);
// DBCN/DBConnection; the default string is written back when empty.
QString GetConnectionString();
// Writes the default connection string and makes it the current one.
void ResetConnectionString();
// The default connection string for the program folder's own database.
QString DefaultConnectionString();
