#include "ui/application.h"

#include "system/apperror.h"
#include "system/apptitle.h"
#include "ui/msgbox.h"

#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts of Qt's own that its Chinese translations lack (the kinds of entries in
// a file dialog's list: Qt names them in a context its translations predate).
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QString, QString> texts = {
            {QStringLiteral("QAbstractFileIconProvider|Folder"), QStringLiteral("文件夹")},
            {QStringLiteral("QAbstractFileIconProvider|File"), QStringLiteral("文件")},
            {QStringLiteral("QAbstractFileIconProvider|Drive"), QStringLiteral("驱动器")},
            {QStringLiteral("QAbstractFileIconProvider|%1 File"), QStringLiteral("%1 文件")},
            {QStringLiteral("QAbstractFileIconProvider|Alias"), QStringLiteral("别名")},
            {QStringLiteral("QAbstractFileIconProvider|Shortcut"), QStringLiteral("快捷方式")},
        };
        return texts.value(QLatin1String(context) + QLatin1Char('|') + QString::fromUtf8(sourceText));
    }
};

// The machine's LC_ALL while the system locale is read as Chinese (a program
// started later gets the machine's own); null when there was none.
QByteArray &machineLocale()
{
    static QByteArray value;
    return value;
}
bool &systemLocaleSwitched()
{
    static bool switched = false;
    return switched;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

void Application::useChineseSystemLocale()
{
    // Qt reads the system locale once, from these variables (LC_ALL first); the
    // locale need not be installed for Qt's own formats.
    machineLocale() = qgetenv("LC_ALL");
    if (!qEnvironmentVariableIsSet("LC_ALL"))
        machineLocale() = QByteArray();
    systemLocaleSwitched() = true;
    qputenv("LC_ALL", "zh_CN.UTF-8");
}

void Application::loadChineseTexts()
{
    if (systemLocaleSwitched()) {
        // Read now, and kept for the run; the environment of the programs this one
        // starts is the machine's again.
        (void)QLocale::system();
        if (machineLocale().isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", machineLocale());
        systemLocaleSwitched() = false;
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    // Installed last, asked first; it answers only what it knows.
    installTranslator(new MissingQtTexts(this));
}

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
