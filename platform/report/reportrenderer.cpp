#include "report/reportrenderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace ReportRenderer {

namespace {

QString firstInstalled(const QStringList &candidates)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &c : candidates)
        if (families.contains(c, Qt::CaseInsensitive))
            return c;
    return {};
}

// Splits a text into its characters (code points), so that surrogate pairs stay whole.
QStringList characters(const QString &s)
{
    QStringList out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out << s.mid(i, 2);
            ++i;
        } else {
            out << QString(s[i]);
        }
    }
    return out;
}

double lineWidth(const QFontMetricsF &fm, const QString &line, double spacingPx)
{
    if (spacingPx == 0)
        return fm.horizontalAdvance(line);
    const QStringList chars = characters(line);
    double w = 0;
    for (const QString &c : chars)
        w += fm.horizontalAdvance(c);
    return w + spacingPx * qMax(0, int(chars.size()) - 1);
}

// Breaks a paragraph into lines no wider than 'width' (by characters: bill texts
// are Chinese; a Latin word is broken where it reaches the edge).
QStringList breakLines(const QFontMetricsF &fm, const QString &para, double width, double spacingPx)
{
    QStringList lines;
    QString cur;
    for (const QString &c : characters(para)) {
        const QString next = cur + c;
        if (!cur.isEmpty() && lineWidth(fm, next, spacingPx) > width + 0.01) {
            lines << cur;
            cur = c;
        } else {
            cur = next;
        }
    }
    lines << cur;
    return lines;
}

void drawLine(QPainter *p, const QFontMetricsF &fm, const QString &line, QPointF baseline, double spacingPx)
{
    if (spacingPx == 0) {
        p->drawText(baseline, line);
        return;
    }
    double x = baseline.x();
    for (const QString &c : characters(line)) {
        p->drawText(QPointF(x, baseline.y()), c);
        x += fm.horizontalAdvance(c) + spacingPx;
    }
}

// Text lines laid out in a box by the item's alignment.
void drawTextBox(QPainter *p, const ReportItem &it, const QString &text, const QRectF &box, double pxPerMm)
{
    const QFont font = deviceFont(it.font, p->device(), pxPerMm);
    p->setFont(font);
    p->setPen(it.color);
    const QFontMetricsF fm(font, p->device());
    const double spacingPx = it.spacing * pxPerMm;
    QStringList lines;
    for (const QString &para : text.split(u'\n')) {
        QString t = para;
        t.remove(u'\r');
        if (it.wrap)
            lines << breakLines(fm, t, box.width(), spacingPx);
        else
            lines << t;
    }
    const double lineHeight = fm.height();
    const double blockHeight = lineHeight * lines.size();
    double top = box.top();
    if (it.valign == ReportItem::Middle)
        top = box.top() + (box.height() - blockHeight) / 2;
    else if (it.valign == ReportItem::Bottom)
        top = box.bottom() - blockHeight;
    for (int i = 0; i < lines.size(); ++i) {
        const double w = lineWidth(fm, lines[i], spacingPx);
        double x = box.left();
        if (it.align == ReportItem::Center)
            x = box.left() + (box.width() - w) / 2;
        else if (it.align == ReportItem::Right)
            x = box.right() - w;
        drawLine(p, fm, lines[i], QPointF(x, top + i * lineHeight + fm.ascent()), spacingPx);
    }
}

} // namespace

