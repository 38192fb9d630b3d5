/*
 * Helpers shared by the list windows: checking changed text against field widths, focusing an
 * editable cell, masking secrets and writing read-only fields. TListColumns describes columns by
 * field name, matched case-insensitively. applyToFields sets each field's visibility, label and
 * read-only state, while applyToGrid sets the grid's column order, captions, visibility and
 * editors.
 */
#include "core/ListGridColumns.h"

#include "dataset/clientdataset.h"
#include "system/apperror.h"
#include "ui/datagrid.h"

#include <QTableView>

void CheckTextWidths(DataGrid *grid)
{
    ClientDataSet *ds = grid ? grid->dataSet() : nullptr;
    // Nothing is checked without a data set, while it is inactive, or when it holds no pending
    // changes.
    if (!ds || !ds->isActive() || ds->changeCount() == 0)
        return;
    // A cloned cursor walks the rows without moving the grid's current row; the grid moves only
    // when a fault is found.
    ClientDataSet all;
    all.cloneCursor(ds, false);
    for (int r = 0; r < all.recordCount(); ++r) {
        all.setRecNo(r);
        const RowStatus status = all.updateStatus();
        // Deleted and unchanged rows are skipped.
        if (status != RowStatus::Inserted && status != RowStatus::Modified)
            continue;
        for (Field *f : all.fields()) {
            if (f->dataType() != FieldType::String || f->size() <= 0 || f->isNull())
                continue;
            // toUcs4 counts code points, so a character outside the basic plane counts once, not
            // twice as QString::size would count it.
            const QString text = f->asString();
            // A modified row whose text still equals its old value passes, so over-long stored
            // text does not block saving other edits.
            if (status == RowStatus::Modified && text == f->oldValue().toString())
                continue;
            // Counted in characters, as the database's own check counts them.
            if (text.toUcs4().size() <= f->size())
                continue;
            const int column = grid->columnForField(f->fieldName());
            // Falls back to the field's display label when the grid has no column for it or the
            // caption is blank.
            QString caption = column >= 0 ? grid->columnCaption(column).trimmed() : QString();
            if (caption.isEmpty())
                caption = f->displayLabel();
            // The clerk is shown the cell that is too long.
            if (ds->gotoBookmark(all.bookmark()) && column >= 0 && grid->isColumnVisible(column)) {
                QTableView *v = grid->view();
                v->setCurrentIndex(v->model()->index(ds->recNo(), column));
            }
            // Only the first over-long value is reported.
            throw AppError(QStringLiteral("%1 最多 %2 个字符").arg(caption).arg(f->size()));
        }
    }
}

void FocusRecordCell(DataGrid *grid, const QString &field, const QString &skipField)
{
    ClientDataSet *ds = grid->dataSet();
    QTableView *v = grid->view();
    // With no field given, or one the grid lacks, the first visible column other than skipField
    // whose row-0 cell is editable is used.
    int col = field.isEmpty() ? -1 : grid->columnForField(field);
    if (col < 0) {
        for (int c : grid->visibleColumns()) {
            if (grid->columnFieldName(c).compare(skipField, Qt::CaseInsensitive) == 0)
                continue;
            if (v->model()->flags(v->model()->index(0, c)) & Qt::ItemIsEditable) {
                col = c;
                break;
            }
        }
    }
    // The cell is set only when there is a current row and the column is visible, but the view
    // gets focus in every case.
    if (ds && ds->isActive() && ds->recNo() >= 0 && col >= 0 && grid->isColumnVisible(col))
        v->setCurrentIndex(v->model()->index(ds->recNo(), col));
    v->setFocus();
}

QString SecretMask(const QString &value)
{
    // Always the same length, so the mask does not tell how long the secret is.
    return value.isEmpty() ? QString() : QStringLiteral("******");
}

void SetRecordValue(ClientDataSet *dataSet, const QString &field, const QVariant &value)
{
    Field *f = dataSet->fieldByName(field);
    // Read-only is lifted just for this write and is restored both on success and on a throw.
    const bool readOnly = f->isReadOnly();
    f->setReadOnly(false);
    try {
        f->setValue(value);
    } catch (...) {
        f->setReadOnly(readOnly);
        throw;
    }
    f->setReadOnly(readOnly);
}

const TListColumn *TListColumns::find(const QString &field) const
{
    for (const TListColumn &c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Only the first matching column is updated; an unknown field is ignored.
void TListColumns::setPick(const QString &field, std::function<bool()> onPick)
{
    for (TListColumn &c : columns) {
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) {
            c.onPick = std::move(onPick);
            return;
        }
    }
}

bool TListColumns::isSecret(const QString &field) const
{
    const TListColumn *c = find(field);
    return c && c->editor == TListColumn::Password;
}

void TListColumns::applyToFields(ClientDataSet *dataSet) const
{
    if (!dataSet || !dataSet->isActive())
        return;
    // Fields not in the list are hidden. For a Password column, only the displayed text is
    // replaced by the mask, while the stored value stays.
    for (Field *f : dataSet->fields()) {
        const TListColumn *c = find(f->fieldName());
        if (!c) {
            f->setVisible(false);
            continue;
        }
        f->setVisible(true);
        f->setDisplayLabel(c->caption);
        f->setReadOnly(c->readOnly);
        if (c->editor == TListColumn::Password)
            f->setOnGetText([](Field &field, QString &text, bool) { text = SecretMask(field.asString()); });
    }
}

void TListColumns::applyToGrid(DataGrid *grid) const
{
    // Columns take positions in list order; entries with no grid column take no position, so the
    // columns after them close up.
    int position = 0;
    for (const TListColumn &c : columns) {
        const int col = grid->columnForField(c.field);
        if (col < 0)
            continue;
        grid->moveColumn(col, position++);
        grid->setColumnCaption(col, c.caption);
        grid->setColumnVisible(col, !c.hidden);
        switch (c.editor) {
        case TListColumn::Text:
            grid->setColumnTextEditor(col);
            break;
        case TListColumn::Flag:
            grid->setColumnCheckBox(col, QStringLiteral("1"), QStringLiteral("0"));
            break;
        case TListColumn::Pick:
            grid->setColumnButton(col, c.onPick);
            break;
        case TListColumn::Password:
            grid->setColumnPasswordEditor(col);
            break;
        }
    }
}

bool GridHasUnsavedChanges(const DataGrid *grid)
{
    const ClientDataSet *ds = grid->dataSet();
    if (!ds || !ds->isActive())
        return false;
    const bool editing = ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert;
    // Unsaved means pending changes in the data set, an open edit or insert whose record was
    // modified, or cell-editor text not yet written back.
    return ds->changeCount() > 0 || (editing && ds->isModified()) || grid->isEditorModified();
}
