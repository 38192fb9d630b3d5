#include "bench/dataaccess/figures.h"
#include "bench/dataaccess/data.h"

#include "bills/PJQueryFrm.h"
#include "bills/ZhiPiaoFrm.h"
#include "bills/NewPiaoJuFrm.h"
#include "core/BaseFrm.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaFixes.h"
#include "core/uPubVar.h"
#include "db/dbconnection.h"
#include "dataset/clientdataset.h"
#include "system/apperror.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace bench {

namespace {

// ---------------------------------------------------------------- targets

constexpr double LoadFloorTarget = 1.25;   // OpenQuery against the floor, 10,000 to 1,000,000 bills
constexpr double LoadPeakTargetMb = 100;   // the whole process at 10,000 and 100,000 bills
constexpr double MillionPeakTargetMb = 500;
constexpr double RegisterAddTarget = 0.5;  // s: 10,000 numbers added with 30,000 stored
constexpr double RegisterDeleteTarget = 0.2; // s: 200 rows deleted and saved
constexpr double RegisterFlatTarget = 1.3; // many stored rows against few
constexpr int RegisterDeleteRepeats = 5;   // 删行 and save taken this often in each window
constexpr double QueryOpenTarget = 1.3;    // the query window's open against OpenQuery of its rows
constexpr qint64 QueryBareRows = 10000;     // up to this many bills the open is held against a bare table:
constexpr double QueryBareMarginS = 0.010; // s the window may take beyond OpenQuery more than the bare table
constexpr double KeywordTarget = 0.25;     // s
constexpr double ClearTarget = 0.1;        // s
constexpr double DayQueryTarget = 0.1;     // s: 开始查询 for one day, loaded, filtered and fitted
constexpr int KeywordRepeats = 7;          // keyword passes and clearings taken in the window
constexpr qint64 BareTableRows = 100000;   // the bare table's reference line up to this many bills
constexpr double RefreshPeakTarget = 1.3;  // peak after 刷新 against the peak after opening
constexpr double PreviewTarget = 1.0;      // s from 打印 to the first page shown
constexpr double QuestionTarget = 0.2;     // s from 打印 to a question about the page count ("at once")
constexpr double PrintGrowthTargetMb = 50;
constexpr double SaveTarget = 2.0;         // saving one bill against a raw insert and commit
// ---------------------------------------------------------------- yardsticks

// The floor: the statement stepped through on an open connection, every cell read:
// its type asked, then its value (a text with its length). With throughValues each
// cell is taken once with sqlite3_column_value and read through the value routines,
// as OpenQuery reads it.
double floorSeconds(sqlite3 *db, const QByteArray &sql, qint64 *rows = nullptr, bool throughValues = false)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        throw AppError(QString::fromUtf8(sqlite3_errmsg(db)));
    qint64 n = 0;
    quint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++n;
        const int columns = sqlite3_column_count(s);
        for (int c = 0; c < columns; ++c) {
            if (throughValues) {
                sqlite3_value *v = sqlite3_column_value(s, c);
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: sink += quint64(sqlite3_value_int64(v)); break;
                case SQLITE_FLOAT: sink += quint64(sqlite3_value_double(v)); break;
                case SQLITE_TEXT: {
                    const unsigned char *p = sqlite3_value_text(v);
                    const int bytes = sqlite3_value_bytes(v);
                    sink += quint64(bytes) + (bytes ? p[0] : 0);
                    break;
                }
                case SQLITE_BLOB: sink += quint64(sqlite3_value_bytes(v)); break;
                default: break;
                }
                continue;
            }
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: sink += quint64(sqlite3_column_int64(s, c)); break;
            case SQLITE_FLOAT: sink += quint64(sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT: {
                const unsigned char *p = sqlite3_column_text(s, c);
                const int bytes = sqlite3_column_bytes(s, c);
                sink += quint64(bytes) + (bytes ? p[0] : 0);
                break;
            }
            case SQLITE_BLOB: sink += quint64(sqlite3_column_bytes(s, c)); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(s);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (sink == 42) // keeps the reads from being optimised away
        std::fputc(' ', stderr);
    if (rows)
        *rows = n;
    return seconds;
}

// A connection opened by the program's own connection class, as the program opens
// the connection it reads through: the same flags and the same settings, whatever
// they are. The floor steps through its statements on the raw handle.
class ProgramConnection
{
public:
    explicit ProgramConnection(const QString &file)
    {
        m_conn.open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        const QVariant h = m_conn.database().driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw AppError(QStringLiteral("the program's connection has no SQLite handle"));
        m_handle = *static_cast<sqlite3 *const *>(h.constData());
    }
    sqlite3 *db() const { return m_handle; }

private:
    DbConnection m_conn;
    sqlite3 *m_handle = nullptr;
};

// The sqlite3 shell running the statement on the file, its output to /dev/null.
double shellSeconds(const QString &dbFile, const QString &sql)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {dbFile, sql});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw AppError(QStringLiteral("the sqlite3 shell failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    return t.nsecsElapsed() / 1e9;
}
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A message box would wait for a person: say it and answer with No, Cancel or OK.
void answerBoxes(const std::function<void(const MsgBox::Request &)> &seen = {})
{
    MsgBox::setHandler([seen](const MsgBox::Request &r) {
        if (seen)
            seen(r);
        else
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
            if (r.buttons & b)
                return b;
        return r.defaultButton;
    });
}

QAction *action(QWidget *w, const char *name)
{
    auto *a = w->findChild<QAction *>(QLatin1String(name));
    if (!a)
        throw AppError(QStringLiteral("the window has no command ") + QLatin1String(name));
    return a;
}
template <class T>
T *control(QWidget *w, const char *name)
{
    auto *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        throw AppError(QStringLiteral("the window has no control ") + QLatin1String(name));
    return c;
}

} // namespace

