#include "report/reportrenderer.h"

#include <QFontDatabase>
#include <QHash>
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

// Whether a character stands alone at a line break (Chinese characters and
// punctuation) rather than belonging to a word of Latin letters and figures.
bool breaksAnywhere(const QString &c)
{
    const char32_t u = c.toUcs4().value(0);
    return u >= 0x2E80;
}

// Breaks a paragraph into lines no wider than 'width'. Bill texts are mostly
// Chinese and break between any two characters; a run of Latin letters and
// figures moves to the next line whole when it fits there, and is broken where
// it reaches the edge otherwise; blanks at a break are dropped.
QStringList breakLines(const QFontMetricsF &fm, const QString &para, double width, double spacingPx)
{
    const QStringList chars = characters(para);
    auto fits = [&](const QString &t) { return lineWidth(fm, t, spacingPx) <= width + 1e-3; };
    QStringList lines;
    QString cur;
    for (int i = 0; i < chars.size(); ++i) {
        const QString &c = chars.at(i);
        if (cur.isEmpty() && c == QLatin1String(" ") && !lines.isEmpty())
            continue; // no blank at the start of a wrapped line
        if (cur.isEmpty() || fits(cur + c)) {
            cur += c;
            continue;
        }
        // c does not fit. Inside a Latin word, carry the word's start over
        // when it stands after a blank and fits a line of its own.
        if (!breaksAnywhere(c) && c != QLatin1String(" ")) {
            const qsizetype blank = cur.lastIndexOf(u' ');
            QString word = cur.mid(blank + 1);
            bool latin = blank >= 0 && !word.isEmpty();
            for (const QString &w : characters(word))
                latin = latin && !breaksAnywhere(w);
            if (latin && fits(word + c)) {
                lines << cur.left(blank).trimmed();
                cur = word + c;
                continue;
            }
        }
        lines << cur;
        cur = c == QLatin1String(" ") ? QString() : c;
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

// The lines of a text at one font: paragraphs as they stand, or broken at the width.
QStringList textLines(const QFontMetricsF &fm, const QString &text, bool wrap, double width, double spacingPx)
{
    QStringList lines;
    for (const QString &para : text.split(u'\n')) {
        QString t = para;
        t.remove(u'\r');
        if (wrap)
            lines << breakLines(fm, t, width, spacingPx);
        else
            lines << t;
    }
    return lines;
}

bool linesFit(const QFontMetricsF &fm, const QStringList &lines, const QRectF &box, double spacingPx)
{
    // A hair of tolerance for rounding: a text exactly as wide as its box fits.
    const double slack = 1e-3;
    if (fm.height() * lines.size() > box.height() + slack)
        return false;
    for (const QString &l : lines)
        if (lineWidth(fm, l, spacingPx) > box.width() + slack)
            return false;
    return true;
}

void drawTextBox(QPainter *p, const ReportItem &it, const QString &text, const QRectF &box, double pxPerMm)
{
    const TextLayout layout = layoutText(it, text, box, p->device(), pxPerMm);
    if (layout.lines.isEmpty())
        return;
    p->save();
    p->setFont(layout.font);
    p->setPen(it.color);
    if (layout.clipped)
        p->setClipRect(box, Qt::IntersectClip);
    const QFontMetricsF fm(layout.font, p->device());
    const double spacingPx = it.spacing * pxPerMm;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QRectF &r = layout.lineRects.at(i);
        drawLine(p, fm, layout.lines.at(i), QPointF(r.left(), r.top() + layout.ascent), spacingPx);
    }
    p->restore();
}

} // namespace

QRectF TextLayout::boundingRect() const
{
    QRectF all;
    for (const QRectF &r : lineRects)
        all = all.isNull() ? r : all.united(r);
    return all;
}

