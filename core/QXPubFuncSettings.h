#pragma once
// Shared routines for the program's settings: the settings file beside the
// executable (its path with ".ini"), the connection string and the caption kept
// there, and the registry write under the program's key.
#include <QList>
#include <QString>
#include <utility>

// Settings file (the executable's path with ".ini").
QString ReadIniString(const QString &section, const QString &key);
// A Boolean of the settings file: an integer, not 0 meaning true; false when missing.
bool ReadIniBool(const QString &section, const QString &key);
bool WriteIniString(const QString &section, const QString &key, const QString &value);
// Several keys of one section in one rewrite of the settings file (all or none).
bool WriteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
// As WriteIniStrings for values the program can do without (a note for other
// programs, a choice remembered for next time): a settings file that cannot be
// written (a full disk, said where it mattered) goes to the log, not to the
// operator in a box of its own; false then.
bool NoteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
// Reads AppCaption/AppCaptionName ("管理系统" written back when empty) into
// AppCaptionText; with setTitle the application title becomes the caption.
QString ReadAppCaption(bool setTitle);
// The first reading of the caption at start-up (ReadAppCaption without the
// title): until it is read, boxes are titled with the default caption, so a
// settings file that cannot be read is refused under the caption, not the
// executable's name.
QString ReadStartUpCaption();
// DBCN/DBConnection; the default string is written back when empty.
QString GetConnectionString();
// Writes the default connection string and makes it the current one.
void ResetConnectionString();
// The default connection string for the program folder's own database.
QString DefaultConnectionString();

// Writes a text value below the program's key "SoftWare\QXERP\PJ" (machine-wide
// store). A Name with backslashes is split at the last one into a subkey path and
// the value name. Every failure is ignored.
void WriteRegString(const QString &Name, const QString &Value);
