#pragma once
// The report engine: a template bound to one data row, prepared into pages and
// drawn by one renderer onto any QPainter (printer, PDF, image, preview), so that
// what the preview shows is what prints.
//
// Typical use (the bill windows):
//   ReportEngine report;
//   report.loadFromFile(path);                  // AppError when missing or invalid
//   report.setRow([&](const QString &col) -> std::optional<QVariant> { ... });
//   report.prepare();                           // AppError on a template fault
//   report.print(parentWidget);                 // print dialog, then prints
// or hand it to a ReportPreview / TfrmDefPreview2.

#include "report/preparedpage.h"
#include "report/reporttemplate.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class QPainter;
class QPrinter;
class QWidget;

// Looks a column up in the data row: its value (a null QVariant for NULL), or
// std::nullopt when the row has no such column. Column names ignore case.
using ReportRowLookup = std::function<std::optional<QVariant>(const QString &column)>;

// A lookup over a map of column values (names compared without regard to case).
ReportRowLookup reportRowFromMap(const QVariantMap &values);

class ReportEngine : public QObject
{
    Q_OBJECT
public:
    explicit ReportEngine(QObject *parent = nullptr);

    // Loads a template file (throws AppError naming the file). Drops the prepared pages.
    void loadFromFile(const QString &path);
    void setTemplate(const ReportTemplate &t);
    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }

    // The data row the text and digit items read. Without a row every column
    // reference is an error at prepare().
    void setRow(ReportRowLookup row);
    void setRow(const QVariantMap &values);

    // The sign of the report's currency: what a "¤" prints in a digits item's
    // "currency" and in a number format ("￥" until set; empty: no sign).
    void setCurrencySign(const QString &sign) { m_currencySign = sign; }
    QString currencySign() const { return m_currencySign; }

    // The item of that name, or null (the report objects found by name).
    ReportItem *findObject(const QString &name);
    // Shows or hides an item; returns false when there is no such item. Takes
    // effect at the next prepare().
    bool setObjectVisible(const QString &name, bool visible);

    // Resolves the row's values into pages. Throws AppError on a template fault
    // (unknown column, amount that does not fit its cells, missing picture).
    // Emits prepared() on success.
    void prepare();
    bool isPrepared() const { return m_prepared; }
    const QList<PreparedPage> &pages() const { return m_pages; }
    int pageCount() const { return m_pages.size(); }

    // Sets up a printer for the template: full-page mode, zero margins, the
    // template's page size and orientation.
    void setupPrinter(QPrinter *printer) const;
    // Draws the prepared pages on a printer that is set up (see setupPrinter);
    // used by print() and by the preview widget.
    void printPages(QPrinter *printer) const;
    // Shows the system print dialog (through the modal seam) and prints the
    // prepared pages when the user agrees. Returns whether it printed.
    bool print(QWidget *parent = nullptr);
    // print() in its two steps, for a caller that looks at something once the
    // user has agreed: the print dialog for a printer set up for the template
    // (whether the user agreed), then the prepared pages printed on that printer
    // (a file chosen in the dialog written as every file is: see PrintToFile).
    bool askPrinter(QPrinter *printer, QWidget *parent = nullptr);
    void printOn(QPrinter *printer);

    // Writes the prepared pages to a PDF file (throws AppError on failure).
    void exportPdf(const QString &path) const;
    // Draws one prepared page onto an image at the given resolution (dots per inch),
    // on white.
    QImage renderImage(int page, double dpi) const;

Q_SIGNALS:
    void prepared();

private:
    ReportTemplate m_template;
    ReportRowLookup m_row;
    QString m_currencySign = QStringLiteral("￥");
    QList<PreparedPage> m_pages;
    bool m_prepared = false;
};
