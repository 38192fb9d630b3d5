// The customers' keyword at 100,000 customers: the list window 客户信息 filtered
// by a name a clerk types, as its timer does 500 ms after the last keystroke.
#include "bench/dataaccess/data.h"
#include "bench/dataaccess/figures.h"
#include "bench/dataaccess/harness.h"
#include "core/BaseFrm.h"
#include "core/CustomerFrm.h"
#include "dataset/clientdataset.h"
#include "system/apperror.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <memory>

namespace bench {

namespace {

constexpr int Customers = 100000;
constexpr double CustomerKeywordTarget = 0.05; // s a keyword pass

} // namespace

void figureCustomerKeyword(const QString &dbFile, int rounds)
{
    {
        // Customers with distinct names, accounts and banks, beside the database's own.
        RawDb raw(dbFile);
        raw.exec("DELETE FROM SPDanWei;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                 "INSERT INTO SPDanWei (CustomID, KHTypeID, CustomName, SimpName, ZongBankName, BankName, BankAcc, "
                 "SPSheng, SPShi, BankHangHao, Remark) SELECT printf('%06d', i), '', '客户' || i || '贸易有限公司', "
                 "'客户' || i, '中国工商银行', '中国工商银行第' || (i % 977) || '支行', printf('62%014d', i * 7919), "
                 "'广东省', '深圳', printf('102%09d', i % 5003), '' FROM n");
    }
    std::unique_ptr<TfrmCustomer> w(TfrmBase::construct<TfrmCustomer>(nullptr, QStringLiteral("TfrmCustomer")));
    w->resize(1200, 800);
    w->show();
    QApplication::processEvents();
    if (w->cdsGrid->recordCount() != Customers)
        throw AppError(QStringLiteral("客户信息 listed %1 of %2 customers").arg(w->cdsGrid->recordCount()).arg(Customers));
    // A name as a clerk types it: a few rows match.
    const QString keyword = QStringLiteral("客户4711");
    w->edtFilter->setText(keyword);
    w->timChange->stop();
    QList<double> passes;
    int found = 0;
    for (int r = 0; r < qMax(rounds, 5); ++r) {
        w->cdsGrid->setFiltered(false);
        passes << timed([&] {
            w->cdsGrid->setFiltered(true);
            QApplication::processEvents();
        });
        found = w->cdsGrid->recordCount();
    }
    if (found <= 0 || found >= Customers)
        throw AppError(QStringLiteral("the keyword found %1 customers").arg(found));
    out << "客户信息, " << Customers << " customers: keyword \"" << keyword << "\" (" << found
        << " rows): " << secs(median(passes)) << " (target " << CustomerKeywordTarget << " s: "
        << verdict(median(passes) <= CustomerKeywordTarget,
                   QStringLiteral("客户信息 of %1 customers: keyword pass").arg(Customers))
        << ")\n";
}

} // namespace bench
