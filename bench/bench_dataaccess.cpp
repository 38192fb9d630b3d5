// Benchmark of what a clerk waits for, each figure against its target with a verdict.
//
//   build/bench/bench_dataaccess [--quick] [--rows N] [--big N] [--rounds N] [--only a,b] [path/to/PJMain.db]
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
// program; the sqlite3 shell writing the same query to /dev/null is the second
// line. Peak memory is the process's own high-water mark (VmHWM), and where a
// figure needs the peak of one step only, the mark is reset to the resident size
// before that step (/proc/self/clear_refs).
//
// Figures (--only takes these names): load (OpenQuery of --rows bills), million
// (OpenQuery of --big bills), register (blank-bill register: numbers added, rows
// deleted, with few and many rows stored), query (the bill query window over --big
// bills: open, keyword pass, clearing, peak after 刷新), print (the bill query's
// list print of --rows bills), save (saving one bill against a raw insert).
#include "bills/Daxie.h"
#include "bills/PJQueryFrm.h"
#include "bills/ZhiPiaoFrm.h"
#include "bills/NewPiaoJuFrm.h"
#include "core/BaseFrm.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaFixes.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>

namespace {

// ---------------------------------------------------------------- targets

constexpr double LoadFloorTarget = 1.10;   // OpenQuery against the floor, 100,000 and 1,000,000 bills
constexpr double LoadPeakTargetMb = 100;   // the whole process at 100,000 bills
constexpr double MillionPeakTargetMb = 500;
constexpr double RegisterAddTarget = 0.5;  // s: 10,000 numbers added with 30,000 stored
constexpr double RegisterDeleteTarget = 0.2; // s: 200 rows deleted and saved
constexpr double RegisterFlatTarget = 1.3; // many stored rows against few
constexpr int RegisterDeleteRepeats = 5;   // 删行 and save taken this often in each window
constexpr double QueryOpenTarget = 1.3;    // the query window's open against OpenQuery of its rows
constexpr double KeywordTarget = 0.5;      // s
constexpr double ClearTarget = 0.2;        // s
constexpr double RefreshPeakTarget = 1.3;  // peak after 刷新 against the peak after opening
constexpr double PreviewTarget = 1.0;      // s from 打印 to the first page shown
constexpr double QuestionTarget = 0.2;     // s from 打印 to a question about the page count ("at once")
constexpr double PrintGrowthTargetMb = 50;
constexpr double SaveTarget = 2.0;         // saving one bill against a raw insert and commit

// ---------------------------------------------------------------- options

struct Options
{
    int rows = 100000;
    int big = 1000000;
    int rounds = 5;
    int registerFew = 3000;
    int registerMany = 30000;
    int registerAdd = 10000;
    int registerDelete = 200;
    int saves = 15;
    QStringList only;
    QString source;
};

QTextStream out(stdout);
QStringList missed; // targets not met, for the closing line

QString verdict(bool ok, const QString &what)
{
    if (!ok)
        missed << what;
    return ok ? QStringLiteral("met") : QStringLiteral("not met");
}
QString secs(double s) { return QString::number(s, 'f', 3) + QStringLiteral(" s"); }
QString ratio(double r) { return QString::number(r, 'f', 2) + QLatin1Char('x'); }
QString mb(double m) { return QString::number(m, 'f', 0) + QStringLiteral(" MB"); }

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

// ---------------------------------------------------------------- memory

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
double residentMb() { return memoryMb("VmRSS:"); }
double peakMb() { return memoryMb("VmHWM:"); }

// Gives freed memory back and sets the high-water mark to the resident size, so
// that the next peak read is that of what follows.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// ---------------------------------------------------------------- realistic data

struct Party
{
    QByteArray id, name, simpName, headBank, bank, account, province, city, bankNo, password;
};

const QList<QByteArray> &utf8List(std::initializer_list<const char *> items, QList<QByteArray> &store)
{
    if (store.isEmpty())
        for (const char *s : items)
            store << QByteArray(s);
    return store;
}

struct Place
{
    const char *province, *city;
};
const Place places[] = {{"北京市", "北京"}, {"上海市", "上海"}, {"天津市", "天津"}, {"重庆市", "重庆"},
                        {"广东省", "广州"}, {"广东省", "深圳"}, {"广东省", "东莞"}, {"浙江省", "杭州"},
                        {"浙江省", "宁波"}, {"江苏省", "南京"}, {"江苏省", "苏州"}, {"江苏省", "无锡"},
                        {"山东省", "济南"}, {"山东省", "青岛"}, {"福建省", "福州"}, {"福建省", "厦门"},
                        {"湖北省", "武汉"}, {"湖南省", "长沙"}, {"四川省", "成都"}, {"河南省", "郑州"},
                        {"河北省", "石家庄"}, {"陕西省", "西安"}, {"辽宁省", "沈阳"}, {"辽宁省", "大连"},
                        {"安徽省", "合肥"}, {"江西省", "南昌"}, {"云南省", "昆明"}, {"广西壮族自治区", "南宁"},
                        {"山西省", "太原"}, {"吉林省", "长春"}, {"黑龙江省", "哈尔滨"}, {"贵州省", "贵阳"}};
const char *const headBanks[] = {"中国工商银行", "中国建设银行", "中国银行", "中国农业银行", "交通银行", "招商银行",
                                 "中信银行", "兴业银行", "浦发银行", "中国民生银行"};
const char *const bankCodes[] = {"102", "105", "104", "103", "301", "308", "302", "309", "310", "305"};
const char *const branches[] = {"营业部", "城东支行", "城西支行", "高新区支行", "开发区支行", "人民路支行", "中山路支行",
                                "解放路支行", "新华路支行", "滨江支行", "南湖支行", "科技园支行", "建设路支行",
                                "长江路支行", "和平支行", "经济技术开发区支行"};
const char *const cores[] = {"华信", "恒通", "宏达", "金鼎", "天成", "瑞丰", "永盛", "鑫源", "博远", "嘉禾", "聚丰",
                             "明珠", "东方", "长城", "海纳", "中联", "新世纪", "远航", "卓越", "正泰", "润华", "兴业",
                             "广源", "富民", "泰和", "安达", "鸿运", "佳美", "德信", "万通", "华美", "腾飞", "盛世",
                             "国泰", "百川", "凯旋", "星光", "银河", "晨光", "力帆", "三和", "四方", "五洲", "九州",
                             "宝丰", "金桥", "银桥", "龙腾", "凤凰", "蓝天"};
const char *const trades[] = {"贸易", "实业", "建设工程", "电子科技", "机械制造", "化工", "医药", "食品", "服装",
                              "物流", "建材", "电器", "软件", "房地产开发", "汽车配件", "包装材料", "印刷",
                              "环保科技", "农业发展", "文化传媒", "餐饮管理", "钢铁", "塑料制品", "纺织",
                              "装饰工程"};
const char *const forms[] = {"有限公司", "股份有限公司", "有限责任公司", "集团有限公司", "厂", "商行"};

// 'count' distinct parties (customers or own accounts), the same for a seed.
QList<Party> makeParties(int count, quint32 seed, const char *idPrefix)
{
    QRandomGenerator rng(seed);
    QList<Party> parties;
    parties.reserve(count);
    const int nPlaces = int(std::size(places)), nCores = int(std::size(cores)), nTrades = int(std::size(trades)),
              nForms = int(std::size(forms));
    const int combos = nPlaces * nCores * nTrades; // 40,000: every name distinct below that
    const quint32 step = 7919;                     // prime: walks every combination once
    for (int i = 0; i < count; ++i) {
        const int c = int((quint64(i) * step + 13) % combos);
        const Place &p = places[c % nPlaces];
        const int core = (c / nPlaces) % nCores, trade = c / nPlaces / nCores;
        const int bank = int(rng.bounded(quint32(std::size(headBanks))));
        Party party;
        party.id = QByteArray(idPrefix) + QByteArray::number(i + 1).rightJustified(6 - qstrlen(idPrefix), '0');
        const QByteArray city(p.city);
        party.name = city + cores[core] + trades[trade] + forms[rng.bounded(nForms)];
        if (i >= combos)
            party.name += QByteArray::number(i / combos);
        party.simpName = QByteArray(cores[core]) + trades[trade];
        party.headBank = headBanks[bank];
        party.bank = party.headBank + city + "分行" + branches[rng.bounded(int(std::size(branches)))];
        party.account = QByteArray::number(quint64(rng.bounded(100000000, 999999999)))
                        + QByteArray::number(quint64(rng.bounded(100000000, 999999999)));
        party.province = p.province;
        party.city = p.city;
        party.bankNo = QByteArray(bankCodes[bank]) + QByteArray::number(rng.bounded(100000000, 999999999));
        party.password = QByteArray::number(quint64(rng.bounded(10000000, 99999999)))
                         + QByteArray::number(quint64(rng.bounded(10000000, 99999999)));
        parties << party;
    }
    return parties;
}

class RawDb
{
public:
    explicit RawDb(const QString &file, bool readOnly = false)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                            nullptr)
            != SQLITE_OK)
            throw AppError(QStringLiteral("cannot open ") + file);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    sqlite3 *db() const { return m_db; }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString text = QString::fromUtf8(err ? err : "?");
            sqlite3_free(err);
            throw AppError(text);
        }
    }
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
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
    qint64 count(const QByteArray &sql)
    {
        sqlite3_stmt *s = prepare(sql);
        qint64 n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3 *m_db = nullptr;
};

