// The program block of the updater.
#include "ui/application.h"
#include "updater/Unit_main.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    // The program's name names its settings file (UpdateQXPD.ini beside it).
    app.setApplicationName(QStringLiteral("UpdateQXPD"));
    Application::setTitle(QStringLiteral("系统在线升级"));
    TForm_Update window;
    // A second updater in the same folder has said so and ends unseen.
    if (!window.IsEnding())
        window.show();
    return app.exec();
}
