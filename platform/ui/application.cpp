#include "ui/application.h"

#include "system/apperror.h"
#include "ui/msgbox.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrorBox::show(e);
    } catch (...) {
        ErrorBox::showMessage(QStringLiteral("未知错误"));
    }
    return false;
}

namespace {
// The application title is kept here, not as Qt's application display name: Qt
// appends that name to the caption of every window whose caption does not end
// with it ("用户登录[...] — 管理系统"), and captions must read as they are set.
QString g_title;
} // namespace

void Application::setTitle(const QString &title) { g_title = title; }

QString Application::title()
{
    return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title;
}

namespace ErrorBox {

void showMessage(const QString &message)
{
    MsgBox::show(nullptr, {QMessageBox::Critical, Application::title(), message, QMessageBox::Ok, QMessageBox::Ok});
}

void show(const std::exception &e) { showMessage(exceptionMessage(e)); }

bool guard(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        show(e);
    } catch (...) {
        showMessage(QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace ErrorBox
