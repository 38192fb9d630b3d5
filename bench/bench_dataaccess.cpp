// Data-access benchmark: loads 100,000 bill rows through OpenQuery and compares the time
// with the sqlite3 shell writing the same query to /dev/null; reports the process's peak
// memory; times the bill picker's list query against the shell; times the apply of
// 1,000-row deltas against the shell running the same statements in one transaction;
// times bill-number draws against the same statements on one open SQLite connection;
// and loads 1,000,000 bills (filled by copying rows in SQL) in a process of its own.
// Then the bill query window over the same 100,000 bills: its load against OpenQuery
// of the same rows, and one keyword pass. It prints the goals and its verdict against each.
//
//   build/bench/bench_dataaccess [path/to/PJMain.db]
//
// Without an argument it copies the staged build/QXPD/Data/PJMain.db into a temporary
// folder; the database given or staged is never changed.
#include "core/QXPubDataCenter.h"
#include "system/apperror.h"
#include "db/dbconnection.h"
#include "db/sqldialect.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/uPubVar.h"
#include "settings/formatsettings.h"
#include "bills/PJQueryFrm.h"
#include "core/BaseFrm.h"
#include "ui/datagrid.h"
#include "ui/msgbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int Rows = 100000;
constexpr int MillionRows = 1000000;
constexpr int DeltaRows = 1000;
constexpr int ApplyRounds = 3;
constexpr int Draws = 500; // bill numbers drawn by each side

// The goals.
constexpr double LoadGoal = 1.3;       // OpenQuery and the picker's list against the shell
constexpr double PeakGoalMb = 100;     // the whole process at 100,000 bills
constexpr double MillionPeakGoalMb = 800;
constexpr double ApplyGoal = 1.5;      // 1,000-row deltas against the shell
constexpr double DrawGoal = 0.8;       // draw rate against one open SQLite connection
constexpr double LinearGoal = 1.2;     // per-bill time and memory at 1,000,000 against 100,000

QTextStream out(stdout);
QStringList missed;

QString verdict(bool ok, const QString &goal)
{
    if (!ok)
        missed << goal;
    return ok ? QStringLiteral("target met") : QStringLiteral("TARGET MISSED");
}

QString secs(double s) { return QString::number(s, 'f', 3) + QStringLiteral(" s"); }
QString ratio(double r) { return QString::number(r, 'f', 2) + QLatin1Char('x'); }

