// The program block of the updater.
#include "settings/qtsettings.h"
#include "ui/application.h"
#include "updater/Unit_main.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    // The program's name names its settings file (UpdateQXPD.ini beside it).
    app.setApplicationName(QStringLiteral("UpdateQXPD"));
    Application::setTitle(QStringLiteral("系统在线升级"));
    // Qt's own settings (its file dialogs' state) where the program's file rules hold.
    QtSettings::keepPrivate();
    TForm_Update window;
    // A second updater in the same folder has said so and ends unseen.
    if (!window.IsEnding())
        window.show();
    return app.exec();
}
