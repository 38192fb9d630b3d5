// The program block of the main program.
#include "PubConstant.h"
#include "QXPubFunc.h"
#include "application.h"
#include "dmConnection.h"
#include "dmDataAccess.h"
#include "singleinstance.h"
#include "uPubVar.h"

#include <QLocale>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // A copy already running (at its login or logged in) is brought back instead.
    const QString caption = ReadAppCaption(false);
    if (SingleInstance::handOver(caption))
        return 0;
    SingleInstance instance;
    instance.listen(caption);

    ReadAppCaption(true);
    DBConnectionString = GetConnectionString();
    // Dates: FormatSettings holds the process-wide formats ("yyyy-MM-dd", "-" and ":").

    // The data modules, owned by the application object, live until the program ends.
    frmConnection = new TfrmConnection(&app);
    frmDataAccess = new TfrmDataAccess(&app);

    QMainWindow window;
    window.setWindowTitle(AppCaptionText);
    window.resize(1024, 700);
    QObject::connect(&instance, &SingleInstance::showRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
