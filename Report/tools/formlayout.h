#pragma once
// One blank bank form as the generator draws it: the printed lines, boxes and
// captions of the form (its background picture) and the places where the bill's
// values are written (the template's items). Every length is in millimetres from
// the top-left corner of the page.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

struct FormFont
{
    double size = 9; // points
    bool bold = false;
};

// Something printed on the blank form.
struct FormMark
{
    enum Kind { Line, DashedLine, Box, FilledBox, Text, SpreadText, VerticalText, CheckBox, Waves };
    Kind kind = Line;
    QRectF rect;        // Line: from topLeft to bottomRight
    QString text;
    FormFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double width = 0.25; // pen width
    QColor color;        // invalid: the form's ink
};

// A value of the bill written onto the form.
struct FormField
{
    enum Kind { Text, Digits };
    Kind kind = Text;
    QString name;
    QRectF rect;
    QString text;    // "[Column]" references and literal text
    QString format;  // "date:..." / "number:..."
    double size = 10.5;
    bool bold = false;
    bool center = false;
    bool right = false;
    bool wrap = false;
    double spacing = 0;
    // digits
    QString column;
    int cells = 0;
    double pitch = 0;
    QString currency;
};

class FormLayout
{
public:
    FormLayout(const QString &templateName, const QString &bank, double widthMm, double heightMm, QColor ink);

    QString templateName; // "转帐支票"
    QString bank;         // head-office bank, its folder under Report/
    QSizeF page;
    QColor ink;
    QList<FormMark> marks;
    QList<FormField> fields;

    // The background picture's file name, beside the template.
    QString pictureFile() const { return templateName + QStringLiteral(".png"); }

    // --- printed form ---
    void line(double x1, double y1, double x2, double y2, double width = 0.25);
    void hline(double x1, double x2, double y, double width = 0.25) { line(x1, y, x2, y, width); }
    void vline(double x, double y1, double y2, double width = 0.25) { line(x, y1, x, y2, width); }
    void dashed(double x1, double y1, double x2, double y2);
    void box(double x, double y, double w, double h, double width = 0.35);
    void tint(double x, double y, double w, double h, QColor c);
    void text(double x, double y, double w, double h, const QString &t, double size = 9,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false);
    void centered(double x, double y, double w, double h, const QString &t, double size = 9, bool bold = false)
    {
        text(x, y, w, h, t, size, Qt::AlignCenter, bold);
    }
    // Characters spread evenly over the width, as form captions are printed ("全   称").
    void spread(double x, double y, double w, double h, const QString &t, double size = 9, bool bold = false);
    // One character a line, spread over the height ("出票人" down the side of a block).
    void vertical(double x, double y, double w, double h, const QString &t, double size = 9);
    void checkBox(double x, double y, const QString &caption, double size = 8);
    // A light security pattern of waves over the rectangle.
    void waves(double x, double y, double w, double h);
    // Place names over a row of amount cells, with the cell lines down to 'bottom'.
    void digitCells(double x, double y, double w, double headH, double bottom, int cells);

    // --- bill values ---
    FormField &field(const QString &text, double x, double y, double w, double h, double size = 10.5);
    FormField &dateField(const QString &column, const QString &pattern, double x, double y, double w, double h,
                         double size = 10.5);
    FormField &digits(const QString &column, double x, double y, double w, double h, int cells, double size = 11);

    // --- common blocks ---
    // Title: bank name and form name centred over [x, x + w], with the copy's name after it.
    void title(double x, double y, double w, const QString &formName, const QString &copy = QString(),
               double size = 16);
    // "yyyy 年 mm 月 dd 日" written into the gaps of a printed "年 月 日" line, starting at x.
    void dateLine(double x, double y, double h, const QString &caption, double captionW, bool capital,
                  const QString &column = QStringLiteral("CPDate"));
    // A party block: side caption down the left, rows of caption and value.
    void party(double x, double y, double w, double rowH, const QString &side, const QStringList &captions,
               const QStringList &values, double captionW = 18);
    // Amount row: captions, the amount in words, and the digit cells at the right.
    void amountRow(double x, double y, double w, double h, const QString &caption, double digitsW,
                   int cells = 11, double captionW = 28);

    // Paints the printed form onto a painter whose unit is one millimetre.
    void paint(QPainter &p) const;

private:
    QString freeName(const QString &prefix) const;
};

// Every form of one head-office bank: the fourteen templates.
QList<FormLayout> bankForms(const QString &bank);
// The fourteen template names.
QStringList formNames();