// A figure of this process from /proc/self/status in MB (VmHWM: peak, VmRSS: now).
double memoryMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void fill(const QString &connStr)
{
    static const QStringList names{QStringLiteral("上海东方国际贸易有限公司"), QStringLiteral("北京华联商厦股份有限公司"),
                                   QStringLiteral("广州白云山制药厂"), QStringLiteral("深圳市中兴通讯股份有限公司"),
                                   QStringLiteral("杭州娃哈哈集团有限公司"), QStringLiteral("南京熊猫电子有限公司")};
    static const QStringList banks{QStringLiteral("中国工商银行上海市分行浦东支行"), QStringLiteral("中国建设银行北京分行西城支行"),
                                   QStringLiteral("中国银行广州分行天河支行"), QStringLiteral("中国农业银行深圳分行福田支行")};
    static const QStringList heads{QStringLiteral("中国工商银行"), QStringLiteral("中国建设银行"), QStringLiteral("中国银行"),
                                   QStringLiteral("中国农业银行")};
    static const QStringList purposes{QStringLiteral("货款"), QStringLiteral("工程款"), QStringLiteral("差旅费"),
                                      QStringLiteral("办公用品采购"), QStringLiteral("往来款")};
    static const QStringList kinds{QStringLiteral("现金"), QStringLiteral("转帐")};
    DbConnection db;
    db.open(connStr);
    db.beginTransaction();
    db.exec(QStringLiteral("DELETE FROM PiaoJu"));
    QRandomGenerator rng(20081231);
    const QDate start(2008, 1, 1);
    const QString sql = QStringLiteral(
        "INSERT INTO PiaoJu (BillID, PJID, PJTypeID, PJTypeName, PJChildName, State, CPDate, CPDateYear, CPDateMonth, "
        "CPDateDay, XiaoxieJiner, DaxieJiner, BiZhongName, ZhaiYao, KMJ, KMD, Remark, CreateMan, CreateManName, "
        "CPName, CPSheng, CPShi, CPBankAcc, CPBankName, CPBankHangHao, ZhongHangName, SPName, SPSheng, SPShi, "
        "SPBankAcc, SPBankName, SPBankHangHao) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < Rows; ++i) {
        const QDate d = start.addDays(i / 60);
        const int cp = int(rng.bounded(quint32(names.size())));
        const int sp = int(rng.bounded(quint32(names.size())));
        const int bk = int(rng.bounded(quint32(banks.size())));
        const double amount = double(rng.bounded(1, 100000000)) / 100.0;
        const QVariantList p{
            QStringLiteral("ZP-%1-%2").arg(d.toString(QStringLiteral("yyyy-MM-dd"))).arg(i % 60 + 1, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg(10203000 + i, 8, 10, QLatin1Char('0')),
            QStringLiteral("001"),
            QStringLiteral("支票"),
            kinds.at(i % 2),
            QString::number(i % 3),
            d,
            QStringLiteral("贰零零捌"),
            QStringLiteral("零壹"),
            QStringLiteral("零伍"),
            amount,
            QStringLiteral("人民币壹万贰仟叁佰肆拾伍元陆角柒分"),
            QStringLiteral("人民币"),
            purposes.at(i % purposes.size()),
            QStringLiteral("1002 银行存款"),
            QStringLiteral("2202 应付账款"),
            i % 7 == 0 ? QVariant(QStringLiteral("加急")) : QVariant(),
            QStringLiteral("0001"),
            QStringLiteral("系统管理员"),
            names.at(cp),
            QStringLiteral("上海市"),
            QStringLiteral("浦东新区"),
            QStringLiteral("6222 0210 0104 %1").arg(cp * 1111, 4, 10, QLatin1Char('0')),
            banks.at(bk),
            QStringLiteral("102290%1").arg(bk * 321, 6, 10, QLatin1Char('0')),
            heads.at(bk),
            names.at(sp),
            QStringLiteral("北京市"),
            QStringLiteral("西城区"),
            QStringLiteral("6227 0000 1234 %1").arg(sp * 2222, 4, 10, QLatin1Char('0')),
            banks.at((bk + 1) % banks.size()),
            QStringLiteral("105100%1").arg(sp * 123, 6, 10, QLatin1Char('0')),
        };
        db.exec(sql, p);
    }
    db.commit();
}

// Grows the bills to `total` by copying the rows there are, each copy with BillIDs of its own.
void copyRows(const QString &connStr, int total)
{
    DbConnection db;
    db.open(connStr);
    QStringList columns;
    const DataPacket info = db.query(QStringLiteral("SELECT name FROM pragma_table_info('PiaoJu')"));
    for (const PacketRow &r : info.rows())
        columns << r.values.at(0).toString();
    columns.removeAll(QStringLiteral("BillID"));
    const int base = db.query(QStringLiteral("SELECT COUNT(*) FROM PiaoJu")).value(0, 0).toInt();
    db.beginTransaction();
    for (int copy = 1; base * (copy + 1) <= total; ++copy)
        db.execNative(QStringLiteral("INSERT INTO PiaoJu (BillID, %1) SELECT BillID || '-%2', %1 FROM PiaoJu WHERE rowid <= %3")
                          .arg(columns.join(QStringLiteral(", ")))
                          .arg(copy)
                          .arg(base));
    db.commit();
}

// The shell running sql on dbFile (or a script from a file), output to /dev/null.
double shellSeconds(const QString &dbFile, const QString &sql, const QString &scriptFile = QString())
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!scriptFile.isEmpty())
        p.setStandardInputFile(scriptFile);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), scriptFile.isEmpty() ? QStringList{dbFile, sql} : QStringList{dbFile});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw AppError(QStringLiteral("the sqlite3 shell failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    return t.nsecsElapsed() / 1e9;
}

double bestShell(const QString &dbFile, const QString &sql, int runs)
{
    shellSeconds(dbFile, sql); // warms the file cache
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = qMin(best, shellSeconds(dbFile, sql));
    return best;
}

// ---------------------------------------------------------------- the same statements as a script

QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int: case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return SqlDialect::quote(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime: return SqlDialect::quote(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    case QMetaType::QByteArray: return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    default: return SqlDialect::quote(v.toString());
    }
}

QString ident(const FieldDef &f)
{
    QString n = f.originColumn.isEmpty() ? f.name : f.originColumn;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A delta as the statements the resolver runs, with the values written in, in one transaction.
QString deltaScript(DataPacket delta, const QString &table)
{
    TfrmDataAccess::AProviderUpdateData(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=2"), delta);
    const QList<FieldDef> f = delta.fields();
    auto where = [&f](const RowValues &orig) {
        QStringList parts;
        for (int i = 0; i < f.size(); ++i) {
            if (!(f.at(i).providerFlags & pfInWhere))
                continue;
            const QVariant v = orig.at(i);
            if (v.isNull())
                parts << ident(f.at(i)) + QStringLiteral(" IS NULL");
            else if (f.at(i).type == FieldType::Date)
                parts << QStringLiteral("date(%1) = %2").arg(ident(f.at(i)), literal(v));
            else
                parts << ident(f.at(i)) + QStringLiteral(" = ") + literal(v);
        }
        return parts.join(QStringLiteral(" AND "));
    };
    QString script = QStringLiteral("BEGIN;\n");
    for (const PacketRow &r : delta.rows()) {
        QStringList cols, vals;
        for (int i = 0; i < f.size(); ++i)
            if ((f.at(i).providerFlags & pfInUpdate) && r.values.at(i).isValid()) {
                cols << ident(f.at(i));
                vals << literal(r.values.at(i));
            }
        if (r.status == RowStatus::Inserted) {
            script += QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3);\n")
                          .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        } else if (r.status == RowStatus::Modified) {
            QStringList sets;
            for (int i = 0; i < cols.size(); ++i)
                sets << cols.at(i) + QStringLiteral(" = ") + vals.at(i);
            script += QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3;\n").arg(table, sets.join(QStringLiteral(", ")), where(r.original));
        } else if (r.status == RowStatus::Deleted) {
            script += QStringLiteral("DELETE FROM \"%1\" WHERE %2;\n").arg(table, where(r.original));
        }
    }
    return script + QStringLiteral("COMMIT;\n");
}

// Applies the dataset's changes, and the same statements through the shell on a copy of
// the database as it was before; returns the two times.
std::pair<double, double> timeApply(ClientDataSet *ds, const QString &table, const QString &dbFile, QTemporaryDir &dir)
{
    QVariant delta;
    GetDelta(ds, delta);
    const QString scriptFile = dir.filePath(QStringLiteral("delta.sql"));
    {
        QFile f(scriptFile);
        if (!f.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("cannot write ") + scriptFile);
        f.write(deltaScript(DataPacket::fromVariant(delta), table).toUtf8());
    }
    const QString copy = dir.filePath(QStringLiteral("shell.db"));
    QFile::remove(copy);
    if (!QFile::copy(dbFile, copy))
        throw AppError(QStringLiteral("cannot copy the database"));
    QElapsedTimer t;
    t.start();
    ApplyDataSet(ds, table);
    const double ours = t.nsecsElapsed() / 1e9;
    const double shell = shellSeconds(copy, QString(), scriptFile);
    QFile::remove(copy);
    return {ours, shell};
}

// ---------------------------------------------------------------- bill numbers on one open connection

// The statements of a bill-number draw, prepared once on one open SQLite connection.
class RawCounter
{
public:
    explicit RawCounter(const QString &dbFile)
    {
        if (sqlite3_open_v2(dbFile.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw AppError(QStringLiteral("cannot open ") + dbFile);
        sqlite3_busy_timeout(m_db, 5000);
        m_kind = prepare("SELECT * FROM BillClass WHERE BillClassSID = ?");
        m_begin = prepare("BEGIN IMMEDIATE");
        m_counter = prepare("SELECT * FROM PubMaxID WHERE TableName = ? AND ObjectValue = ?");
        m_update = prepare("UPDATE PubMaxID SET TableName = ?, FieldName = ?, CurValue = ?, ObjectValue = ? "
                           "WHERE TableName = ? AND ObjectValue = ?");
        m_insert = prepare("INSERT INTO PubMaxID (TableName, FieldName, CurValue, ObjectValue) VALUES (?, ?, ?, ?)");
        m_commit = prepare("COMMIT");
    }
    ~RawCounter()
    {
        for (sqlite3_stmt *s : {m_kind, m_begin, m_counter, m_update, m_insert, m_commit})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    QByteArray draw(const char *kind, const QByteArray &day)
    {
        sqlite3_bind_text(m_kind, 1, kind, -1, SQLITE_STATIC);
        QByteArray table, field, rule;
        if (sqlite3_step(m_kind) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(m_kind); ++c) {
                const char *name = sqlite3_column_name(m_kind, c);
                const QByteArray v(reinterpret_cast<const char *>(sqlite3_column_text(m_kind, c)), sqlite3_column_bytes(m_kind, c));
                if (qstrcmp(name, "TableName") == 0)
                    table = v;
                else if (qstrcmp(name, "FieldName") == 0)
                    field = v;
                else if (qstrcmp(name, "IDRule") == 0)
                    rule = v;
            }
        sqlite3_reset(m_kind);
        step(m_begin);
        sqlite3_bind_text(m_counter, 1, table.constData(), int(table.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_counter, 2, day.constData(), int(day.size()), SQLITE_STATIC);
        qint64 counter = 1;
        bool found = false;
        if (sqlite3_step(m_counter) == SQLITE_ROW) {
            found = true;
            for (int c = 0; c < sqlite3_column_count(m_counter); ++c) {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_counter, c));
                if (qstrcmp(sqlite3_column_name(m_counter, c), "CurValue") == 0)
                    counter = QByteArray(text).toLongLong() + 1;
            }
        }
        sqlite3_reset(m_counter);
        const QByteArray value = QByteArray::number(counter);
        sqlite3_stmt *write = found ? m_update : m_insert;
        const QByteArray *args[] = {&table, &field, &value, &day, &table, &day};
        for (int i = 0; i < (found ? 6 : 4); ++i)
            sqlite3_bind_text(write, i + 1, args[i]->constData(), int(args[i]->size()), SQLITE_STATIC);
        step(write);
        step(m_commit);
        return rule + '-' + day + '-' + value.rightJustified(4, '0');
    }

private:
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw AppError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return s;
    }
    void step(sqlite3_stmt *s)
    {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw AppError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_kind, *m_begin, *m_counter, *m_update, *m_insert, *m_commit;
};

// ---------------------------------------------------------------- 1,000,000 bills

// Run as a process of its own: the shell and OpenQuery over the grown database; prints
// "load shell peakMb startMb".
int millionChild(const QString &dbFile)
{
    DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + dbFile;
    auto dm = std::make_unique<TfrmDataAccess>();
    std::unique_ptr<ClientDataSet>(OpenQuery(QStringLiteral("SELECT * FROM BillClass")));
    const double start = memoryMb("VmRSS:");
    const double shell = bestShell(dbFile, QStringLiteral("SELECT * FROM PiaoJu"), 2);
    double load = 1e9;
    int rows = 0;
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral("SELECT * FROM PiaoJu")));
        load = qMin(load, t.nsecsElapsed() / 1e9);
        rows = ds->recordCount();
    }
    if (rows != MillionRows)
        throw AppError(QStringLiteral("loaded %1 rows").arg(rows));
    out << load << ' ' << shell << ' ' << memoryMb("VmHWM:") << ' ' << start << '\n';
    return 0;
}

// ---------------------------------------------------------------------------
// The bill query window over the 100,000 bills (all of kind "001").

void queryWindowBench()
{
    // A message box would wait for a person: say it and go on.
    MsgBox::setHandler([](const MsgBox::Request &r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return QMessageBox::Ok;
    });
    const QString sameRows = QStringLiteral(" SELECT * FROM PiaoJu Where PJTypeID = '001'");
    QElapsedTimer t;
    double openQuery = 1e9, windowLoad = 1e9, refresh = 1e9;
    int rows = 0;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        std::unique_ptr<ClientDataSet> ds(OpenQuery(sameRows));
        openQuery = qMin(openQuery, t.nsecsElapsed() / 1e9);
        rows = ds->recordCount();
    }
    std::unique_ptr<TfrmPJQuery> w;
    for (int i = 0; i < 3; ++i) {
        w.reset();
        t.restart();
        // As the main window's opener does: construction and the creation step.
        w.reset(TfrmBase::construct<TfrmPJQuery>(nullptr, QStringLiteral("TfrmPJQuery")));
        QCoreApplication::processEvents();
        windowLoad = qMin(windowLoad, t.nsecsElapsed() / 1e9);
    }
    if (w->cdsGrid->recordCount() != rows)
        throw AppError(QStringLiteral("the query window listed %1 of %2 rows").arg(w->cdsGrid->recordCount()).arg(rows));
    for (int i = 0; i < 3; ++i) {
        t.restart();
        w->bbtnRefresh->trigger();
        QCoreApplication::processEvents();
        refresh = qMin(refresh, t.nsecsElapsed() / 1e9);
    }

    // One keyword pass as the timer runs it: every row judged anew, the columns fitted.
    auto keywordPass = [&](const QString &keyword, int &found) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            w->edtPosition->setText(keyword);
            t.restart();
            w->timChangeTimer();
            QCoreApplication::processEvents();
            best = qMin(best, t.nsecsElapsed() / 1e9);
        }
        found = w->cdsGrid->recordCount();
        return best;
    };
    int foundSome = 0, foundNone = 0;
    const double passSome = keywordPass(QStringLiteral("工程款"), foundSome);
    const double passNone = keywordPass(QStringLiteral("无此内容"), foundNone);

    out << "\nbill query window, " << rows << " bills of one kind:\n";
    out << "OpenQuery of the same rows: " << QString::number(openQuery, 'f', 3) << " s\n";
    out << "window load (construction, kinds, grid, columns fitted): " << QString::number(windowLoad, 'f', 3) << " s ("
        << QString::number(windowLoad / openQuery, 'f', 2) << "x OpenQuery; target 1.5x: "
        << verdict(windowLoad <= 1.5 * openQuery, QStringLiteral("the query window's load")) << ")\n";
    out << "刷新 (reload of the grid): " << QString::number(refresh, 'f', 3) << " s ("
        << QString::number(refresh / openQuery, 'f', 2) << "x OpenQuery)\n";
    out << "keyword pass, \"工程款\" (" << foundSome << " rows): " << QString::number(passSome, 'f', 3)
        << " s (target 0.5 s: " << verdict(passSome < 0.5, QStringLiteral("a keyword pass that finds rows")) << ")\n";
    out << "keyword pass, no row matches (every field of every row read): " << QString::number(passNone, 'f', 3)
        << " s (target 0.5 s: " << verdict(passNone < 0.5, QStringLiteral("a keyword pass that finds none")) << ")\n";
    out << "peak memory after the query window: " << QString::number(memoryMb("VmHWM:"), 'f', 1) << " MB\n";
    out.flush();
    w.reset();
    MsgBox::setHandler({});
}

} // namespace

