// Data-access benchmark: loads 100,000 bill rows through OpenQuery, compares the time
// with the sqlite3 shell writing the same query to /dev/null, reports the process's peak
// memory, and times the apply of 1,000-row deltas. Then the bill query window over the
// same 100,000 bills: its load against OpenQuery of the same rows, and one keyword pass.
//
//   build/bench/bench_dataaccess [path/to/PJMain.db]
//
// Without an argument it copies the staged build/QXPD/Data/PJMain.db into a temporary
// folder; the database given or staged is never changed.
#include "core/QXPubDataCenter.h"
#include "system/apperror.h"
#include "db/dbconnection.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/uPubVar.h"
#include "bills/PJQueryFrm.h"
#include "core/BaseFrm.h"
#include "ui/datagrid.h"
#include "ui/msgbox.h"

#include <QLineEdit>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 100000;
constexpr int DeltaRows = 1000;

QTextStream out(stdout);

// Peak resident memory of this process in MB (VmHWM).
double peakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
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

double shellSeconds(const QString &dbFile)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {dbFile, QStringLiteral("SELECT * FROM PiaoJu")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e9;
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

    auto verdict = [](bool ok) { return ok ? QStringLiteral("target met") : QStringLiteral("TARGET MISSED"); };
    out << "\nbill query window, " << rows << " bills of one kind:\n";
    out << "OpenQuery of the same rows: " << QString::number(openQuery, 'f', 3) << " s\n";
    out << "window load (construction, kinds, grid, columns fitted): " << QString::number(windowLoad, 'f', 3) << " s ("
        << QString::number(windowLoad / openQuery, 'f', 2) << "x OpenQuery; target 1.5x: "
        << verdict(windowLoad <= 1.5 * openQuery) << ")\n";
    out << "刷新 (reload of the grid): " << QString::number(refresh, 'f', 3) << " s ("
        << QString::number(refresh / openQuery, 'f', 2) << "x OpenQuery)\n";
    out << "keyword pass, \"工程款\" (" << foundSome << " rows): " << QString::number(passSome, 'f', 3)
        << " s (target 0.5 s: " << verdict(passSome < 0.5) << ")\n";
    out << "keyword pass, no row matches (every field of every row read): " << QString::number(passNone, 'f', 3)
        << " s (target 0.5 s: " << verdict(passNone < 0.5) << ")\n";
    out << "peak memory of the process: " << QString::number(peakMemoryMb(), 'f', 1) << " MB\n";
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
        QElapsedTimer t;
        t.start();
        fill(DBConnectionString);
        out << "filled " << Rows << " PiaoJu rows in " << QString::number(t.nsecsElapsed() / 1e9, 'f', 2) << " s\n";
        out.flush();

        // Warm the file cache, then time the shell and the load, best of three each.
        shellSeconds(dbFile);
        double shell = 1e9, load = 1e9;
        for (int i = 0; i < 3; ++i)
            shell = qMin(shell, shellSeconds(dbFile));
        std::unique_ptr<ClientDataSet> ds;
        for (int i = 0; i < 3; ++i) {
            ds.reset();
            t.restart();
            ds.reset(OpenQuery(QStringLiteral("SELECT * FROM PiaoJu")));
            load = qMin(load, t.nsecsElapsed() / 1e9);
        }
        if (ds->recordCount() != Rows)
            throw AppError(QStringLiteral("loaded %1 rows").arg(ds->recordCount()));
        const double peakLoad = peakMemoryMb();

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

        // 1,000 modified bill rows (located by BillID) in one save.
        ds->first();
        for (int i = 0; i < DeltaRows; ++i) {
            ds->edit();
            ds->fieldByName("XiaoxieJiner")->setAsFloat(ds->fieldByName("XiaoxieJiner")->asFloat() + 1);
            ds->fieldByName("Remark")->setAsString(QStringLiteral("已核对"));
            ds->post();
            ds->setRecNo(ds->recNo() + 97);
        }
        t.restart();
        ApplyDataSet(ds.get(), QStringLiteral("PiaoJu"));
        const double applyUpdate = t.nsecsElapsed() / 1e9;
        ds->mergeChangeLog();

        // 1,000 new rows of a table located by all its columns (customers), then their delete.
        std::unique_ptr<ClientDataSet> sp(OpenQuery(QStringLiteral("Select * From SPDanWei Where 1 = 2")));
        for (int i = 0; i < DeltaRows; ++i) {
            sp->append();
            sp->fieldByName("CustomID")->setAsString(QStringLiteral("%1").arg(500000 + i));
            sp->fieldByName("CustomName")->setAsString(QStringLiteral("测试客户%1").arg(i));
            sp->fieldByName("BankAcc")->setAsString(QStringLiteral("6222%1").arg(i));
            sp->post();
        }
        t.restart();
        ApplyDataSet(sp.get(), QStringLiteral("SPDanWei"));
        const double applyInsert = t.nsecsElapsed() / 1e9;
        sp.reset(OpenQuery(QStringLiteral("Select * From SPDanWei Where CustomID >= '500000'")));
        while (!sp->isEmpty())
            sp->remove();
        t.restart();
        ApplyDataSet(sp.get(), QStringLiteral("SPDanWei"));
        const double applyDelete = t.nsecsElapsed() / 1e9;
        const double peak = peakMemoryMb();

        auto verdict = [](bool ok) { return ok ? QStringLiteral("target met") : QStringLiteral("TARGET MISSED"); };
        out << "sqlite3 shell, SELECT * FROM PiaoJu > /dev/null: " << QString::number(shell, 'f', 3) << " s\n";
        out << "OpenQuery(\"SELECT * FROM PiaoJu\"), " << Rows << " rows: " << QString::number(load, 'f', 3) << " s ("
            << QString::number(load / shell, 'f', 2) << "x the shell; target 3x: " << verdict(load <= 3 * shell) << ")\n";
        out << "peak memory after the load: " << QString::number(peakLoad, 'f', 1) << " MB\n";
        out << "index on SPName;CPDate: " << QString::number(indexTime, 'f', 3) << " s; keyword filter over every field: "
            << QString::number(filterTime, 'f', 3) << " s (" << filtered << " rows); locate of the last row: "
            << QString::number(locateTime, 'f', 3) << " s\n";
        out << "apply 1,000 modified bill rows: " << QString::number(applyUpdate, 'f', 3) << " s ("
            << verdict(applyUpdate < 1) << ")\n";
        out << "apply 1,000 inserted rows: " << QString::number(applyInsert, 'f', 3) << " s (" << verdict(applyInsert < 1) << ")\n";
        out << "apply 1,000 deleted rows located by all columns: " << QString::number(applyDelete, 'f', 3) << " s ("
            << verdict(applyDelete < 1) << ")\n";
        out << "peak memory of the process: " << QString::number(peak, 'f', 1) << " MB (target 250 MB: "
            << verdict(peak < 250) << ")\n";
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    try {
        queryWindowBench();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
