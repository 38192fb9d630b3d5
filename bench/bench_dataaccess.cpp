// Benchmark of what a clerk waits for, each figure against its target with a verdict.
//
//   build/bench/bench_dataaccess [--quick] [--small N] [--rows N] [--big N] [--rounds N] [--only a,b] [path/to/PJMain.db]
//
// The database given (default: the staged build/QXPD/Data/PJMain.db) is copied, never
// changed. The copies are filled with realistic bills: every amount distinct with the
// capital words the program's own converter gives it, payees drawn from 20,000
// customers, distinct bill and paper numbers, dates over the years.
//
// Each figure runs in a process of its own (this program started again with
// --figure), so that the peak memory reported is that figure's alone. Comparisons
// are paired and interleaved in one run: A, B, A, B ... (the order alternating),
// and the median of the ratios of the pairs is compared with the target; plain
// times are medians of the rounds. The yardstick of a load is the floor: a bare
// sqlite3_step loop over the same statement that reads every cell, in this
// program, on a connection opened as the program opens its own; the same loop
// read otherwise, on a connection opened as SQLite opens by default, and the
// sqlite3 shell writing the same query to /dev/null are given for reference.
// Peak memory is the process's own high-water mark (VmHWM), and where a
// figure needs the peak of one step only, the mark is reset to the resident size
// before that step (/proc/self/clear_refs).
//
// Figures (--only takes these names): small, load, million (OpenQuery of --small,
// --rows and --big bills), register (blank-bill register: numbers added, rows
// deleted, with few and many rows stored), query (the bill query window over
// --small, --rows and --big bills: open, keyword pass, clearing, peak after 刷新),
// print (the bill query's list print of --rows bills), save (saving one bill
// against a raw insert), template (a bill template of 100,000 items loaded and
// prepared, as 预览 does), start (the start to the login dialog on --big bills
// against the shipped database), customers (客户信息's keyword over 100,000
// customers), check (the start's check of the whole file on --big bills: the start
// with and without it, its time, a save right after the login).
//
// This file starts the run and each figure's process; the data are made in
// dataaccess/data.cpp, the figures in dataaccess/figures.cpp, the paired timing,
// memory and verdicts in dataaccess/harness.cpp.
#include "bench/dataaccess/data.h"
#include "bench/dataaccess/figures.h"
#include "bench/dataaccess/harness.h"
#include "bench/dataaccess/templatefigure.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaFixes.h"
#include "core/uPubVar.h"
#include "settings/regstore.h"
#include "system/appdirs.h"
#include "system/apperror.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

using namespace bench;