int main(int argc, char **argv)
{
    // The query window's part needs widgets; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--million") == 0) {
        try {
            return millionChild(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    QTemporaryDir dir;
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + QStringLiteral("/../QXPD/Data/PJMain.db");
    const QString dbFile = dir.filePath(QStringLiteral("PJMain.db"));
    if (!QFile::copy(source, dbFile)) {
        std::fprintf(stderr, "cannot copy the database %s (build first, or give its path)\n", qPrintable(source));
        return 2;
    }
    QFile::setPermissions(dbFile, QFile::ReadOwner | QFile::WriteOwner);
    DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + dbFile;
    auto dm = std::make_unique<TfrmDataAccess>(); // the data routines reach it through frmDataAccess()

    try {
        out << "goals: OpenQuery of 100,000 bills within " << LoadGoal << "x the sqlite3 shell, the whole process's peak "
            << "under " << PeakGoalMb << " MB; 1,000,000 bills within " << LoadGoal << "x and under " << MillionPeakGoalMb
            << " MB, time and memory a bill within " << LinearGoal << "x of those at 100,000; the bill picker's list "
            << "within " << LoadGoal << "x the shell; bill-number draws at least " << DrawGoal << "x the rate of the same "
            << "statements on one open SQLite connection; 1,000-row deltas within " << ApplyGoal << "x the shell running "
            << "the same statements in one transaction\n";
        QElapsedTimer t;
        t.start();
        fill(DBConnectionString);
        out << "filled " << Rows << " PiaoJu rows in " << QString::number(t.nsecsElapsed() / 1e9, 'f', 2) << " s\n";
        out.flush();

        // The shell and the load, best of three each (after a run that warms the file cache).
        const double shell = bestShell(dbFile, QStringLiteral("SELECT * FROM PiaoJu"), 3);
        std::unique_ptr<ClientDataSet>(OpenQuery(QStringLiteral("SELECT * FROM BillClass")));
        const double before = memoryMb("VmRSS:");
        double load = 1e9;
        std::unique_ptr<ClientDataSet> ds;
        for (int i = 0; i < 3; ++i) {
            ds.reset();
            t.restart();
            ds.reset(OpenQuery(QStringLiteral("SELECT * FROM PiaoJu")));
            load = qMin(load, t.nsecsElapsed() / 1e9);
        }
        if (ds->recordCount() != Rows)
            throw AppError(QStringLiteral("loaded %1 rows").arg(ds->recordCount()));
        const double peakLoad = memoryMb("VmHWM:");
        const double bytesPerBill = (peakLoad - before) * 1024 * 1024 / Rows;
        out << "sqlite3 shell, SELECT * FROM PiaoJu > /dev/null: " << QString::number(shell, 'f', 3) << " s\n";
        out << "OpenQuery(\"SELECT * FROM PiaoJu\"), " << Rows << " rows: " << QString::number(load, 'f', 3) << " s ("
            << QString::number(load / shell, 'f', 2) << "x the shell; target " << LoadGoal << "x: "
            << verdict(load <= LoadGoal * shell, QStringLiteral("OpenQuery of 100,000 bills")) << ")\n";
        out << "peak memory after the load: " << QString::number(peakLoad, 'f', 1) << " MB ("
            << QString::number(bytesPerBill, 'f', 0) << " bytes a bill over the " << QString::number(before, 'f', 1)
            << " MB before it)\n";
        out.flush();

        // Working over the loaded rows: an index, a keyword filter over every field, a locate.
        t.restart();
        ds->setIndexFieldNames(QStringLiteral("SPName;CPDate"));
        const double indexTime = t.nsecsElapsed() / 1e9;
        t.restart();
        const QString keyword = QStringLiteral("工程款");
        ds->setOnFilterRecord([&keyword](ClientDataSet &d) {
            for (Field *f : d.fields())
                if (f->asString().contains(keyword))
                    return true;
            return false;
        });
        ds->setFiltered(true);
        const double filterTime = t.nsecsElapsed() / 1e9;
        const int filtered = ds->recordCount();
        ds->setFiltered(false);
        ds->setIndexFieldNames(QString());
        t.restart();
        const bool found = ds->locate(QStringLiteral("PJID"), QStringLiteral("%1").arg(10203000 + Rows - 1, 8, 10, QLatin1Char('0')));
        const double locateTime = t.nsecsElapsed() / 1e9;
        if (!found)
            throw AppError(QStringLiteral("locate found nothing"));
        out << "index on SPName;CPDate: " << secs(indexTime) << "; keyword filter over every field: " << secs(filterTime)
            << " (" << filtered << " rows); locate of the last row: " << secs(locateTime) << "\n";

        // The bill picker's list: its 14 columns of every bill of five years, into its dataset.
        const QString pickerSql =
            QStringLiteral(" Select A.BillID,A.CPDate,A.State,A.SPName,A.SPBankAcc,A.SPBankName,   A.CPName,A.CPBankAcc,"
                           "A.CPBankName,A.CreateManName,A.PJTypeID,A.PJTypeName, A.YSBillID,A.Remark  From PiaoJu A ")
            + QStringLiteral(" Where (A.CPDate >= ") + FormatSettings::sqlDate(QDate(2008, 1, 1))
            + QStringLiteral(" and A.CPDate < ") + FormatSettings::sqlDate(QDate(2013, 1, 1)) + QStringLiteral(")");
        const double pickerShell = bestShell(dbFile, SqlDialect::toSqlite(pickerSql), 3);
        double picker = 1e9;
        {
            ClientDataSet list;
            for (int i = 0; i < 3; ++i) {
                t.restart();
                list.disableControls();
                list.setData(QueryData(pickerSql));
                list.enableControls();
                picker = qMin(picker, t.nsecsElapsed() / 1e9);
            }
            if (list.recordCount() != Rows)
                throw AppError(QStringLiteral("the picker's list has %1 rows").arg(list.recordCount()));
        }
        out << "bill picker's list, 14 columns, " << Rows << " rows: " << secs(picker) << " (" << ratio(picker / pickerShell)
            << " the shell's " << secs(pickerShell) << "; target " << LoadGoal << "x: "
            << verdict(picker <= LoadGoal * pickerShell, QStringLiteral("the bill picker's list")) << ")\n";
        out.flush();

        // 1,000-row saves, three of each kind, the best time of each side counted: modified
        // bill rows (located by BillID), new rows of a table located by all its columns
        // (customers), then their delete.
        auto best = [](std::pair<double, double> &b, const std::pair<double, double> &r) {
            b = {qMin(b.first, r.first), qMin(b.second, r.second)};
        };
        std::pair<double, double> update{1e9, 1e9}, insert{1e9, 1e9}, remove{1e9, 1e9};
        for (int round = 0; round < ApplyRounds; ++round) {
            ds->first();
            for (int i = 0; i < DeltaRows; ++i) {
                ds->edit();
                ds->fieldByName("XiaoxieJiner")->setAsFloat(ds->fieldByName("XiaoxieJiner")->asFloat() + 1);
                ds->fieldByName("Remark")->setAsString(QStringLiteral("已核对%1").arg(round));
                ds->post();
                ds->setRecNo(ds->recNo() + 97);
            }
            best(update, timeApply(ds.get(), QStringLiteral("PiaoJu"), dbFile, dir));
            ds->mergeChangeLog();
        }
        ds.reset();
        for (int round = 0; round < ApplyRounds; ++round) {
            std::unique_ptr<ClientDataSet> sp(OpenQuery(QStringLiteral("Select * From SPDanWei Where 1 = 2")));
            for (int i = 0; i < DeltaRows; ++i) {
                sp->append();
                sp->fieldByName("CustomID")->setAsString(QStringLiteral("%1").arg(500000 + round * DeltaRows + i));
                sp->fieldByName("CustomName")->setAsString(QStringLiteral("测试客户%1").arg(i));
                sp->fieldByName("BankAcc")->setAsString(QStringLiteral("6222%1").arg(i));
                sp->post();
            }
            best(insert, timeApply(sp.get(), QStringLiteral("SPDanWei"), dbFile, dir));
        }
        if (QueryValue(QStringLiteral("Select Count(*) From SPDanWei Where CustomID >= '500000'")).toInt()
            != ApplyRounds * DeltaRows)
            throw AppError(QStringLiteral("the inserts did not do their work"));
        for (int round = 0; round < ApplyRounds; ++round) {
            std::unique_ptr<ClientDataSet> sp(OpenQuery(
                QStringLiteral("Select * From SPDanWei Where CustomID >= '%1' And CustomID < '%2'")
                    .arg(500000 + round * DeltaRows)
                    .arg(500000 + (round + 1) * DeltaRows)));
            if (sp->recordCount() != DeltaRows)
                throw AppError(QStringLiteral("found %1 customers to delete").arg(sp->recordCount()));
            while (!sp->isEmpty())
                sp->remove();
            best(remove, timeApply(sp.get(), QStringLiteral("SPDanWei"), dbFile, dir));
        }
        // Every save did its work.
        if (QueryValue(QStringLiteral("Select Count(*) From PiaoJu Where Remark = '已核对%1'").arg(ApplyRounds - 1)).toInt()
                != DeltaRows
            || QueryValue(QStringLiteral("Select Count(*) From SPDanWei Where CustomID >= '500000'")).toInt() != 0)
            throw AppError(QStringLiteral("a save did not do its work"));
        const std::pair<const char *, std::pair<double, double>> applies[] = {
            {"apply 1,000 modified bill rows: ", update},
            {"apply 1,000 inserted rows: ", insert},
            {"apply 1,000 deleted rows located by all columns: ", remove}};
        for (const auto &[what, times] : applies)
            out << what << secs(times.first) << " (" << ratio(times.first / times.second) << " the shell's "
                << secs(times.second) << " for the same statements in one transaction; target " << ApplyGoal << "x: "
                << verdict(times.first <= ApplyGoal * times.second, QString::fromLatin1(what).section(':', 0, 0)) << ")\n";
        out.flush();

        // Bill numbers: through the program, and the same statements on one open connection,
        // one draw each in turn (whose turn is first alternates), so that both meet the same
        // disk: a commit waits for it, and its speed drifts.
        double drawTime = 0, rawTime = 0;
        {
            RawCounter raw(dbFile);
            const QByteArray day = FormatSettings::formatDate(QDate::currentDate()).toLatin1();
            GetNewBillID(QStringLiteral("001"));
            raw.draw("001", day);
            for (int i = 0; i < Draws; ++i) {
                for (int side = 0; side < 2; ++side) {
                    t.restart();
                    if ((side + i) % 2 == 0)
                        GetNewBillID(QStringLiteral("001"));
                    else
                        raw.draw("001", day);
                    ((side + i) % 2 == 0 ? drawTime : rawTime) += t.nsecsElapsed() / 1e9;
                }
            }
        }
        const double drawRate = Draws / drawTime, rawRate = Draws / rawTime;
        out << "bill-number draws: " << QString::number(drawRate, 'f', 0) << " a second; the same statements on one open "
            << "SQLite connection: " << QString::number(rawRate, 'f', 0) << " a second (" << ratio(drawRate / rawRate)
            << "; target at least " << DrawGoal << "x: "
            << verdict(drawRate >= DrawGoal * rawRate, QStringLiteral("bill-number draws")) << ")\n";

        const double peak = memoryMb("VmHWM:");
        out << "peak memory of the process: " << QString::number(peak, 'f', 1) << " MB (target " << PeakGoalMb << " MB: "
            << verdict(peak < PeakGoalMb, QStringLiteral("peak memory at 100,000 bills")) << ")\n";
        out.flush();

        queryWindowBench();

        // 1,000,000 bills: the rows copied in SQL, then the shell and the load in a process of their own.
        dm.reset();
        const QString bigFile = dir.filePath(QStringLiteral("PJMillion.db"));
        if (!QFile::copy(dbFile, bigFile))
            throw AppError(QStringLiteral("cannot copy the database"));
        t.restart();
        copyRows(QStringLiteral("Provider=SQLite;Data Source=") + bigFile, MillionRows);
        const double copyTime = t.nsecsElapsed() / 1e9;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--million"), bigFile});
        if (!child.waitForFinished(1200000) || child.exitCode() != 0)
            throw AppError(QStringLiteral("the 1,000,000-bill run failed"));
        const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (f.size() != 4)
            throw AppError(QStringLiteral("the 1,000,000-bill run printed nothing usable"));
        const double mLoad = f[0].toDouble(), mShell = f[1].toDouble(), mPeak = f[2].toDouble(), mStart = f[3].toDouble();
        const double mBytesPerBill = (mPeak - mStart) * 1024 * 1024 / MillionRows;
        const double timeGrowth = (mLoad / MillionRows) / (load / Rows);
        const double memoryGrowth = mBytesPerBill / bytesPerBill;
        out << "1,000,000 bills (rows copied in SQL in " << QString::number(copyTime, 'f', 1) << " s), the same load: "
            << secs(mLoad) << " (" << ratio(mLoad / mShell) << " the shell's " << secs(mShell) << "; target " << LoadGoal
            << "x: " << verdict(mLoad <= LoadGoal * mShell, QStringLiteral("OpenQuery of 1,000,000 bills")) << "); "
            << "peak memory of that process " << QString::number(mPeak, 'f', 1) << " MB (target " << MillionPeakGoalMb
            << " MB: " << verdict(mPeak < MillionPeakGoalMb, QStringLiteral("peak memory at 1,000,000 bills")) << ")\n";
        out << "growth from 100,000 to 1,000,000 bills: time a bill " << ratio(timeGrowth) << ", memory a bill "
            << QString::number(mBytesPerBill, 'f', 0) << " bytes against " << QString::number(bytesPerBill, 'f', 0) << " ("
            << ratio(memoryGrowth) << "); target within " << LinearGoal << "x: "
            << verdict(timeGrowth <= LinearGoal && memoryGrowth <= LinearGoal, QStringLiteral("linear growth")) << "\n";
        out << "verdict: " << (missed.isEmpty() ? QStringLiteral("every goal met")
                                                : QStringLiteral("missed: ") + missed.join(QStringLiteral("; ")))
            << "\n";
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
