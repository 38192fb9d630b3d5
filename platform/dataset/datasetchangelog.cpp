// The change log of a dataset: the rows changed since they were read, handed
// on as a delta, merged once applied or undone.
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"

#include <algorithm>

using namespace fieldvalue;

DataPacket ClientDataSet::delta() const
{
    checkActive();
    QList<StoreRow *> changed;
    for (const auto &r : p->store->rows)
        if (!r->pendingOwner && r->status != RowStatus::Unmodified)
            changed.append(r.get());
    if (changed.isEmpty())
        return DataPacket();
    // Rows that are still pending insertion through some cursor are already left out. The stable
    // sort keeps natural store order for equal logSeq values.
    std::stable_sort(changed.begin(), changed.end(), [](StoreRow *a, StoreRow *b) { return a->logSeq < b->logSeq; });
    DataPacket pk;
    pk.setFields(p->defs);
    const int nf = p->defs.size();
    int order = 0;
    for (StoreRow *r : changed) {
        PacketRow pr;
        pr.status = r->status;
        // changeOrder is renumbered from 1, so gaps left in logSeq by merged or cancelled rows
        // vanish: logSeq 4, 9 and 12 go out as 1, 2 and 3.
        pr.changeOrder = ++order;
        switch (r->status) {
        case RowStatus::Inserted:
            pr.values = r->values;
            break;
        case RowStatus::Modified:
        {
            pr.original = r->original;
            // A modified row sends only what changed. A field that sameValue finds equal to its
            // original goes out as empty (not assigned), so original (1, 'a') with current (1,
            // 'b') gives values (empty, 'b').
            RowValues::Builder b(nf);
            for (int i = 0; i < nf; ++i) {
                const QVariant nv = r->values.value(i);
                if (sameValue(nv, r->original.value(i)))
                    b.addEmpty();
                else
                    b.add(nv);
            }
            pr.values = b.finish();
            break;
        }
        case RowStatus::Deleted:
            pr.original = r->original;
            break;
        case RowStatus::Unmodified:
            break;
        }
        pk.rowsRef().append(std::move(pr));
    }
    return pk;
}

// Counts the same rows that delta would send, without building a packet, and gives zero before any
// store exists instead of throwing.
int ClientDataSet::changeCount() const
{
    if (!p->store)
        return 0;
    int n = 0;
    for (const auto &r : p->store->rows)
        if (!r->pendingOwner && r->status != RowStatus::Unmodified)
            ++n;
    return n;
}

void ClientDataSet::mergeChangeLog()
{
    checkActive();
    auto &rows = p->store->rows;
    // Deleted rows leave the store for good, and every other logged row becomes the new baseline.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const std::unique_ptr<StoreRow> &r) { return r->status == RowStatus::Deleted; }),
               rows.end());
    p->store->changed();
    for (auto &r : rows) {
        // A row pending insertion keeps its state so that the cursor inserting it can still post
        // or cancel it.
        if (r->pendingOwner)
            continue;
        r->status = RowStatus::Unmodified;
        r->original = RowValues();
        r->logSeq = 0;
    }
}

void ClientDataSet::cancelUpdates()
{
    checkActive();
    // An open edit is dropped, not posted, so its buffer never reaches a log that is about to be
    // undone.
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        cancel();
    // The current row's id is taken before rows are removed. If that row was an inserted one, the
    // id then matches no row.
    const qint64 keep = bookmark();
    auto &rows = p->store->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const std::unique_ptr<StoreRow> &r) { return r->status == RowStatus::Inserted; }),
               rows.end());
    p->store->changed();
    for (auto &r : rows) {
        // Modified and deleted rows get their read values back. A deleted row thereby becomes
        // Unmodified again, although it is still absent from the view until rebuildView runs.
        if (r->status == RowStatus::Modified || r->status == RowStatus::Deleted)
            r->values = r->original;
        r->status = RowStatus::Unmodified;
        r->original = RowValues();
        r->logSeq = 0;
    }
    rebuildView(keep);
    resetSignals();
    notifyOthers();
}
