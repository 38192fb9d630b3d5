/*
 * Implements how a ClientDataSet opens, shares, exports and stores its content. Rows live in a
 * DataSetStore held through shared_ptr, which lists every cursor on it. Each cursor keeps its own
 * view, current row, state and edit buffer in its Private part. setData builds a fresh store from
 * a packet and hands it to openStore, which first detaches from any previous store; cloneCursor
 * joins the source's store instead. A change made through one cursor reaches the others through
 * notifyOthers, and signals to bound controls are held back while disableControls calls outnumber
 * enableControls calls.
 */
#include "dataset/clientdataset.h"
#include "dataset/clientdataset_p.h"
#include "dataset/datasetfile.h"

#include "system/apperror.h"
#include "system/regularfile.h"
#include "system/safefile.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <unordered_set>

using namespace fieldvalue;

// Process-wide counter: each call returns the next value, starting at 1, so it never yields 0.
quint64 newGeneration()
{
    static std::atomic<quint64> next{1};
    return next++;
}

// ---------------------------------------------------------------- ClientDataSet

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), p(std::make_unique<Private>()) {}

ClientDataSet::~ClientDataSet()
{
    detachStore();
}

// Leaves the shared store: this cursor's pending insert is removed and the cursor unregistered,
// and its share of the store is released. The store lives on while another cursor holds it.
void ClientDataSet::detachStore()
{
    if (!p->store)
        return;
    // A pending insert of this cursor leaves the shared rows.
    auto &rows = p->store->rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const std::unique_ptr<StoreRow> &r) { return r->pendingOwner == this; }),
               rows.end());
    p->store->changed();
    p->store->cursors.removeAll(this);
    p->store.reset();
    std::vector<StoreRow *>().swap(p->order);
    p->orderStore = nullptr;
}

// Takes the value from the first source that applies: the row under a filter test, then the edit
// buffer during Edit or Insert, then the current view row. An invalid QVariant, such as an unset
// buffer slot or no current row, comes back as dsNull().
QVariant ClientDataSet::currentValue(int index) const
{
    QVariant v;
    if (p->testRow)
        v = p->testRow->values.at(index);
    else if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        v = p->buffer.value(index);
    else if (p->recNo >= 0 && p->recNo < p->view.size())
        v = p->view.at(p->recNo)->values.at(index);
    return v.isValid() ? normalised(v) : dsNull();
}

