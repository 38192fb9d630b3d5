/*
 * Builds bank bill forms as lists of drawing marks and fillable fields, measured in millimetres
 * from the page's top-left corner, and paints them. Each primitive method appends one FormMark to
 * marks or one FormField to fields. The composite helpers (title, dateLine, party, amountRow,
 * digitCells) and the form functions further down are built on these calls, so a form is simply
 * the order of its appends. paint replays only the marks onto any QPainter, scaling millimetres by
 * the device's logical DPI; fields are never drawn. bankForms returns one bank's fourteen layouts
 * in a fixed order.
 */
#include "formlayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Font family of every text mark drawn by paint.
const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

// Place names of amount cells, from the 分 cell leftwards.
const QStringList kPlaces = {
    QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"), QStringLiteral("十"),
    QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("十"),
    QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("亿"), QStringLiteral("十"),
    QStringLiteral("百"), QStringLiteral("千"), QStringLiteral("万")};

} // namespace

// page holds the size in millimetres. ink colours every mark that brings no colour of its own, and
// it also tints the paper.
FormLayout::FormLayout(const QString &templateName_, const QString &bank_, double widthMm, double heightMm,
                       QColor ink_)
    : templateName(templateName_), bank(bank_), page(widthMm, heightMm), ink(ink_)
{
}

// The two end points are kept as the corners of a QRectF built from two points, which Qt does not
// normalise. paint therefore gets them back unchanged through left/top and right/bottom, even for
// a line drawn leftwards or upwards.
void FormLayout::line(double x1, double y1, double x2, double y2, double width)
{
    FormMark m;
    m.kind = FormMark::Line;
    m.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    m.width = width;
    marks << m;
}

// Dashed lines always get a 0.25 mm pen.
void FormLayout::dashed(double x1, double y1, double x2, double y2)
{
    FormMark m;
    m.kind = FormMark::DashedLine;
    m.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    m.width = 0.25;
    marks << m;
}

void FormLayout::box(double x, double y, double w, double h, double width)
{
    FormMark m;
    m.kind = FormMark::Box;
    m.rect = QRectF(x, y, w, h);
    m.width = width;
    marks << m;
}

// The only builder here that gives a mark its own colour.
void FormLayout::tint(double x, double y, double w, double h, QColor c)
{
    FormMark m;
    m.kind = FormMark::FilledBox;
    m.rect = QRectF(x, y, w, h);
    m.color = c;
    marks << m;
}

// size is in points and becomes pixels only in paint; the alignment is passed straight to
// drawText.
void FormLayout::text(double x, double y, double w, double h, const QString &t, double size,
                      Qt::Alignment align, bool bold)
{
    FormMark m;
    m.kind = FormMark::Text;
    m.rect = QRectF(x, y, w, h);
    m.text = t;
    m.font = {size, bold};
    m.align = align;
    marks << m;
}

// Stores no alignment: paint spreads the characters evenly over the box's whole width.
void FormLayout::spread(double x, double y, double w, double h, const QString &t, double size, bool bold)
{
    FormMark m;
    m.kind = FormMark::SpreadText;
    m.rect = QRectF(x, y, w, h);
    m.text = t;
    m.font = {size, bold};
    marks << m;
}

// paint stacks one character per equal slice of the box's height; vertical text is never bold.
void FormLayout::vertical(double x, double y, double w, double h, const QString &t, double size)
{
    FormMark m;
    m.kind = FormMark::VerticalText;
    m.rect = QRectF(x, y, w, h);
    m.text = t;
    m.font = {size, false};
    marks << m;
}

// Records a 3 × 3 mm square with a 0.2 mm outline and puts the caption 0.8 mm to its right. The
// caption's 6 mm box runs from y − 1.5 to y + 4.5, so both boxes share the middle line y + 1.5.
void FormLayout::checkBox(double x, double y, const QString &caption, double size)
{
    FormMark m;
    m.kind = FormMark::CheckBox;
    m.rect = QRectF(x, y, 3, 3);
    m.width = 0.2;
    marks << m;
    text(x + 3.8, y - 1.5, 16, 6, caption, size);
}

// Records only the area; the colour, pen and pattern are fixed in paint.
void FormLayout::waves(double x, double y, double w, double h)
{
    FormMark m;
    m.kind = FormMark::Waves;
    m.rect = QRectF(x, y, w, h);
    marks << m;
}

// Rules an amount's cells. It draws a line under the headH-tall header and cells − 1 dividers,
// spaced w / cells apart and reaching down to bottom. Each cell gets its place name from kPlaces,
// counted from the right. With 11 cells the leftmost header is kPlaces[10], 亿. Cells beyond
// kPlaces' fifteen names get an empty header.
void FormLayout::digitCells(double x, double y, double w, double headH, double bottom, int cells)
{
    const double pitch = w / cells;
    hline(x, x + w, y + headH, 0.2);
    for (int i = 1; i < cells; ++i) {
        const double cx = x + i * pitch;
        // The line between 元 and 角 and every third place line stand out, as printed.
        const int fromRight = cells - i; // cells to the right of the line
        // fromRight is 2 for the 元/角 line, then 5, 8, 11 … for every third place. With 11 cells,
        // lines i = 9, 6 and 3 get 0.3 mm and the rest 0.15 mm.
        const bool strong = fromRight == 2 || (fromRight > 2 && (fromRight - 2) % 3 == 0);
        line(cx, y, cx, bottom, strong ? 0.3 : 0.15);
    }
    for (int i = 0; i < cells; ++i) {
        const int place = cells - 1 - i;
        centered(x + i * pitch, y, pitch, headH, place < kPlaces.size() ? kPlaces.at(place) : QString(), 7);
    }
}

// Returns prefix plus the lowest number from 1 that no field of this layout uses as its name; with
// Memo1 and Memo2 taken it gives Memo3. Each candidate scans every field. With N fields at most N
// names are taken, so the loop ends by N + 1 at the latest.
QString FormLayout::freeName(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        bool used = false;
        for (const FormField &f : fields)
            used = used || f.name == candidate;
        if (!used)
            return candidate;
    }
}

// Appends a text field named by freeName and returns a reference to the stored copy, so callers
// can set wrap, center, format or spacing straight on the result. The reference points into
// fields. It is only good until the next field is added, because appending can move a QList's
// elements.
FormField &FormLayout::field(const QString &t, double x, double y, double w, double h, double size)
{
    FormField f;
    f.kind = FormField::Text;
    f.name = freeName(QStringLiteral("Memo"));
    f.rect = QRectF(x, y, w, h);
    f.text = t;
    f.size = size;
    fields << f;
    return fields.last();
}

FormField &FormLayout::dateField(const QString &column, const QString &pattern, double x, double y, double w,
                                 double h, double size)
{
    // The column goes in square brackets as the field's text: a column X with pattern MM gives
    // text [X] and format date:MM, centred.
    FormField &f = field(QLatin1Char('[') + column + QLatin1Char(']'), x, y, w, h, size);
    f.format = QStringLiteral("date:") + pattern;
    f.center = true;
    return f;
}

// A digits field names its column without brackets. Its pitch is w / cells, the same spacing
// digitCells uses, so the value lines up with ruled cells given the same x and width.
FormField &FormLayout::digits(const QString &column, double x, double y, double w, double h, int cells,
                              double size)
{
    FormField f;
    f.kind = FormField::Digits;
    f.name = freeName(QStringLiteral("Digits"));
    f.rect = QRectF(x, y, w, h);
    f.column = column;
    f.cells = cells;
    f.pitch = w / cells;
    // The sign of the bill's currency ("￥" for 人民币); left out when the digits fill the row.
    f.currency = QStringLiteral("¤");
    f.size = size;
    f.center = true;
    fields << f;
    return fields.last();
}

