#pragma once
// The eight master-data windows as one table: everything that tells one from
// another only as data (window class, caption, table and key, the tree's node
// text, root caption and code levels, the bar buttons, the grid columns).
//
// Who reads it: the two list bases. A coded tree (TfrmTreeGrid: regions, purpose
// texts, currencies, bill kinds, banks) and a keyword-filtered list
// (TfrmTreeGridDouble: customers, own accounts, subjects) are constructed with
// their window class, take its row here and apply it: the columns at
// construction, the strings and the buttons in the creation step. A window's
// class keeps only what it does itself (the bill kinds' presets, the customers'
// column buttons and record page, the keys of new customers and subjects).
//
// The tree's ParentField ("ParentID") and the lists' category column KeyField
// ("KHTypeID") are the same in every window: the bases' own. Neither is a
// column: a field that is no column is kept out of the grid and its header
// menu, and the tree's parent follows from the code (never typed).
#include "core/ListGridColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

class QAction;

struct MasterDataKind
{
    QString windowClass; // "TfrmDiQuType": class, window factory name and window key
    QString caption;     // window caption "地区分类"
    QString table;       // the table shown and saved: TreeTable, GridTable
    QString keyField;    // its key: the code column KeyField of a tree, GridKeyField of a list
    // Coded trees only.
    QString listField{};                     // ListField: the node text
    QString rootCaption{};                   // RootCaption: the text of the root node
    QList<int> codeLevels{3, 3, 3, 3, 3};    // segment lengths of a code (GetCodeLevels)
    // The bar buttons linked, by component name, in bar order.
    QStringList buttons{"bbtnAdd", "bbtnDelete", "bbtnRefresh", "bbtnSave", "bbtnExit"};
    // The grid's columns in order; a Pick column's routine is the window's own.
    QList<TListColumn> columns;

    // The items of barItems named in buttons, in the order of buttons.
    QList<QAction *> linkedButtons(const QList<QAction *> &barItems) const;
};

namespace MasterDataKinds {

// Every window: the coded trees, then the keyword-filtered lists.
const QList<MasterDataKind> &all();
// The row of a window class (compared without regard to letter case, as window
// keys are); nullptr when none.
const MasterDataKind *byWindowClass(const QString &windowClass);

} // namespace MasterDataKinds