void ClientDataSet::checkActive() const
{
    if (p->state == DataSetState::Inactive)
        throw AppError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void ClientDataSet::runHook(DataSetEvent e)
{
    const DataSetHook &h = p->hooks[size_t(e)];
    if (h)
        h(*this);
}

// Leaving Edit or Insert drops the buffer, the modified flag and editRow; a switch between Edit
// and Insert keeps them. Setting the current state again emits nothing.
void ClientDataSet::setState(DataSetState s)
{
    if (p->state == s)
        return;
    p->state = s;
    if (s != DataSetState::Edit && s != DataSetState::Insert) {
        p->modified = false;
        p->editRow = nullptr;
        p->buffer.clear();
    }
    if (!controlsDisabled())
        emit stateChanged(s);
}

void ClientDataSet::buildFields()
{
    p->fields.clear();
    for (int i = 0; i < p->defs.size(); ++i)
        p->fields.emplace_back(new Field(this, i));
}

qint64 newRowId()
{
    static std::atomic<qint64> next{1};
    return next++;
}

void ClientDataSet::notifyOthers()
{
    if (!p->store)
        return;
    // The cursor list is copied, so cursors added or removed while the emitted signals are handled
    // do not disturb this loop.
    const auto cursors = p->store->cursors;
    std::unordered_set<const StoreRow *> live;
    for (ClientDataSet *c : cursors) {
        if (c == this)
            continue;
        // Rows this cursor removed may still be in the other's view: only live rows count.
        if (live.empty())
            for (const auto &r : p->store->rows)
                live.insert(r.get());
        // keep is the other cursor's current row id when that row still exists, -1 otherwise.
        qint64 keep = -1;
        if (c->p->recNo >= 0 && c->p->recNo < c->p->view.size() && live.count(c->p->view.at(c->p->recNo)))
            keep = c->p->view.at(c->p->recNo)->id;
        // Example: cursor A deletes the row that cursor B is editing; B's editRow is no longer
        // live, so B is set to Browse, which also discards its buffer.
        if (c->p->editRow && !live.count(c->p->editRow)) {
            // The row the other cursor was editing is gone: its edit ends.
            c->p->editRow = nullptr;
            c->setState(DataSetState::Browse);
        }
        c->rebuildView(keep);
        if (!c->controlsDisabled()) {
            emit c->dataReset();
            emit c->currentRowChanged(c->p->recNo);
        }
    }
}

void ClientDataSet::resetSignals()
{
    if (controlsDisabled())
        return;
    emit dataReset();
    emit stateChanged(p->state);
    emit currentRowChanged(p->recNo);
}

// --- content ---

void ClientDataSet::setData(const DataPacket &packet)
{
    // Each call builds a new store and gives every row a fresh id, so bookmarks taken earlier do
    // not carry over.
    auto store = std::make_shared<DataSetStore>();
    store->fields = packet.fields();
    const int nf = store->fields.size();
    QList<std::pair<qint64, StoreRow *>> logged;
    store->rows.reserve(size_t(packet.rowCount()));
    for (const PacketRow &pr : packet.rows()) {
        auto row = std::make_unique<StoreRow>();
        row->id = newRowId();
        row->status = pr.status;
        row->values = pr.values;
        if (pr.status == RowStatus::Modified || pr.status == RowStatus::Deleted) {
            row->original = pr.original;
            if (pr.status == RowStatus::Deleted && pr.values.isEmpty())
                row->values = row->original;
        }
        // Rows are fitted to the field count: with three fields, a row of two values gets a third
        // dsNull(), and a row of four is cut to three.
        if (row->values.size() != nf) {
            QVector<QVariant> vals = row->values.toList();
            vals.resize(nf);
            for (QVariant &v : vals)
                if (!v.isValid())
                    v = dsNull();
            row->values = RowValues(vals);
        }
        // Changed rows get consecutive logSeq values from store->nextSeq in changeOrder order.
        // stable_sort keeps packet order for equal keys, so changeOrders 5, 2, 2 give the two
        // 2-rows the first numbers, then the 5-row.
        if (pr.status != RowStatus::Unmodified)
            logged.append({pr.changeOrder, row.get()});
        store->rows.push_back(std::move(row));
    }
    std::stable_sort(logged.begin(), logged.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &l : logged)
        l.second->logSeq = store->nextSeq++;
    openStore(std::move(store));
}

// Opens the dataset on a store filled by setData() or a loader.
void ClientDataSet::openStore(std::shared_ptr<DataSetStore> store)
{
    detachStore();
    p->view.clear();
    p->editRow = nullptr;
    p->buffer.clear();
    p->modified = false;
    p->testRow = nullptr;
    store->cursors.append(this);
    p->store = std::move(store);
    p->defs = p->store->fields;
    buildFields();
    p->indexFields = resolveIndex(p->indexFieldNames, false);
    // The state is set directly rather than through setState, so no stateChanged is sent here;
    // resetSignals at the end sends the whole refresh once.
    p->state = DataSetState::Browse;
    p->recNo = -1;
    rebuildView(0);
    p->recNo = p->view.isEmpty() ? -1 : 0;
    p->bof = true;
    p->eof = p->view.isEmpty();
    resetSignals();
}

DataPacket ClientDataSet::data() const
{
    checkActive();
    DataPacket pk;
    pk.setFields(p->defs);
    auto &rows = pk.rowsRef();
    rows.reserve(int(p->store->rows.size()));
    // A pending edit or insert counts as posted when a field was set, as dropped otherwise.
    const bool editing = p->state == DataSetState::Edit || p->state == DataSetState::Insert;
    // A pending edit or insert is exported as if posted only when a field was set. An unset
    // pending insert is left out below, like every row with a pendingOwner, including the unposted
    // inserts of other cursors.
    const StoreRow *pendingRow = editing && p->modified ? p->editRow : nullptr;
    for (const auto &r : p->store->rows) {
        PacketRow pr;
        if (r.get() == pendingRow) {
            pr.values = RowValues(p->buffer);
            // A pending row stays Inserted when it is being inserted or was inserted earlier.
            // Otherwise it becomes Modified, taking as its original the stored values of an
            // unmodified row, or the kept original of a row modified before. A row not yet logged
            // takes store->nextSeq as its change order.
            if (p->state == DataSetState::Insert || r->status == RowStatus::Inserted) {
                pr.status = RowStatus::Inserted;
            } else {
                pr.status = RowStatus::Modified;
                pr.original = r->status == RowStatus::Unmodified ? r->values : r->original;
            }
            pr.changeOrder = r->logSeq > 0 ? r->logSeq : p->store->nextSeq;
        } else {
            if (r->pendingOwner)
                continue;
            pr.status = r->status;
            pr.values = r->values;
            pr.original = r->original;
            pr.changeOrder = r->status == RowStatus::Unmodified ? 0 : r->logSeq;
        }
        rows.append(std::move(pr));
    }
    return pk;
}

void ClientDataSet::copyFrom(const ClientDataSet &source)
{
    // Going through data() gives this dataset its own store with fresh row ids, so nothing is
    // shared with source; source's modified pending edit arrives as posted.
    setData(source.data());
}

void ClientDataSet::addFieldDef(const QString &name, FieldType type, int size)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    p->pendingDefs.append(d);
}

