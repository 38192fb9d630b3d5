#include "bills/BillPrint.h"

#include "bills/Bill.h"
#include "bills/BillKinds.h"
#include "dataset/clientdataset.h"
#include "dataset/datapacket.h"
#include "report/reportengine.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/safedir.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QVariantMap>

namespace {

const QString kBackgroundPicture = QStringLiteral("Picture1");

} // namespace

TBillPrintJob::TBillPrintJob(TBill &bill, ReportEngine &report) : m_bill(bill), m_report(report) {}

QString TBillPrintJob::MsgChanged()
{
    return QStringLiteral("记录已被其他用户修改或删除,不能打印!");
}

QString TBillPrintJob::MsgTemplateMissing()
{
    return QStringLiteral("报表模板文件不存在！");
}

QString TBillPrintJob::ResolveTemplatePath(const QString &templateFile)
{
    QString rel = templateFile;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.isEmpty() || QDir::isAbsolutePath(rel))
        return {};
    // The file must lie inside Report/, whatever the text (bank, sub-kind) held:
    // every folder from Report/ down is opened without following a link, and the
    // template must be a regular file there. A link anywhere below Report/ (to
    // another bank's template, out of the folder) is no template.
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    try {
        QString name;
        const SafeDir folder = SafeDir::openBelow(AppDirs::programDir(), QStringLiteral("Report"))
                                   .parentOf(parts.join(QLatin1Char('/')), &name);
        if (folder.entry(name).kind != SafeDir::Kind::Regular)
            return {};
    } catch (const AppError &) {
        return {};
    }
    return AppDirs::programDir() + QStringLiteral("Report/") + parts.join(QLatin1Char('/'));
}

TBillPrintJob::Outcome TBillPrintJob::prepare(Output output)
{
    if (m_bill.TemplateFile.isEmpty())
        return Outcome::NoTemplate;
    if (!m_bill.canPrint())
        return Outcome::NotPrintable;

    // The stored bill, read now: it must still be the one the bill read.
    const DataPacket storedRow = m_bill.readStored();
    if (!m_bill.storedAsRead(storedRow))
        return Outcome::Changed;
    ClientDataSet stored;
    stored.setData(storedRow);

    QString templateFile = m_bill.TemplateFile;
    if (m_storedBillsTemplate) {
        // The stored bill prints through the template of its own bank and sub-kind.
        const QString own = m_bill.storedBillTemplate(&stored);
        if (!own.isEmpty())
            templateFile = own;
    }
    const QString path = ResolveTemplatePath(templateFile);
    if (path.isEmpty())
        return Outcome::TemplateMissing;

    // The row the template reads: the stored values, held by the report.
    QVariantMap row;
    for (const Field *f : stored.fields())
        row.insert(f->fieldName(), f->value());
    if (m_bill.kind().passwordOnRequest && !m_passwordShown)
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.key().compare(QLatin1String("ZFPassword"), Qt::CaseInsensitive) == 0)
                it.value() = QVariant();

    m_report.loadFromFile(path);
    m_report.setRow(row);
    // "¤" prints the sign of the bill's currency.
    m_report.setCurrencySign(m_bill.currencySymbolFor(stored.fieldByName(QStringLiteral("BiZhongName"))->asString()));
    // A direct print goes onto the bank's pre-printed form: never the scanned form
    // itself, hidden before preparing so that its file is not even read.
    if (output == Output::Print)
        m_report.setObjectVisible(kBackgroundPicture, false);
    m_report.prepare();
    return Outcome::Ready;
}

TBillPrintJob::Printed TBillPrintJob::print(QWidget *dialogParent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!m_report.askPrinter(&printer, dialogParent))
        return Printed::Cancelled;
    if (!m_bill.storedAsRead(m_bill.readStored()))
        return Printed::Changed;
    m_report.printOn(&printer);
    return Printed::Yes;
}
