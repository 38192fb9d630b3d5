#pragma once
// Template backup and restore: the fourteen report templates of every bank
// between Report/<bank>/ and Backup/<bank>/ of the program folder.
#include <QString>
#include <QStringList>

// Copy every bank's templates into Backup/<bank>/ (BackupTemplates) or back
// into Report/<bank>/ (RestoreTemplates) under the wait window TfrmTiShi. True
// when every copy went through; a template without a source file is skipped.
// Failures raise and stop the command at that file: a folder that cannot be
// made ("创建目录[<folder>]失败！ ", also for a bank whose name would lead out of
// Report/ or Backup/) or a copy that fails ("复制模版文件[...]失败！").
bool BackupTemplates();
bool RestoreTemplates();

// Makes sure Backup/, Backup/<Bank>/ and Report/<Bank>/ exist and copies one
// template, Name + ".rmf", in the direction ToBackup gives, overwriting the target.
void CopyTemplateFile(const QString &Bank, const QString &Name, bool ToBackup);

// The fourteen template names of BillTemplateNames, in order.
QStringList TemplateNames();