// Centres "bank, two spaces, form name, copy note" in bold in an 8 mm band, then draws two 0.3 mm
// rules 0.7 mm apart just under it. Their half-length estimates the heading's width as characters
// × points × 0.3528 mm/pt × 0.55, capped at half the width less 4 mm. For example, 13 characters
// at 16 pt give about 40.4 mm on either side of the middle.
void FormLayout::title(double x, double y, double w, const QString &formName, const QString &copy, double size)
{
    const QString head = bank + QStringLiteral("  ") + formName;
    centered(x, y, w, 8, head + copy, size, true);
    // The double rule under the form's name.
    const double half = qMin(w / 2 - 4, (head.size() + copy.size()) * size * 0.3528 * 0.55);
    const double cx = x + w / 2;
    hline(cx - half, cx + half, y + 8.4, 0.3);
    hline(cx - half, cx + half, y + 9.1, 0.3);
}

// Lays out year, month and day as three fields, each followed by a 5 mm 年/月/日 cell, after an
// optional caption captionW wide. With capital set, the fields read the separate <column>Year,
// <column>Month and <column>Day columns and take 60 mm. Otherwise all three read the one column
// through date:yyyy, date:MM and date:dd and take 46 mm.
void FormLayout::dateLine(double x, double y, double h, const QString &caption, double captionW, bool capital,
                          const QString &column)
{
    if (!caption.isEmpty())
        text(x, y, captionW, h, caption, 9);
    double cx = x + captionW;
    const QString col = column;
    if (capital) {
        field(QStringLiteral("[%1Year]").arg(col), cx, y, 18, h).center = true;
        centered(cx + 18, y, 5, h, QStringLiteral("年"), 9);
        field(QStringLiteral("[%1Month]").arg(col), cx + 23, y, 13, h).center = true;
        centered(cx + 36, y, 5, h, QStringLiteral("月"), 9);
        field(QStringLiteral("[%1Day]").arg(col), cx + 41, y, 14, h).center = true;
        centered(cx + 55, y, 5, h, QStringLiteral("日"), 9);
    } else {
        dateField(col, QStringLiteral("yyyy"), cx, y, 13, h);
        centered(cx + 13, y, 5, h, QStringLiteral("年"), 9);
        dateField(col, QStringLiteral("MM"), cx + 18, y, 9, h);
        centered(cx + 27, y, 5, h, QStringLiteral("月"), 9);
        dateField(col, QStringLiteral("dd"), cx + 32, y, 9, h);
        centered(cx + 41, y, 5, h, QStringLiteral("日"), 9);
    }
}

// Draws one party's block. It frames one rowH row per caption, sets the party's name vertically in
// a 7 mm side column, and adds a caption column captionW wide followed by the value column. Values
// pair with captions by index. A missing or empty value leaves its row without a field, so the
// caller can place its own there.
void FormLayout::party(double x, double y, double w, double rowH, const QString &side, const QStringList &captions,
                       const QStringList &values, double captionW)
{
    const double sideW = 7;
    const int rows = captions.size();
    const double h = rowH * rows;
    box(x, y, w, h, 0.3);
    vline(x + sideW, y, y + h);
    vertical(x, y + 1, sideW, h - 2, side, 9);
    vline(x + sideW + captionW, y, y + h);
    for (int i = 0; i < rows; ++i) {
        const double ry = y + i * rowH;
        if (i > 0)
            hline(x + sideW, x + w, ry, 0.2);
        spread(x + sideW + 1.5, ry, captionW - 3, rowH, captions.at(i), 9);
        const QString v = i < values.size() ? values.at(i) : QString();
        if (!v.isEmpty()) {
            // References to names and bank names get 10 pt and the rest 10.5 pt: [SPName] and
            // [CPBankName] drop to 10, while [SPBankAcc] stays at 10.5.
            FormField &f = field(v, x + sideW + captionW + 1.5, ry + 0.3, w - sideW - captionW - 2.5, rowH - 0.6,
                                 v.contains(QLatin1String("BankName")) || v.contains(QLatin1String("Name]"))
                                     ? 10 : 10.5);
            f.wrap = false;
        }
    }
}

// Draws a framed amount row. From left to right it holds an optional name column, the 人民币/(大写)
// column ending at captionW, and a wrapped [DaxieJiner] field up to the digits. At the right,
// digitsW of place cells carry the XiaoxieJiner digits field under a 4.2 mm header. digitCells and
// digits receive the same x and width, so the field's pitch matches the ruled cells.
void FormLayout::amountRow(double x, double y, double w, double h, const QString &caption, double digitsW,
                           int cells, double captionW)
{
    box(x, y, w, h, 0.3);
    // caption column: the row's name, then "人民币" over "(大写)"
    const double nameW = caption.isEmpty() ? 0 : 9;
    if (nameW > 0) {
        // A name longer than two characters, such as 汇款金额, is split into everything but its last
        // two characters over those two. A two-character name like 金额 runs down the column
        // instead.
        if (caption.size() > 2) {
            // a longer name stands in two lines of two characters ("出票" over "金额")
            centered(x, y + 0.8, nameW, h / 2 - 0.8, caption.left(caption.size() - 2), 7.5);
            centered(x, y + h / 2, nameW, h / 2 - 0.8, caption.right(2), 7.5);
        } else {
            vertical(x, y + 0.5, nameW, h - 1, caption, 9);
        }
        vline(x + nameW, y, y + h, 0.2);
    }
    centered(x + nameW, y + 0.8, captionW - nameW, h / 2 - 0.8, QStringLiteral("人民币"), 9);
    centered(x + nameW, y + h / 2, captionW - nameW, h / 2 - 0.8, QStringLiteral("(大写)"), 8);
    vline(x + captionW, y, y + h, 0.2);
    const double dx = x + w - digitsW;
    vline(dx, y, y + h, 0.3);
    // The width dx − x − captionW − 4 leaves 2 mm of space against each rule.
    FormField &words = field(QStringLiteral("[DaxieJiner]"), x + captionW + 2, y + 1, dx - x - captionW - 4, h - 2, 11);
    words.wrap = true;
    const double headH = 4.2;
    digitCells(dx, y, digitsW, headH, y + h, cells);
    digits(QStringLiteral("XiaoxieJiner"), dx, y + headH, digitsW, h - headH, cells);
}

