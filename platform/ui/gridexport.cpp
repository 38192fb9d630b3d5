/*
 * Fills one sheet of an XlsWriter from a ClientDataSet and saves it. Row 0 holds each column's
 * caption, and the column's width is set beside it; data rows start at row 1 and are filled column
 * by column. A field with a get-text hook gives its display text; any other field gives a cell
 * typed by its data type.
 */
#include "ui/gridexport.h"

#include "dataset/clientdataset.h"
#include "export/xlswriter.h"
#include "system/apperror.h"

void GridExport::writeXls(ClientDataSet *ds, const QList<Column> &cols, const QString &fileName, const QString &sheetName)
{
    XlsWriter w(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName);
    for (int i = 0; i < cols.size(); ++i) {
        w.setHeaderCell(0, i, cols.at(i).caption);
        w.setColumnWidth(i, cols.at(i).width);
    }
    if (ds && ds->isActive()) {
        const int rows = ds->recordCount();
        // The header takes one row, so rows + 1 must fit: with a limit of M, M - 1 records pass
        // and M records throw; the message reports M - 1.
        if (rows + 1 > XlsWriter::MaxRows)
            throw AppError(QStringLiteral("记录数 %1 超出 Excel 文件的行数上限 %2。").arg(rows).arg(XlsWriter::MaxRows - 1));
        for (int i = 0; i < cols.size(); ++i) {
            Field *f = ds->findField(cols.at(i).fieldName);
            if (!f)
                continue;
            const int fi = f->index();
            for (int r = 0; r < rows; ++r) {
                // Checked before the Null test, so a hooked field writes its display text even for
                // a Null value.
                if (f->hasOnGetText()) {
                    w.setCell(r + 1, i, ds->displayTextAt(r, fi));
                    continue;
                }
                const QVariant v = ds->valueAt(r, fi);
                if (v.isNull()) // Null and not assigned leave the cell empty
                    continue;
                switch (f->dataType()) {
                case FieldType::Integer:
                    w.setCell(r + 1, i, v.toLongLong());
                    break;
                case FieldType::Float:
                    w.setCell(r + 1, i, v.toDouble());
                    break;
                case FieldType::Boolean:
                    w.setCell(r + 1, i, v.toBool());
                    break;
                case FieldType::Date:
                    w.setCell(r + 1, i, v.toDate());
                    break;
                case FieldType::DateTime:
                    w.setCell(r + 1, i, v.toDateTime());
                    break;
                // Blob values leave the cell empty, as Null does.
                case FieldType::Blob:
                    break;
                case FieldType::String:
                    w.setCell(r + 1, i, v.toString());
                    break;
                }
            }
        }
    }
    w.save(fileName);
}