void ClientDataSet::createDataSet()
{
    DataPacket pk;
    // With no queued definitions the current fields are reused, so a second call reopens the
    // dataset empty with the same fields; with neither, it throws.
    pk.setFields(p->pendingDefs.isEmpty() ? p->defs : p->pendingDefs);
    if (pk.fields().isEmpty())
        throw AppError(QStringLiteral("Missing data provider or data packet"));
    p->pendingDefs.clear();
    setData(pk);
}

void ClientDataSet::emptyDataSet()
{
    checkActive();
    if (p->state == DataSetState::Edit || p->state == DataSetState::Insert)
        cancel();
    // The rows are removed from the shared store, so every clone empties too, and notifyOthers
    // refreshes them; the rows' change statuses go with them.
    p->store->rows.clear();
    p->store->changed();
    rebuildView(0);
    resetSignals();
    notifyOthers();
}

void ClientDataSet::close()
{
    if (!isActive())
        return;
    detachStore();
    p->view.clear();
    p->fields.clear();
    p->defs.clear();
    p->recNo = -1;
    p->bof = p->eof = true;
    // The state is set directly, so only dataReset and stateChanged are sent, and only while
    // controls are enabled.
    p->state = DataSetState::Inactive;
    p->editRow = nullptr;
    p->buffer.clear();
    p->modified = false;
    if (!controlsDisabled()) {
        emit dataReset();
        emit stateChanged(p->state);
    }
}

bool ClientDataSet::isActive() const { return p->state != DataSetState::Inactive; }

void ClientDataSet::saveToFile(const QString &fileName) const
{
    QByteArray bytes;
    try {
        bytes = DataSetFile::encode(data());
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("Cannot write file \"%1\".").arg(fileName));
    }
    SafeFile::write(fileName, bytes, QStringLiteral("Cannot write file \"%1\". %2"));
}

