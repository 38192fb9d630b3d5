/*
 * Writes a cheque template of 'items' items as compact JSON into dir. It then times loading that
 * file and preparing it with one stored bill's row, 'rounds' times, with a new ReportEngine each
 * round. It prints the medians of load, prepare and their sum, and judges the sum against 2 s.
 */
#include "bench/dataaccess/templatefigure.h"

#include "bench/dataaccess/harness.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "report/reportdataset.h"
#include "report/reportengine.h"
#include "system/apperror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace bench {

namespace {

// A template of n items over a cheque's page: texts reading the bill's columns,
// with a digits item every tenth, as a designer would lay out many.
QByteArray manyItems(int n)
{
    static const char *columns[] = {"CPName", "SPName", "CPBankAcc", "SPBankAcc", "DaxieJiner", "ZhaiYao",
                                    "CPDateYear", "CPDateMonth", "CPDateDay", "BillID"};
    QJsonArray items;
    for (int i = 0; i < n; ++i) {
        QJsonObject it;
        it.insert(QStringLiteral("name"), QStringLiteral("Memo%1").arg(i + 1));
        // Items fill a 40-wide grid 5 units apart and wrap to the top after 70 rows: item 85 sits
        // at x 25, y 2, and the last column ends at 195 + 40 = 235, within the page's 240.
        it.insert(QStringLiteral("x"), (i % 40) * 5);
        it.insert(QStringLiteral("y"), (i / 40) % 70);
        it.insert(QStringLiteral("w"), 40);
        it.insert(QStringLiteral("h"), 5);
        // Items 9, 19, 29 and so on become 12-cell digit items reading XiaoxieJiner, so the text
        // items cycle over the first nine names in columns.
        if (i % 10 == 9) {
            it.insert(QStringLiteral("kind"), QStringLiteral("digits"));
            it.insert(QStringLiteral("field"), QStringLiteral("XiaoxieJiner"));
            it.insert(QStringLiteral("cells"), 12);
            it.insert(QStringLiteral("pitch"), 4.5);
        } else {
            it.insert(QStringLiteral("kind"), QStringLiteral("text"));
            it.insert(QStringLiteral("text"), QStringLiteral("[%1]").arg(QLatin1String(columns[i % 10])));
        }
        items.append(it);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("qxpd-report"));
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("page"), QJsonObject{{QStringLiteral("width"), 240}, {QStringLiteral("height"), 80}});
    root.insert(QStringLiteral("items"), items);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

void figureTemplate(const QString &dir, int rounds, int items)
{
    const QString file = dir + QStringLiteral("/many.rmf");
    {
        QFile f(file);
        const QByteArray bytes = manyItems(items);
        // A short write fails just as a failed open does.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw AppError(QStringLiteral("cannot write ") + file);
        out << "template: " << items << " items, " << mb(double(bytes.size()) / (1024 * 1024)) << " file\n";
    }
    // The row used is the bill with the smallest BillID, owned here for every round.
    std::unique_ptr<ClientDataSet> bill(OpenQuery(QStringLiteral("Select * From PiaoJu Where BillID = "
                                                                 "(Select Min(BillID) From PiaoJu)")));
    QList<double> load, prepare, both;
    for (int r = 0; r < rounds; ++r) {
        ReportEngine report;
        QElapsedTimer t;
        t.start();
        report.loadFromFile(file);
        const double loaded = t.nsecsElapsed() / 1e9;
        report.setRow(reportRowFromDataSet(bill.get()));
        report.prepare();
        // A single timer gives both figures: prepare is the total minus the load, so a load of 0.4
        // s and a total of 1.1 s give 0.7 s.
        const double all = t.nsecsElapsed() / 1e9;
        load << loaded;
        prepare << all - loaded;
        both << all;
    }
    // The target is judged on the median of each round's total, because the medians of load and
    // prepare need not add up to it.
    const double m = median(both);
    out << "template of " << items << " items, load " << secs(median(load)) << " + prepare "
        << secs(median(prepare)) << " = " << secs(m) << " (target <= 2 s): "
        << verdict(m <= 2.0, QStringLiteral("template of %1 items within 2 s").arg(items)) << "\n";
}

} // namespace bench
