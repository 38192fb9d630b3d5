/*
 * Generates reproducible test data and writes it straight into an SQLite file through RawDb.
 * makeParties derives party records from a fixed seed. fillBills writes 8 drawers, 20,000
 * customers and `count` bills, all in one transaction. fillRegister writes blank-bill rows over
 * the same 8 drawer accounts. Every generator owns a QRandomGenerator with a constant seed, so the
 * same arguments always produce the same rows.
 */
#include "bench/dataaccess/data.h"

#include "bills/Daxie.h"

#include <QList>
#include <QRandomGenerator>
#include <iterator>

namespace bench {

namespace {

// One generated customer or own account: the text values bound into the party tables and copied
// into each bill's drawer and payee columns.
struct Party
{
    QByteArray id, name, simpName, headBank, bank, account, province, city, bankNo, password;
};

// Fills `store` only on the first call; later calls return it unchanged and ignore `items`, so
// each static store in fillBills is built once per process.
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
// 32 places, 50 cores and 25 trades: their product is the `combos` used in makeParties.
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
// Same order and count (10) as headBanks, so one index gives a head bank and its matching code.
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
    // 32 × 50 × 25 = 40,000 distinct (place, core, trade) triples.
    const int combos = nPlaces * nCores * nTrades; // 40,000: every name distinct below that
    // 40,000 is 2^6 × 5^4 and 7919 shares no factor with it, so i → c is a one-to-one map for i
    // below 40,000.
    const quint32 step = 7919;                     // prime: walks every combination once
    for (int i = 0; i < count; ++i) {
        // Example: i = 0 gives c = 13; i = 1 gives c = 7919 + 13 = 7932.
        const int c = int((quint64(i) * step + 13) % combos);
        const Place &p = places[c % nPlaces];
        // c splits as place + 32 × (core + 50 × trade). For c = 7932 that is place 28, core 247 %
        // 50 = 47 and trade 7932 / 1600 = 4.
        const int core = (c / nPlaces) % nCores, trade = c / nPlaces / nCores;
        // Drawn before the name's form and the other fields; moving any rng call changes every
        // later value for the same seed.
        const int bank = int(rng.bounded(quint32(std::size(headBanks))));
        Party party;
        // With an empty prefix this zero-pads to 6 digits: i = 0 gives "000001". rightJustified
        // does not truncate, so longer numbers keep every digit.
        party.id = QByteArray(idPrefix) + QByteArray::number(i + 1).rightJustified(6 - qstrlen(idPrefix), '0');
        const QByteArray city(p.city);
        party.name = city + cores[core] + trades[trade] + forms[rng.bounded(nForms)];
        // From i = 40,000 on, c repeats (i = 40,000 gives 13 again), so the quotient is appended
        // to keep the names apart.
        if (i >= combos)
            party.name += QByteArray::number(i / combos);
        party.simpName = QByteArray(cores[core]) + trades[trade];
        party.headBank = headBanks[bank];
        party.bank = party.headBank + city + "分行" + branches[rng.bounded(int(std::size(branches)))];
        // Two 9-digit draws make an 18-digit account. bounded's upper bound is exclusive.
        party.account = QByteArray::number(quint64(rng.bounded(100000000, 999999999)))
                        + QByteArray::number(quint64(rng.bounded(100000000, 999999999)));
        party.province = p.province;
        party.city = p.city;
        // The 3-digit code of the drawn head bank plus 9 digits gives a 12-character bank number.
        party.bankNo = QByteArray(bankCodes[bank]) + QByteArray::number(rng.bounded(100000000, 999999999));
        party.password = QByteArray::number(quint64(rng.bounded(10000000, 99999999)))
                         + QByteArray::number(quint64(rng.bounded(10000000, 99999999)));
        parties << party;
    }
    return parties;
}

// The first of the 11 columns is bound from id. KHTypeID is always ''. One statement is reused for
// every party, because RawDb::step resets it after each step.
void insertParties(RawDb &db, const char *table, const QList<Party> &parties)
{
    sqlite3_stmt *s = db.prepare(QByteArray("INSERT INTO ") + table
                                 + " (CustomID, KHTypeID, CustomName, SimpName, ZongBankName, BankName, BankAcc, SPSheng, "
                                   "SPShi, BankHangHao, ZFPassword) VALUES (?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Party &p : parties) {
        const QByteArray *v[] = {&p.id, &p.name, &p.simpName, &p.headBank, &p.bank, &p.account, &p.province, &p.city,
                                 &p.bankNo, &p.password};
        // The 10 pointers in v match the 10 placeholders in order, starting at bind index 1.
        for (int i = 0; i < 10; ++i)
            bindText(s, i + 1, *v[i]);
        db.step(s);
    }
    sqlite3_finalize(s);
}

} // namespace