// Replays marks in insertion order, so later marks draw over earlier ones. Every length is
// multiplied by pxPerMm by hand; at 150 dpi that is about 5.906 px per mm. The painter's state is
// saved and restored around the whole call, and each case sets the pen or brush it needs.
void FormLayout::paint(QPainter &p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double dpi = p.device()->logicalDpiY();
    const double pxPerMm = dpi / 25.4;
    // The painter's unit is a millimetre; fonts are given in points of the device.
    auto fontOf = [&](const FormFont &f) {
        QFont font(kFontFamily);
        // Points become pixels through 0.3528 mm per point: 9 pt at 150 dpi is 9 × 0.3528 × 5.906
        // ≈ 18.8, so 19 px. No size falls below 1 px.
        font.setPixelSize(qMax(1, qRound(f.size * 0.3528 * pxPerMm)));
        font.setBold(f.bold);
        font.setStyleStrategy(QFont::PreferAntialias);
        return font;
    };
    // Text is drawn in device pixels so that glyphs are hinted at their real size.
    auto toPx = [&](const QRectF &r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };

    // The page is first filled white and then overlaid with the ink at 5 % opacity, so the tint
    // does not depend on what the device held before.
    p.fillRect(QRectF(0, 0, page.width() * pxPerMm, page.height() * pxPerMm), Qt::white);
    // The paper's tint.
    QColor paper = ink;
    paper.setAlphaF(0.05);
    p.fillRect(QRectF(0, 0, page.width() * pxPerMm, page.height() * pxPerMm), paper);

    for (const FormMark &m : marks) {
        const QColor c = m.color.isValid() ? m.color : ink;
        QPen pen(c, m.width * pxPerMm);
        // Flat caps end each line exactly at its end points instead of running on by half the pen
        // width, so rules stop at the box edges they meet.
        pen.setCapStyle(Qt::FlatCap);
        switch (m.kind) {
        case FormMark::Line:
            p.setPen(pen);
            p.drawLine(QPointF(m.rect.left() * pxPerMm, m.rect.top() * pxPerMm),
                       QPointF(m.rect.right() * pxPerMm, m.rect.bottom() * pxPerMm));
            break;
        case FormMark::DashedLine:
            pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            p.drawLine(QPointF(m.rect.left() * pxPerMm, m.rect.top() * pxPerMm),
                       QPointF(m.rect.right() * pxPerMm, m.rect.bottom() * pxPerMm));
            break;
        case FormMark::Box:
        // A check box draws like any box; its fixed size and 0.2 mm width were set when it was
        // recorded.
        case FormMark::CheckBox:
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(toPx(m.rect));
            break;
        case FormMark::FilledBox:
            p.fillRect(toPx(m.rect), c);
            break;
        case FormMark::Text:
            p.setPen(c);
            p.setFont(fontOf(m.font));
            // TextDontClip lets text larger than its box spill out instead of being cut off.
            p.drawText(toPx(m.rect), int(m.align) | Qt::TextDontClip, m.text);
            break;
        case FormMark::SpreadText: {
            p.setPen(c);
            p.setFont(fontOf(m.font));
            // Spaces are dropped, so a caption padded with spaces is spread by its characters
            // alone. A single character is centred. Otherwise each character gets a cell as wide
            // as 国, and the remaining width is shared as n − 1 equal gaps, which puts the first
            // and last characters at the box's edges. Three characters in 11 mm (about 65 px) with
            // cells of roughly 19 px leave gaps of about 4 px. Empty text draws nothing.
            QString chars = m.text;
            chars.remove(QLatin1Char(' '));
            const int n = chars.size();
            if (n == 1) {
                p.drawText(toPx(m.rect), Qt::AlignCenter, chars);
                break;
            }
            const QRectF r = toPx(m.rect);
            const QFontMetricsF fm(p.font());
            const double cw = fm.horizontalAdvance(QStringLiteral("国"));
            const double gap = n > 1 ? (r.width() - n * cw) / (n - 1) : 0;
            for (int i = 0; i < n; ++i)
                p.drawText(QRectF(r.x() + i * (cw + gap), r.y(), cw, r.height()), Qt::AlignCenter | Qt::TextDontClip,
                           chars.mid(i, 1));
            break;
        }
        case FormMark::VerticalText: {
            p.setPen(c);
            p.setFont(fontOf(m.font));
            const QRectF r = toPx(m.rect);
            const int n = m.text.size();
            // Each character is centred in an equal share of the box's height: 9 characters in a
            // 46 mm column get slices of about 5.1 mm. Empty text draws nothing.
            const double step = n > 0 ? r.height() / n : 0;
            for (int i = 0; i < n; ++i)
                p.drawText(QRectF(r.x(), r.y() + i * step, r.width(), step), Qt::AlignCenter | Qt::TextDontClip,
                           m.text.mid(i, 1));
            break;
        }
        // Draws faint sine lines in the ink at 13 % opacity, 0.12 mm wide, clipped to the mark's
        // box with antialiasing off. The inner save/restore drops the clip and the render hint
        // again before the next mark. Rows start every 1.4 mm, from one amplitude above the top to
        // one below the bottom, so rows pushed out by their swing still cross the edges. Each row
        // has a 9 mm wavelength and a 1.6 mm amplitude, traced as 16 straight pieces per
        // wavelength.
        case FormMark::Waves: {
            QColor wc = ink;
            wc.setAlphaF(0.13);
            QPen wp(wc, 0.12 * pxPerMm);
            p.setPen(wp);
            p.setBrush(Qt::NoBrush);
            const QRectF r = toPx(m.rect);
            p.save();
            p.setClipRect(r);
            p.setRenderHint(QPainter::Antialiasing, false);
            const double amp = 1.6 * pxPerMm;
            const double len = 9.0 * pxPerMm;
            for (double y0 = r.top() - amp; y0 < r.bottom() + amp; y0 += 1.4 * pxPerMm) {
                QPainterPath path;
                // The phase grows with the row's distance from the top: rows 1.4 mm apart differ
                // by 1.4 / 7 = 0.2 radian.
                const double phase = (y0 - r.top()) / (7.0 * pxPerMm);
                path.moveTo(r.left(), y0 + amp * qSin(phase));
                // The loop runs one step past the right edge so the last piece reaches it; the
                // clip cuts off the rest.
                for (double x = r.left(); x <= r.right() + len / 16; x += len / 16)
                    path.lineTo(x, y0 + amp * qSin(2 * M_PI * (x - r.left()) / len + phase));
                p.drawPath(path);
            }
            p.restore();
            break;
        }
        }
    }
    p.restore();
}