TextLayout layoutText(const ReportItem &it, const QString &text, const QRectF &box, const QPaintDevice *device,
                      double pxPerMm)
{
    TextLayout out;
    const double spacingPx = it.spacing * pxPerMm;
    const int paragraphs = int(text.count(u'\n')) + 1;
    // Sizes to try, the item's own first, shrinking by steps to the minimum.
    QList<double> sizes{it.font.size};
    for (double s = it.font.size - kFontSizeStep; s >= kMinimumFontSize - 1e-9; s -= kFontSizeStep)
        sizes << s;
    if (sizes.last() > kMinimumFontSize + 1e-9 && it.font.size > kMinimumFontSize)
        sizes << kMinimumFontSize;

    auto fontAt = [&](double size) {
        ReportFont f = it.font;
        f.size = size;
        return deviceFont(f, device, pxPerMm);
    };
    bool found = false;
    double size = it.font.size;
    QStringList lines;
    auto tryAt = [&](double s, bool wrap) {
        const QFont font = fontAt(s);
        const QFontMetricsF fm(font, device);
        const QStringList l = textLines(fm, text, wrap, box.width(), spacingPx);
        if (!linesFit(fm, l, box, spacingPx))
            return false;
        size = s;
        lines = l;
        found = true;
        return true;
    };
    // 1, 2: as the item sets the text, shrinking; 3: broken at the box's width.
    for (double s : std::as_const(sizes))
        if (tryAt(s, it.wrap))
            break;
    if (!found && !it.wrap)
        for (double s : std::as_const(sizes))
            if (tryAt(s, true))
                break;
    // 4: the smallest size, broken into lines; what does not fit is cut off.
    if (!found) {
        size = sizes.last();
        const QFontMetricsF fm(fontAt(size), device);
        lines = textLines(fm, text, true, box.width(), spacingPx);
        out.wrapped = lines.size() > paragraphs;
        const int room = qMax(1, int((box.height() + 0.001) / fm.height()));
        if (lines.size() > room)
            lines = lines.mid(0, room);
        out.clipped = true;
    }

    out.font = fontAt(size);
    out.size = size;
    out.shrunk = size < it.font.size;
    const QFontMetricsF fm(out.font, device);
    out.ascent = fm.ascent();
    if (lines.size() == 1 && lines.first().isEmpty())
        return out;
    out.lines = lines;
    out.wrapped = out.wrapped || lines.size() > paragraphs;
    const double lineHeight = fm.height();
    const double blockHeight = lineHeight * lines.size();
    double top = box.top();
    if (!out.clipped) {
        if (it.valign == ReportItem::Middle)
            top = box.top() + (box.height() - blockHeight) / 2;
        else if (it.valign == ReportItem::Bottom)
            top = box.bottom() - blockHeight;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const double w = lineWidth(fm, lines[i], spacingPx);
        if (w > box.width() + 1e-3)
            out.clipped = true; // one character wider than the box
        double x = box.left();
        if (it.align == ReportItem::Center)
            x = box.left() + (box.width() - w) / 2;
        else if (it.align == ReportItem::Right)
            x = box.right() - w;
        if (out.clipped)
            x = qMax(x, box.left());
        out.lineRects << QRectF(x, top + i * lineHeight, w, lineHeight);
    }
    return out;
}

QRectF itemBox(const ReportItem &it, double pxPerMm, QPointF origin)
{
    return QRectF(origin.x() + it.rect.x() * pxPerMm, origin.y() + it.rect.y() * pxPerMm, it.rect.width() * pxPerMm,
                  it.rect.height() * pxPerMm);
}

QList<QRectF> cellBoxes(const PreparedItem &pi, double pxPerMm, QPointF origin)
{
    QList<QRectF> cells;
    const QRectF box = itemBox(pi.item, pxPerMm, origin);
    const double pitch = pi.item.pitch * pxPerMm;
    const int n = pi.cellTexts.size();
    for (int i = 0; i < n; ++i)
        cells << QRectF(box.right() - (n - i) * pitch, box.top(), pitch, box.height());
    return cells;
}

namespace {
// A digits item's cells are drawn as centred one-line texts.
ReportItem cellItemOf(const ReportItem &it)
{
    ReportItem cellItem = it;
    cellItem.align = ReportItem::Center;
    cellItem.wrap = false;
    cellItem.spacing = 0;
    return cellItem;
}
} // namespace

QList<TextLayout> itemTextLayouts(const PreparedItem &pi, const QPaintDevice *device, double pxPerMm, QPointF origin)
{
    QList<TextLayout> out;
    if (pi.item.kind == ReportItem::Text) {
        out << layoutText(pi.item, pi.text, itemBox(pi.item, pxPerMm, origin), device, pxPerMm);
    } else if (pi.item.kind == ReportItem::Digits) {
        const ReportItem cellItem = cellItemOf(pi.item);
        const QList<QRectF> cells = cellBoxes(pi, pxPerMm, origin);
        for (int i = 0; i < cells.size(); ++i)
            if (!pi.cellTexts.at(i).isEmpty())
                out << layoutText(cellItem, pi.cellTexts.at(i), cells.at(i), device, pxPerMm);
    }
    return out;
}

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
    const QRectF box = itemBox(it, pxPerMm, origin);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    switch (it.kind) {
    case ReportItem::Text:
        drawTextBox(p, it, pi.text, box, pxPerMm);
        break;
    case ReportItem::Digits: {
        const ReportItem cellItem = cellItemOf(it);
        const QList<QRectF> cells = cellBoxes(pi, pxPerMm, origin);
        for (int i = 0; i < cells.size(); ++i)
            if (!pi.cellTexts.at(i).isEmpty())
                drawTextBox(p, cellItem, pi.cellTexts.at(i), cells.at(i), pxPerMm);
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
