/*
 * Turns a template and one data row into prepared pages, then prints, exports or renders them.
 * setTemplate and loadFromFile drop any prepared pages; prepare validates the template, resolves
 * every visible item against the row lookup and stores one page. Printing, PDF export and image
 * rendering then draw m_pages through ReportRenderer: printPages throws when nothing is prepared,
 * askPrinter prepares on demand, and renderImage returns a null image for a page that does not
 * exist.
 */
#include "report/reportengine.h"

#include "system/apperror.h"
#include "ui/modal.h"
#include "ui/printtofile.h"
#include "report/reportformat.h"
#include "report/reportrenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>

// The map is captured by value; keys are scanned in the map's key order and compared without
// regard to case, so the first key that matches wins.
ReportRowLookup reportRowFromMap(const QVariantMap &values)
{
    return [values](const QString &column) -> std::optional<QVariant> {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                return it.value();
        return std::nullopt;
    };
}

ReportEngine::ReportEngine(QObject *parent) : QObject(parent) {}

void ReportEngine::loadFromFile(const QString &path) { setTemplate(ReportTemplate::load(path)); }

// Prepared pages belong to the old template, so they are dropped and prepare must run again.
void ReportEngine::setTemplate(const ReportTemplate &t)
{
    m_template = t;
    m_pages.clear();
    m_prepared = false;
}

void ReportEngine::setRow(ReportRowLookup row) { m_row = std::move(row); }

void ReportEngine::setRow(const QVariantMap &values) { m_row = reportRowFromMap(values); }

ReportItem *ReportEngine::findObject(const QString &name) { return m_template.item(name); }

// Only the template changes: pages already prepared keep their items until the next prepare.
bool ReportEngine::setObjectVisible(const QString &name, bool visible)
{
    ReportItem *it = findObject(name);
    if (!it)
        return false;
    it->visible = visible;
    return true;
}

namespace {

QString originName(const ReportTemplate &t)
{
    return t.fileName.isEmpty() ? QStringLiteral("（未保存的模板）") : QDir::toNativeSeparators(t.fileName);
}

// Cells of an amount, from the left: currency sign, minus sign, then the digits
// down to 分, at least three (元 角 分). The item's "currency" is its sign, a "¤"
// in it the report's currency sign. When the digits need every cell, the sign is
// left out: the form's full width of digits prints.
QStringList amountCells(double amount, const ReportItem &it, const QString &origin, const QString &currencySign)
{
    // An empty optional means the amount is out of range; zero cents yields no cells, and the
    // caller blanks every cell.
    const auto cents = ReportFormat::roundToCents(amount);
    if (!cents)
        throw AppError(QStringLiteral("报表模板 %1：项目 %2 的金额 %3 超出范围").arg(origin, it.name).arg(amount, 0, 'f', 2));
    if (*cents == 0)
        return {};
    QString digits = QString::number(*cents < 0 ? -*cents : *cents);
    if (digits.size() < 3)
        digits = QString(3 - digits.size(), u'0') + digits;
    QStringList cells;
    if (*cents < 0)
        cells << QStringLiteral("-");
    for (const QChar c : digits)
        cells << QString(c);
    QString sign = it.currency;
    sign.replace(ReportFormat::kCurrencyMark, currencySign);
    // Example: 12.50 with the sign "¤" and 12 cells: cents 1250 give cells 1, 2, 5, 0; the sign
    // makes five cells, and seven blanks are prepended, leaving the amount right-aligned.
    if (!sign.isEmpty() && cells.size() < it.cells)
        cells.prepend(sign);
    if (cells.size() > it.cells)
        throw AppError(QStringLiteral("报表模板 %1：金额 %2 需要 %3 格，项目 %4 只有 %5 格")
                           .arg(origin, QString::number(double(*cents) / 100, 'f', 2))
                           .arg(cells.size())
                           .arg(it.name)
                           .arg(it.cells));
    while (cells.size() < it.cells)
        cells.prepend(QString());
    return cells;
}

} // namespace

