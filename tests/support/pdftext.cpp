/*
 * Reads a PDF's text back through poppler's pdftotext for the tests. pdfText takes the -layout
 * text and strips blanks as asked, and pdfWords parses the -bbox output into words with their
 * boxes turned from points into millimetres. Both run the tool through one helper that ends the
 * program when it fails, exits badly or takes over 30 seconds.
 */
#include "support/pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

// pdftotext's output for the PDF, UTF-8; the test program ends when it fails.
QString pdftotext(const QStringList &options, const QString &pdf)
{
    QProcess p;
    // "-" as the output file sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), QStringList(options) << pdf << QStringLiteral("-"));
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("pdftotext %s failed on %s: %s %s", qPrintable(options.join(QLatin1Char(' '))), qPrintable(pdf),
               qPrintable(p.errorString()), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &pdf, PdfSpacing spacing)
{
    QString t = pdftotext({QStringLiteral("-layout")}, pdf);
    switch (spacing) {
    case PdfSpacing::Lines:
        // Newlines and form feeds stay, so lines and pages stay apart.
        t.remove(QRegularExpression(QStringLiteral("[ \\t]")));
        break;
    case PdfSpacing::Joined:
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        break;
    case PdfSpacing::AsLaidOut:
        break;
    }
    return t;
}

QList<PdfWord> pdfWords(const QString &pdf)
{
    const QString html = pdftotext({QStringLiteral("-bbox")}, pdf);
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    // 72 points to the inch and 25.4 mm to the inch: 72 points become 25.4 mm, and 10 points about
    // 3.53 mm.
    const double k = 25.4 / 72.0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble() * k, y0 = m.captured(2).toDouble() * k;
        const double x1 = m.captured(3).toDouble() * k, y1 = m.captured(4).toDouble() * k;
        QString t = m.captured(5);
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        words << PdfWord{t, QRectF(QPointF(x0, y0), QPointF(x1, y1))};
    }
    return words;
}
