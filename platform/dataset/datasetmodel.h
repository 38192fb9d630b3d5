#pragma once
// A Qt item model over a client dataset: one row per visible row, one column per
// field (or the chosen fields). Display text comes through the fields' get-text hooks;
// edits go through the dataset (edit, set, post). The model follows the dataset's
// signals; the current row of a table view can follow the dataset's cursor and move it.
//
// Rows are followed by their identity (the dataset's bookmark), never by their
// position: when the dataset rebuilds its rows (a post into an index or a filter,
// a sort, a filter, a cancel of all updates) the model tells its views which rows
// went, which came and where the others moved, so a view's current cell, its
// selection and an open cell editor stay on their record. Only a load of other
// rows or other fields resets the model.
#include <QAbstractTableModel>
#include <QHash>
#include <vector>
#include <QPointer>
#include <QStringList>

#include "dataset/clientdataset.h"

class QTableView;

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);
    explicit DataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    void setDataSet(ClientDataSet *dataSet);     // shows another dataset (nullptr: none); forgets header settings
    ClientDataSet *dataSet() const;              // the dataset shown
    void setColumns(const QStringList &fieldNames); // shows these fields in this order; empty = every visible field
    QStringList columns() const;                 // the fields shown
    // With no chosen columns, every field is a column, hidden ones too, so that a
    // column's number is its field's position (for a view that hides columns itself).
    void setHiddenFieldsIncluded(bool included);
    bool hiddenFieldsIncluded() const;
    Field *fieldForColumn(int column) const;     // field of a column; nullptr when out of range
    int columnForField(const QString &fieldName) const; // column of a field (name without regard to case); -1 if not shown
    void setReadOnly(bool r);                    // refuses edits through the model (grids that only show)
    bool isReadOnly() const;                     // true when edits are refused

    // The header of a column: its own caption instead of the field's display label,
    // and its alignment. Both are kept by field name, so a reload with the same
    // fields keeps them.
    void setHeaderCaption(int column, const QString &caption);
    QString headerCaption(int column) const;     // the caption shown; empty when out of range
    void setHeaderAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment headerAlignment(int column) const; // 0 while none was set
    void clearHeaderSettings();                  // back to display labels and the view's alignment
    // Numbers of a column shown with a fixed number of decimals (-1: as stored).
    // Kept by field name, as the header settings; the value itself is unchanged.
    void setDecimals(int column, int decimals);
    int decimals(int column) const;

    // Lets a table view keep its current row on the dataset's cursor, and moves the
    // cursor to the row made current in the view (nullptr: none). Call it after the
    // view was given this model.
    void setCursorView(QTableView *view);
    // Puts the view's current index on the cursor's row: same column, else the
    // column the view was last in, else the first column on screen.
    void showCursorRow();
    // The fields that name a record (names separated by ';'). With them, a load
    // of other rows (a refresh) puts the cursor back on the record that was
    // current, found by these fields' values; without them the cursor stays
    // where the load put it.
    void setKeyFieldNames(const QString &names);
    QString keyFieldNames() const;
    // The dataset's row shown at a model row (-1 when none).
    int dataSetRow(int modelRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;   // DisplayRole: display text; EditRole: value
    // Moves, edits and sets the field; an empty value clears a field that holds no text.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;   // captions and alignment
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuildColumns();
    void resetColumns();
    void syncRows();
    void readRowIds(QVector<qint64> &ids) const;
    void moveCursorToView();
    void rememberCurrentKey();
    void restoreCurrentKey();
    QString headerKey(int column) const;
    QPointer<ClientDataSet> m_ds;
    QPointer<QTableView> m_view;
    QMetaObject::Connection m_resetConnection;
    QMetaObject::Connection m_columnConnection;
    QStringList m_requested;
    QStringList m_fieldNames; // the dataset's fields when the columns were built
    QList<int> m_columns; // field index per column
    QVector<qint64> m_ids; // identity of each row announced to views, in order
    // While the rows are being brought in line with the dataset, the model's rows
    // differ from the dataset's: data is read through the identity.
    bool m_inTransition = false;
    // More runs of rows gone and come than this are told as one layout change.
    static constexpr int ScatteredRuns = 16;
    // Positions by row identity: a table over the range of the ids when they lie
    // close together (the rows of one load have consecutive ids), a hash otherwise.
    class RowsById
    {
    public:
        RowsById() = default;
        explicit RowsById(const QVector<qint64> &ids) { assign(ids); }
        void assign(const QVector<qint64> &ids); // the id at i is at position i
        int value(qint64 id) const;              // -1 when absent
        bool contains(qint64 id) const { return value(id) >= 0; }
        void clear();

    private:
        qint64 m_base = 0;
        std::vector<int> m_table;
        QHash<qint64, int> m_hash;
    };
    RowsById m_dataSetRows; // identity -> dataset row, during a transition
    void relayout(const QVector<qint64> &ids, const RowsById &rowOf);
    bool m_readOnly = false;
    bool m_allFields = false;
    bool m_syncing = false; // the view and the cursor are being brought together
    int m_lastColumn = -1;  // the column the view's current cell was last in
    QString m_keyFieldNames;
    QVariantList m_currentKey; // key values of the current record (with key fields)
    QHash<QString, QString> m_captions;          // by field name in lower case
    QHash<QString, Qt::Alignment> m_alignments;  // by field name in lower case
    QHash<QString, int> m_decimals;              // by field name in lower case
};