void ReportEngine::prepare()
{
    // Cleared first, so a throw below leaves no stale pages and m_prepared false.
    m_pages.clear();
    m_prepared = false;
    const QString origin = originName(m_template);
    m_template.validate(m_template.fileName.isEmpty() ? origin : m_template.fileName);

    // No row set, or a column the row does not know, is an error; a NULL value is returned as it
    // is for formatting to handle.
    auto lookup = [&](const ReportItem &it, const QString &column) -> QVariant {
        std::optional<QVariant> v;
        if (m_row)
            v = m_row(column);
        if (!v)
            throw AppError(QStringLiteral("报表模板 %1：项目 %2 引用的字段 %3 不存在").arg(origin, it.name, column));
        return *v;
    };

    PreparedPage page;
    page.sizeMm = m_template.pageSize;
    for (const ReportItem &it : std::as_const(m_template.items)) {
        if (!it.visible)
            continue;
        PreparedItem p;
        p.item = it;
        const QString context = QStringLiteral("报表模板 %1：项目 %2").arg(origin, it.name);
        switch (it.kind) {
        case ReportItem::Text: {
            const QString &s = it.text;
            QString out;
            // Example: "Total [[x]]: [ Amount ]" gives "Total [x]: " followed by the formatted
            // Amount, the name being trimmed. A "[" with no "]" after it copies the rest of the
            // text unchanged.
            for (int i = 0; i < s.size(); ++i) {
                const QChar c = s[i];
                if (c == u'[' && i + 1 < s.size() && s[i + 1] == u'[') {
                    out += u'[';
                    ++i;
                } else if (c == u']' && i + 1 < s.size() && s[i + 1] == u']') {
                    out += u']';
                    ++i;
                } else if (c == u'[') {
                    const int close = s.indexOf(u']', i + 1);
                    if (close < 0) {
                        out += s.mid(i);
                        break;
                    }
                    const QString column = s.mid(i + 1, close - i - 1).trimmed();
                    out += ReportFormat::formatValue(lookup(it, column), it.format, context, m_currencySign);
                    i = close;
                } else {
                    out += c;
                }
            }
            p.text = out;
            break;
        }
        case ReportItem::Digits: {
            const QVariant v = lookup(it, it.field);
            // NULL, invalid, or blank text leaves every cell empty instead of printing a zero
            // amount.
            if (v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) {
                p.cellTexts = QStringList(it.cells, QString());
                break;
            }
            bool ok = false;
            // Text is trimmed and parsed, so " 12.50 " reads as 12.5, while "abc" fails and stops
            // the report.
            const double amount = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (!ok)
                throw AppError(context + QStringLiteral("：\"%1\" 不是金额").arg(v.toString()));
            p.cellTexts = amountCells(amount, it, origin, m_currencySign);
            if (p.cellTexts.isEmpty())
                p.cellTexts = QStringList(it.cells, QString());
            break;
        }
        case ReportItem::Picture: {
            QString why;
            // A picture that cannot be read stops preparing, naming the file and the reason.
            p.image = m_template.picture(it, &why);
            if (p.image.isNull())
                throw AppError(context + QStringLiteral(" 的图片文件 %1 无法读取：%2")
                                             .arg(QDir::toNativeSeparators(m_template.picturePath(it)), why));
            break;
        }
        case ReportItem::Line:
        case ReportItem::Box:
            break;
        }
        page.items << p;
    }
    // One data row fills one page.
    m_pages << page;
    m_prepared = true;
    emit prepared();
}

void ReportEngine::setupPrinter(QPrinter *printer) const
{
    const QSizeF size = m_template.pageSize;
    // Example: 240 × 140 mm is wider than tall, so the page is set as 140 × 240 mm turned to
    // landscape; ExactMatch keeps the size from being swapped for a standard one.
    const bool landscape = size.width() > size.height();
    // Page sizes are portrait by convention; a wide form is its portrait size turned.
    const QSizeF portrait = landscape ? size.transposed() : size;
    const QPageSize pageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    printer->setPageLayout(layout);
    printer->setFullPage(true);
}

void ReportEngine::printPages(QPrinter *printer) const
{
    if (!m_prepared)
        throw AppError(QStringLiteral("报表尚未准备好，无法打印"));
    QPainter painter;
    if (!painter.begin(printer))
        throw AppError(QStringLiteral("打印机无法开始打印"));
    // The printer's dots per inch become pixels per mm; example: 1200 dpi gives about 47.24.
    const double pxPerMm = printer->resolution() / 25.4;
    // Full-page mode: the painter's origin is the corner of the paper, which is
    // the corner of the template's page.
    const QPointF origin(0, 0);
    for (int i = 0; i < m_pages.size(); ++i) {
        // Every page after the first needs a new page, and a refusal stops printing.
        if (i > 0 && !printer->newPage())
            throw AppError(QStringLiteral("打印机无法换页"));
        ReportRenderer::drawPage(&painter, m_pages[i], pxPerMm, origin);
    }
    if (!painter.end())
        throw AppError(QStringLiteral("打印失败"));
}

// Returns false when the operator cancels the print dialog; printing errors are thrown by printOn.
bool ReportEngine::print(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!askPrinter(&printer, parent))
        return false;
    printOn(&printer);
    return true;
}

bool ReportEngine::askPrinter(QPrinter *printer, QWidget *parent)
{
    if (!m_prepared)
        prepare();
    setupPrinter(printer);
    return Modal::printDialog(printer, parent);
}

void ReportEngine::printOn(QPrinter *printer)
{
    // The dialog keeps the printer, copies and file the operator chose, but puts the
    // printer's default paper (Letter, A4) in place of the form's own size: the form
    // is what is printed on, so its page is set again.
    setupPrinter(printer);
    PrintToFile file(printer);
    printPages(printer);
    // Runs only when printPages returns without throwing.
    file.commit();
}

void ReportEngine::exportPdf(const QString &path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCreator(QStringLiteral("QXPD"));
    setupPrinter(&printer);
    printPages(&printer);
    // Checks that the output file exists afterwards, since printing itself reports no error here.
    if (!QFileInfo::exists(path))
        throw AppError(QStringLiteral("PDF 文件 %1 无法写入").arg(QDir::toNativeSeparators(path)));
}

// Example: 210 mm wide at 96 dpi is 210 × 96 / 25.4 ≈ 793.7, so 794 px; each side is at least 1
// px. The image records its dpi as dots per meter and starts white.
QImage ReportEngine::renderImage(int page, double dpi) const
{
    if (page < 0 || page >= m_pages.size())
        return {};
    const double pxPerMm = dpi / 25.4;
    const QSizeF mm = m_pages[page].sizeMm;
    QImage img(qMax(1, qRound(mm.width() * pxPerMm)), qMax(1, qRound(mm.height() * pxPerMm)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    ReportRenderer::drawPage(&p, m_pages[page], pxPerMm);
    p.end();
    return img;
}
