#pragma once
// Bill report templates: the model and its file format.
//
// A template describes one printed page laid over a bank's pre-printed form.
// It is a UTF-8 JSON file kept under the template's ".rmf" name. Every length is
// in millimetres, measured from the top-left corner of the page; fractions are
// allowed (0.1 mm is the designer's finest step).
//
// Top level:
//   "format"   "qxpd-report"   (required; anything else is not a template)
//   "version"  1               (required; newer versions are refused)
//   "page"     {"width": mm, "height": mm}   (required, each 10..2000)
//   "items"    [item, ...]     drawn in this order: later items lie on top
//
// Every item:
//   "name"     unique name within the template (required, non-empty).
//              The scanned blank form is the picture named "Picture1": the
//              preview can hide it and a direct print never prints it.
//   "kind"     "text" | "digits" | "picture" | "line" | "box"   (required)
//   "x","y","w","h"   position and size in mm (required; w, h >= 0)
//   "visible"  true (default) | false
//
// Items that draw characters ("text" and "digits") also take:
//   "font"     {"family": "宋体", "size": 10.5, "bold": false, "italic": false,
//               "underline": false}
//              family: a font family name; "宋体" and "黑体" (also "SimSun",
//              "SimHei") are mapped to the installed CJK fonts. size in points
//              (10.5 is the Chinese size 五号). Defaults as shown.
//   "color"    "#rrggbb", default "#000000"
//   "align"    "left" (default) | "center" | "right"      horizontal, in the box
//   "valign"   "top" | "middle" (default) | "bottom"      vertical, in the box
//   "spacing"  extra space between characters in mm, default 0
//
// "text": a text drawn in its box.
//   "text"     the text to print. A column of the bill's one-row dataset is
//              written in square brackets: "[CPName]" prints that column's value,
//              "人民币[DaxieJiner]" prints literal text and the value together. Any
//              number of columns may appear; column names ignore letter case.
//              "[[" prints a literal "[", "]]" a literal "]". A column the
//              dataset does not have is an error when the report is prepared.
//   "format"   optional, applied to every column value in the text:
//                "date:<pattern>"   the value is a date (a date value or text such
//                                   as "2008-01-31"); pattern letters: yyyy, yy,
//                                   M, MM, d, dd; any other character is printed
//                                   as it stands: "date:yyyy年M月d日", "date:MM".
//                "number:<pattern>" the value is a number, rounded half away from
//                                   zero on its decimal text; the pattern is
//                                   optional literal prefix, "0" or "#,##0"
//                                   (thousands separators), optionally "." with
//                                   one "0" per decimal, optional literal suffix:
//                                   "number:#,##0.00", "number:¥0.00", "number:0".
//                                   A "¤" in prefix or suffix prints the sign of
//                                   the report's currency (the bill's currency):
//                                   "number:¤#,##0.00".
//              Without a format a date prints as "yyyy-MM-dd", a number in its
//              shortest form, an empty (NULL) value as nothing.
//   "wrap"     false (default) | true: break long text into lines within the box
//   A text stays inside its box. When it does not fit at the item's font size,
//   the font is made smaller step by step (0.5 pt) down to 7 pt; a text that
//   still does not fit is broken into lines at the box's width (at the largest
//   size at which the lines fit the box's height); what then still does not fit
//   is cut off at the box's edge. The designer shows the same.
//
// "digits": an amount written one digit per cell, as in the amount boxes of a
// bank form (亿 千 百 十 万 千 百 十 元 角 分).
//   "field"    column holding the amount (required)
//   "cells"    number of cells (required, 1..20); the last cell is 分, the one
//              before it 角, then 元 and up
//   "pitch"    cell width in mm (required, > 0). The cells lie right-aligned in
//              the box: the 分 cell ends at x + w. Each digit is centred in its cell.
//   "currency" text put in the cell before the first digit; default "" (none).
//              "¤" prints the sign of the report's currency (the bill's
//              currency: "￥" for 人民币, "HK$" for 港币); any other text is the
//              item's own sign, printed whatever the currency ("¥"). It takes a
//              cell of its own, and is left out when the digits need every cell:
//              an 11-cell item prints 999999999.99 without a sign.
//   Amounts below 1 print from the 元 cell ("¥" "0" "5" "0" for 0.50). A NULL or
//   zero amount prints nothing. An amount (with its minus sign) that needs more
//   cells than the item has is an error when the report is prepared: a bill
//   never prints a truncated amount.
//
// "picture": an image file (PNG, JPEG, BMP) stretched over the box.
//   "file"     file name relative to the template's folder, normally beside it
//              ("现金支票.png"); absolute names and ".." are refused.
//   "keepAspect" false (default) | true: fit inside the box keeping proportions,
//              centred.
//   A visible picture whose file is missing or unreadable is an error when the
//   report is prepared.
//
// "line": a straight line from (x, y) to (x + w, y + h); w = 0 gives a vertical
// and h = 0 a horizontal line.
// "box": the outline of the rectangle (x, y, w, h).
//   "width"    pen width in mm, default 0.2
//   "color"    "#rrggbb", default "#000000"
//
// Unknown members are ignored (so that a later version can add some). A file
// that is missing, not JSON, not of this format, or whose items break the rules
// above gives an AppError naming the file and the fault.
//
// A small example, a cheque's payee, date and amount over its scanned form:
//
//   {
//     "format": "qxpd-report", "version": 1,
//     "page": {"width": 240, "height": 80},
//     "items": [
//       {"name": "Picture1", "kind": "picture", "x": 0, "y": 0, "w": 240, "h": 80,
//        "file": "转帐支票.png"},
//       {"name": "Memo1", "kind": "text", "x": 95, "y": 14, "w": 60, "h": 5,
//        "text": "[CPDateYear]", "font": {"family": "宋体", "size": 10.5},
//        "spacing": 1.2},
//       {"name": "Memo2", "kind": "text", "x": 95, "y": 21, "w": 80, "h": 5,
//        "text": "[SPName]"},
//       {"name": "Memo3", "kind": "text", "x": 100, "y": 28, "w": 70, "h": 10,
//        "text": "人民币[DaxieJiner]", "wrap": true, "font": {"size": 9}},
//       {"name": "Memo4", "kind": "text", "x": 20, "y": 60, "w": 40, "h": 5,
//        "text": "[CPDate]", "format": "date:yyyy年M月d日"},
//       {"name": "Digits1", "kind": "digits", "x": 176, "y": 29, "w": 54, "h": 7,
//        "field": "XiaoxieJiner", "cells": 12, "pitch": 4.5, "currency": "¤",
//        "align": "center", "font": {"family": "黑体", "size": 12}},
//       {"name": "Line1", "kind": "line", "x": 10, "y": 70, "w": 50, "h": 0,
//        "width": 0.3}
//     ]
//   }

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QImage;
class SafeDir;
class QJsonObject;