// ---------------------------------------------------------------- the figures (each in a process of its own)

// OpenQuery of every bill against the floor, the bare loop on a connection opened as
// the program opens its own; for reference the same loop reading each cell through
// sqlite3_column_value (as OpenQuery reads), the loop on a connection opened as
// sqlite3_open_v2 opens by default (SQLite locking it on every call) and the sqlite3
// shell. The process's peak.
void figureLoad(const QString &dbFile, int rounds, bool million)
{
    const QString sql = QStringLiteral("SELECT * FROM PiaoJu");
    const QByteArray utf8 = sql.toUtf8();
    ProgramConnection program(dbFile);
    RawDb locking(dbFile, true);
    qint64 rows = 0;
    floorSeconds(program.db(), utf8, &rows); // warms the file cache
    std::unique_ptr<ClientDataSet>(OpenQuery(QStringLiteral("SELECT * FROM BillClass")));
    int loaded = -1;
    const auto times = interleave(rounds, {[&] {
                                               std::unique_ptr<ClientDataSet> ds;
                                               const double s = timed([&] { ds.reset(OpenQuery(sql)); });
                                               loaded = ds->recordCount();
                                               return s;
                                           },
                                           [&] { return floorSeconds(program.db(), utf8); },
                                           [&] { return floorSeconds(program.db(), utf8, nullptr, true); },
                                           [&] { return floorSeconds(locking.db(), utf8); },
                                           [&] { return shellSeconds(dbFile, sql); }});
    if (loaded != rows)
        throw AppError(QStringLiteral("OpenQuery loaded %1 of %2 rows").arg(loaded).arg(rows));
    const double peak = peakMb();
    const double toFloor = median(ratios(times[0], times[1]));
    auto against = [&](int side) {
        return secs(median(times[side])) + QStringLiteral(" (OpenQuery ") + ratio(median(ratios(times[0], times[side])))
               + QStringLiteral(" that)");
    };
    const double target = million ? MillionPeakTargetMb : LoadPeakTargetMb;
    out << "OpenQuery(\"SELECT * FROM PiaoJu\"), " << rows << " rows: " << secs(median(times[0])) << " (" << ratio(toFloor)
        << " the floor, target " << ratio(LoadFloorTarget) << ": "
        << verdict(toFloor <= LoadFloorTarget, QStringLiteral("OpenQuery of %1 bills").arg(rows)) << ")\n";
    out << "  the floor (a bare sqlite3_step loop over every cell on a connection opened as the program opens its own): "
        << secs(median(times[1])) << "; " << rounds << " rounds, medians of the paired ratios\n";
    out << "  for reference, no target: the loop reading each cell through sqlite3_column_value (as OpenQuery reads) "
        << against(2) << "; on a connection opened as sqlite3_open_v2 opens by default (locking it on every call) "
        << against(3) << "; the sqlite3 shell to /dev/null " << against(4) << "\n";
    out << (million ? "  peak memory of that process: " : "peak memory of the process: ") << mb(peak) << " (target "
        << target << " MB: " << verdict(peak <= target, QStringLiteral("peak memory at %1 bills").arg(rows)) << ")\n";
}