// ---------------------------------------------------------------------------
// The forms
// ---------------------------------------------------------------------------
namespace {

// The forms' ink colours. Each form passes one to FormLayout, and paint uses it for the marks and
// the paper tint.
const QColor kGreen(0x1f, 0x6e, 0x43);
const QColor kBrown(0xa8, 0x50, 0x1c);
const QColor kBlue(0x1a, 0x4f, 0x8b);
const QColor kRed(0xb0, 0x22, 0x22);
const QColor kPurple(0x5a, 0x3d, 0x8a);
const QColor kTeal(0x1f, 0x5c, 0x7a);
const QColor kUmber(0x7a, 0x3e, 0x00);
const QColor kIndigo(0x2b, 0x4c, 0x9b);
const QColor kSlate(0x3b, 0x4a, 0x8c);

// A caption and its value in one row of a grid: caption spread over captionW,
// a rule after it, the value in the rest.
void cell(FormLayout &f, double x, double y, double w, double h, const QString &caption, double captionW,
          const QString &value, double size = 10.5)
{
    // The caption is spread 1.5 mm inside each side of its captionW column. The value field sits
    // 1.5 mm right of the rule and 0.3 mm inside the row's top and bottom. An empty value draws no
    // field, leaving the caller to add one with other bounds, as the 事由 and 付款用途 rows do.
    f.spread(x + 1.5, y, captionW - 3, h, caption, 9);
    f.vline(x + captionW, y, y + h, 0.2);
    if (!value.isEmpty())
        f.field(value, x + captionW + 1.5, y + 0.3, w - captionW - 2.5, h - 0.6, size);
}

// The copy's note down the right margin ("此联是……").
void marginNote(FormLayout &f, double x, double y, double h, const QString &note)
{
    // A 5 mm column of 6.5 pt characters spread evenly down the height h.
    f.vertical(x, y, 5, h, note, 6.5);
}

// A 240 × 80 mm cheque: a stub left of the dashed line at x = 68 and the face right of it, under
// the wave background. cash picks the template name, the 现金/转账 wording and brown or green ink.
FormLayout cheque(const QString &bank, bool cash)
{
    const QString kind = cash ? QStringLiteral("现金") : QStringLiteral("转账");
    FormLayout f(cash ? QStringLiteral("现金支票") : QStringLiteral("转帐支票"), bank, 240, 80,
                 cash ? kBrown : kGreen);
    // Stub
    f.centered(2, 2.5, 64, 5, bank, 9, true);
    f.centered(2, 7.5, 64, 6, kind + QStringLiteral("支票存根"), 11, true);
    f.text(4, 15, 16, 6, QStringLiteral("科    目"), 9);
    f.hline(20, 64, 21, 0.2);
    f.field(QStringLiteral("[KMJ]"), 21, 15.2, 43, 5.6, 9.5);
    f.text(4, 22, 16, 6, QStringLiteral("对方科目"), 9);
    f.hline(20, 64, 28, 0.2);
    f.field(QStringLiteral("[KMD]"), 21, 22.2, 43, 5.6, 9.5);
    f.text(3, 29.5, 15, 6, QStringLiteral("出票日期"), 9);
    f.dateLine(18, 29.5, 6, QString(), 0, false);
    f.box(3, 37, 62, 30, 0.3);
    f.vline(17, 37, 67, 0.2);
    const QStringList stubCaptions = {QStringLiteral("收款人"), QStringLiteral("金额"), QStringLiteral("用途")};
    // Three 10 mm stub rows from y = 37 fill the 30 mm box; their fields start 0.5 mm inside each
    // row.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            f.hline(3, 65, 37 + i * 10, 0.2);
        f.spread(4.5, 37 + i * 10, 11, 10, stubCaptions.at(i), 9);
    }
    f.field(QStringLiteral("[SPName]"), 18, 37.5, 46, 9, 9.5).wrap = true;
    FormField &stubAmount = f.field(QStringLiteral("[XiaoxieJiner]"), 18, 47.5, 46, 9, 11);
    // The stub shows the amount as one formatted number with the currency sign, while the face
    // uses ruled digit cells.
    stubAmount.format = QStringLiteral("number:¤#,##0.00");
    f.field(QStringLiteral("[ZhaiYao]"), 18, 57.5, 46, 9, 9.5).wrap = true;
    f.text(4, 70, 30, 6, QStringLiteral("单位主管"), 9);
    f.text(36, 70, 28, 6, QStringLiteral("会计"), 9);
    f.dashed(68, 1, 68, 79);

    // Face
    f.waves(69, 0.5, 170.5, 79);
    f.title(70, 2, 170, kind + QStringLiteral("支票"));
    f.dateLine(80, 12, 6, QStringLiteral("出票日期(大写)"), 23, true);
    f.text(164, 12, 20, 6, QStringLiteral("付款行名称："), 8.5);
    f.hline(184, 238, 18, 0.2);
    f.field(QStringLiteral("[CPBankName]"), 184.5, 12.2, 53.5, 5.6, 9);
    f.text(80, 19, 12, 6, QStringLiteral("收款人："), 8.5);
    f.hline(92, 160, 25, 0.2);
    f.field(QStringLiteral("[SPName]"), 93, 19.2, 67, 5.6);
    f.text(164, 19, 20, 6, QStringLiteral("出票人账号："), 8.5);
    f.hline(184, 238, 25, 0.2);
    f.field(QStringLiteral("[CPBankAcc]"), 184.5, 19.2, 53.5, 5.6, 10);
    f.vertical(71, 27, 6, 46, QStringLiteral("本支票付款期限十天"), 8);
    // Main grid: amount, purpose and password, the drawer's instruction.
    f.box(79, 27, 159, 26, 0.35);
    // The amount row takes the top 12 mm of the 26 mm grid. The two 7 mm rows below hold 用途 and
    // 密码, then the drawer's instruction and 行号.
    f.amountRow(79, 27, 159, 12, QString(), 67, 11, 14);
    f.hline(79, 238, 46, 0.2);
    cell(f, 79, 39, 92, 7, QStringLiteral("用途"), 14, QStringLiteral("[ZhaiYao]"));
    f.spread(172.5, 39, 11, 7, QStringLiteral("密码"), 9);
    f.vline(185, 39, 53, 0.2);
    // spacing 0.6 is passed on to the template; makeTemplate writes the key only when it is above
    // zero.
    f.field(QStringLiteral("[ZFPassword]"), 186, 39.3, 51.5, 6.4, 11).spacing = 0.6;
    f.vline(171, 39, 53, 0.3);
    f.text(81, 46, 88, 7, QStringLiteral("上列款项请从我账户内支付"), 9);
    f.spread(172.5, 46, 11, 7, QStringLiteral("行号"), 9);
    // Below the grid
    f.text(81, 62, 40, 6, QStringLiteral("出票人签章"), 9);
    f.text(171, 55, 22, 6, QStringLiteral("科目(借)"), 8.5);
    f.hline(193, 238, 61, 0.2);
    f.field(QStringLiteral("[KMJ]"), 193.5, 55.2, 44.5, 5.6, 9.5);
    f.text(171, 62, 22, 6, QStringLiteral("对方科目(贷)"), 8.5);
    f.hline(193, 238, 68, 0.2);
    f.field(QStringLiteral("[KMD]"), 193.5, 62.2, 44.5, 5.6, 9.5);
    f.text(171, 68.5, 67, 5, QStringLiteral("付讫日期        年      月      日"), 8);
    f.text(172, 73.5, 12, 5, QStringLiteral("复核"), 8.5);
    f.text(205, 73.5, 12, 5, QStringLiteral("记账"), 8.5);
    return f;
}