struct ReportFont
{
    QString family = QStringLiteral("宋体");
    double size = 10.5; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont &) const = default;
};

struct ReportItem
{
    enum Kind { Text, Digits, Picture, Line, Box };
    enum HAlign { Left, Center, Right };
    enum VAlign { Top, Middle, Bottom };

    QString name;
    Kind kind = Text;
    QRectF rect;          // mm: x, y, w, h
    bool visible = true;

    // text and digits
    ReportFont font;
    QColor color = Qt::black;
    HAlign align = Left;
    VAlign valign = Middle;
    double spacing = 0;   // mm between characters

    // text
    QString text;         // literal text with [Column] references
    QString format;       // "", "date:...", "number:..."
    bool wrap = false;

    // digits
    QString field;
    int cells = 0;
    double pitch = 0;     // mm
    QString currency;

    // picture
    QString file;         // relative to the template's folder
    bool keepAspect = false;

    // line and box
    double lineWidth = 0.2; // mm

    // Columns the item reads ("text": every [Column] reference; "digits": field).
    QStringList columns() const;

    bool operator==(const ReportItem &) const = default;

    static QString kindName(Kind k);
};

class ReportTemplate
{
public:
    ReportTemplate() = default;

    // Reads a template file; the picture files are resolved against its folder.
    // Throws AppError naming the file when it is missing, unreadable or not a
    // valid template.
    //
    // A template below the program folder is reached from the program folder
    // down, folder by folder, never through a link (Report/ itself, a bank's
    // folder, the file); any other template from its own folder. Its pictures
    // are reached the same way, and saving writes the same way. Only a regular
    // file is read (a named pipe or a device is refused, never waited on), a
    // template up to MaxFileSize, a picture up to MaxPictureSize.
    static ReportTemplate load(const QString &path);
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr qint64 MaxPictureSize = 32 * 1024 * 1024;
    // Parses template text; 'origin' names the file in error messages.
    static ReportTemplate fromJson(const QByteArray &json, const QString &origin);

    // Writes the template atomically: the old file stays intact when writing fails
    // (throws AppError naming the file).
    void save(const QString &path) const;
    QByteArray toJson() const;

    // Checks the rules of the format; throws AppError naming 'origin' and the item.
    void validate(const QString &origin) const;

    QSizeF pageSize; // mm
    QList<ReportItem> items;
    QString fileName; // where it was loaded from or last saved to; empty for a new one

    // The folder picture files are resolved against (the template's folder).
    QString folder() const;
    // Absolute path of a picture item's file.
    QString picturePath(const ReportItem &item) const;
    // The picture of an item, read as above; a null image when it cannot be
    // read, and *why the reason.
    QImage picture(const ReportItem &item, QString *why) const;
    // The template's folder, opened as load() opens it (raises AppError).
    SafeDir openFolder() const;

    // The item with that name (exact), or null.
    ReportItem *item(const QString &name);
    const ReportItem *item(const QString &name) const;
    int indexOf(const QString &name) const;

    // A name not used yet: prefix followed by the first free number ("Memo3").
    QString freeName(const QString &prefix) const;

    bool operator==(const ReportTemplate &o) const { return pageSize == o.pageSize && items == o.items; }
};