void ClientDataSet::loadFromFile(const QString &fileName)
{
    DataPacket pk;
    // The whole file is parsed into a packet before setData, so a failure leaves the dataset
    // unchanged.
    try {
        DataSetFileReader in(RegularFile::read(fileName), DataSetFileReader::AnyRows);
        pk.setFields(in.fields());
        PacketRow r;
        while (in.next(r))
            pk.rowsRef().append(r);
    } catch (const AppError &e) {
        // An AppError that already starts with the read-failure prefix is rethrown unchanged. Any
        // other AppError gets the file's native path in front, joined by a full-width colon.
        // Exceptions other than AppError pass through untouched.
        if (e.message().startsWith(QStringLiteral("无法读取文件")))
            throw;
        throw AppError(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    setData(pk);
}

// --- fields ---

int ClientDataSet::fieldCount() const { return int(p->fields.size()); }

Field *ClientDataSet::field(int index) const
{
    if (index < 0 || index >= int(p->fields.size()))
        throw AppError(QStringLiteral("Field index out of range"));
    return p->fields[size_t(index)].get();
}

Field *ClientDataSet::findField(const QString &name) const
{
    // The name is trimmed and compared without regard to case, so " AMOUNT " finds field amount;
    // with duplicate names the first field wins.
    const QString n = name.trimmed();
    for (int i = 0; i < p->defs.size(); ++i)
        if (p->defs.at(i).name.compare(n, Qt::CaseInsensitive) == 0)
            return p->fields[size_t(i)].get();
    return nullptr;
}

Field *ClientDataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw AppError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

QList<Field *> ClientDataSet::visibleFields() const
{
    QList<Field *> shown;
    for (Field *f : fields())
        if (f->isVisible())
            shown << f;
    return shown;
}

QList<Field *> ClientDataSet::fields() const
{
    QList<Field *> out;
    for (const auto &f : p->fields)
        out << f.get();
    return out;
}

QStringList ClientDataSet::fieldNames() const
{
    QStringList out;
    for (const FieldDef &d : p->defs)
        out << d.name;
    return out;
}

// --- bound controls ---

void ClientDataSet::disableControls() { ++p->disableCount; }

void ClientDataSet::enableControls()
{
    // An extra enable at zero is ignored, and the refresh is sent only on the step from 1 to 0.
    // Two disables and one enable leave controls disabled, with no signal sent.
    if (p->disableCount == 0)
        return;
    if (--p->disableCount == 0)
        resetSignals();
}

bool ClientDataSet::controlsDisabled() const { return p->disableCount > 0; }

// --- clone ---

void ClientDataSet::cloneCursor(ClientDataSet *source, bool keepSettings)
{
    if (!source || !source->isActive())
        throw AppError(QStringLiteral("Cannot clone a closed dataset"));
    if (source == this)
        return;
    detachStore();
    // The clone joins the source's store and cursor list, so posted rows are shared. readOnly is
    // copied either way. Event hooks stay this dataset's own, and the new Field objects start
    // without field hooks.
    p->store = source->p->store;
    p->store->cursors.append(this);
    p->defs = source->p->defs;
    buildFields();
    p->editRow = nullptr;
    p->buffer.clear();
    p->modified = false;
    p->state = DataSetState::Browse;
    p->readOnly = source->p->readOnly;
    if (keepSettings) {
        p->filterHook = source->p->filterHook;
        p->filtered = source->p->filtered;
        p->indexFieldNames = source->p->indexFieldNames;
        p->indexFields = source->p->indexFields;
    } else {
        p->filterHook = {};
        p->filtered = false;
        p->indexFieldNames.clear();
        p->indexFields.clear();
    }
    p->recNo = 0;
    rebuildView(0);
    p->recNo = p->view.isEmpty() ? -1 : 0;
    p->bof = true;
    p->eof = p->view.isEmpty();
    resetSignals();
}

// --- hooks ---

void ClientDataSet::setHook(DataSetEvent event, DataSetHook hook) { p->hooks[size_t(event)] = std::move(hook); }
DataSetHook ClientDataSet::hook(DataSetEvent event) const { return p->hooks[size_t(event)]; }