void bindText(sqlite3_stmt *s, int i, const QByteArray &v)
{
    // A null QByteArray becomes SQL NULL, while an empty non-null one becomes ''. SQLITE_TRANSIENT
    // makes SQLite copy the bytes, so `v` may die after the call.
    if (v.isNull())
        sqlite3_bind_null(s, i);
    else
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Fills the database with 'count' bills of kind "001" (cheques), paid from 8 own
// accounts to 20,000 customers over the years; every bill and paper number distinct.
void fillBills(const QString &file, int count)
{
    RawDb db(file);
    // Clearing the tables and the whole fill run in one transaction and commit together. If a step
    // throws, COMMIT is never reached.
    db.exec("BEGIN");
    db.exec("DELETE FROM PiaoJu; DELETE FROM CPDanWei; DELETE FROM SPDanWei");
    // Seed 7 and count 8 are the same as in fillRegister, so the register's accounts are these
    // drawers.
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
    // Fixed seed: the same count always yields the same bills.
    QRandomGenerator rng(20081231);
    // Over about five years of working days, whatever the count.
    const QDate start(2021, 1, 4);
    const int days = 1800;
    // Spreads the bills evenly: with 1,000,000 bills perDay ≈ 555.6, so bills 0–555 fall on the
    // start date and bill 556 on the next. Below 1,800 bills some days get none.
    const double perDay = double(count) / days;
    QDate day;
    int counter = 0;
    DaxieDate words;
    QByteArray dayText, year, month, dayWords;
    for (int i = 0; i < count; ++i) {
        const QDate d = start.addDays(qint64(i / perDay));
        // The date texts are rebuilt only when the day changes, and counter restarts there. This
        // makes each bill's "ZP-date-counter" id unique.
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
        // A braced list evaluates left to right, so the rng draws happen in this fixed order. PJID
        // is 30100000 + 3i + 0..2 and only grows, so it is distinct. State is "0" for 4 of 100
        // draws, "2" for 4 and "1" otherwise. Cash is 1 in 4, Remark 1 in 5, YSBillID 1 in 2, and
        // page count (1–8) and attachment 1 in 3 each.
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
        // Slot 10 is XiaoxieJiner: its empty placeholder is skipped and the amount is bound as a
        // double so the column holds a number.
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
    // PJTypeID, PJTypeName and State are literals. The 7 placeholders take the values array in
    // order.
    sqlite3_stmt *s = db.prepare("INSERT INTO NewPiaoJu (SID, BillID, PJTypeID, PJTypeName, ZongBankName, BankName, BankAcc, "
                                 "BankHangHao, PJSID, State) VALUES (?, ?, '001', '支票', ?, ?, ?, ?, ?, '0')");
    const QList<Party> own = makeParties(8, 7, "");
    QRandomGenerator rng(4242);
    for (int i = 0; i < stored; ++i) {
        // Each account covers 50 consecutive rows, and the accounts then repeat: rows 0–49 use
        // account 0 and rows 400–449 use it again.
        const Party &p = own.at(i / 50 % own.size()); // booklets of 50 forms
        // SID is zero-padded to 6 digits. BillID is "NP" plus two seeded 64-bit hex numbers
        // without padding, so its length varies. PJSID is 10000000 + i, which is distinct for each
        // row.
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

} // namespace bench
