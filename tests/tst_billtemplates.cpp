// The shipped bill templates: one folder per head-office bank of the database,
// each with the fourteen templates the bill windows print through, a picture of
// the blank form behind every one, and every value placed on the page and bound
// to a column of the bill table.
#include "core/PubConstant.h"
#include "system/apperror.h"
#include "report/reportengine.h"
#include "report/reportrenderer.h"
#include "support/pdftext.h"
#include "support/testfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Splits BillTemplateNames on commas and trims the blanks around each name; empty entries stay in
// the list.
QStringList templateNames()
{
    QStringList names;
    for (const QString &n : BillTemplateNames.split(QLatin1Char(',')))
        names << n.trimmed();
    return names;
}

// Gives an empty object when the file cannot be opened or does not hold a JSON object. The format
// check that follows then fails instead of crashing.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Columns an item reads: "[Column]" references of a text, the field of digits.
QStringList columnsOf(const QJsonObject &item)
{
    // A digits item reads its "field". Any item reads each "[Column]" in its text; for example
    // "[CPName] [CPBankAcc]" gives CPName and CPBankAcc.
    QStringList cols;
    if (item.value(QStringLiteral("kind")).toString() == QStringLiteral("digits"))
        cols << item.value(QStringLiteral("field")).toString();
    // Only ASCII letters, digits and '_' count as a column name inside the brackets. Other
    // bracketed text is ignored.
    static const QRegularExpression ref(QStringLiteral("\\[([A-Za-z0-9_]+)\\]"));
    auto it = ref.globalMatch(item.value(QStringLiteral("text")).toString());
    while (it.hasNext())
        cols << it.next().captured(1);
    return cols;
}

} // namespace

class TestBillTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Built once for the whole class, because every test only reads the folder.
        m_folder = std::make_unique<TestProgramFolder>(true);
        // Head-office banks are the rows with ParentID '0'. Each one names a folder under Report/.
        for (const QVariantList &r : m_folder->rows(QStringLiteral("SELECT BankName FROM Banks WHERE ParentID = '0'")))
            m_banks << r.value(0).toString();
        QVERIFY(!m_banks.isEmpty());
        // In SQLite's table_info the column name is field 1. Names are lowercased, so every later
        // column check ignores case.
        for (const QVariantList &r : m_folder->rows(QStringLiteral("PRAGMA table_info(PiaoJu)")))
            m_columns.insert(r.value(1).toString().toLower());
        // A known column of the bill table confirms that the column list was read.
        QVERIFY(m_columns.contains(QStringLiteral("xiaoxiejiner")));
    }

    void everyBankHasEveryTemplate()
    {
        // The list must name exactly fourteen templates.
        QCOMPARE(templateNames().size(), 14);
        for (const QString &bank : std::as_const(m_banks))
            for (const QString &name : templateNames()) {
                // path() is joined without a separator, so it must already end with one.
                const QString path = m_folder->path() + "Report/" + bank + '/' + name + ".rmf";
                QVERIFY2(QFile::exists(path), qPrintable(path));
            }
    }

    void templates_data()
    {
        // One data row per bank and template name, tagged "bank/name".
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("name");
        for (const QString &bank : std::as_const(m_banks))
            for (const QString &name : templateNames())
                QTest::newRow(qPrintable(bank + '/' + name)) << bank << name;
    }

    // Format, page, background picture, and every item inside the page reading
    // columns the bill has.
    void templates()
    {
        QFETCH(QString, bank);
        QFETCH(QString, name);
        const QString dir = m_folder->path() + "Report/" + bank + '/';
        const QJsonObject t = readJson(dir + name + ".rmf");
        // Only format "qxpd-report" at version 1 is accepted.
        QCOMPARE(t.value(QStringLiteral("format")).toString(), QStringLiteral("qxpd-report"));
        QCOMPARE(t.value(QStringLiteral("version")).toInt(), 1);
        const double pw = t.value(QStringLiteral("page")).toObject().value(QStringLiteral("width")).toDouble();
        const double ph = t.value(QStringLiteral("page")).toObject().value(QStringLiteral("height")).toDouble();
        // Page size in millimetres. Width is bounded between 150 and 297, height between 70 and
        // 210.
        QVERIFY(pw >= 150 && pw <= 297);
        QVERIFY(ph >= 70 && ph <= 210);
        // Names ending in 支票 are the cheque with its stub, which has the fixed 240 x 80 mm page.
        if (name.endsWith(QStringLiteral("支票"))) { // the cheque with its stub
            QCOMPARE(pw, 240.0);
            QCOMPARE(ph, 80.0);
        }

        const QJsonArray items = t.value(QStringLiteral("items")).toArray();
        QSet<QString> names, used;
        bool hasPicture = false, hasDigits = false;
        for (const QJsonValue &v : items) {
            const QJsonObject it = v.toObject();
            const QString itemName = it.value(QStringLiteral("name")).toString();
            // Item names must be unique within a template. Picture1 is looked up by its name.
            QVERIFY2(!names.contains(itemName), qPrintable(itemName));
            names.insert(itemName);
            const QRectF r(it.value(QStringLiteral("x")).toDouble(), it.value(QStringLiteral("y")).toDouble(),
                           it.value(QStringLiteral("w")).toDouble(), it.value(QStringLiteral("h")).toDouble());
            // The item's box must lie inside the page, allowing 0.01 mm for rounding.
            QVERIFY2(r.left() >= 0 && r.top() >= 0 && r.right() <= pw + 0.01 && r.bottom() <= ph + 0.01,
                     qPrintable(itemName));
            const QString kind = it.value(QStringLiteral("kind")).toString();
            // The background picture must cover the whole page. Its file must be a bare name, so
            // it resolves inside the bank's folder.
            if (itemName == QStringLiteral("Picture1")) {
                hasPicture = true;
                QCOMPARE(kind, QStringLiteral("picture"));
                QCOMPARE(r, QRectF(0, 0, pw, ph));
                const QString file = it.value(QStringLiteral("file")).toString();
                QVERIFY(!file.contains(QLatin1Char('/')) && !file.contains(QStringLiteral("..")));
                QImage img(dir + file);
                QVERIFY2(!img.isNull(), qPrintable(file));
                // the picture has the page's proportions and prints at 150 dpi or better
                QVERIFY(qAbs(double(img.width()) / img.height() - pw / ph) < 0.01);
                // Width in pixels is at least the page width in inches times 150, less one. A 240
                // mm page needs 240 / 25.4 * 150 - 1 ≈ 1416.3, so 1417 pixels.
                QVERIFY(img.width() >= pw / 25.4 * 150 - 1);
                // A picture reads no columns, so the column checks below are skipped for it.
                continue;
            }
            // Apart from Picture1, only text and digit-cell items are allowed.
            QVERIFY2(kind == QStringLiteral("text") || kind == QStringLiteral("digits"), qPrintable(itemName));
            if (kind == QStringLiteral("digits")) {
                hasDigits = true;
                const int cells = it.value(QStringLiteral("cells")).toInt();
                const double pitch = it.value(QStringLiteral("pitch")).toDouble();
                // Between 9 and 20 cells, and the cells times their pitch must fit the item's
                // width.
                QVERIFY(cells >= 9 && cells <= 20);
                QVERIFY(cells * pitch <= r.width() + 0.01);
                // the bill's amount takes its currency's sign; the cash slip's
                // denominations are 人民币 notes and coins
                const QString field = it.value(QStringLiteral("field")).toString();
                // Denomination fields starting with ZSMoney carry the yuan sign ￥. Every other
                // digit field carries the general sign ¤, which the currency of the bill replaces.
                QCOMPARE(it.value(QStringLiteral("currency")).toString(),
                         field.startsWith(QStringLiteral("ZSMoney")) ? QStringLiteral("￥") : QStringLiteral("¤"));
            }
            // Every non-picture item must read at least one column, and each column it reads must
            // exist in the bill table. Those columns are collected in used, lowercased.
            const QStringList cols = columnsOf(it);
            QVERIFY2(!cols.isEmpty(), qPrintable(itemName));
            for (const QString &c : cols) {
                QVERIFY2(m_columns.contains(c.toLower()), qPrintable(itemName + ": " + c));
                used.insert(c.toLower());
            }
        }
        // Every template needs its picture and at least one digit-cell item.
        QVERIFY(hasPicture);
        QVERIFY(hasDigits);

        // What every form carries, and what the kinds add.
        QStringList expected = {QStringLiteral("DaxieJiner"), QStringLiteral("XiaoxieJiner"), QStringLiteral("CPBankAcc")};
        // Names containing 支票 cover the cheque kinds. The cash slip needs a count and an amount
        // for each of its 13 denominations.
        if (name.contains(QStringLiteral("支票")))
            expected << QStringLiteral("SPName") << QStringLiteral("CPBankName") << QStringLiteral("CPDateYear")
                     << QStringLiteral("CPDateMonth") << QStringLiteral("CPDateDay") << QStringLiteral("ZhaiYao")
                     << QStringLiteral("ZFPassword") << QStringLiteral("KMJ") << QStringLiteral("KMD")
                     << QStringLiteral("CPDate");
        else if (name.contains(QStringLiteral("承兑汇票")))
            expected << QStringLiteral("CPName") << QStringLiteral("SPName") << QStringLiteral("SPBankAcc")
                     << QStringLiteral("CPDateYear") << QStringLiteral("HPDaoQiRiDX") << QStringLiteral("HeTongHao")
                     << QStringLiteral("CPBankHangHao");
        else if (name == QStringLiteral("现金交纳单"))
            for (int n = 1; n <= 13; ++n)
                expected << QStringLiteral("ZSNum%1").arg(n) << QStringLiteral("ZSMoney%1").arg(n);
        else
            expected << QStringLiteral("CPName") << QStringLiteral("SPName") << QStringLiteral("CPDate")
                     << QStringLiteral("ZhaiYao");
        // startsWith matches every template of the 银行进帐单 kind.
        if (name.startsWith(QStringLiteral("银行进帐单")))
            expected << QStringLiteral("PjZhongLei") << QStringLiteral("PjPageNum") << QStringLiteral("PJID")
                     << QStringLiteral("KMJ") << QStringLiteral("KMD");
        if (name == QStringLiteral("电汇凭证") || name == QStringLiteral("信汇凭证"))
            expected << QStringLiteral("CPSheng") << QStringLiteral("CPShi") << QStringLiteral("SPSheng")
                     << QStringLiteral("SPShi");
        if (name == QStringLiteral("贷记凭证") || name.startsWith(QStringLiteral("银行进帐单"))
            || name == QStringLiteral("内部转账结算单") || name == QStringLiteral("委托收款凭证"))
            expected << QStringLiteral("Remark"); // the remark stands on these forms
        if (name == QStringLiteral("汇票委托书") || name == QStringLiteral("汇票申请书"))
            expected << QStringLiteral("KMJ") << QStringLiteral("KMD");
        // Each expected column must be read by some item of this template.
        for (const QString &c : expected)
            QVERIFY2(used.contains(c.toLower()), qPrintable(name + ": " + c));
        // A payment password is printed on the cheque only.
        if (!name.contains(QStringLiteral("支票")))
            QVERIFY2(!used.contains(QStringLiteral("zfpassword")), qPrintable(name));
    }

    // Uses the same bank/name rows as templates_data.
    void prints_data() { everyTemplate(); }

    // Each template prepares with a bill row through the report engine, and the
    // PDF it prints carries the bill's values.
    void prints()
    {
        QFETCH(QString, bank);
        QFETCH(QString, name);
        const QVariantMap values = {
            {QStringLiteral("CPName"), QStringLiteral("示例贸易有限公司")},
            {QStringLiteral("CPBankAcc"), QStringLiteral("0200001234567890123")},
            {QStringLiteral("CPBankName"), QStringLiteral("中国工商银行北京海淀支行")},
            {QStringLiteral("SPName"), QStringLiteral("示例材料供应有限公司")},
            {QStringLiteral("SPBankAcc"), QStringLiteral("31001234500050012345")},
            {QStringLiteral("SPBankName"), QStringLiteral("中国建设银行上海浦东支行")},
            {QStringLiteral("XiaoxieJiner"), 12345.67},
            {QStringLiteral("DaxieJiner"), QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分")},
            {QStringLiteral("CPDate"), QStringLiteral("2026-03-09")},
            {QStringLiteral("CPDateYear"), QStringLiteral("贰零贰陆")},
            {QStringLiteral("CPDateMonth"), QStringLiteral("零叁")},
            {QStringLiteral("CPDateDay"), QStringLiteral("零玖")},
            {QStringLiteral("HPDaoQiRiDX"), QStringLiteral("贰零贰陆年零玖月零伍日")},
            {QStringLiteral("ZhaiYao"), QStringLiteral("货款")},
            {QStringLiteral("ZFPassword"), QStringLiteral("8642")},
            {QStringLiteral("ZSNum2"), 3},
            {QStringLiteral("ZSMoney2"), 150.0},
        };
        // The row has every bill column, null except for these values, with the keys lowercased.
        QVariantMap row = billRow(values);

        ReportEngine report;
        report.loadFromFile(m_folder->path() + "Report/" + bank + '/' + name + ".rmf");
        report.setRow(row);
        report.prepare();
        // Prepared with the row, the template must fill exactly one page.
        QCOMPARE(report.pageCount(), 1);
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("bill.pdf"));
        report.exportPdf(pdf);
        const QString text = pdfText(pdf); // one line of text per printed line, blanks removed
        QVERIFY2(text.contains(QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分")), qPrintable(name));
        // 12345.67 appears in the digit cells as 1234567, behind either the full-width or the
        // half-width yen sign.
        QVERIFY2(text.contains(QStringLiteral("￥1234567")) || text.contains(QStringLiteral("¥1234567")),
                 qPrintable(text)); // the digit cells
        // The cash slip has no payee. Its 3 x 50 yuan, 150.00, shows in the cells as 15000.
        if (name != QStringLiteral("现金交纳单"))
            QVERIFY2(text.contains(QStringLiteral("示例材料供应有限公司")), qPrintable(name));
        else
            QVERIFY2(text.contains(QStringLiteral("15000")), qPrintable(name)); // 五十元 x 3
        QVERIFY2(text.contains(QStringLiteral("0200001234567890123")), qPrintable(name));
        // Cheques and acceptance drafts print the year in capital words; the other forms print it
        // in figures.
        if (name.contains(QStringLiteral("支票")) || name.contains(QStringLiteral("承兑汇票")))
            QVERIFY2(text.contains(QStringLiteral("贰零贰陆")), qPrintable(name));
        else
            QVERIFY2(text.contains(QStringLiteral("2026")), qPrintable(name));
        // The password appears in the PDF if and only if the template is a cheque.
        QCOMPARE(text.contains(QStringLiteral("8642")), name.contains(QStringLiteral("支票")));
    }

    void longNamesStayInTheirBoxes_data() { everyTemplate(); }

    // Every text the template prints with long, realistic official names (25
    // characters and more), the widest amounts and a long password lies inside
    // its box, measured in the renderer on a 600 dpi page, and is printed whole
    // (shrunk or wrapped as needed, never cut off).
    void longNamesStayInTheirBoxes()
    {
        QFETCH(QString, bank);
        QFETCH(QString, name);
        const QVariantMap values = {
            {QStringLiteral("CPName"), QStringLiteral("上海浦东新区张江高科技园区集成电路设计研发有限公司")},
            {QStringLiteral("CPBankAcc"), QStringLiteral("6222020200112233445566")},
            {QStringLiteral("CPBankName"), QStringLiteral("中国工商银行股份有限公司北京中关村科技园区海淀西区支行")},
            {QStringLiteral("SPName"), QStringLiteral("深圳市南山区粤海街道科技园智能制造设备供应链管理有限公司")},
            {QStringLiteral("SPBankAcc"), QStringLiteral("44250100003800001234567")},
            {QStringLiteral("SPBankName"), QStringLiteral("中国建设银行股份有限公司深圳南山科技园高新技术产业园支行")},
            {QStringLiteral("CPSheng"), QStringLiteral("新疆维吾尔自治区")},
            {QStringLiteral("CPShi"), QStringLiteral("克孜勒苏柯尔克孜自治州")},
            {QStringLiteral("SPSheng"), QStringLiteral("内蒙古自治区")},
            {QStringLiteral("SPShi"), QStringLiteral("鄂尔多斯市伊金霍洛旗")},
            {QStringLiteral("XiaoxieJiner"), 999999999.99},
            {QStringLiteral("DaxieJiner"), QStringLiteral("人民币玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分")},
            {QStringLiteral("CPDate"), QStringLiteral("2026-12-31")},
            {QStringLiteral("CPDateYear"), QStringLiteral("贰零贰陆")},
            {QStringLiteral("CPDateMonth"), QStringLiteral("壹拾贰")},
            {QStringLiteral("CPDateDay"), QStringLiteral("叁拾壹")},
            {QStringLiteral("HPDaoQiRiDX"), QStringLiteral("贰零贰柒年零陆月贰拾玖日")},
            {QStringLiteral("ZhaiYao"), QStringLiteral("支付二〇二六年第四季度集成电路设计服务及测试设备采购合同货款")},
            {QStringLiteral("Remark"), QStringLiteral("按合同第十二条约定分三期支付，本次为第二期进度款，请于到账后通知财务部")},
            {QStringLiteral("KMJ"), QStringLiteral("应付账款—深圳市南山区智能制造设备供应链管理有限公司")},
            {QStringLiteral("KMD"), QStringLiteral("银行存款—中国工商银行北京中关村科技园区海淀西区支行")},
            {QStringLiteral("ZFPassword"), QStringLiteral("1234567890123456")},
            {QStringLiteral("PJID"), QStringLiteral("10203040506070809")},
            {QStringLiteral("PjZhongLei"), QStringLiteral("银行承兑汇票及商业承兑汇票")},
            {QStringLiteral("PjPageNum"), QStringLiteral("12")},
            {QStringLiteral("HeTongHao"), QStringLiteral("SZNS-2026-HT-000123456789")},
            {QStringLiteral("CPBankHangHao"), QStringLiteral("102100099996")},
        };
        // Every name and amount is the longest its box is likely to get.
        QVariantMap row = billRow(values);
        // The keys go straight into the row, so they are written lowercase to match billRow's
        // keys. 9999999.99 fills the widest cells of all 13 denominations.
        for (int n = 1; n <= 13; ++n) {
            row.insert(QStringLiteral("zsnum%1").arg(n), 99999);
            row.insert(QStringLiteral("zsmoney%1").arg(n), 9999999.99);
        }
        // Each given key must be a real column, or billRow would add it and no item would print
        // it.
        for (const QString &k : values.keys())
            QVERIFY2(m_columns.contains(k.toLower()), qPrintable(k));

        ReportEngine report;
        report.loadFromFile(m_folder->path() + "Report/" + bank + '/' + name + ".rmf");
        // A sign longer than one character, to test how the digit cells place it.
        report.setCurrencySign(QStringLiteral("HK$"));
        report.setRow(row);
        report.prepare();
        // The 8x8 image serves only as a paint device that reports 600 dpi. 600 / 0.0254 ≈ 23622
        // dots per metre.
        QImage device(8, 8, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(600 / 0.0254));
        device.setDotsPerMeterY(qRound(600 / 0.0254));
        // Device units per millimetre at 600 dpi, about 23.62. The failure messages divide by it
        // to show millimetres.
        const double k = 600 / 25.4;
        int texts = 0;
        for (const PreparedItem &pi : report.pages().value(0).items) {
            const QList<ReportRenderer::TextLayout> layouts = ReportRenderer::itemTextLayouts(pi, &device, k);
            QList<QRectF> boxes;
            // Only the cells that received text get a box, so the boxes line up one to one with
            // the layouts.
            if (pi.item.kind == ReportItem::Digits) {
                const QList<QRectF> cells = ReportRenderer::cellBoxes(pi, k);
                for (int i = 0; i < cells.size(); ++i)
                    if (!pi.cellTexts.at(i).isEmpty())
                        boxes << cells.at(i);
                // the widest amounts print every digit
                QCOMPARE(pi.cellTexts.join(QString()).size(), pi.item.cells);
            } else {
                boxes << ReportRenderer::itemBox(pi.item, k);
            }
            // A picture has no text layouts. Every other item has one layout per box.
            QCOMPARE(layouts.size(), pi.item.kind == ReportItem::Picture ? 0 : boxes.size());
            for (int i = 0; i < layouts.size(); ++i) {
                const ReportRenderer::TextLayout &l = layouts.at(i);
                const QString what = pi.item.name + QStringLiteral(" \"") + l.lines.join('|') + '"';
                QVERIFY2(!l.clipped, qPrintable(what + " is cut off"));
                QVERIFY2(l.size >= ReportRenderer::kMinimumFontSize, qPrintable(what));
                // Each box is widened by 0.01 mm on every side, for rounding.
                const QRectF box = boxes.at(i).adjusted(-0.01 * k, -0.01 * k, 0.01 * k, 0.01 * k);
                for (const QRectF &r : l.lineRects)
                    QVERIFY2(box.contains(r), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 mm, box %6,%7 %8x%9 mm")
                                                             .arg(what)
                                                             .arg(r.x() / k).arg(r.y() / k).arg(r.width() / k)
                                                             .arg(r.height() / k).arg(box.x() / k).arg(box.y() / k)
                                                             .arg(box.width() / k).arg(box.height() / k)));
                ++texts;
            }
            // a text item prints its whole text (blanks at a line break dropped)
            if (pi.item.kind == ReportItem::Text && !layouts.isEmpty()) {
                static const QRegularExpression blanks(QStringLiteral("\\s"));
                QString printed = layouts.first().lines.join(QString());
                QString whole = pi.text;
                printed.remove(blanks);
                whole.remove(blanks);
                QCOMPARE(printed, whole);
            }
        }
        // At least ten texts were measured, so an empty page cannot pass.
        QVERIFY(texts >= 10);
    }

private:
    // One row per template of every bank: columns bank and name.
    void everyTemplate()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("name");
        for (const QString &bank : std::as_const(m_banks))
            for (const QString &name : templateNames())
                QTest::newRow(qPrintable(bank + '/' + name)) << bank << name;
    }

    // A bill row with every column of the bill table, empty but for the values given.
    QVariantMap billRow(const QVariantMap &values) const
    {
        QVariantMap row;
        for (const QString &c : std::as_const(m_columns))
            row.insert(c, QVariant());
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key().toLower(), it.value());
        return row;
    }

    // Shared by all slots; set in initTestCase.
    std::unique_ptr<TestProgramFolder> m_folder;
    // The head-office bank names, one template folder each.
    QStringList m_banks;
    // Lowercased names of the bill table's columns.
    QSet<QString> m_columns;
};

QTEST_MAIN(TestBillTemplates)
#include "tst_billtemplates.moc"