// The blank-bill register: a range of numbers added (开始添加) and rows deleted and
// saved, with few and with many rows stored, rounds interleaved.
void figureRegister(const QString &dir, const Options &o)
{
    answerBoxes();
    const QString few = dir + QStringLiteral("/register-few.db"), many = dir + QStringLiteral("/register-many.db");
    const QString huge = dir + QStringLiteral("/register-huge.db");
    int run = 0;
    struct Result
    {
        double add, remove;
    };
    auto once = [&](const QString &templ, int stored) -> Result {
        const QString file = dir + QStringLiteral("/register-run%1.db").arg(++run);
        QFile::remove(file);
        if (!QFile::copy(templ, file))
            throw AppError(QStringLiteral("cannot copy the register database"));
        DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + file;
        auto dm = std::make_unique<TfrmDataAccess>();
        checkNow(file);
        Result r{};
        {
            std::unique_ptr<TfrmNewPiaoJu> w(TfrmBase::construct<TfrmNewPiaoJu>(nullptr, QStringLiteral("TfrmNewPiaoJu")));
            w->resize(1200, 800);
            w->show();
            settle();
            w->DrawerZongBankName = QStringLiteral("中国工商银行");
            w->DrawerBankName = QStringLiteral("中国工商银行北京分行营业部");
            w->DrawerBankAcc = QStringLiteral("0200001234567890123");
            w->DrawerBankHangHao = QStringLiteral("102100000123");
            control<QLineEdit>(w.get(), "edtBegin")->setText(QString::number(50000001));
            control<QLineEdit>(w.get(), "edtEnd")->setText(QString::number(50000000 + o.registerAdd));
            r.add = timed([&] {
                w->cxButton1Click();
                settle();
            });
            RawDb check(file, true);
            if (check.count("SELECT count(*) FROM NewPiaoJu") != stored + o.registerAdd)
                throw AppError(QStringLiteral("开始添加 stored %1 rows, not %2")
                                   .arg(check.count("SELECT count(*) FROM NewPiaoJu") - stored)
                                   .arg(o.registerAdd));
            // A few tens of milliseconds: the clicks and their save are taken
            // several times over in the same window, the median kept.
            QAction *del = action(w.get(), "bbtnDelDetail");
            QList<double> removes;
            for (int k = 0; k < RegisterDeleteRepeats; ++k) {
                w->cdsGrid->first();
                removes << timed([&] {
                    for (int i = 0; i < o.registerDelete; ++i)
                        del->trigger();
                    if (!w->SaveData())
                        throw AppError(QStringLiteral("the register's save failed"));
                    settle();
                });
                if (check.count("SELECT count(*) FROM NewPiaoJu") != stored + o.registerAdd - (k + 1) * o.registerDelete)
                    throw AppError(QStringLiteral("删行 and the save did not delete %1 rows").arg(o.registerDelete));
            }
            r.remove = median(removes);
        }
        settle();
        dm.reset();
        QFile::remove(file);
        return r;
    };
    once(few, o.registerFew); // warms up
    QList<Result> fewRuns, manyRuns;
    // 开始添加 with the largest register, each against a run with few rows next to it.
    QList<double> addHuge, addHugeFew;
    for (int r = 0; r < o.rounds; ++r) {
        if (r % 2 == 0) {
            fewRuns << once(few, o.registerFew);
            manyRuns << once(many, o.registerMany);
            if (o.registerHuge > 0) {
                addHuge << once(huge, o.registerHuge).add;
                addHugeFew << once(few, o.registerFew).add;
            }
        } else {
            manyRuns << once(many, o.registerMany);
            fewRuns << once(few, o.registerFew);
            if (o.registerHuge > 0) {
                addHugeFew << once(few, o.registerFew).add;
                addHuge << once(huge, o.registerHuge).add;
            }
        }
    }
    QList<double> addFew, addMany, delFew, delMany;
    for (const Result &r : fewRuns) {
        addFew << r.add;
        delFew << r.remove;
    }
    for (const Result &r : manyRuns) {
        addMany << r.add;
        delMany << r.remove;
    }
    const double add = median(addMany), del = median(delMany);
    const double addFlat = median(ratios(addMany, addFew)), delFlat = median(ratios(delMany, delFew));
    out << "blank-bill register, 开始添加 of " << o.registerAdd << " numbers with " << o.registerMany
        << " rows stored: " << secs(add) << " (target " << RegisterAddTarget << " s: "
        << verdict(add <= RegisterAddTarget, QStringLiteral("register: numbers added")) << ")\n";
    out << "blank-bill register, " << o.registerDelete << " rows 删行 and saved with " << o.registerMany
        << " stored: " << secs(del) << " (target " << RegisterDeleteTarget << " s: "
        << verdict(del <= RegisterDeleteTarget, QStringLiteral("register: rows deleted and saved")) << ")\n";
    out << "  flat as the register grows, " << o.registerMany << " stored against " << o.registerFew << ": adding "
        << ratio(addFlat) << " (" << secs(median(addFew)) << " with " << o.registerFew << "), deleting " << ratio(delFlat)
        << " (" << secs(median(delFew)) << "); target " << ratio(RegisterFlatTarget) << ": "
        << verdict(addFlat <= RegisterFlatTarget && delFlat <= RegisterFlatTarget,
                   QStringLiteral("register: flat as it grows"))
        << "\n";
    if (o.registerHuge > 0) {
        const double hugeFlat = median(ratios(addHuge, addHugeFew));
        out << "  开始添加 of " << o.registerAdd << " numbers, " << o.registerHuge << " stored against " << o.registerFew
            << ": " << ratio(hugeFlat) << " (" << secs(median(addHuge)) << " against " << secs(median(addHugeFew))
            << "); target " << ratio(RegisterFlatTarget) << ": "
            << verdict(hugeFlat <= RegisterFlatTarget, QStringLiteral("register: 开始添加 flat to the largest register"))
            << "\n";
    }
}

