#pragma once
// A Qt item model over a client dataset: one row per visible row, one column per
// field (or the chosen fields). Display text comes through the fields' get-text hooks;
// edits go through the dataset (edit, set, post). The model follows the dataset's
// signals; the current index of a view can follow the dataset's cursor.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include "clientdataset.h"

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);
    explicit DataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    void setDataSet(ClientDataSet *dataSet);     // shows another dataset (nullptr: none)
    ClientDataSet *dataSet() const;              // the dataset shown
    void setColumns(const QStringList &fieldNames); // shows these fields in this order; empty = every visible field
    QStringList columns() const;                 // the fields shown
    Field *fieldForColumn(int column) const;     // field of a column; nullptr when out of range
    int columnForField(const QString &fieldName) const; // column of a field (name without regard to case); -1 if not shown
    void setReadOnly(bool r);                    // refuses edits through the model (grids that only show)
    bool isReadOnly() const;                     // true when edits are refused

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;   // DisplayRole: display text; EditRole: value
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override; // moves, edits and sets the field
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;   // display labels
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuildColumns();
    QPointer<ClientDataSet> m_ds;
    QStringList m_requested;
    QList<int> m_columns; // field index per column
    int m_rowCount = 0;   // rows announced to views
    bool m_readOnly = false;
};
