#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Starting files, links and programs through the desktop shell. Tests record the
// requests instead of starting anything.
namespace Shell {

struct Request
{
    enum Kind { OpenDocument, OpenUrl, StartProgram } kind;
    QString target;      // file, URL or program
    QStringList args;    // programs only
};

// Opens a file with its associated program; false when that failed.
bool openDocument(const QString &path);
// Opens a link (mailto:, http:) with the desktop's handler.
bool openUrl(const QString &url);
// Starts a program detached, with the given arguments; false when it could not start.
bool startProgram(const QString &program, const QStringList &args = {}, const QString &workDir = QString());
// Finds a program on the PATH; empty when not installed.
QString findProgram(const QString &name);

using Handler = std::function<bool(const Request &)>;
void setHandler(Handler h);

} // namespace Shell