namespace {

// The least a window showing these rows in a grid costs: a bare Qt table of the
// query window's columns over texts read beforehand (a minimal model, no row header,
// no fit, nothing else in the window), shown at the window's size and painted. A
// yardstick for the window's own work beyond its load, without a target.
class ReadyTexts : public QAbstractTableModel
{
public:
    ReadyTexts(QStringList heads, std::vector<QStringList> rows) : m_heads(std::move(heads)), m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex & = {}) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex & = {}) const override { return int(m_heads.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_rows[size_t(index.row())].at(index.column())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return m_heads.at(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    QStringList m_heads;
    std::vector<QStringList> m_rows;
};

double bareTableSeconds(RawDb &raw, const QByteArray &where, int rounds)
{
    QStringList fields, heads;
    for (const auto &c : TfrmPJQuery::GridColumns()) {
        fields << c.first;
        heads << c.second;
    }
    std::vector<QStringList> rows;
    sqlite3_stmt *s = raw.prepare("SELECT " + fields.join(QLatin1Char(',')).toUtf8() + " FROM PiaoJu WHERE " + where);
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < fields.size(); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    ReadyTexts model(heads, std::move(rows));
    QList<double> times;
    for (int r = 0; r < rounds; ++r) {
        std::unique_ptr<QWidget> w;
        times << timed([&] {
            w = std::make_unique<QWidget>();
            auto *view = new QTableView;
            (new QVBoxLayout(w.get()))->addWidget(view);
            view->verticalHeader()->hide();
            view->setModel(&model);
            w->resize(1200, 800);
            w->show();
            settle();
        });
        w.reset();
        settle();
    }
    return median(times);
}

} // namespace

// The bill query window over every bill (all of one kind): its open against
// OpenQuery of the same rows, a keyword pass, clearing it, and the peak after 刷新.
void figureQuery(const QString &dbFile, int rounds)
{
    answerBoxes();
    const QString sameRows = QStringLiteral(" SELECT * FROM PiaoJu Where PJTypeID = '001'");
    RawDb raw(dbFile, true);
    const qint64 rows = raw.count("SELECT count(*) FROM PiaoJu WHERE PJTypeID = '001'");
    // The keywords a clerk types, taken from a bill in the middle: a payee's name
    // (a few dozen bills match), a paper number, an amount as the grid writes it,
    // and a day (each a few bills to a few hundred).
    sqlite3_stmt *pick = raw.prepare("SELECT SPName, PJID, XiaoxieJiner, CPDate FROM PiaoJu "
                                     "WHERE rowid = (SELECT max(rowid) / 2 FROM PiaoJu)");
    QList<QPair<QString, QString>> keywords; // what it is, the text
    if (sqlite3_step(pick) == SQLITE_ROW) {
        auto text = [&](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(pick, c))); };
        keywords << qMakePair(QStringLiteral("a name"), text(0)) << qMakePair(QStringLiteral("a number"), text(1))
                 << qMakePair(QStringLiteral("an amount"), QString::number(sqlite3_column_double(pick, 2), 'g', 15))
                 << qMakePair(QStringLiteral("a date"), text(3));
    }
    sqlite3_finalize(pick);
    if (keywords.isEmpty())
        throw AppError(QStringLiteral("no bill to take the keywords from"));
    floorSeconds(raw.db(), sameRows.toUtf8()); // warms the file cache
    std::unique_ptr<ClientDataSet>(OpenQuery(QStringLiteral("SELECT * FROM BillClass")));

    auto openWindow = [] {
        std::unique_ptr<TfrmPJQuery> w(TfrmBase::construct<TfrmPJQuery>(nullptr, QStringLiteral("TfrmPJQuery")));
        w->resize(1200, 800);
        w->show();
        settle();
        return w;
    };

    // The peaks: after opening, then of 刷新 alone.
    resetPeak();
    std::unique_ptr<TfrmPJQuery> w = openWindow();
    const double peakOpen = peakMb();
    if (w->cdsGrid->recordCount() != rows)
        throw AppError(QStringLiteral("the query window listed %1 of %2 rows").arg(w->cdsGrid->recordCount()).arg(rows));
    resetPeak();
    action(w.get(), "bbtnRefresh")->trigger();
    settle();
    const double peakRefresh = peakMb();
    if (w->cdsGrid->recordCount() != rows)
        throw AppError(QStringLiteral("刷新 listed %1 of %2 rows").arg(w->cdsGrid->recordCount()).arg(rows));

    // Each keyword and its clearing, as the timer runs them 500 ms after the last keystroke.
    auto *box = control<QLineEdit>(w.get(), "edtPosition");
    struct KeywordTimes { QList<double> passes, clears; int found = 0; };
    QList<KeywordTimes> keywordTimes(keywords.size());
    // A pass and its clearing take a few tenths of a second: taken several
    // times over whatever the rounds, the keywords in turn, the medians kept.
    for (int r = 0; r < KeywordRepeats; ++r)
        for (qsizetype k = 0; k < keywords.size(); ++k) {
            KeywordTimes &kt = keywordTimes[k];
            box->setText(keywords.at(k).second);
            kt.passes << timed([&] {
                w->timChangeTimer();
                settle();
            });
            kt.found = w->cdsGrid->recordCount();
            box->setText(QString());
            kt.clears << timed([&] {
                w->timChangeTimer();
                settle();
            });
            if (w->cdsGrid->recordCount() != rows)
                throw AppError(QStringLiteral("clearing the keyword left %1 of %2 rows").arg(w->cdsGrid->recordCount()).arg(rows));
            if (kt.found <= 0 || kt.found >= rows)
                throw AppError(QStringLiteral("the keyword \"%1\" found %2 rows").arg(keywords.at(k).second).arg(kt.found));
        }
    // 开始查询 for one day: a date condition naming no kind.
    const QDate day = QDate::fromString(keywords.at(3).second, QStringLiteral("yyyy-MM-dd"));
    w->dateBegin->setDate(day);
    w->dateEnd->setDate(day);
    QList<double> dayQueries;
    int dayBills = 0;
    for (int r = 0; r < KeywordRepeats; ++r) {
        dayQueries << timed([&] {
            w->SpeedButton1Click();
            settle();
        });
        dayBills = w->cdsGrid->recordCount();
    }
    if (dayBills <= 0 || dayBills >= rows)
        throw AppError(QStringLiteral("开始查询 for %1 found %2 bills").arg(keywords.at(3).second).arg(dayBills));
    w.reset();
    settle();

    // The open against OpenQuery of the same rows, in turns.
    const auto times = interleave(rounds, {[&] {
                                               double s = timed([&] { w = openWindow(); });
                                               w.reset();
                                               settle();
                                               return s;
                                           },
                                           [&] {
                                               std::unique_ptr<ClientDataSet> ds;
                                               const double s = timed([&] { ds.reset(OpenQuery(sameRows)); });
                                               return s;
                                           }});
    const double open = median(ratios(times[0], times[1]));
    QList<double> beyond;
    for (qsizetype r = 0; r < times[0].size(); ++r)
        beyond << times[0][r] - times[1][r];
    // Every text held as a string: kept to the sizes where the window's fixed work tells.
    const double bare = rows <= BareTableRows ? bareTableSeconds(raw, "PJTypeID = '001'", rounds) : -1;
    if (rows <= QueryBareRows) {
        // Few rows: what Qt needs to show any table of them is most of the time
        // beyond the load, so the window's own work is held against a bare table.
        const double own = median(beyond) - bare;
        out << "bill query window, " << rows << " bills: open " << secs(median(times[0])) << " (" << ratio(open)
            << " OpenQuery of the same rows, " << secs(median(times[1])) << "); beyond OpenQuery "
            << secs(median(beyond)) << " (the median of the rounds' differences) against a bare Qt table of the same rows' "
            << TfrmPJQuery::GridColumns().size() << " columns (texts read beforehand, no fit, nothing else in the window) "
            << "shown and painted, " << secs(bare) << ": " << secs(own) << " more (target " << QueryBareMarginS
            << " s: " << verdict(own <= QueryBareMarginS, QStringLiteral("query window of %1 bills: open").arg(rows))
            << ")\n";
    } else {
        out << "bill query window, " << rows << " bills: open " << secs(median(times[0])) << " (" << ratio(open)
            << " OpenQuery of the same rows, " << secs(median(times[1])) << "; target " << ratio(QueryOpenTarget) << ": "
            << verdict(open <= QueryOpenTarget, QStringLiteral("query window of %1 bills: open").arg(rows)) << ")\n";
        if (bare >= 0)
            out << "  for reference, no target: a bare Qt table of the same rows' " << TfrmPJQuery::GridColumns().size()
                << " columns (texts read beforehand, no fit, nothing else in the window) shown and painted: " << secs(bare)
                << "; the window beyond OpenQuery: " << secs(median(beyond)) << " (the median of the rounds' differences)\n";
    }
    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const KeywordTimes &kt = keywordTimes.at(k);
        const QString &what = keywords.at(k).first;
        out << "  keyword, " << what << ", \"" << keywords.at(k).second << "\" (" << kt.found
            << " rows): " << secs(median(kt.passes)) << " (target " << KeywordTarget << " s: "
            << verdict(median(kt.passes) <= KeywordTarget,
                       QStringLiteral("query window of %1 bills: keyword pass, %2").arg(rows).arg(what))
            << "); clearing it: " << secs(median(kt.clears)) << " (target " << ClearTarget << " s: "
            << verdict(median(kt.clears) <= ClearTarget,
                       QStringLiteral("query window of %1 bills: clearing the keyword, %2").arg(rows).arg(what))
            << ")\n";
    }
    out << "  开始查询 for one day, " << keywords.at(3).second << " (" << dayBills << " bills): "
        << secs(median(dayQueries)) << " (target " << DayQueryTarget << " s: "
        << verdict(median(dayQueries) <= DayQueryTarget, QStringLiteral("query window of %1 bills: one day's query").arg(rows))
        << ")\n";
    out << "  peak after 刷新 " << mb(peakRefresh) << " against " << mb(peakOpen) << " after opening ("
        << ratio(peakRefresh / peakOpen) << "; target " << ratio(RefreshPeakTarget) << ": "
        << verdict(peakRefresh <= RefreshPeakTarget * peakOpen, QStringLiteral("query window of %1 bills: peak after 刷新").arg(rows)) << ")\n";
}

