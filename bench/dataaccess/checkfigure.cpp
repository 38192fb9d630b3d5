// The check of the whole database file that every start runs in the background, on
// a database of 1,000,000 bills: the start to the login dialog with the check against
// the same start without it (the file's verdict already reached), the check's own
// time, and a save made right after the login (which waits for the check's verdict).
#include "bench/dataaccess/figures.h"

#include "core/Login2Frm.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/uPubVar.h"
#include "db/dbconnection.h"
#include "db/integritycheck.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/msgbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

constexpr double StartTarget = 1.10;   // the start with the check against the start without it
constexpr double SaveMarginSeconds = 0.5; // a save after the login: at most the check's own time and this

void dropFromCache(const QString &file)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
#else
    Q_UNUSED(file);
#endif
}

// The program block from the settings to the login dialog shown with its operators;
// then, with 'save', one change saved at once (as a clerk who saves straight after
// the login). Returns the start's seconds; saveSeconds receives the save's.

double start(const QString &dbFile, bool checkedBefore, bool save = false, double *saveSeconds = nullptr)
{
    if (checkedBefore)
        checkNow(dbFile);
    dropFromCache(dbFile);
    QElapsedTimer t;
    t.start();
    ReadAppCaption(false);
    ReadAppCaption(true);
    DBConnectionString = GetConnectionString();
    auto dm = std::make_unique<TfrmDataAccess>();
    TfrmLogin2 login;
    login.show();
    QCoreApplication::processEvents();
    const double seconds = t.nsecsElapsed() / 1e9;
    auto *operators = login.findChild<QComboBox *>(QStringLiteral("cmbOperator"));
    if (!operators || operators->count() == 0)
        throw AppError(QStringLiteral("the login dialog lists no operator (%1)").arg(dbFile));
    login.hide();
    if (save) {
        QElapsedTimer s;
        s.start();
        std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where SID = '000001'")));
        km->edit();
        km->fieldByName(QStringLiteral("Remark"))->setAsString(QStringLiteral("saved at %1").arg(s.nsecsElapsed()));
        km->post();
        ApplyDataSet(km.get(), QStringLiteral("KM"));
        if (saveSeconds)
            *saveSeconds = s.nsecsElapsed() / 1e9;
    }
    return seconds; // the module's end stops a check still running and forgets its verdict
}

double checkSeconds(const QString &dbFile, bool cold)
{
    IntegrityCheck::stopAll();
    if (cold)
        dropFromCache(dbFile);
    QElapsedTimer t;
    t.start();
    checkNow(dbFile);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (IntegrityCheck::verdict(dbFile) != IntegrityCheck::Verdict::Intact)
        throw AppError(QStringLiteral("the check did not find %1 sound").arg(dbFile));
    IntegrityCheck::stopAll();
    return seconds;
}

} // namespace

void figureCheck(const QString &bigDb, const QString &dir, int rounds)
{
    MsgBox::setHandler([](const MsgBox::Request &r) -> QMessageBox::StandardButton {
        throw AppError(QStringLiteral("the start showed a box: ") + r.text);
    });
    const QString folder = dir + QStringLiteral("/check/");
    QDir().mkpath(folder);
    AppDirs::setProgramDir(folder);
    WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), QStringLiteral("Provider=SQLite;Data Source=") + bigDb);
    ReadAppCaption(false);
    const qint64 bytes = QFileInfo(bigDb).size();
    start(bigDb, true); // the program's own files into the cache

    const auto starts = interleave(rounds, {[&] { return start(bigDb, false); }, [&] { return start(bigDb, true); }});
    const double r = median(ratios(starts[0], starts[1]));
    out << "the start's check of the whole file (PRAGMA quick_check in the background), " << mb(bytes / 1048576.0)
        << " file: start to the login dialog with the check " << secs(median(starts[0])) << ", without it "
        << secs(median(starts[1])) << " (" << ratio(r) << ", target " << ratio(StartTarget) << ": "
        << verdict(r <= StartTarget, QStringLiteral("start to the login dialog with the check")) << ")\n";

    QList<double> cold, warm;
    for (int i = 0; i < rounds; ++i) {
        cold << checkSeconds(bigDb, true);
        warm << checkSeconds(bigDb, false);
    }
    const double checkCold = median(cold);
    out << "  the check alone: " << secs(checkCold) << " from the disk, " << secs(median(warm))
        << " from the system's cache (no target; the login and the windows do not wait for it)\n";

    QList<double> saves;
    for (int i = 0; i < rounds; ++i) {
        double s = 0;
        start(bigDb, false, true, &s);
        saves << s;
    }
    const double save = median(saves);
    out << "  a save made right after the login (it waits for the check's verdict): " << secs(save)
        << " (target: at most the check's time from the disk and " << secs(SaveMarginSeconds) << ", "
        << secs(checkCold + SaveMarginSeconds) << ": "
        << verdict(save <= checkCold + SaveMarginSeconds, QStringLiteral("a save right after the login")) << ")\n";
}

} // namespace bench
