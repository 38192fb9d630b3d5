#pragma once
// The columns of a list window's grid, given as data: each master-data window's
// columns (field, caption, read-only, hidden, editor) are its row of
// MasterDataKinds.h, and the list bases apply them to their dataset after every
// load and to their grid.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class ClientDataSet;
class DataGrid;

struct TListColumn
{
    enum Editor {
        Text,     // plain text
        Flag,     // check box: checked "1", unchecked "0", Null unchecked
        Pick,     // ellipsis button that runs onPick (true: the record was written)
        Password, // a secret: shown masked, edited without echo, never searched
    };
    QString field;
    QString caption;
    bool readOnly = false;
    bool hidden = false; // present but not shown; the operator can show it
    Editor editor = Text;
    std::function<bool()> onPick{};
};

// Writes a value the program sets (a new key, a preset, a picked name) into the
// current record, also into a column the operator may not edit.
void SetRecordValue(ClientDataSet *dataSet, const QString &field, const QVariant &value);

// Puts the grid's current cell on the current record's column of that field
// (the first editable shown column other than skipField when field is empty)
// and gives the grid the focus, so that the operator types there.
void FocusRecordCell(DataGrid *grid, const QString &field, const QString &skipField = QString());

// Before a save: every text the operator added or changed in the grid's dataset
// fits its column, counted in bytes of the database's code page (a Chinese
// character takes two). The first that does not is made the grid's current cell
// and raised as "<caption as the grid shows it> 最多 <width> 个字符（一个汉字占两个字节）".
void CheckTextWidths(DataGrid *grid);

// True while the grid's dataset holds changes that are not saved: its change
// log, a pending edit that changed a field, or an open cell editor holding
// another value (the list windows' Modified and 保存).
bool GridHasUnsavedChanges(const DataGrid *grid);

// The text a secret shows in place of its value (empty for an empty value).
QString SecretMask(const QString &value);

class TListColumns
{
public:
    QList<TListColumn> columns;

    bool isEmpty() const { return columns.isEmpty(); }
    const TListColumn *find(const QString &field) const; // by name without regard to case
    bool isSecret(const QString &field) const;
    // The routine of a Pick column's button (nothing when the field is no column).
    void setPick(const QString &field, std::function<bool()> onPick);

    // Field settings, lost with every load and so applied after each: captions,
    // read-only marks, the mask of the secrets; a field that is no column of the
    // window is kept out of the grid (its dataset-level Visible flag is cleared).
    void applyToFields(ClientDataSet *dataSet) const;
    // The grid's columns, applied once its columns exist: order as listed (fields
    // that are no column behind), hidden columns hidden, the cell editors.
    void applyToGrid(DataGrid *grid) const;
};