// The bill query's 打印 over every bill: the time until the preview shows its first
// page (or until the clerk is asked, answered No) and the memory it adds.
void figurePrint(const QString &dbFile, int rounds)
{
    RawDb raw(dbFile, true);
    const qint64 rows = raw.count("SELECT count(*) FROM PiaoJu WHERE PJTypeID = '001'");
    std::unique_ptr<TfrmPJQuery> w(TfrmBase::construct<TfrmPJQuery>(nullptr, QStringLiteral("TfrmPJQuery")));
    w->resize(1200, 800);
    w->show();
    settle();
    if (w->cdsGrid->recordCount() != rows)
        throw AppError(QStringLiteral("the query window listed %1 of %2 rows").arg(w->cdsGrid->recordCount()).arg(rows));
    QAction *print = action(w.get(), "bbtnPrint");
    QList<double> shown, growth;
    double asked = -1;
    QString question;
    for (int r = 0; r < rounds; ++r) {
        resetPeak();
        const double before = residentMb();
        QElapsedTimer t;
        double firstPage = -1;
        answerBoxes([&](const MsgBox::Request &req) {
            if (asked < 0) {
                asked = t.nsecsElapsed() / 1e9;
                question = req.text.simplified();
            }
        });
        Modal::setExecHandler([&](QDialog *d) {
            d->show();
            QCoreApplication::processEvents();
            d->grab(); // the first page painted
            firstPage = t.nsecsElapsed() / 1e9;
            d->reject();
            return int(QDialog::Rejected);
        });
        t.start();
        const QWidgetList shownBefore = QApplication::topLevelWidgets();
        print->trigger();
        if (firstPage < 0 && asked < 0) {
            // A preview of its own, not through the modal seam: the window it opened.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && !shownBefore.contains(top)) {
                    top->grab();
                    firstPage = t.nsecsElapsed() / 1e9;
                    top->close();
                    break;
                }
        }
        settle();
        Modal::setExecHandler({});
        growth << peakMb() - before;
        if (asked >= 0)
            break; // asked first: the answer was No
        if (firstPage < 0)
            throw AppError(QStringLiteral("打印 showed no preview"));
        shown << firstPage;
        if (firstPage > 5 * PreviewTarget)
            break; // far from the target: more rounds tell nothing new
    }
    const double grown = *std::max_element(growth.begin(), growth.end());
    if (asked >= 0)
        out << "list print of " << rows << " bills: asked \"" << question << "\" after " << secs(asked) << " (target "
            << QuestionTarget << " s: " << verdict(asked <= QuestionTarget, QStringLiteral("list print: preview")) << ")";
    else
        out << "list print of " << rows << " bills: preview showing its first page " << secs(median(shown))
            << " after 打印 (target " << PreviewTarget << " s: "
            << verdict(median(shown) <= PreviewTarget, QStringLiteral("list print: preview")) << ")";
    out << "; peak growth " << mb(grown) << " (target " << PrintGrowthTargetMb << " MB: "
        << verdict(grown <= PrintGrowthTargetMb, QStringLiteral("list print: memory")) << ")\n";
}

