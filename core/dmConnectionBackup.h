#pragma once
// Database backup and restore: every table into a client-dataset file of a day
// folder, and one such file back into its table.
#include <QDate>
#include <QString>

// Asks for a folder (TfrmSelectDirectory, starting on BackupPath/BackupPathDirectory
// or the home folder) and writes one file per table and view that can be queried
// into <folder>/yyyymmdd/yyyymmdd_<table>.cds, readable by the owner only, showing
// its progress in the main window's notice panel. False when the dialog was
// cancelled (nothing written); failures raise ("Cannot create <folder>", or
// "数据导出失败！" followed by the reason). With ShowResult a success is announced.
bool BackupDatabase(bool ShowResult);

// Replaces every row of the table by the rows of a backup file, all in one
// transaction: true when the table now holds the file's rows; false (the table
// as it was) when the name is not a table of the database (views included), the
// file cannot be read, was written from another table, or a row cannot be
// stored. Never raises.
bool RestoreTable(const QString &TableName, const QString &FileName);

// The day folder of a backup into Chosen on Day: Chosen followed by the day as
// yyyymmdd, without a doubled separator (a drive root such as "D:\" gives "D:\yyyymmdd").
QString BackupDayFolder(const QString &Chosen, const QDate &Day);
// The folder the dialog starts on when none is saved or the saved one is gone.
QString DefaultBackupFolder();
