#include "ui/application.h"

#include "system/apperror.h"
#include "system/apptitle.h"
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

void Application::setTitle(const QString &title) { AppTitle::set(title); }

QString Application::title() { return AppTitle::get(); }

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
