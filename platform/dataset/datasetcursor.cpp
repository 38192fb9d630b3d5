// The cursor of a dataset: its current row, moving it, bookmarks and the values
// of the rows in view.
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"

using namespace fieldvalue;

int ClientDataSet::recordCount() const { return p->view.size(); }
bool ClientDataSet::isEmpty() const { return p->view.isEmpty(); }
int ClientDataSet::recNo() const { return p->recNo; }

// Clamps the target into the view: row 7 in a 5-row view becomes 4, and any row in an empty view
// becomes -1. The scroll hooks and currentRowChanged fire only when the row number really changes,
// while bof and eof are set either way. checkBrowseMode runs first, posting or cancelling an open
// edit.
void ClientDataSet::moveTo(int row, bool bof, bool eof)
{
    checkActive();
    checkBrowseMode();
    const int target = p->view.isEmpty() ? -1 : qBound(0, row, int(p->view.size()) - 1);
    const bool moved = target != p->recNo;
    if (moved)
        runHook(DataSetEvent::BeforeScroll);
    p->recNo = target;
    p->bof = bof || p->view.isEmpty();
    p->eof = eof || p->view.isEmpty();
    if (moved) {
        if (!controlsDisabled())
            emit currentRowChanged(p->recNo);
        runHook(DataSetEvent::AfterScroll);
    }
}

void ClientDataSet::setRecNo(int row) { moveTo(row, false, false); }
void ClientDataSet::first() { moveTo(0, true, false); }
void ClientDataSet::last() { moveTo(int(p->view.size()) - 1, false, true); }

void ClientDataSet::next()
{
    checkActive();
    checkBrowseMode();
    // At the last row nothing moves and no hook runs; only eof is set, which is what a walking
    // loop tests.
    if (p->recNo + 1 < p->view.size())
        moveTo(p->recNo + 1, false, false);
    else
        p->eof = true;
}

void ClientDataSet::prior()
{
    checkActive();
    checkBrowseMode();
    // The same holds at the first row, where only bof is set.
    if (p->recNo > 0)
        moveTo(p->recNo - 1, false, false);
    else
        p->bof = true;
}

// An empty view reads as both bof and eof, whatever the stored flags say.
bool ClientDataSet::eof() const { return p->eof || p->view.isEmpty(); }
bool ClientDataSet::bof() const { return p->bof || p->view.isEmpty(); }

qint64 ClientDataSet::bookmark() const
{
    return p->recNo >= 0 && p->recNo < p->view.size() ? p->view.at(p->recNo)->id : -1;
}

qint64 ClientDataSet::bookmarkAt(int row) const
{
    return row >= 0 && row < p->view.size() ? p->view.at(row)->id : -1;
}

// A bookmark of zero or less, such as the -1 that bookmark() gives with no current row, yields -1
// without a scan.
int ClientDataSet::rowOfBookmark(qint64 bm) const
{
    if (bm <= 0)
        return -1;
    for (int i = 0; i < p->view.size(); ++i)
        if (p->view.at(i)->id == bm)
            return i;
    return -1;
}

bool ClientDataSet::gotoBookmark(qint64 bm)
{
    // A pending edit is posted first: it may move rows (index, filter), and the
    // row is looked for where it is afterwards.
    checkActive();
    checkBrowseMode();
    for (int i = 0; i < p->view.size(); ++i)
        if (p->view.at(i)->id == bm) {
            setRecNo(i);
            return true;
        }
    return false;
}

// The row under edit in this cursor shows its edit buffer, so values that are not yet posted are
// seen. An unassigned stored value reads as Null.
QVariant ClientDataSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= p->view.size() || field < 0 || field >= p->defs.size())
        return dsNull();
    StoreRow *r = p->view.at(row);
    if (r == p->editRow && (p->state == DataSetState::Edit || p->state == DataSetState::Insert))
        return normalised(p->buffer.value(field));
    const QVariant v = r->values.value(field);
    return v.isValid() ? normalised(v) : dsNull();
}

QString ClientDataSet::displayTextAt(int row, int field) const
{
    if (row < 0 || row >= p->view.size() || field < 0 || field >= int(p->fields.size()))
        return {};
    StoreRow *r = p->view.at(row);
    if (r == p->editRow && (p->state == DataSetState::Edit || p->state == DataSetState::Insert))
        return p->fields[size_t(field)]->displayText();
    // A stored text without a get-text hook is shown as it is: taken where it lies.
    const Field *f = p->fields[size_t(field)].get();
    if (f->dataType() == FieldType::String && !f->hasOnGetText()) {
        const RowCell c = r->values.cell(field);
        if (c.type == RowCell::Null)
            return {};
        if (c.type == RowCell::Shared)
            return *c.text;
        if (c.type == RowCell::Utf8)
            return QString::fromUtf8(c.bytes, c.size);
    }
    // The field is pointed at this row through testRow only for this call. The guard restores the
    // previous testRow even if displayText throws, so a filter pass that set it is left as it was.
    StoreRow *saved = p->testRow;
    p->testRow = r;
    struct Restore { Private *p; StoreRow *saved; ~Restore() { p->testRow = saved; } } restore{p.get(), saved};
    return p->fields[size_t(field)]->displayText();
}

// For the row under edit this returns false, because its stored cells are stale against the edit
// buffer.
bool ClientDataSet::storedCellsAt(int row, RowCell *cells, int count) const
{
    if (row < 0 || row >= p->view.size())
        return false;
    StoreRow *r = p->view.at(row);
    if (r == p->editRow && (p->state == DataSetState::Edit || p->state == DataSetState::Insert))
        return false;
    r->values.cells(cells, count);
    return true;
}

// While inserting, the answer is Inserted even though the pending row stays Unmodified in the
// store until post.
RowStatus ClientDataSet::updateStatus() const
{
    if (p->state == DataSetState::Insert)
        return RowStatus::Inserted;
    if (p->recNo < 0 || p->recNo >= p->view.size())
        return RowStatus::Unmodified;
    return p->view.at(p->recNo)->status;
}
