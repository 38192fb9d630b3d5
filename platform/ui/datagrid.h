#pragma once
// The grid of the system: a table view over a client dataset with captions,
// hidden columns, best fit, an optional footer that counts the rows, a stored
// layout, a double-click signal for the whole data area and export to .xls.
// Every list, picker and query window shows its rows through it. Its cell
// editors are grideditors.h, its export gridexport.h.
#include "ui/grideditors.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class ClientDataSet;
class QAbstractItemModel;

class QMenu;
class QTableView;
class DataGridDelegate;
class DataGridFooter;
class DataSetModel;

class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    QTableView *view() const;
    QAbstractItemModel *model() const;

    // Shows a dataset (nullptr: none) and rebuilds the columns from its fields.
    void setDataSet(ClientDataSet *dataSet);
    ClientDataSet *dataSet() const;

    // One column per field, in field order, shown as the field's Visible flag
    // says, captioned with the field's display label. Runs on its own when the
    // dataset's fields change.
    void rebuildColumns();

    // Columns are addressed by their position in field order (the logical index).
    int columnCount() const;
    int columnForField(const QString &fieldName) const; // -1 when there is none
    QString columnFieldName(int column) const;
    QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString &caption);
    bool isColumnVisible(int column) const;
    // Shows or hides a column; the column of a field whose Visible flag is off
    // cannot be shown.
    void setColumnVisible(int column, bool visible);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // Position on screen (0 = leftmost) and moving a column there.
    int columnPosition(int column) const;
    void moveColumn(int column, int position);
    // Visible columns from left to right.
    QList<int> visibleColumns() const;
    // Centres the header of one column or of all (column -1).
    void setHeaderCentered(int column, bool centered = true);
    bool isHeaderCentered(int column) const;
    void setHeaderHeight(int height);

    // Fits every column to its content and caption.
    void bestFit();
    // Columns share the grid's width (and follow it) while on.
    void setColumnAutoWidth(bool on);
    bool columnAutoWidth() const;

    // Writes the text of an open cell editor into the dataset and closes the
    // editor (before a save); nothing when no editor is open. The keyboard stays
    // in the grid.
    void postEditor();
    // The fields that name a record (the view's key fields, names separated by
    // ';'): after a reload the grid goes back to the record it was on.
    void setKeyFieldNames(const QString &names);
    QString keyFieldNames() const;
    // True while a cell editor is open and holds a value other than its cell's.
    bool isEditorModified() const;

    // Numbers of a column shown (and printed) with a fixed number of decimals;
    // -1 shows them as stored. The export writes the numbers themselves.
    void setColumnDecimals(int column, int decimals);
    int columnDecimals(int column) const;

    // Refuses edits in the grid (pickers, query lists).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // How the cells of a column are shown and edited (see GridColumnEditor in
    // grideditors.h): Text, CheckBox, Button (an ellipsis button that runs the
    // column's routine) or Password.
    using ColumnEditor = GridColumnEditor;
    void setColumnCheckBox(int column, const QVariant &checkedValue, const QVariant &uncheckedValue);
    void setColumnButton(int column, std::function<bool()> onButton);
    void setColumnPasswordEditor(int column);
    void setColumnTextEditor(int column); // back to the plain editor
    ColumnEditor columnEditor(int column) const;

    // The column chooser: a context menu on the header with one check item per
    // column that can be shown (the columns of visible fields), so the operator
    // shows and hides columns. The last column on screen cannot be hidden.
    void setColumnChooser(bool on);
    bool columnChooser() const;
    // Row sizing: the row indicator at the left of the rows is shown and the
    // operator sizes a row by dragging its lower edge there.
    void setRowSizing(bool on);
    bool rowSizing() const;
    // The chooser's menu as it would pop up now (the caller owns it).
    QMenu *createColumnMenu(QWidget *parent) const;

    // A footer under the grid showing the number of rows under the column of a
    // field; an empty name removes it.
    void setFooterCountField(const QString &fieldName);
    QString footerCountField() const;
    bool hasFooter() const;
    QString footerText() const;

    // The layout (order, widths, visibility and captions of the columns) as
    // text, and back. Restoring creates and removes no columns: entries for
    // fields the grid does not have are ignored, columns the text does not name
    // stay as they are, a missing caption leaves the caption unchanged.
    QString saveLayout() const;
    void restoreLayout(const QString &layout);

    // Writes the visible columns, in screen order, with their captions as the
    // header row, and every row the grid shows: numbers as numbers, dates as
    // dates, text as text; a field with a get-text hook exports its display text.
    // Throws AppError on failure.
    void exportToXls(const QString &fileName, const QString &sheetName = QString()) const;

Q_SIGNALS:
    // A double-click anywhere in the data area, also on an empty grid.
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fieldsMaybeChanged();

    QTableView *m_view;
    DataSetModel *m_model;
    DataGridDelegate *m_delegate;
    DataGridFooter *m_footer;
    QPointer<ClientDataSet> m_ds;
    QStringList m_fieldNames;
    QHash<int, int> m_hiddenWidths; // width a hidden column gets back when shown
    bool m_autoWidth = false;
    bool m_columnChooser = false;
    bool m_focusInView = false;
};

// The keyword box of a list: every change of the text restarts a 500 ms timer;
// when it fires (once, 500 ms after the last keystroke) triggered() carries the
// keyword. matches() is the test the lists apply to a row.
class KeywordFilter : public QObject
{
    Q_OBJECT
public:
    static constexpr int DelayMs = 500;
    explicit KeywordFilter(QLineEdit *edit, QObject *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QTimer *timer() { return &m_timer; }
    // The box's text, kept as it changes: a filter pass asks it once a row.
    QString keyword() const;

    // True when keyword is empty or occurs (case-sensitive) in the stored value,
    // as text, of a field of the current row whose Visible flag is set. Fields are
    // tested in field order; Null counts as empty text.
    static bool matches(const ClientDataSet &dataSet, const QString &keyword);

Q_SIGNALS:
    void triggered(const QString &keyword);

private:
    QPointer<QLineEdit> m_edit;
    QString m_text;
    QTimer m_timer;
};