void bindText(sqlite3_stmt *s, int i, const QByteArray &v)
{
    if (v.isNull())
        sqlite3_bind_null(s, i);
    else
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

void insertParties(RawDb &db, const char *table, const QList<Party> &parties)
{
    sqlite3_stmt *s = db.prepare(QByteArray("INSERT INTO ") + table
                                 + " (CustomID, KHTypeID, CustomName, SimpName, ZongBankName, BankName, BankAcc, SPSheng, "
                                   "SPShi, BankHangHao, ZFPassword) VALUES (?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Party &p : parties) {
        const QByteArray *v[] = {&p.id, &p.name, &p.simpName, &p.headBank, &p.bank, &p.account, &p.province, &p.city,
                                 &p.bankNo, &p.password};
        for (int i = 0; i < 10; ++i)
            bindText(s, i + 1, *v[i]);
        db.step(s);
    }
    sqlite3_finalize(s);
}

// Fills the database with 'count' bills of kind "001" (cheques), paid from 8 own
// accounts to 20,000 customers over the years; every bill and paper number distinct.
void fillBills(const QString &file, int count)
{
    RawDb db(file);
    db.exec("BEGIN");
    db.exec("DELETE FROM PiaoJu; DELETE FROM CPDanWei; DELETE FROM SPDanWei");
    const QList<Party> drawers = makeParties(8, 7, "");
    const QList<Party> customers = makeParties(20000, 11, "");
    insertParties(db, "CPDanWei", drawers);
    insertParties(db, "SPDanWei", customers);
    static QList<QByteArray> purposesStore, subjectsStore, operatorsStore, operatorNamesStore, attachStore;
    const QList<QByteArray> &purposes = utf8List(
        {"货款", "工程款", "差旅费", "办公用品采购", "往来款", "材料款", "设备款", "运输费", "租金", "水电费",
         "工资", "劳务费", "咨询费", "广告费", "维修费", "保证金", "预付款", "质保金", "服务费", "技术服务费",
         "培训费", "会议费", "软件使用费", "保险费", "税款", "备用金", "押金退还", "借款", "还款", "利息"},
        purposesStore);
    const QList<QByteArray> &subjects = utf8List(
        {"1002 银行存款", "1001 库存现金", "2202 应付账款", "1122 应收账款", "2211 应付职工薪酬", "6602 管理费用",
         "6601 销售费用", "1123 预付账款", "2241 其他应付款", "1221 其他应收款", "1403 原材料", "1601 固定资产",
         "2221 应交税费", "6603 财务费用", "5001 生产成本"},
        subjectsStore);
    const QList<QByteArray> &operators = utf8List({"0001", "0002", "0003", "0004", "0005"}, operatorsStore);
    const QList<QByteArray> &operatorNames =
        utf8List({"系统管理员", "张丽华", "王建国", "李秀英", "陈志强"}, operatorNamesStore);
    const QList<QByteArray> &attachments = utf8List({"发票", "合同", "收据", "报销单"}, attachStore);
    const QByteArray cash("现金"), transfer("转帐"), rmb("人民币"), kind("001"), kindName("支票");

    sqlite3_stmt *s = db.prepare(
        "INSERT INTO PiaoJu (BillID, PJID, PJTypeID, PJTypeName, PJChildName, State, CPDate, CPDateYear, CPDateMonth, "
        "CPDateDay, XiaoxieJiner, DaxieJiner, BiZhongName, ZhaiYao, KMJ, KMD, Remark, CreateMan, CreateManName, "
        "YSBillID, CPName, CPSheng, CPShi, CPBankAcc, CPBankName, ZhongHangName, ZFPassword, SPName, SPSheng, SPShi, "
        "SPBankAcc, SPBankName, SPBankHangHao, PjPageNum, PjZhongLei) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QRandomGenerator rng(20081231);
    // Over about five years of working days, whatever the count.
    const QDate start(2021, 1, 4);
    const int days = 1800;
    const double perDay = double(count) / days;
    QDate day;
    int counter = 0;
    DaxieDate words;
    QByteArray dayText, year, month, dayWords;
    for (int i = 0; i < count; ++i) {
        const QDate d = start.addDays(qint64(i / perDay));
        if (d != day) {
            day = d;
            counter = 0;
            words = DateToDaxie(d);
            dayText = d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            year = words.year.toUtf8();
            month = words.month.toUtf8();
            dayWords = words.day.toUtf8();
        }
        ++counter;
        const Party &cp = drawers.at(int(rng.bounded(quint32(drawers.size()))));
        const Party &sp = customers.at(int(rng.bounded(quint32(customers.size()))));
        // Amounts from a few yuan to a million, most of them small; the cents make them distinct.
        const double exponent = rng.generateDouble() * 6.0;
        const qint64 cents = qint64(std::pow(10.0, exponent) * 100.0) * 100 + qint64(rng.bounded(100)) + i % 97;
        const double amount = double(cents) / 100.0;
        const QByteArray daxie = AmountToDaxie(amount).toUtf8();
        const int state = int(rng.bounded(100));
        const int op = int(rng.bounded(quint32(operators.size())));
        const QByteArray values[] = {
            "ZP-" + dayText + '-' + QByteArray::number(counter).rightJustified(4, '0'),
            QByteArray::number(30100000 + qint64(i) * 3 + rng.bounded(3)),
            kind,
            kindName,
            rng.bounded(4) == 0 ? cash : transfer,
            state < 4 ? QByteArray("0") : state < 8 ? QByteArray("2") : QByteArray("1"),
            dayText,
            year,
            month,
            dayWords,
            QByteArray(), // amount, bound as a number
            daxie,
            rmb,
            purposes.at(int(rng.bounded(quint32(purposes.size())))),
            subjects.at(int(rng.bounded(quint32(subjects.size())))),
            subjects.at(int(rng.bounded(quint32(subjects.size())))),
            rng.bounded(5) == 0 ? QByteArray("合同号HT") + QByteArray::number(2021000000 + i) : QByteArray(),
            operators.at(op),
            operatorNames.at(op),
            rng.bounded(2) == 0 ? QByteArray("YS") + QByteArray::number(880000000 + i) : QByteArray(),
            cp.name,
            cp.province,
            cp.city,
            cp.account,
            cp.bank,
            cp.headBank,
            cp.password,
            sp.name,
            sp.province,
            sp.city,
            sp.account,
            sp.bank,
            sp.bankNo,
            rng.bounded(3) == 0 ? QByteArray::number(rng.bounded(1, 9)) : QByteArray(),
            rng.bounded(3) == 0 ? attachments.at(int(rng.bounded(quint32(attachments.size())))) : QByteArray(),
        };
        for (int c = 0; c < int(std::size(values)); ++c)
            if (c == 10)
                sqlite3_bind_double(s, c + 1, amount);
            else
                bindText(s, c + 1, values[c]);
        db.step(s);
    }
    sqlite3_finalize(s);
    db.exec("COMMIT");
}

// A register of 'stored' blank bills of kind "001", as the register window leaves them.
void fillRegister(const QString &file, int stored)
{
    RawDb db(file);
    db.exec("BEGIN");
    db.exec("DELETE FROM NewPiaoJu");
    sqlite3_stmt *s = db.prepare("INSERT INTO NewPiaoJu (SID, BillID, PJTypeID, PJTypeName, ZongBankName, BankName, BankAcc, "
                                 "BankHangHao, PJSID, State) VALUES (?, ?, '001', '支票', ?, ?, ?, ?, ?, '0')");
    const QList<Party> own = makeParties(8, 7, "");
    QRandomGenerator rng(4242);
    for (int i = 0; i < stored; ++i) {
        const Party &p = own.at(i / 50 % own.size()); // booklets of 50 forms
        const QByteArray values[] = {QByteArray::number(i + 1).rightJustified(6, '0'),
                                     "NP" + QByteArray::number(rng.generate64(), 16).toUpper()
                                         + QByteArray::number(rng.generate64(), 16).toUpper(),
                                     p.headBank,
                                     p.bank,
                                     p.account,
                                     p.bankNo,
                                     QByteArray::number(10000000 + i).rightJustified(8, '0')};
        for (int c = 0; c < int(std::size(values)); ++c)
            bindText(s, c + 1, values[c]);
        db.step(s);
    }
    sqlite3_finalize(s);
    db.exec("COMMIT");
}

// ---------------------------------------------------------------- yardsticks

// The floor: the statement stepped through on an open connection, every cell read.
double floorSeconds(sqlite3 *db, const QByteArray &sql, qint64 *rows = nullptr)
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

// Times fns[0..n) in turn for 'rounds' rounds, the first of a round moving on by one
// each round; returns the times per function.
QList<QList<double>> interleave(int rounds, const QList<std::function<double()>> &fns)
{
    QList<QList<double>> times(fns.size());
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < fns.size(); ++k) {
            const int i = int((r + k) % fns.size());
            times[i] << fns.at(i)();
        }
    return times;
}
QList<double> ratios(const QList<double> &a, const QList<double> &b)
{
    QList<double> r;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        r << (b.at(i) > 0 ? a.at(i) / b.at(i) : 0);
    return r;
}

double timed(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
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

// ---------------------------------------------------------------- the figures (each in a process of its own)

// OpenQuery of every bill against the floor and the shell; the process's peak.
void figureLoad(const QString &dbFile, int rounds, bool million)
{
    const QString sql = QStringLiteral("SELECT * FROM PiaoJu");
    RawDb raw(dbFile, true);
    qint64 rows = 0;
    floorSeconds(raw.db(), sql.toUtf8(), &rows); // warms the file cache
    std::unique_ptr<ClientDataSet>(OpenQuery(QStringLiteral("SELECT * FROM BillClass")));
    int loaded = -1;
    const auto times = interleave(rounds, {[&] {
                                               std::unique_ptr<ClientDataSet> ds;
                                               const double s = timed([&] { ds.reset(OpenQuery(sql)); });
                                               loaded = ds->recordCount();
                                               return s;
                                           },
                                           [&] { return floorSeconds(raw.db(), sql.toUtf8()); },
                                           [&] { return shellSeconds(dbFile, sql); }});
    if (loaded != rows)
        throw AppError(QStringLiteral("OpenQuery loaded %1 of %2 rows").arg(loaded).arg(rows));
    const double peak = peakMb();
    const double toFloor = median(ratios(times[0], times[1])), toShell = median(ratios(times[0], times[2]));
    const double target = million ? MillionPeakTargetMb : LoadPeakTargetMb;
    out << "OpenQuery(\"SELECT * FROM PiaoJu\"), " << rows << " rows: " << secs(median(times[0])) << " (" << ratio(toFloor)
        << " the floor, target " << ratio(LoadFloorTarget) << ": "
        << verdict(toFloor <= LoadFloorTarget, QStringLiteral("OpenQuery of %1 bills").arg(rows)) << ") (" << ratio(toShell)
        << " the shell)\n";
    out << "  the floor (sqlite3_step over every cell): " << secs(median(times[1])) << "; the sqlite3 shell to /dev/null: "
        << secs(median(times[2])) << "; " << rounds << " rounds, medians of the paired ratios\n";
    out << (million ? "  peak memory of that process: " : "peak memory of the process: ") << mb(peak) << " (target "
        << target << " MB: " << verdict(peak <= target, QStringLiteral("peak memory at %1 bills").arg(rows)) << ")\n";
}

// The blank-bill register: a range of numbers added (开始添加) and rows deleted and
// saved, with few and with many rows stored, rounds interleaved.
void figureRegister(const QString &dir, const Options &o)
{
    answerBoxes();
    const QString few = dir + QStringLiteral("/register-few.db"), many = dir + QStringLiteral("/register-many.db");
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
    for (int r = 0; r < o.rounds; ++r) {
        if (r % 2 == 0) {
            fewRuns << once(few, o.registerFew);
            manyRuns << once(many, o.registerMany);
        } else {
            manyRuns << once(many, o.registerMany);
            fewRuns << once(few, o.registerFew);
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
}

// The bill query window over every bill (all of one kind): its open against
// OpenQuery of the same rows, a keyword pass, clearing it, and the peak after 刷新.
void figureQuery(const QString &dbFile, int rounds)
{
    answerBoxes();
    const QString sameRows = QStringLiteral(" SELECT * FROM PiaoJu Where PJTypeID = '001'");
    RawDb raw(dbFile, true);
    const qint64 rows = raw.count("SELECT count(*) FROM PiaoJu WHERE PJTypeID = '001'");
    // A payee's name as a clerk types it: a few dozen bills match.
    sqlite3_stmt *pick = raw.prepare("SELECT SPName FROM PiaoJu WHERE rowid = (SELECT max(rowid) / 2 FROM PiaoJu)");
    QString keyword;
    if (sqlite3_step(pick) == SQLITE_ROW)
        keyword = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(pick, 0)));
    sqlite3_finalize(pick);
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

    // A keyword and its clearing, as the timer runs them 500 ms after the last keystroke.
    auto *box = control<QLineEdit>(w.get(), "edtPosition");
    QList<double> passes, clears;
    int found = 0;
    for (int r = 0; r < rounds; ++r) {
        box->setText(keyword);
        passes << timed([&] {
            w->timChangeTimer();
            settle();
        });
        found = w->cdsGrid->recordCount();
        box->setText(QString());
        clears << timed([&] {
            w->timChangeTimer();
            settle();
        });
        if (w->cdsGrid->recordCount() != rows)
            throw AppError(QStringLiteral("clearing the keyword left %1 of %2 rows").arg(w->cdsGrid->recordCount()).arg(rows));
    }
    if (found <= 0 || found >= rows)
        throw AppError(QStringLiteral("the keyword found %1 rows").arg(found));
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
    out << "bill query window, " << rows << " bills: open " << secs(median(times[0])) << " (" << ratio(open)
        << " OpenQuery of the same rows, " << secs(median(times[1])) << "; target " << ratio(QueryOpenTarget) << ": "
        << verdict(open <= QueryOpenTarget, QStringLiteral("query window: open")) << ")\n";
    out << "  keyword \"" << keyword << "\" (" << found << " rows): " << secs(median(passes)) << " (target "
        << KeywordTarget << " s: " << verdict(median(passes) <= KeywordTarget, QStringLiteral("query window: keyword pass"))
        << "); clearing it: " << secs(median(clears)) << " (target " << ClearTarget << " s: "
        << verdict(median(clears) <= ClearTarget, QStringLiteral("query window: clearing the keyword")) << ")\n";
    out << "  peak after 刷新 " << mb(peakRefresh) << " against " << mb(peakOpen) << " after opening ("
        << ratio(peakRefresh / peakOpen) << "; target " << ratio(RefreshPeakTarget) << ": "
        << verdict(peakRefresh <= RefreshPeakTarget * peakOpen, QStringLiteral("query window: peak after 刷新")) << ")\n";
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
    CurrentOperatorID = QStringLiteral("0001");
    CurrentOperatorName = QStringLiteral("系统管理员");
    DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + db;
    auto dm = std::make_unique<TfrmDataAccess>();
    if (figure == QLatin1String("load"))
        figureLoad(db, rounds, args.contains(QStringLiteral("--million")));
    else if (figure == QLatin1String("register")) {
        dm.reset();
        Options o;
        o.rounds = rounds;
        o.registerFew = arg("--few").toInt();
        o.registerMany = arg("--many").toInt();
        o.registerAdd = arg("--add").toInt();
        o.registerDelete = arg("--delete").toInt();
        figureRegister(dir, o);
    } else if (figure == QLatin1String("query"))
        figureQuery(db, rounds);
    else if (figure == QLatin1String("print"))
        figurePrint(db, rounds);
    else if (figure == QLatin1String("save"))
        figureSave(db, arg("--saves").toInt());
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
                o.rows = 20000;
                o.big = 100000;
                o.rounds = 3;
                o.registerFew = 300;
                o.registerMany = 3000;
                o.registerAdd = 1000;
                o.registerDelete = 20;
                o.saves = 5;
            } else if (a == QLatin1String("--rows"))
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
        if (o.rows <= 0 || o.big <= 0 || o.rounds <= 0)
            throw AppError(QStringLiteral("sizes and rounds must be positive"));
        if (o.source.isEmpty())
            o.source = QCoreApplication::applicationDirPath() + QStringLiteral("/../QXPD/Data/PJMain.db");
        auto wanted = [&](const char *name) { return o.only.isEmpty() || o.only.contains(QLatin1String(name)); };

        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_dataaccess-XXXXXX"));
        const QString dir = tmp.path();
        const QString rowsDb = copyOf(o.source, dir + QStringLiteral("/bills.db"));
        const QString bigDb = copyOf(o.source, dir + QStringLiteral("/bills-big.db"));
        QElapsedTimer t;
        t.start();
        if (wanted("load") || wanted("print") || wanted("save"))
            fillBills(rowsDb, o.rows);
        if (wanted("million") || wanted("query"))
            fillBills(bigDb, o.big);
        if (wanted("register")) {
            fillRegister(copyOf(o.source, dir + QStringLiteral("/register-few.db")), o.registerFew);
            fillRegister(copyOf(o.source, dir + QStringLiteral("/register-many.db")), o.registerMany);
        }
        out << "data: " << o.rows << " and " << o.big << " realistic bills (distinct amounts and capital words, payees "
            << "from 20,000 customers, distinct bill and paper numbers), registers of " << o.registerFew << " and "
            << o.registerMany << " blank bills, made in " << QString::number(t.nsecsElapsed() / 1e9, 'f', 1) << " s; "
            << o.rounds << " rounds (" << qMin(o.rounds, 3) << " over the large register and for the list print), "
            << o.saves << " saves\n";
        out.flush();

        const QString rounds = QString::number(o.rounds);
        const QString bigRounds = QString::number(qMin(o.rounds, 3)); // the figures over the large register
        auto figure = [&](const QString &name, const QString &db, const QString &n, QStringList more = {}) {
            const QString figureDir = dir + QLatin1Char('/') + name
                                      + QLatin1String(more.contains(QStringLiteral("--million")) ? "-big" : "");
            QDir().mkpath(figureDir);
            child(QStringList{QStringLiteral("--figure"), name, QStringLiteral("--db"), db, QStringLiteral("--dir"),
                              figureDir, QStringLiteral("--rounds"), n}
                  + more);
        };
        if (wanted("load"))
            figure(QStringLiteral("load"), rowsDb, rounds);
        if (wanted("million"))
            figure(QStringLiteral("load"), bigDb, bigRounds, {QStringLiteral("--million")});
        if (wanted("register")) {
            const QString regDir = dir + QStringLiteral("/register");
            QDir().mkpath(regDir);
            QFile::copy(dir + QStringLiteral("/register-few.db"), regDir + QStringLiteral("/register-few.db"));
            QFile::copy(dir + QStringLiteral("/register-many.db"), regDir + QStringLiteral("/register-many.db"));
            child({QStringLiteral("--figure"), QStringLiteral("register"), QStringLiteral("--db"), QString(),
                   QStringLiteral("--dir"), regDir, QStringLiteral("--rounds"), rounds, QStringLiteral("--few"),
                   QString::number(o.registerFew), QStringLiteral("--many"), QString::number(o.registerMany),
                   QStringLiteral("--add"), QString::number(o.registerAdd), QStringLiteral("--delete"),
                   QString::number(o.registerDelete)});
        }
        if (wanted("query"))
            figure(QStringLiteral("query"), bigDb, bigRounds);
        if (wanted("print"))
            child({QStringLiteral("--figure"), QStringLiteral("print"), QStringLiteral("--db"), rowsDb,
                   QStringLiteral("--dir"), dir + QStringLiteral("/print"), QStringLiteral("--rounds"), bigRounds});
        if (wanted("save"))
            figure(QStringLiteral("save"), rowsDb, rounds, {QStringLiteral("--saves"), QString::number(o.saves)});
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