QString resolveFamily(const QString &family)
{
    static QHash<QString, QString> cache;
    if (auto it = cache.constFind(family); it != cache.constEnd())
        return *it;
    const QString f = family.trimmed();
    // TrueType faces first: the PDF's text layer maps every glyph back to a character
    // through the font's character map alone. The Noto CJK faces give their digits
    // other glyphs in Latin runs (left out of that map, so a bill number loses its
    // digits when copied from the PDF) and share the glyphs of ideographs such as
    // 月, 民 and 角 with the radicals, which the map then names instead.
    const QStringList sans = {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
                              QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                              QStringLiteral("Droid Sans Fallback")};
    const QStringList serif = {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL SungtiL GB"),
                               QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC")};
    QString resolved;
    const bool isSong = f == QStringLiteral("宋体") || f == QStringLiteral("新宋体") || f == QStringLiteral("仿宋")
                        || f == QStringLiteral("仿宋_GB2312") || f == QStringLiteral("楷体")
                        || f == QStringLiteral("楷体_GB2312") || f.compare(QLatin1String("SimSun"), Qt::CaseInsensitive) == 0
                        || f.compare(QLatin1String("NSimSun"), Qt::CaseInsensitive) == 0;
    const bool isHei = f == QStringLiteral("黑体") || f == QStringLiteral("微软雅黑")
                       || f.compare(QLatin1String("SimHei"), Qt::CaseInsensitive) == 0
                       || f.compare(QLatin1String("Microsoft YaHei"), Qt::CaseInsensitive) == 0;
    if (isSong)
        resolved = firstInstalled(serif + sans);
    else if (isHei)
        resolved = firstInstalled(sans);
    else if (QFontDatabase::families().contains(f, Qt::CaseInsensitive))
        resolved = f;
    else
        resolved = firstInstalled(sans);
    if (resolved.isEmpty())
        resolved = f;
    cache.insert(family, resolved);
    return resolved;
}

QFont deviceFont(const ReportFont &rf, const QPaintDevice *device, double pxPerMm)
{
    QFont font(resolveFamily(rf.family));
    // The wanted height of the em in device pixels, expressed in the device's points.
    const double emPx = rf.size / 72.0 * 25.4 * pxPerMm;
    const int dpi = device ? device->logicalDpiY() : 96;
    font.setPointSizeF(qMax(0.1, emPx * 72.0 / dpi));
    font.setBold(rf.bold);
    font.setItalic(rf.italic);
    font.setUnderline(rf.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferAntialias));
    font.setKerning(false);
    return font;
}

void drawItem(QPainter *p, const PreparedItem &pi, double pxPerMm, QPointF origin)
{
    const ReportItem &it = pi.item;
    const QRectF box(origin.x() + it.rect.x() * pxPerMm, origin.y() + it.rect.y() * pxPerMm,
                     it.rect.width() * pxPerMm, it.rect.height() * pxPerMm);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    switch (it.kind) {
    case ReportItem::Text:
        drawTextBox(p, it, pi.text, box, pxPerMm);
        break;
    case ReportItem::Digits: {
        ReportItem cellItem = it;
        cellItem.align = ReportItem::Center;
        cellItem.wrap = false;
        cellItem.spacing = 0;
        const double pitch = it.pitch * pxPerMm;
        const int n = pi.cellTexts.size();
        for (int i = 0; i < n; ++i) {
            if (pi.cellTexts[i].isEmpty())
                continue;
            const QRectF cell(box.right() - (n - i) * pitch, box.top(), pitch, box.height());
            drawTextBox(p, cellItem, pi.cellTexts[i], cell, pxPerMm);
        }
        break;
    }
    case ReportItem::Picture: {
        if (pi.image.isNull())
            break;
        QRectF target = box;
        if (it.keepAspect && pi.image.width() > 0 && pi.image.height() > 0) {
            const QSizeF s = QSizeF(pi.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            target = QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s);
        }
        p->drawImage(target, pi.image);
        break;
    }
    case ReportItem::Line:
    case ReportItem::Box: {
        QPen pen(it.color);
        pen.setWidthF(qMax(it.lineWidth * pxPerMm, 0.0));
        pen.setCosmetic(it.lineWidth <= 0);
        pen.setCapStyle(Qt::FlatCap);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        if (it.kind == ReportItem::Line)
            p->drawLine(box.topLeft(), QPointF(box.left() + it.rect.width() * pxPerMm, box.top() + it.rect.height() * pxPerMm));
        else
            p->drawRect(box);
        break;
    }
    }
    p->restore();
}

void drawPage(QPainter *p, const PreparedPage &page, double pxPerMm, QPointF origin)
{
    for (const PreparedItem &pi : page.items)
        drawItem(p, pi, pxPerMm, origin);
}

} // namespace ReportRenderer