namespace {

// The platform's notes (an offscreen window cannot size itself, no runtime folder)
// are no part of the figures; warnings of the program itself still show.
void quietPlatform(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.contains(QLatin1String("propagateSizeHints"))
        || text.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int runFigure(const QStringList &args)
{
    // --figure name --db file --dir folder --rounds n [--million] [register sizes]
    auto arg = [&](const char *name) {
        const int i = int(args.indexOf(QLatin1String(name)));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    const QString figure = arg("--figure"), db = arg("--db"), dir = arg("--dir");
    const int rounds = arg("--rounds").toInt();
    // The figure's own program folder: its settings and database copies.
    QDir().mkpath(dir + QStringLiteral("/prog/Data"));
    AppDirs::setProgramDir(dir + QStringLiteral("/prog/"));
    AppDirs::setExeName(QStringLiteral("QXPD"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir + QStringLiteral("/prog/registry"));
#ifndef Q_OS_WIN
    RegStore::setConfigFolder(dir + QStringLiteral("/prog/registry"));
#endif
    CurrentOperatorID = QStringLiteral("0001");
    CurrentOperatorName = QStringLiteral("系统管理员");
    DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + db;
    auto dm = std::make_unique<TfrmDataAccess>();
    if (figure != QLatin1String("register") && figure != QLatin1String("start") && figure != QLatin1String("check")
        && figure != QLatin1String("template"))
        checkNow(db);
    if (figure == QLatin1String("load"))
        figureLoad(db, rounds, args.contains(QStringLiteral("--million")));
    else if (figure == QLatin1String("register")) {
        dm.reset();
        Options o;
        o.rounds = rounds;
        o.registerFew = arg("--few").toInt();
        o.registerMany = arg("--many").toInt();
        o.registerHuge = arg("--huge").toInt();
        o.registerAdd = arg("--add").toInt();
        o.registerDelete = arg("--delete").toInt();
        figureRegister(dir, o);
    } else if (figure == QLatin1String("query"))
        figureQuery(db, rounds);
    else if (figure == QLatin1String("print"))
        figurePrint(db, rounds);
    else if (figure == QLatin1String("save"))
        figureSave(db, arg("--saves").toInt());
    else if (figure == QLatin1String("customers"))
        figureCustomerKeyword(db, rounds);
    else if (figure == QLatin1String("template"))
        figureTemplate(dir, rounds, 100000);
    else if (figure == QLatin1String("start")) {
        dm.reset();
        figureStart(arg("--shipped"), db, dir, rounds);
    } else if (figure == QLatin1String("check")) {
        dm.reset();
        figureCheck(db, dir, rounds);
    }
    else
        throw AppError(QStringLiteral("no figure ") + figure);
    out.flush();
    // The targets missed, for the parent's closing line.
    for (const QString &m : missed)
        std::fprintf(stderr, "#missed %s\n", qPrintable(m));
    return 0;
}

// Runs a figure in a process of its own; its lines are printed as they are, the
// targets it missed are collected.
void child(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForStarted())
        throw AppError(QStringLiteral("cannot start a figure's process"));
    p.waitForFinished(-1);
    out << QString::fromUtf8(p.readAllStandardOutput());
    out.flush();
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("#missed ")))
            missed << line.mid(8);
        else if (!line.trimmed().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString what = args.value(int(args.indexOf(QStringLiteral("--figure"))) + 1);
        out << what << ": the figure's process failed\n";
        missed << what + QStringLiteral(" (failed)");
    }
}

// A copy of the database as the program has it after its start: the schema fixes
// of the main window run on it.
QString copyOf(const QString &source, const QString &target)
{
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw AppError(QStringLiteral("cannot copy the database %1 (build first, or give its path)").arg(source));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    const QString folder = QFileInfo(target).path() + QStringLiteral("/setup/");
    QDir().mkpath(folder);
    AppDirs::setProgramDir(folder);
    AppDirs::setExeName(QStringLiteral("QXPD"));
    QFile::remove(AppDirs::iniPath()); // every copy gets every fix
    TfrmDataAccess dm;
    AlterTables(dm, QStringLiteral("Provider=SQLite;Data Source=") + target);
    return target;
}

} // namespace

