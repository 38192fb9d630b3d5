/*
 * Turns a dataset into a row lookup that reads the current row at each call: no value for an
 * inactive or missing dataset or an unknown column, NULL for an empty one.
 */
#include "report/reportdataset.h"

#include "dataset/clientdataset.h"

ReportRowLookup reportRowFromDataSet(const ClientDataSet *dataSet)
{
    return [dataSet](const QString &column) -> std::optional<QVariant> {
        if (!dataSet || !dataSet->isActive())
            return std::nullopt;
        const Field *field = dataSet->findField(column);
        if (!field)
            return std::nullopt;
        if (dataSet->isEmpty())
            return QVariant();
        return field->value();
    };
}