// receipt picks the 回单 copy in blue marked 1; otherwise it is the 贷方凭证 copy in red marked 2. Both
// share the same grid.
FormLayout depositSlip(const QString &bank, bool receipt)
{
    FormLayout f(receipt ? QStringLiteral("银行进帐单回单") : QStringLiteral("银行进帐单贷方凭证"), bank, 210, 100,
                 receipt ? kBlue : kRed);
    f.title(0, 3.5, 210, QStringLiteral("进账单"), receipt ? QStringLiteral("（回  单）") : QStringLiteral("（贷方凭证）"));
    f.centered(192, 3.5, 8, 8, receipt ? QStringLiteral("1") : QStringLiteral("2"), 12, true);
    f.dateLine(80, 13.5, 6, QString(), 0, false);
    // The 出票人 side reads the SP columns and the 收款人 side the CP columns.
    f.party(8, 20, 96, 8, QStringLiteral("出票人"), {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[SPName]"), QStringLiteral("[SPBankAcc]"), QStringLiteral("[SPBankName]")});
    f.party(104, 20, 96, 8, QStringLiteral("收款人"), {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[CPName]"), QStringLiteral("[CPBankAcc]"), QStringLiteral("[CPBankName]")});
    f.amountRow(8, 44, 192, 12, QStringLiteral("金额"), 68);
    f.box(8, 56, 192, 28, 0.3);
    f.vline(104, 56, 84, 0.3);
    cell(f, 8, 56, 52, 7, QStringLiteral("票据种类"), 18, QStringLiteral("[PjZhongLei]"), 10);
    cell(f, 60, 56, 44, 7, QStringLiteral("票据张数"), 18, QStringLiteral("[PjPageNum]"), 10);
    f.vline(60, 56, 63, 0.2);
    f.hline(8, 104, 63, 0.2);
    cell(f, 8, 63, 96, 7, QStringLiteral("票据号码"), 18, QStringLiteral("[PJID]"), 10);
    f.hline(8, 104, 70, 0.2);
    // The 事由 row is 14 mm tall. cell gets no value here so that the field can be added with wrap
    // and a 13 mm height.
    cell(f, 8, 70, 96, 14, QStringLiteral("事由"), 18, QString());
    f.field(QStringLiteral("[ZhaiYao]"), 27.5, 70.5, 75.5, 13, 10).wrap = true;
    // Right half: the bank's part.
    cell(f, 104, 56, 96, 7, QStringLiteral("科目(借)"), 25, QStringLiteral("[KMJ]"), 10);
    f.hline(104, 200, 63, 0.2);
    cell(f, 104, 63, 96, 7, QStringLiteral("对方科目(贷)"), 25, QStringLiteral("[KMD]"), 10);
    f.hline(104, 200, 70, 0.2);
    f.text(106, 70, 10, 7, QStringLiteral("备注"), 9);
    f.field(QStringLiteral("[Remark]"), 116, 70.3, 40, 13, 9).wrap = true;
    f.text(150, 77, 48, 6, receipt ? QStringLiteral("收款人开户银行签章") : QStringLiteral("开户银行签章"), 8.5,
           Qt::AlignRight | Qt::AlignVCenter);
    f.text(20, 86, 20, 6, QStringLiteral("复核"), 9);
    f.text(60, 86, 20, 6, QStringLiteral("记账"), 9);
    marginNote(f, 202, 22, 60,
               receipt ? QStringLiteral("此联是开户银行交给持票人的回单") : QStringLiteral("此联由收款人开户银行作贷方凭证"));
    return f;
}

// A 240 × 90 mm voucher in red, with the stub left of x = 68 and the face right of it. Here the
// 付款人 side reads the CP columns and 收款人 the SP columns.
FormLayout creditVoucher(const QString &bank)
{
    FormLayout f(QStringLiteral("贷记凭证"), bank, 240, 90, kRed);
    // Stub
    f.centered(2, 2.5, 64, 5, bank, 9, true);
    f.centered(2, 7.5, 64, 6, QStringLiteral("贷记凭证存根"), 11, true);
    f.text(3, 16, 15, 6, QStringLiteral("签发日期"), 9);
    f.dateLine(18, 16, 6, QString(), 0, false);
    f.box(3, 24, 62, 44, 0.3);
    f.vline(17, 24, 68, 0.2);
    const QStringList caps = {QStringLiteral("付款人"), QStringLiteral("收款人"), QStringLiteral("金额"),
                              QStringLiteral("用途")};
    // Four 11 mm stub rows fill the 44 mm box from y = 24.
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            f.hline(3, 65, 24 + i * 11, 0.2);
        f.spread(4.5, 24 + i * 11, 11, 11, caps.at(i), 9);
    }
    f.field(QStringLiteral("[CPName]"), 18, 24.5, 46, 10, 9.5).wrap = true;
    f.field(QStringLiteral("[SPName]"), 18, 35.5, 46, 10, 9.5).wrap = true;
    f.field(QStringLiteral("[XiaoxieJiner]"), 18, 46.5, 46, 10, 11).format = QStringLiteral("number:¤#,##0.00");
    f.field(QStringLiteral("[ZhaiYao]"), 18, 57.5, 46, 10, 9.5).wrap = true;
    f.text(4, 72, 30, 6, QStringLiteral("单位主管"), 9);
    f.text(36, 72, 28, 6, QStringLiteral("会计"), 9);
    f.dashed(68, 1, 68, 89);

    // Face
    f.title(70, 2, 170, QStringLiteral("贷记凭证"));
    f.centered(228, 2, 8, 8, QStringLiteral("1"), 12, true);
    f.dateLine(110, 12.5, 6, QStringLiteral("签发日期(大写)"), 23, true);
    f.party(72, 20, 83, 8, QStringLiteral("付款人"), {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[CPName]"), QStringLiteral("[CPBankAcc]"), QStringLiteral("[CPBankName]")}, 16);
    f.party(155, 20, 83, 8, QStringLiteral("收款人"), {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[SPName]"), QStringLiteral("[SPBankAcc]"), QStringLiteral("[SPBankName]")}, 16);
    f.amountRow(72, 44, 166, 12, QStringLiteral("金额"), 66);
    f.box(72, 56, 166, 24, 0.3);
    f.vline(155, 56, 80, 0.3);
    cell(f, 72, 56, 83, 8, QStringLiteral("用途"), 23, QStringLiteral("[ZhaiYao]"), 10);
    f.hline(72, 155, 64, 0.2);
    // The remark, above the bank's seal.
    f.text(157, 57, 12, 6, QStringLiteral("备注："), 9);
    f.field(QStringLiteral("[Remark]"), 168, 57.3, 68.5, 14.5, 9).wrap = true;
    f.text(74, 65, 60, 6, QStringLiteral("此致"), 9);
    f.text(74, 73, 78, 6, QStringLiteral("付款人签章"), 9, Qt::AlignRight | Qt::AlignVCenter);
    f.text(157, 73, 79, 6, QStringLiteral("收款人开户银行签章"), 8.5, Qt::AlignRight | Qt::AlignVCenter);
    f.text(160, 82, 20, 6, QStringLiteral("复核"), 9);
    f.text(200, 82, 20, 6, QStringLiteral("记账"), 9);
    return f;
}

// wire picks the 电汇 wording, blue ink and the 普通/加急 check boxes; otherwise it is 信汇 in green. Both
// are the 回单 copy, 215 × 110 mm.
FormLayout transfer(const QString &bank, bool wire)
{
    FormLayout f(wire ? QStringLiteral("电汇凭证") : QStringLiteral("信汇凭证"), bank, 215, 110, wire ? kBlue : kGreen);
    f.title(0, 3.5, 215, wire ? QStringLiteral("电汇凭证") : QStringLiteral("信汇凭证"), QStringLiteral("（回  单）"));
    f.centered(196, 3.5, 8, 8, QStringLiteral("1"), 12, true);
    if (wire) {
        f.checkBox(10, 15, QStringLiteral("普通"));
        f.checkBox(28, 15, QStringLiteral("加急"));
    }
    f.dateLine(78, 13.5, 6, QStringLiteral("委托日期"), 16, false);
    // Builds one party with four 8 mm rows from y = 20: name, account, place and bank. party draws
    // no field in the place row, so the lambda puts its own province and city fields on that third
    // row (y = 36). vx is where the value column starts: x plus the 7 mm side column plus 18 mm of
    // captions.
    auto side = [&](double x, const QString &who, const QString &p, const QString &from, const QString &bankCaption) {
        f.party(x, 20, 99.5, 8, who,
                {QStringLiteral("全称"), QStringLiteral("账号"), from, bankCaption},
                {QStringLiteral("[%1Name]").arg(p), QStringLiteral("[%1BankAcc]").arg(p), QString(),
                 QStringLiteral("[%1BankName]").arg(p)},
                18);
        // The place: province and city of the bank.
        const double vx = x + 7 + 18;
        f.field(QStringLiteral("[%1Sheng]").arg(p), vx + 1, 36.3, 26, 7.4, 10).center = true;
        f.text(vx + 27, 36, 5, 8, QStringLiteral("省"), 9);
        f.field(QStringLiteral("[%1Shi]").arg(p), vx + 33, 36.3, 30, 7.4, 10).center = true;
        f.text(vx + 63, 36, 10, 8, QStringLiteral("市/县"), 9);
    };
    // The 汇款人 side reads the CP columns and the 收款人 side the SP columns. The amount row starts at
    // 52, right under the parties' 4 × 8 mm.
    side(8, QStringLiteral("汇款人"), QStringLiteral("CP"), QStringLiteral("汇出地点"), QStringLiteral("汇出行名称"));
    side(107.5, QStringLiteral("收款人"), QStringLiteral("SP"), QStringLiteral("汇入地点"), QStringLiteral("汇入行名称"));
    f.amountRow(8, 52, 199, 12, QStringLiteral("金额"), 70);
    f.box(8, 64, 199, 32, 0.3);
    f.vline(107.5, 64, 96, 0.3);
    cell(f, 8, 64, 99.5, 8, QStringLiteral("支付密码"), 25, QString());
    f.hline(8, 107.5, 72, 0.2);
    f.text(10, 72.5, 40, 6, QStringLiteral("附加信息及用途："), 9);
    f.field(QStringLiteral("[ZhaiYao]"), 12, 78.5, 93, 16, 10.5).wrap = true;
    f.text(110, 88, 95, 6, QStringLiteral("汇出行签章"), 9, Qt::AlignRight | Qt::AlignVCenter);
    f.text(130, 98, 20, 6, QStringLiteral("复核"), 9);
    f.text(170, 98, 20, 6, QStringLiteral("记账"), 9);
    marginNote(f, 208, 22, 70, QStringLiteral("此联汇出行给汇款人的回单"));
    return f;
}

FormLayout internalTransfer(const QString &bank)
{
    FormLayout f(QStringLiteral("内部转账结算单"), bank, 210, 100, kSlate);
    f.title(0, 3.5, 210, QStringLiteral("内部转账结算单"));
    f.dateLine(78, 13.5, 6, QStringLiteral("填制日期"), 16, false);
    f.party(8, 20, 97, 8, QStringLiteral("付款单位"), {QStringLiteral("名称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[CPName]"), QStringLiteral("[CPBankAcc]"), QStringLiteral("[CPBankName]")});
    f.party(105, 20, 97, 8, QStringLiteral("收款单位"), {QStringLiteral("名称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[SPName]"), QStringLiteral("[SPBankAcc]"), QStringLiteral("[SPBankName]")});
    f.amountRow(8, 44, 194, 12, QStringLiteral("金额"), 68);
    f.box(8, 56, 194, 26, 0.3);
    cell(f, 8, 56, 194, 12, QStringLiteral("付款用途"), 25, QString());
    f.field(QStringLiteral("[ZhaiYao]"), 34.5, 56.5, 166, 11, 10.5).wrap = true;
    f.hline(8, 202, 68, 0.2);
    cell(f, 8, 68, 194, 14, QStringLiteral("备注"), 25, QString());
    f.field(QStringLiteral("[Remark]"), 34.5, 68.5, 166, 13, 10).wrap = true;
    f.text(15, 85, 30, 6, QStringLiteral("单位主管"), 9);
    f.text(65, 85, 30, 6, QStringLiteral("会计"), 9);
    f.text(115, 85, 30, 6, QStringLiteral("复核"), 9);
    f.text(165, 85, 30, 6, QStringLiteral("记账"), 9);
    return f;
}

// A two-column grid of caption-value rows (draft application and commission).
void twoColumns(FormLayout &f, double y, double rowH, const QList<QStringList> &rows)
{
    // Each row gives a caption and value for the left column and, when it has more than two
    // entries, for the right column too, so a row needs two or four entries. The columns are fixed
    // at x = 8, each 97 mm wide with 22 mm captions.
    const double x = 8, w = 194, half = 97;
    f.box(x, y, w, rowH * rows.size(), 0.3);
    f.vline(x + half, y, y + rowH * rows.size(), 0.3);
    for (int i = 0; i < rows.size(); ++i) {
        const double ry = y + i * rowH;
        if (i > 0)
            f.hline(x, x + w, ry, 0.2);
        const QStringList &r = rows.at(i);
        cell(f, x, ry, half, rowH, r.at(0), 22, r.at(1), 10);
        if (r.size() > 2)
            cell(f, x + half, ry, half, rowH, r.at(2), 22, r.at(3), 10);
    }
}

// The drawer's and the bank's part under the amount: instruction, subjects, signatures.
void subjectsFoot(FormLayout &f, double y, double h, const QString &instruction, const QString &seal)
{
    // Draws a box from y, h tall, split at x = 105. On the left are the instruction near the top
    // and the right-aligned seal caption 8 mm above the bottom. On the right are the debit and
    // credit subject fields and the transfer-date line. The signature line sits 1 mm below the
    // box, outside it.
    f.box(8, y, 194, h, 0.3);
    f.vline(105, y, y + h, 0.3);
    f.text(11, y + 2, 90, 6, instruction, 9);
    f.text(11, y + h - 8, 90, 6, seal, 9, Qt::AlignRight | Qt::AlignVCenter);
    f.text(108, y + 1, 24, 6, QStringLiteral("科目(借)"), 8.5);
    f.hline(132, 200, y + 7, 0.2);
    f.field(QStringLiteral("[KMJ]"), 132.5, y + 1.2, 67, 5.6, 10);
    f.text(108, y + 8, 24, 6, QStringLiteral("对方科目(贷)"), 8.5);
    f.hline(132, 200, y + 14, 0.2);
    f.field(QStringLiteral("[KMD]"), 132.5, y + 8.2, 67, 5.6, 10);
    f.text(108, y + 15, 92, 5, QStringLiteral("转账日期          年       月       日"), 8);
    f.text(108, y + h + 1, 94, 6, QStringLiteral("财务主管            复核            经办"), 9);
}

FormLayout draftApplication(const QString &bank)
{
    FormLayout f(QStringLiteral("汇票申请书"), bank, 210, 100, kTeal);
    f.title(0, 3.5, 210, QStringLiteral("汇票申请书"), QStringLiteral("（存  根）"));
    f.centered(192, 3.5, 8, 8, QStringLiteral("1"), 12, true);
    f.dateLine(78, 13.5, 6, QStringLiteral("申请日期"), 16, false);
    // Three 8 mm rows from y = 20 end at 44, where the amount row starts; the foot then runs from
    // 56 to 80.
    twoColumns(f, 20, 8,
               {{QStringLiteral("申请人"), QStringLiteral("[CPName]"), QStringLiteral("收款人"), QStringLiteral("[SPName]")},
                {QStringLiteral("账号或住址"), QStringLiteral("[CPBankAcc]"), QStringLiteral("账号或住址"),
                 QStringLiteral("[SPBankAcc]")},
                {QStringLiteral("用途"), QStringLiteral("[ZhaiYao]"), QStringLiteral("代理付款行"),
                 QStringLiteral("[SPBankName]")}});
    f.amountRow(8, 44, 194, 12, QStringLiteral("汇票金额"), 68, 11, 30);
    subjectsFoot(f, 56, 24, QStringLiteral("上列款项请从我账户内支付"), QStringLiteral("申请人盖章"));
    marginNote(f, 203, 22, 58, QStringLiteral("此联申请人留存"));
    return f;
}

FormLayout collection(const QString &bank)
{
    // A 215 × 110 mm 回单 copy in umber. Here the 付款人 side reads the SP columns and 收款人 the CP
    // columns. Each address row shows a party's province and city as two references in one field,
    // separated by a space.
    FormLayout f(QStringLiteral("委托收款凭证"), bank, 215, 110, kUmber);
    f.title(0, 3.5, 215, QStringLiteral("委托收款凭证"), QStringLiteral("（回  单）"));
    f.centered(196, 3.5, 8, 8, QStringLiteral("1"), 12, true);
    f.dateLine(78, 13.5, 6, QStringLiteral("委托日期"), 16, false);
    f.box(8, 20, 199, 7, 0.3);
    f.text(10, 20, 30, 7, QStringLiteral("业务类型"), 9);
    f.text(30, 20, 40, 7, QStringLiteral("委托收款（"), 9);
    f.checkBox(49, 22, QStringLiteral("邮划、"));
    f.checkBox(64, 22, QStringLiteral("电划）"));
    // The company collects: the customer pays.
    f.party(8, 27, 99.5, 8, QStringLiteral("付款人"),
            {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("地址"), QStringLiteral("开户行")},
            {QStringLiteral("[SPName]"), QStringLiteral("[SPBankAcc]"), QStringLiteral("[SPSheng] [SPShi]"),
             QStringLiteral("[SPBankName]")});
    f.party(107.5, 27, 99.5, 8, QStringLiteral("收款人"),
            {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("地址"), QStringLiteral("开户行")},
            {QStringLiteral("[CPName]"), QStringLiteral("[CPBankAcc]"), QStringLiteral("[CPSheng] [CPShi]"),
             QStringLiteral("[CPBankName]")});
    // The parties' four 8 mm rows run from 27 to 59, where the amount row starts.
    f.amountRow(8, 59, 199, 12, QStringLiteral("金额"), 70);
    f.box(8, 71, 199, 8, 0.3);
    cell(f, 8, 71, 66, 8, QStringLiteral("款项内容"), 16, QStringLiteral("[ZhaiYao]"), 10);
    f.vline(74, 71, 79, 0.2);
    cell(f, 74, 71, 76, 8, QStringLiteral("委托收款凭据名称"), 28, QStringLiteral("[PjZhongLei]"), 10);
    f.vline(150, 71, 79, 0.2);
    cell(f, 150, 71, 57, 8, QStringLiteral("附寄单证张数"), 22, QStringLiteral("[PjPageNum]"), 10);
    f.box(8, 79, 199, 21, 0.3);
    f.vline(74, 79, 100, 0.2);
    f.vline(150, 79, 100, 0.2);
    f.text(10, 79.5, 14, 6, QStringLiteral("备注："), 9);
    f.field(QStringLiteral("[Remark]"), 10, 85, 62, 14, 9).wrap = true;
    f.text(76, 80, 72, 6, QStringLiteral("款项收妥日期"), 9);
    f.text(76, 92, 72, 6, QStringLiteral("年       月       日"), 9, Qt::AlignRight | Qt::AlignVCenter);
    f.text(152, 92, 53, 6, QStringLiteral("收款人开户银行签章"), 8.5, Qt::AlignRight | Qt::AlignVCenter);
    f.text(130, 102, 20, 6, QStringLiteral("复核"), 9);
    f.text(170, 102, 20, 6, QStringLiteral("记账"), 9);
    marginNote(f, 208, 22, 72, QStringLiteral("此联作收款人开户银行给收款人的回单"));
    return f;
}

// bankDraft picks 银行承兑汇票 in indigo, with the 付款行 caption set down a 9 mm column. Otherwise it is
// 商业承兑汇票 in green, with 付款人 over 开户行 across 14 mm. The wave background covers the whole 230 × 105
// mm page.
FormLayout acceptance(const QString &bank, bool bankDraft)
{
    const QString name = bankDraft ? QStringLiteral("银行承兑汇票") : QStringLiteral("商业承兑汇票");
    FormLayout f(name, bank, 230, 105, bankDraft ? kIndigo : kGreen);
    f.waves(0.5, 0.5, 229, 104);
    f.title(0, 3, 230, name);
    f.centered(214, 3, 8, 8, QStringLiteral("2"), 12, true);
    f.dateLine(60, 13, 6, QStringLiteral("出票日期(大写)"), 23, true);
    const QString payer = bankDraft ? QStringLiteral("出票人") : QStringLiteral("付款人");
    f.party(8, 21, 107, 8, payer, {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[CPName]"), QStringLiteral("[CPBankAcc]"), QStringLiteral("[CPBankName]")});
    f.party(115, 21, 107, 8, QStringLiteral("收款人"), {QStringLiteral("全称"), QStringLiteral("账号"), QStringLiteral("开户银行")},
            {QStringLiteral("[SPName]"), QStringLiteral("[SPBankAcc]"), QStringLiteral("[SPBankName]")});
    f.amountRow(8, 45, 214, 12, QStringLiteral("出票金额"), 72, 11, 30);
    f.box(8, 57, 214, 16, 0.3);
    f.vline(115, 57, 73, 0.3);
    f.hline(8, 222, 65, 0.2);
    cell(f, 8, 57, 107, 8, QStringLiteral("汇票到期日(大写)"), 30, QStringLiteral("[HPDaoQiRiDX]"), 10.5);
    cell(f, 8, 65, 107, 8, QStringLiteral("交易合同号码"), 30, QStringLiteral("[HeTongHao]"), 10.5);
    // the paying bank's caption: down the side, or in two lines for the longer one
    const double side = bankDraft ? 9 : 14;
    if (bankDraft) {
        f.vertical(115, 57.5, side, 15, QStringLiteral("付款行"), 7.5);
    } else {
        f.centered(115, 57.5, side, 7.5, QStringLiteral("付款人"), 8);
        f.centered(115, 65, side, 7.5, QStringLiteral("开户行"), 8);
    }
    f.vline(115 + side, 57, 73, 0.2);
    cell(f, 115 + side, 57, 107 - side, 8, QStringLiteral("行号"), 14, QStringLiteral("[CPBankHangHao]"), 10.5);
    cell(f, 115 + side, 65, 107 - side, 8, QStringLiteral("地址"), 14, QStringLiteral("[CPSheng] [CPShi]"), 10);
    f.box(8, 73, 214, 26, 0.3);
    f.vline(115, 73, 99, 0.3);
    f.text(11, 75, 100, 6,
           bankDraft ? QStringLiteral("本汇票请你行承兑，到期无条件付款。") : QStringLiteral("本汇票请予以承兑，于到期日付款。"), 9);
    f.text(11, 91, 100, 6, QStringLiteral("出票人签章"), 9, Qt::AlignRight | Qt::AlignVCenter);
    f.text(118, 75, 100, 6,
           bankDraft ? QStringLiteral("本汇票已经承兑，到期日由本行付款。") : QStringLiteral("本汇票已经承兑，到期无条件支付票款。"), 9);
    f.text(118, 83, 100, 6, bankDraft ? QStringLiteral("承兑行签章") : QStringLiteral("承兑人签章"), 9,
           Qt::AlignRight | Qt::AlignVCenter);
    f.text(118, 91, 60, 6, QStringLiteral("承兑日期        年     月     日"), 8.5);
    f.text(182, 91, 38, 6, QStringLiteral("复核      记账"), 8.5, Qt::AlignRight | Qt::AlignVCenter);
    return f;
}

// A 210 × 125 mm slip in umber: payer rows with 款项来源, the total amount, a table of thirteen
// denominations in two groups, and a foot.
FormLayout cashSlip(const QString &bank)
{
    FormLayout f(QStringLiteral("现金交纳单"), bank, 210, 125, kUmber);
    f.title(0, 3.5, 210, QStringLiteral("现金交纳单"));
    f.dateLine(78, 13.5, 6, QStringLiteral("交款日期"), 16, false);
    f.box(8, 20, 194, 24, 0.3);
    f.vline(120, 20, 44, 0.3);
    const QStringList caps = {QStringLiteral("单位全称"), QStringLiteral("账号"), QStringLiteral("开户银行")};
    const QStringList cols = {QStringLiteral("[CPName]"), QStringLiteral("[CPBankAcc]"), QStringLiteral("[CPBankName]")};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            f.hline(8, 202, 20 + i * 8, 0.2);
        cell(f, 8, 20 + i * 8, 112, 8, caps.at(i), 20, cols.at(i), 10.5);
    }
    cell(f, 120, 20, 82, 8, QStringLiteral("款项来源"), 18, QStringLiteral("[ZhaiYao]"), 10);
    cell(f, 120, 28, 82, 8, QStringLiteral("交款部门"), 18, QString());
    f.amountRow(8, 44, 194, 12, QString(), 68, 11, 20);
    // Denominations: 一百元 to 一元 on the left, 五角 to 一分 on the right.
    static const QStringList names = {
        QStringLiteral("一百元"), QStringLiteral("五十元"), QStringLiteral("二十元"), QStringLiteral("十元"),
        QStringLiteral("五元"),   QStringLiteral("二元"),   QStringLiteral("一元"),   QStringLiteral("五角"),
        QStringLiteral("二角"),   QStringLiteral("一角"),   QStringLiteral("五分"),   QStringLiteral("二分"),
        QStringLiteral("一分")};
    const double top = 56, headH = 7, rowH = 6;
    f.box(8, top, 194, headH + 7 * rowH, 0.3);
    for (int g = 0; g < 2; ++g) {
        const double gx = 8 + g * 97;
        if (g == 1)
            f.vline(gx, top, top + headH + 7 * rowH, 0.3);
        f.spread(gx + 2, top, 14, headH, QStringLiteral("券别"), 9);
        f.vline(gx + 18, top, top + headH + 7 * rowH, 0.2);
        f.spread(gx + 20, top, 14, headH, QStringLiteral("张数"), 9);
        f.vline(gx + 36, top, top + headH + 7 * rowH, 0.2);
        // Each group rules 9 place cells over its last 61 mm. With 9 cells the leftmost header is
        // kPlaces[8], 百.
        f.digitCells(gx + 36, top, 61, headH, top + headH + 7 * rowH, 9);
        f.hline(gx, gx + 97, top + headH, 0.2);
        // The left group takes names 0–6 in seven rows and the right group 7–12 in six, so the
        // right group's seventh row is ruled but empty. n runs from 1 to 13 across both groups and
        // numbers the ZSNum and ZSMoney columns.
        const int first = g == 0 ? 0 : 7;
        const int count = g == 0 ? 7 : 6;
        for (int r = 0; r < 7; ++r) {
            const double ry = top + headH + r * rowH;
            if (r > 0)
                f.hline(gx, gx + 97, ry, 0.15);
            if (r >= count)
                continue;
            const int n = first + r + 1;
            f.spread(gx + 2, ry, 14, rowH, names.at(n - 1), 9);
            FormField &num = f.field(QStringLiteral("[ZSNum%1]").arg(n), gx + 19, ry + 0.3, 16, rowH - 0.6, 10);
            num.right = true;
            // The notes and coins counted are 人民币: their rows keep "￥".
            f.digits(QStringLiteral("ZSMoney%1").arg(n), gx + 36, ry, 61, rowH, 9, 10).currency = QStringLiteral("￥");
        }
    }
    const double foot = top + headH + 7 * rowH; // 105
    f.box(8, foot, 194, 11, 0.3);
    f.vline(105, foot, foot + 11, 0.3);
    f.text(11, foot, 90, 11, QStringLiteral("本交纳单现金，业已如数交讫"), 9);
    f.text(108, foot, 92, 11, QStringLiteral("(银行现金收讫)  出纳员(私章)"), 9);
    f.text(20, foot + 12, 30, 6, QStringLiteral("代  理"), 9);
    f.text(120, foot + 12, 30, 6, QStringLiteral("申请人"), 9);
    return f;
}

// A 210 × 100 mm 存根 copy in purple. The third row's 兑付地点 gets no value. Its province and city
// fields are placed on that row (y = 36) from x = 31.5, which is 8 + 22 mm of caption + 1.5 mm,
// the same inset cell gives to values.
FormLayout draftCommission(const QString &bank)
{
    FormLayout f(QStringLiteral("汇票委托书"), bank, 210, 100, kPurple);
    f.title(0, 3.5, 210, QStringLiteral("汇票委托书"), QStringLiteral("（存  根）"));
    f.centered(192, 3.5, 8, 8, QStringLiteral("1"), 12, true);
    f.dateLine(78, 13.5, 6, QStringLiteral("委托日期"), 16, false);
    twoColumns(f, 20, 8,
               {{QStringLiteral("汇款人"), QStringLiteral("[CPName]"), QStringLiteral("收款人"), QStringLiteral("[SPName]")},
                {QStringLiteral("账号或住址"), QStringLiteral("[CPBankAcc]"), QStringLiteral("账号或住址"),
                 QStringLiteral("[SPBankAcc]")},
                {QStringLiteral("兑付地点"), QString(), QStringLiteral("兑付行"), QStringLiteral("[SPBankName]")}});
    // The place of the paying bank: province and city.
    f.field(QStringLiteral("[SPSheng]"), 31.5, 36.3, 26, 7.4, 10).center = true;
    f.text(58, 36, 5, 8, QStringLiteral("省"), 9);
    f.field(QStringLiteral("[SPShi]"), 63, 36.3, 28, 7.4, 10).center = true;
    f.text(91, 36, 10, 8, QStringLiteral("市/县"), 9);
    f.box(8, 44, 194, 8, 0.3);
    cell(f, 8, 44, 194, 8, QStringLiteral("汇款用途"), 22, QStringLiteral("[ZhaiYao]"), 10);
    f.amountRow(8, 52, 194, 12, QStringLiteral("汇款金额"), 68, 11, 30);
    subjectsFoot(f, 64, 22, QStringLiteral("上列款项请从我账户内支付"), QStringLiteral("委托人盖章"));
    marginNote(f, 203, 22, 58, QStringLiteral("此联委托人留存"));
    return f;
}

} // namespace

// Builds all fourteen forms for one bank in a fixed order. The bank name only enters the drawn
// headings and stubs, never the template names.
QList<FormLayout> bankForms(const QString &bank)
{
    return {cheque(bank, true),        cheque(bank, false),       depositSlip(bank, false),
            depositSlip(bank, true),   transfer(bank, false),     transfer(bank, true),
            draftApplication(bank),    internalTransfer(bank),    acceptance(bank, false),
            acceptance(bank, true),    collection(bank),          cashSlip(bank),
            creditVoucher(bank),       draftCommission(bank)};
}

// Template names do not depend on the bank, so this builds the forms for the name 银行 and keeps
// only their template names, in bankForms order.
QStringList formNames()
{
    QStringList names;
    for (const FormLayout &f : bankForms(QStringLiteral("银行")))
        names << f.templateName;
    return names;
}
