#pragma once
#include <QApplication>
#include <exception>
#include <functional>

// The application object. No exception crosses the event loop: one that escapes
// an event handler is shown in the default error box, titled with the
// application title, and the program goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Chinese whatever the machine's locale. Before the application object is
    // made: the system locale (which Qt's file dialogs take their sizes and dates
    // from, not the default locale) becomes zh_CN. Once it is made: the default
    // locale zh_CN, and Qt's own texts (its dialogs and menus) in Chinese, from
    // Qt's translations where installed and from our own for what they lack.
    static void useChineseSystemLocale();
    void loadChineseTexts();

    // The application title (the text of the task-bar entry and of error boxes;
    // see system/apptitle.h).
    static void setTitle(const QString &title);
    static QString title();
};

namespace ErrorBox {
// Shows the default error box for an exception (error icon, application title).
void show(const std::exception &e);
void showMessage(const QString &message);
// Runs fn; an exception it raises is shown in the default error box.
// Returns false when fn raised.
bool guard(const std::function<void()> &fn);
} // namespace ErrorBox
