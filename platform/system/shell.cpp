/*
 * Sends each open or start request to the installed handler when one is set, and otherwise to Qt's
 * desktop services or a detached process.
 */
#include "system/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Set through setHandler; while it is non-empty, none of the three requests starts anything.
Shell::Handler g_handler;
}

namespace Shell {

bool openDocument(const QString &path)
{
    if (g_handler)
        return g_handler({Request::OpenDocument, path, {}});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openUrl(const QString &url)
{
    if (g_handler)
        return g_handler({Request::OpenUrl, url, {}});
    return QDesktopServices::openUrl(QUrl(url));
}

bool startProgram(const QString &program, const QStringList &args, const QString &workDir)
{
    // The handler gets the program and its arguments, but not workDir.
    if (g_handler)
        return g_handler({Request::StartProgram, program, args});
    return QProcess::startDetached(program, args, workDir);
}

// Never asks the handler, so it searches the real PATH even when a handler is set.
QString findProgram(const QString &name) { return QStandardPaths::findExecutable(name); }

void setHandler(Handler h) { g_handler = std::move(h); }

} // namespace Shell
