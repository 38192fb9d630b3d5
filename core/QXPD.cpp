// The program block of the main program: main() of QXPD. It sets the application
// up, makes the data-access module, logs an operator in and shows the main window
// (TfrmMain, MainFrm.h).
#include "core/Login2Frm.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "ui/application.h"
#include "core/dmDataAccess.h"
#include "core/MainFrm.h"
#include "ui/modal.h"
#include "settings/qtsettings.h"
#include "system/singleinstance.h"
#include "core/uPubVar.h"

#include <memory>

int main(int argc, char *argv[])
{
    // Qt's dialogs in Chinese whatever the machine's locale: the file dialogs take
    // sizes and dates from the system locale, set before the application is made.
    Application::useChineseSystemLocale();
    Application app(argc, argv);
    // The program's name keys its single running copy and names its files.
    app.setApplicationName(QStringLiteral("QXPD"));
    // The program ends when the main window closes or a command ends it, not when
    // its last visible window closes (the main window hides during an operator switch).
    app.setQuitOnLastWindowClosed(false);
    // Qt's own dialogs and menus (the print dialog, an edit box's menu) in Chinese too.
    app.loadChineseTexts();
    // Qt's own settings (its file dialogs' state) where the program's file rules hold.
    QtSettings::keepPrivate();

    // A failure of the start-up itself (a settings file that cannot be written, say)
    // is shown in the error box and ends the program.
    try {
        // A copy already running (at its login or logged in) is brought back instead.
        const QString caption = ReadStartUpCaption();
        if (SingleInstance::handOver(caption))
            return 0;
        SingleInstance instance;
        instance.listen(caption);

        ReadAppCaption(true);
        DBConnectionString = GetConnectionString();
        // Dates: FormatSettings holds the process-wide formats ("yyyy-MM-dd", "-" and ":").

        // The data-access module, owned by the application object, lives until the program
        // ends; the data routines reach it through frmDataAccess().
        new TfrmDataAccess(&app);

        // Only a successful login goes on to the main window; Cancel ends the program.
        {
            TfrmLogin2 login;
            QObject::connect(&instance, &SingleInstance::showRequested, &login, [&login] {
                login.showNormal();
                login.raise();
                login.activateWindow();
            });
            if (Modal::exec(&login) != QDialog::Accepted)
                return 0;
        }

        // The main window; the program block frees it when the loop ends.
        std::unique_ptr<TfrmMain> mainWindow(new TfrmMain);
        QObject::connect(&instance, &SingleInstance::showRequested, mainWindow.get(), &TfrmMain::RestoreFromTray);
        mainWindow->showMaximized();
        return app.exec();
    } catch (const std::exception &e) {
        ErrorBox::show(e);
        return 1;
    }
}