// Saving one bill in the cheque window (保存, as the clerk clicks it) against a raw
// insert and commit of the same row on one open connection, in turns.
void figureSave(const QString &dbFile, int saves)
{
    answerBoxes();
    WriteIniString(QStringLiteral("PJCreate"), QStringLiteral("ZhiPiaoEndCustomID"), QStringLiteral("000001"));
    std::unique_ptr<TfrmZhiPiao> w(TfrmBase::construct<TfrmZhiPiao>(nullptr, QStringLiteral("TfrmZhiPiao")));
    w->resize(1200, 800);
    w->show();
    settle();
    RawDb raw(dbFile);
    // The columns of a bill, from the table itself.
    QList<QByteArray> columns;
    {
        sqlite3_stmt *s = raw.prepare("SELECT name FROM pragma_table_info('PiaoJu')");
        while (sqlite3_step(s) == SQLITE_ROW)
            columns << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    const QByteArray list = columns.join(", ");
    QByteArray marks;
    for (int i = 0; i < columns.size(); ++i)
        marks += i ? ", ?" : "?";
    sqlite3_stmt *read = raw.prepare("SELECT " + list + " FROM PiaoJu WHERE BillID = ?");
    sqlite3_stmt *insert = raw.prepare("INSERT INTO PiaoJu (" + list + ") VALUES (" + marks + ")");
    sqlite3_stmt *begin = raw.prepare("BEGIN"), *commit = raw.prepare("COMMIT");

    QRandomGenerator rng(99);
    QString lastSaved;
    int rawCopies = 0;
    auto saveOne = [&] {
        action(w.get(), "bbtnAdd")->trigger();
        settle();
        w->cdsData->setReadOnly(false);
        if (w->cdsData->state() == DataSetState::Browse)
            w->cdsData->edit();
        w->cdsData->fieldByName(QStringLiteral("SPName"))->setAsString(QStringLiteral("杭州华信电子科技有限公司"));
        w->cdsData->fieldByName(QStringLiteral("SPBankAcc"))->setAsString(QStringLiteral("33050161234500001234"));
        w->cdsData->fieldByName(QStringLiteral("SPBankName"))->setAsString(QStringLiteral("中国建设银行杭州分行城东支行"));
        w->cdsData->fieldByName(QStringLiteral("ZhaiYao"))->setAsString(QStringLiteral("货款"));
        w->cdsData->fieldByName(QStringLiteral("XiaoxieJiner"))->setAsFloat(double(rng.bounded(100, 10000000)) / 100.0);
        w->cdsData->post();
        w->cdsData->edit();
        const QString id = w->cdsData->fieldByName(QStringLiteral("BillID"))->asString();
        // The click's own work: the save, its reload and the remembered drawer (the
        // window's repaint afterwards is not counted).
        const double s = timed([&] { action(w.get(), "bbtnSave")->trigger(); });
        settle();
        if (RawDb(dbFile, true).count("SELECT count(*) FROM PiaoJu WHERE State = '1' AND BillID = '" + id.toUtf8() + "'")
            != 1)
            throw AppError(QStringLiteral("保存 did not store the bill ") + id);
        lastSaved = id;
        return s;
    };
    // The row last saved, inserted again under another number, in a transaction of its own.
    auto rawOne = [&] {
        const QByteArray id = lastSaved.toUtf8();
        sqlite3_bind_text(read, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(read) != SQLITE_ROW)
            throw AppError(QStringLiteral("the saved bill is not there"));
        const QByteArray copyID = id + "-R" + QByteArray::number(++rawCopies);
        // Read before the clock runs: the statement holds the values.
        QList<QByteArray> texts;
        for (int c = 0; c < columns.size(); ++c)
            texts << (sqlite3_column_type(read, c) == SQLITE_NULL
                          ? QByteArray()
                          : QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(read, c)),
                                       sqlite3_column_bytes(read, c)));
        QList<int> types;
        QList<double> numbers;
        for (int c = 0; c < columns.size(); ++c) {
            types << sqlite3_column_type(read, c);
            numbers << sqlite3_column_double(read, c);
        }
        sqlite3_reset(read);
        return timed([&] {
            raw.step(begin);
            for (int c = 0; c < columns.size(); ++c) {
                if (columns.at(c) == "BillID")
                    sqlite3_bind_text(insert, c + 1, copyID.constData(), int(copyID.size()), SQLITE_STATIC);
                else if (types.at(c) == SQLITE_NULL)
                    sqlite3_bind_null(insert, c + 1);
                else if (types.at(c) == SQLITE_FLOAT || types.at(c) == SQLITE_INTEGER)
                    sqlite3_bind_double(insert, c + 1, numbers.at(c));
                else
                    bindText(insert, c + 1, texts.at(c));
            }
            raw.step(insert);
            raw.step(commit);
        });
    };
    saveOne(); // warms up, and gives the raw side its first row
    rawOne();
    QList<double> ours, bare;
    for (int r = 0; r < saves; ++r) {
        if (r % 2 == 0) {
            ours << saveOne();
            bare << rawOne();
        } else {
            bare << rawOne();
            ours << saveOne();
        }
    }
    for (sqlite3_stmt *s : {read, insert, begin, commit})
        sqlite3_finalize(s);
    const double r = median(ratios(ours, bare));
    out << "saving one bill (保存 in the cheque window): " << secs(median(ours)) << " (" << ratio(r)
        << " a raw insert and commit of the same row, " << secs(median(bare)) << "; target " << ratio(SaveTarget) << ": "
        << verdict(r <= SaveTarget, QStringLiteral("saving one bill")) << ")\n";
    w.reset();
    settle();
}

} // namespace bench
