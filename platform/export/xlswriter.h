#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>

// A one-sheet Excel 97-2003 workbook (.xls): BIFF8 records in the "Workbook"
// stream of an OLE2 compound file. Text cells are written as text (shared
// string table), numbers as numbers, dates as date serials shown
// "yyyy-mm-dd", booleans as booleans; null values leave the cell empty.
class XlsWriter
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    explicit XlsWriter(const QString &sheetName = QStringLiteral("Sheet1"));

    // Sets a cell; throws AppError outside the sheet's bounds.
    void setCell(int row, int column, const QVariant &value);
    // Marks a cell as a header cell (bold).
    void setHeaderCell(int row, int column, const QString &text);
    // Column width in screen pixels (converted to character units).
    void setColumnWidth(int column, int pixels);

    // The BIFF8 workbook stream.
    QByteArray workbookStream() const;
    // Writes the compound file; an existing file is replaced only when the whole
    // file was written. Throws AppError naming the file on failure.
    void save(const QString &fileName) const;

private:
    struct Cell
    {
        QVariant value;
        bool header = false;
    };
    QString m_sheetName;
    std::map<std::pair<int, int>, Cell> m_cells; // (row, column), row-major order
    std::map<int, int> m_widths;                  // column -> pixels
};
