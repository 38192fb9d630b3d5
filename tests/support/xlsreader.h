#pragma once
// Reads an .xls file back with an independent reader (python3-xlrd), so tests
// check exported workbooks against something other than our own writer.
#include <QString>
#include <QVariant>

struct XlsCell
{
    enum Type { Empty = 0, Text = 1, Number = 2, Date = 3, Bool = 4, Error = 5, Blank = 6 };
    int type = Empty;
    QVariant value;     // text, number, bool; dates as QDateTime
    bool bold = false;
};

struct XlsSheet
{
    QString error;      // empty when the file was read
    int sheetCount = 0;
    QString name;
    QList<QList<XlsCell>> rows;
    QList<double> columnWidths; // in characters, one per column read back

    const XlsCell cell(int r, int c) const
    {
        return r < rows.size() && c < rows.at(r).size() ? rows.at(r).at(c) : XlsCell();
    }
};

XlsSheet readXlsFirstSheet(const QString &path);
