#pragma once
// A grid's rows written to an Excel workbook (.xls): the columns the grid shows,
// in screen order, with their captions as the header row and their widths, and
// every row of the dataset: numbers as numbers, dates as dates, text as text; a
// field with a get-text hook gives its display text. DataGrid::exportToXls
// names the columns.
#include <QList>
#include <QString>

class ClientDataSet;

namespace GridExport {

struct Column
{
    QString fieldName; // a column whose field the dataset lacks keeps only its header
    QString caption;
    int width = 0;
};

// Writes the workbook to fileName on sheet sheetName ("Sheet1" when empty); no
// dataset, or a closed one, writes the header row only. Throws AppError when the
// rows do not fit a sheet or the file cannot be written.
void writeXls(ClientDataSet *dataSet, const QList<Column> &columns, const QString &fileName,
              const QString &sheetName = QString());

} // namespace GridExport
