/*
 * Reads the first sheet of an .xls file by running an embedded Python script under python3. The
 * script prints the sheet as JSON on standard output, and this code turns that JSON into an
 * XlsSheet. If python3 is not found, does not finish within 60 seconds, or exits with a non-zero
 * code, the result stays empty except for error, which holds the reason and any standard error
 * text. The script and the C++ side agree on the type codes of XlsCell::Type and on the keys t, v
 * and b for each cell; dates travel as lists of six numbers.
 */
#include "support/xlsreader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

// For each cell the script writes its xlrd type, its value and whether its font is bold. Date
// cells become year, month, day, hour, minute, second lists read with the workbook's date mode.
// Column widths are divided by 256 into characters, and -1 marks a column that has no width
// record.
static const char *readerScript = R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        value = cell.value
        if cell.ctype == xlrd.XL_CELL_DATE:
            value = list(xlrd.xldate_as_tuple(cell.value, book.datemode))
        xf = book.xf_list[sheet.cell_xf_index(r, c)]
        bold = bool(book.font_list[xf.font_index].bold)
        row.append({"t": cell.ctype, "v": value, "b": bold})
    rows.append(row)
widths = []
for c in range(sheet.ncols):
    info = sheet.colinfo_map.get(c)
    widths.append(info.width / 256.0 if info else -1)
print(json.dumps({"sheets": book.nsheets, "name": sheet.name, "rows": rows, "widths": widths}))
)PY";

XlsSheet readXlsFirstSheet(const QString &path)
{
    XlsSheet out;
    // The distribution's python has the distribution's xlrd.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // The PATH search runs only when /usr/bin holds no python3.
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        out.error = QStringLiteral("python3 not found");
        return out;
    }
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(readerScript), path});
    // A timeout and a non-zero exit are both reported as an xlrd failure, followed by whatever the
    // script wrote to standard error.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        out.error = QStringLiteral("xlrd failed: ") + QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    // Output that is not a JSON object gives an empty object, so sheetCount stays 0, the lists
    // stay empty and error stays empty.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    out.sheetCount = o.value("sheets").toInt();
    out.name = o.value("name").toString();
    for (const QJsonValue &rv : o.value("rows").toArray()) {
        QList<XlsCell> row;
        for (const QJsonValue &cv : rv.toArray()) {
            const QJsonObject c = cv.toObject();
            XlsCell cell;
            cell.type = c.value("t").toInt();
            cell.bold = c.value("b").toBool();
            const QJsonValue v = c.value("v");
            if (cell.type == XlsCell::Date) {
                const QJsonArray a = v.toArray();
                // xldate_as_tuple gives six numbers, read in order into the date and the time. A
                // date-only cell has three zeros for its time, so it reads at midnight.
                cell.value = QDateTime(QDate(a[0].toInt(), a[1].toInt(), a[2].toInt()),
                                       QTime(a[3].toInt(), a[4].toInt(), a[5].toInt()));
            } else if (cell.type == XlsCell::Number) {
                cell.value = v.toDouble();
            } else if (cell.type == XlsCell::Bool) {
                // xlrd gives booleans as the numbers 0 and 1, so any non-zero value reads as true.
                cell.value = v.toInt() != 0;
            } else {
                // Text, empty, blank and error cells keep the JSON value as it arrived: a string
                // for text, a number for an error code.
                cell.value = v.toVariant();
            }
            row << cell;
        }
        out.rows << row;
    }
    // Widths are taken as given, so -1 stays for columns that have no width record.
    for (const QJsonValue &w : o.value("widths").toArray())
        out.columnWidths << w.toDouble();
    return out;
}
