// The start of the program to its login dialog on a database of 1,000,000 bills
// against the same on the shipped database: the start only looks at the database's
// shape (its schema), whatever its size, and never reads it whole.
#include "bench/dataaccess/figures.h"
#include "bench/dataaccess/data.h"

#include "core/Login2Frm.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaFixes.h"
#include "core/uPubVar.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/msgbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

constexpr double StartTarget = 1.10; // the start on 1,000,000 bills against the shipped database
constexpr int PairsPerRound = 5;     // starts taken in turns per round of the run

// The file's pages dropped from the system's cache, so that each start reads what it
// reads from the disk, as the first start of a day does.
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

// A program folder of its own whose settings name the database.
QString programFolderFor(const QString &dir, const QString &name, const QString &dbFile)
{
    const QString folder = dir + QLatin1Char('/') + name + QLatin1Char('/');
    QDir().mkpath(folder);
    AppDirs::setProgramDir(folder);
    WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), QStringLiteral("Provider=SQLite;Data Source=") + dbFile);
    ReadAppCaption(false); // writes the default caption once, as the first start does
    return folder;
}

// The program block from the settings to the login dialog shown with its operators:
// the caption and connection string read, the data-access module made, the login
// dialog made (the database's shape looked at, the operators read) and shown.
double startSeconds(const QString &folder, const QString &dbFile)
{
    AppDirs::setProgramDir(folder);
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
    return seconds;
}

// The main window's schema fixes as at a first start (nothing recorded in the
// settings): each looked at, nothing written to a database that needs none.
double schemaLookSeconds(const QString &folder, const QString &dbFile)
{
    AppDirs::setProgramDir(folder);
    for (const char *fix : {"PubMaxIDPrimaryKey", "BillClassNullField", "NewPiaoJuBillIDIndex"})
        WriteIniString(QStringLiteral("AlterTable"), QLatin1String(fix), QStringLiteral("0"));
    const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + dbFile;
    TfrmDataAccess dm;
    dropFromCache(dbFile);
    QElapsedTimer t;
    t.start();
    AlterTables(dm, cs);
    return t.nsecsElapsed() / 1e9;
}

} // namespace

void figureStart(const QString &shippedDb, const QString &bigDb, const QString &dir, int rounds)
{
    // Any box would be a start that failed.
    MsgBox::setHandler([](const MsgBox::Request &r) -> QMessageBox::StandardButton {
        throw AppError(QStringLiteral("the start showed a box: ") + r.text);
    });
    const qint64 bills = RawDb(bigDb, true).count("SELECT count(*) FROM PiaoJu");
    const QString shipped = programFolderFor(dir, QStringLiteral("shipped"), shippedDb);
    const QString big = programFolderFor(dir, QStringLiteral("big"), bigDb);
    startSeconds(shipped, shippedDb); // the program's own files into the cache
    // A start takes milliseconds: many pairs, so that the median is not one moment's load.
    const int pairs = rounds * PairsPerRound;
    const auto starts = interleave(pairs, {[&] { return startSeconds(big, bigDb); },
                                           [&] { return startSeconds(shipped, shippedDb); }});
    const auto looks = interleave(pairs, {[&] { return schemaLookSeconds(big, bigDb); },
                                          [&] { return schemaLookSeconds(shipped, shippedDb); }});
    const double r = median(ratios(starts[0], starts[1]));
    out << "start to the login dialog (settings, data module, the database's shape looked at, operators listed, "
        << "dialog shown; the database dropped from the system's cache first), " << bills << " bills: "
        << secs(median(starts[0])) << ", the shipped database: " << secs(median(starts[1])) << " (" << ratio(r)
        << ", target " << ratio(StartTarget) << ": " << verdict(r <= StartTarget, QStringLiteral("start to the login dialog"))
        << ")\n";
    out << "  the main window's schema fixes looked at as at a first start: " << secs(median(looks[0])) << " against "
        << secs(median(looks[1])) << " (" << ratio(median(ratios(looks[0], looks[1]))) << ", no target); " << pairs
        << " pairs, medians of the paired ratios\n";
}

} // namespace bench
