#include "core/DelphiHtmlHelp.h"

#include "system/apperror.h"
#include "system/regularfile.h"
#include "ui/helpviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

QPointer<HelpViewer> g_window;

} // namespace

HelpViewer *ShowHtmlHelp(const QString &FileName)
{
    const QString shown = QDir::toNativeSeparators(FileName);
    // What stands there, looked at without following a link or opening it.
    QString what;
    switch (RegularFile::kindAt(FileName)) {
    case RegularFile::Kind::Regular: break;
    case RegularFile::Kind::Missing: what = QStringLiteral("不存在"); break;
    case RegularFile::Kind::Link: what = QStringLiteral("是一个符号链接"); break;
    case RegularFile::Kind::Folder: what = QStringLiteral("是一个文件夹"); break;
    case RegularFile::Kind::Other: what = QStringLiteral("不是一个普通文件"); break;
    }
    if (!what.isEmpty())
        throw AppError(QStringLiteral("帮助文件 %1 %2!\n不能使用帮助!").arg(shown, what));

    // A request for another file opens a new window; the old one closes only once
    // the new one could read its file.
    if (!g_window || g_window->helpFile() != FileName) {
        QString reason;
        std::unique_ptr<HelpViewer> viewer = HelpViewer::create(FileName, &reason);
        if (!viewer)
            throw AppError(QStringLiteral("帮助文件 %1 无法读取!\n不能使用帮助!").arg(shown));
        if (g_window)
            g_window->deleteLater();
        g_window = viewer.release();
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        // The window and the engine's working files go when the program ends.
        static const bool removedAtQuit = [] {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             QCoreApplication::instance(), [] { delete g_window.data(); });
            return true;
        }();
        Q_UNUSED(removedAtQuit);
    }
    g_window->showDefaultTopic();
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

HelpViewer *HelpWindow() { return g_window; }
