// Editing a dataset: the edit buffer, inserting, posting, cancelling and
// deleting rows, each change entered in the change log.
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"

#include "system/apperror.h"

#include <algorithm>

using namespace fieldvalue;

DataSetState ClientDataSet::state() const { return p->state; }

void ClientDataSet::checkWritable() const
{
    checkActive();
    if (p->readOnly)
        throw AppError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Creates a row of Nulls and marks it pending for this cursor, so delta and changeCount skip it
// until post. insert() places it before the current row in both store and view; append(), or an
// empty view, places it last. With recNo 2, the new row takes view position 2 and the old row
// moves to 3.
void ClientDataSet::beginInsert(bool atEnd)
{
    checkWritable();
    checkBrowseMode();
    runHook(DataSetEvent::BeforeInsert);
    auto row = std::make_unique<StoreRow>();
    row->id = newRowId();
    const QVector<QVariant> nulls(p->defs.size(), dsNull());
    row->values = RowValues(nulls);
    row->pendingOwner = this;
    StoreRow *raw = row.get();
    int viewPos = int(p->view.size());
    auto &rows = p->store->rows;
    if (!atEnd && p->recNo >= 0 && p->recNo < p->view.size()) {
        viewPos = p->recNo;
        StoreRow *cur = p->view.at(p->recNo);
        // The current row is found in the store by pointer, since view order (index, filter) can
        // differ from natural store order.
        auto it = std::find_if(rows.begin(), rows.end(), [cur](const auto &r) { return r.get() == cur; });
        rows.insert(it, std::move(row));
    } else {
        rows.push_back(std::move(row));
    }
    p->store->changed();
    p->view.insert(viewPos, raw);
    p->recNo = viewPos;
    p->bof = p->eof = false;
    p->editRow = raw;
    p->buffer = nulls;
    p->state = DataSetState::Insert;
    if (!controlsDisabled()) {
        emit rowInserted(viewPos);
        emit stateChanged(p->state);
        emit currentRowChanged(viewPos);
    }
    runHook(DataSetEvent::OnNewRecord);
    // modified is cleared after OnNewRecord, so defaults set by that hook do not count as a
    // change. checkBrowseMode therefore cancels a new row that nobody touched instead of posting
    // it.
    p->modified = false;
    runHook(DataSetEvent::AfterInsert);
    runHook(DataSetEvent::AfterScroll);
}

void ClientDataSet::append() { beginInsert(true); }
void ClientDataSet::insert() { beginInsert(false); }

void ClientDataSet::edit()
{
    checkWritable();
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        return;
    // Editing an empty view starts an append instead.
    if (p->view.isEmpty()) {
        append();
        return;
    }
    runHook(DataSetEvent::BeforeEdit);
    StoreRow *row = p->view.at(p->recNo);
    p->editRow = row;
    // The buffer is a copy, so the stored row is untouched until post, and cancel needs nothing
    // restored.
    p->buffer = row->values.toList();
    p->modified = false;
    p->state = DataSetState::Edit;
    if (!controlsDisabled())
        emit stateChanged(p->state);
    runHook(DataSetEvent::AfterEdit);
}

void ClientDataSet::setFieldValue(int index, const QVariant &v)
{
    checkActive();
    if (p->state != DataSetState::Edit && p->state != DataSetState::Insert)
        throw AppError(QStringLiteral("Dataset not in edit or insert mode"));
    const FieldDef &d = p->defs.at(index);
    if (d.readOnly)
        throw AppError(QStringLiteral("Field '%1' cannot be modified").arg(d.name));
    // The value is converted to the field's type on entry, so the buffer always holds the
    // in-memory form.
    p->buffer[index] = convertValue(d.type, v, d.name);
    p->modified = true;
    Field *f = p->fields[size_t(index)].get();
    if (!controlsDisabled()) {
        emit fieldChanged(f);
        emit rowChanged(p->recNo);
    }
    // The field's change handler runs after the signals, and it can set further fields while the
    // dataset is still in edit mode.
    if (f->m_onChange)
        f->m_onChange(*f);
}

void ClientDataSet::post()
{
    checkActive();
    if (p->state != DataSetState::Edit && p->state != DataSetState::Insert)
        return;
    // Bound controls are asked to push pending input into the buffer before BeforePost and the
    // write-back see it.
    updateRecord();
    runHook(DataSetEvent::BeforePost);
    StoreRow *row = p->editRow;
    if (p->state == DataSetState::Insert) {
        row->values = RowValues(p->buffer);
        row->pendingOwner = nullptr;
        row->status = RowStatus::Inserted;
        // A posted insert joins the change log only now, with the next sequence number.
        row->logSeq = p->store->nextSeq++;
    } else {
        // Only the first edit saves original. Later edits of a modified or inserted row keep it as
        // it was, so the delta still compares against the values as read.
        if (row->status == RowStatus::Unmodified) {
            row->original = row->values;
            row->status = RowStatus::Modified;
        }
        // A row's change is applied at its last place in the change log: edited
        // again after another row was deleted, it may take that row's key.
        row->logSeq = p->store->nextSeq++;
        row->values = RowValues(p->buffer);
    }
    p->store->changed();
    const qint64 id = row->id;
    setState(DataSetState::Browse);
    // The row takes its place in the index; a row the filter rejects leaves the view.
    if (!p->indexFields.isEmpty() || (p->filtered && p->filterHook)) {
        // The view is rebuilt around the posted row's id, so the cursor follows that row to its
        // new place.
        rebuildView(id);
        if (!controlsDisabled()) {
            emit dataReset();
            emit currentRowChanged(p->recNo);
        }
    } else if (!controlsDisabled()) {
        emit rowChanged(p->recNo);
    }
    notifyOthers();
    runHook(DataSetEvent::AfterPost);
}

void ClientDataSet::cancel()
{
    checkActive();
    if (p->state != DataSetState::Edit && p->state != DataSetState::Insert)
        return;
    runHook(DataSetEvent::BeforeCancel);
    // A cancelled insert leaves no trace in store or view. The cursor stays at the same position,
    // which now holds the next row, or the last row when the insert was at the end.
    if (p->state == DataSetState::Insert) {
        StoreRow *row = p->editRow;
        const int pos = int(p->view.indexOf(row));
        if (pos >= 0)
            p->view.remove(pos);
        auto &rows = p->store->rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [row](const auto &r) { return r.get() == row; }),
                   rows.end());
        p->store->changed();
        p->recNo = p->view.isEmpty() ? -1 : qBound(0, pos, int(p->view.size()) - 1);
        p->bof = p->eof = p->view.isEmpty();
        setState(DataSetState::Browse);
        if (!controlsDisabled()) {
            emit rowRemoved(pos);
            emit currentRowChanged(p->recNo);
        }
    } else {
        // On a cancelled edit the stored row was never written, so only the state and the display
        // change.
        setState(DataSetState::Browse);
        if (!controlsDisabled())
            emit rowChanged(p->recNo);
    }
    runHook(DataSetEvent::AfterCancel);
}