int main(int argc, char **argv)
{
    // The windows' figures need widgets; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietPlatform);
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.contains(QStringLiteral("--figure")))
            return runFigure(args);

        Options o;
        for (int i = 0; i < args.size(); ++i) {
            const QString &a = args.at(i);
            auto next = [&] {
                if (i + 1 >= args.size())
                    throw AppError(a + QStringLiteral(" needs a value"));
                return args.at(++i);
            };
            if (a == QLatin1String("--quick")) {
                o.small = 2000;
                o.rows = 20000;
                o.big = 100000;
                o.rounds = 3;
                o.registerFew = 300;
                o.registerMany = 3000;
                o.registerHuge = 30000;
                o.registerAdd = 1000;
                o.registerDelete = 20;
                o.saves = 5;
            } else if (a == QLatin1String("--small"))
                o.small = next().toInt();
            else if (a == QLatin1String("--rows"))
                o.rows = next().toInt();
            else if (a == QLatin1String("--big"))
                o.big = next().toInt();
            else if (a == QLatin1String("--rounds"))
                o.rounds = next().toInt();
            else if (a == QLatin1String("--only"))
                o.only = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
            else if (a.startsWith(QLatin1String("--")))
                throw AppError(QStringLiteral("unknown option ") + a);
            else
                o.source = a;
        }
        if (o.small <= 0 || o.rows <= 0 || o.big <= 0 || o.rounds <= 0)
            throw AppError(QStringLiteral("sizes and rounds must be positive"));
        if (o.source.isEmpty())
            o.source = QCoreApplication::applicationDirPath() + QStringLiteral("/../QXPD/Data/PJMain.db");
        auto wanted = [&](const char *name) { return o.only.isEmpty() || o.only.contains(QLatin1String(name)); };

        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_dataaccess-XXXXXX"));
        const QString dir = tmp.path();
        const QString smallDb = copyOf(o.source, dir + QStringLiteral("/bills-small.db"));
        const QString rowsDb = copyOf(o.source, dir + QStringLiteral("/bills.db"));
        const QString bigDb = copyOf(o.source, dir + QStringLiteral("/bills-big.db"));
        QElapsedTimer t;
        t.start();
        if (wanted("small") || wanted("query"))
            fillBills(smallDb, o.small);
        if (wanted("load") || wanted("query") || wanted("print") || wanted("save") || wanted("template"))
            fillBills(rowsDb, o.rows);
        if (wanted("million") || wanted("query") || wanted("start") || wanted("check"))
            fillBills(bigDb, o.big);
        if (wanted("register")) {
            fillRegister(copyOf(o.source, dir + QStringLiteral("/register-few.db")), o.registerFew);
            fillRegister(copyOf(o.source, dir + QStringLiteral("/register-many.db")), o.registerMany);
            fillRegister(copyOf(o.source, dir + QStringLiteral("/register-huge.db")), o.registerHuge);
        }
        out << "data: " << o.small << ", " << o.rows << " and " << o.big << " realistic bills (distinct amounts and capital words, payees "
            << "from 20,000 customers, distinct bill and paper numbers), registers of " << o.registerFew << ", "
            << o.registerMany << " and " << o.registerHuge << " blank bills, made in " << QString::number(t.nsecsElapsed() / 1e9, 'f', 1) << " s; "
            << o.rounds << " rounds, "
            << o.saves << " saves\n";
        out.flush();

        const QString rounds = QString::number(o.rounds);
        auto figure = [&](const QString &name, const QString &db, const QString &n, QStringList more = {}) {
            const QString figureDir = dir + QLatin1Char('/') + name + QLatin1Char('-') + QFileInfo(db).baseName();
            QDir().mkpath(figureDir);
            child(QStringList{QStringLiteral("--figure"), name, QStringLiteral("--db"), db, QStringLiteral("--dir"),
                              figureDir, QStringLiteral("--rounds"), n}
                  + more);
        };
        if (wanted("small"))
            figure(QStringLiteral("load"), smallDb, rounds);
        if (wanted("load"))
            figure(QStringLiteral("load"), rowsDb, rounds);
        if (wanted("million"))
            figure(QStringLiteral("load"), bigDb, rounds, {QStringLiteral("--million")});
        if (wanted("register")) {
            const QString regDir = dir + QStringLiteral("/register");
            QDir().mkpath(regDir);
            QFile::copy(dir + QStringLiteral("/register-few.db"), regDir + QStringLiteral("/register-few.db"));
            QFile::copy(dir + QStringLiteral("/register-many.db"), regDir + QStringLiteral("/register-many.db"));
            QFile::copy(dir + QStringLiteral("/register-huge.db"), regDir + QStringLiteral("/register-huge.db"));
            child({QStringLiteral("--figure"), QStringLiteral("register"), QStringLiteral("--db"), QString(),
                   QStringLiteral("--dir"), regDir, QStringLiteral("--rounds"), rounds, QStringLiteral("--few"),
                   QString::number(o.registerFew), QStringLiteral("--many"), QString::number(o.registerMany),
                   QStringLiteral("--huge"), QString::number(o.registerHuge),
                   QStringLiteral("--add"), QString::number(o.registerAdd), QStringLiteral("--delete"),
                   QString::number(o.registerDelete)});
        }
        if (wanted("query"))
            for (const QString &db : {smallDb, rowsDb, bigDb})
                figure(QStringLiteral("query"), db, rounds);
        if (wanted("print"))
            child({QStringLiteral("--figure"), QStringLiteral("print"), QStringLiteral("--db"), rowsDb,
                   QStringLiteral("--dir"), dir + QStringLiteral("/print"), QStringLiteral("--rounds"), rounds});
        if (wanted("save"))
            figure(QStringLiteral("save"), rowsDb, rounds, {QStringLiteral("--saves"), QString::number(o.saves)});
        if (wanted("template"))
            figure(QStringLiteral("template"), rowsDb, rounds);
        if (wanted("customers"))
            figure(QStringLiteral("customers"), copyOf(o.source, dir + QStringLiteral("/customers.db")), rounds);
        if (wanted("start"))
            figure(QStringLiteral("start"), bigDb, rounds,
                   {QStringLiteral("--shipped"), copyOf(o.source, dir + QStringLiteral("/shipped.db"))});
        if (wanted("check"))
            figure(QStringLiteral("check"), bigDb, rounds);
        out << "verdict: " << (missed.isEmpty() ? QStringLiteral("every target met")
                                                : QStringLiteral("not met: ") + missed.join(QStringLiteral("; ")))
            << "\n";
    } catch (const std::exception &e) {
        out.flush();
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