void ClientDataSet::remove()
{
    checkWritable();
    // Deleting during an insert just cancels the new row.
    if (p->state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (p->view.isEmpty())
        throw AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (p->state == DataSetState::Edit)
        cancel();
    runHook(DataSetEvent::BeforeDelete);
    const int pos = p->recNo;
    StoreRow *row = p->view.at(pos);
    p->view.remove(pos);
    if (row->status == RowStatus::Inserted) {
        // An insert then a delete cancel out.
        auto &rows = p->store->rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [row](const auto &r) { return r.get() == row; }),
                   rows.end());
    } else {
        // A row modified earlier keeps its first original. The delete still takes the latest place
        // in the change log.
        if (row->status == RowStatus::Unmodified)
            row->original = row->values;
        row->logSeq = p->store->nextSeq++;
        row->status = RowStatus::Deleted;
    }
    p->store->changed();
    // After removing row 4 of 5, position 4 is clamped to 3, the new last row; an emptied view
    // gives -1.
    p->recNo = p->view.isEmpty() ? -1 : qBound(0, pos, int(p->view.size()) - 1);
    p->bof = p->eof = p->view.isEmpty();
    if (!controlsDisabled()) {
        emit rowRemoved(pos);
        emit currentRowChanged(p->recNo);
    }
    notifyOthers();
    runHook(DataSetEvent::AfterDelete);
    runHook(DataSetEvent::AfterScroll);
}

bool ClientDataSet::isModified() const { return p->modified; }

// Runs before moves and inserts: an open edit with changes is posted and one without changes is
// cancelled, so the cursor never leaves a row with a buffer still open.
void ClientDataSet::checkBrowseMode()
{
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert) {
        updateRecord();
        if (p->modified)
            post();
        else
            cancel();
    }
}

void ClientDataSet::updateRecord()
{
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        emit updateRecordRequested();
}

bool ClientDataSet::readOnly() const { return p->readOnly; }
void ClientDataSet::setReadOnly(bool r) { p->readOnly = r; }
