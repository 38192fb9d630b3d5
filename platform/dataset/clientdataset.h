#pragma once
// In-memory client dataset: fields, rows, a current row, editing with Before/After
// events, a change log (inserted, modified with original values, deleted), delta,
// merge, cancel updates, filter, index, locate, clone, copy and file save/load.
//
// Usage from a window:
//   cds->setData(QueryData(sql));                  // load a packet (hooks stay quiet)
//   cds->fieldByName("amount")->setOnChange(...);  // attach a per-field hook
//   cds->edit(); cds->fieldByName("Remark")->setValue("x"); cds->post();
//   ApplyDataSet(cds, "PiaoJu"); cds->mergeChangeLog();
// Failures (a field not found, a refused edit, a bad conversion) raise AppError.
#include "dataset/datapacket.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class ClientDataSet;
class Field;
struct StoreRow;
struct DataSetStore;

// State of a dataset.
enum class DataSetState {
    Inactive, // closed: no fields, no rows
    Browse,   // open, no pending edit
    Edit,     // the current row is being edited
    Insert,   // a new row is being inserted (not yet posted)
};

// Options of locate().
enum LocateOption {
    loCaseInsensitive = 0x1, // compare text without regard to case
    loPartialKey = 0x2,      // a text value matches the start of the field's text
};
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// The dataset events that take a hook. A Before hook may raise to abort the action.
enum class DataSetEvent {
    BeforeInsert, AfterInsert, // insert() / append()
    BeforeEdit, AfterEdit,     // edit()
    BeforePost, AfterPost,     // post()
    BeforeCancel, AfterCancel, // cancel()
    BeforeDelete, AfterDelete, // remove()
    OnNewRecord,               // a new row was started (set defaults here)
    BeforeScroll, AfterScroll, // the current row moves
};

// Hook types. Detach a hook by setting an empty std::function.
using DataSetHook = std::function<void(ClientDataSet &)>;
// Text of a field for display (displayText true) or editing; may change text.
using FieldGetTextHook = std::function<void(Field &field, QString &text, bool displayText)>;
// Called after a field's value was set through the dataset.
using FieldChangeHook = std::function<void(Field &field)>;
// Filter: true keeps the dataset's current row (the row under test).
using FilterRecordHook = std::function<bool(ClientDataSet &)>;

// One field of a dataset: the column of the current row. Owned by its dataset.
class Field
{
public:
    ClientDataSet *dataSet() const { return m_ds; } // the owning dataset
    int index() const { return m_index; }           // position in the dataset's fields
    QString fieldName() const;                      // name as the query returned it
    FieldType dataType() const;                     // value type
    int size() const;                               // declared text width, 0 = none
    QString displayLabel() const;                   // caption; the name when none is set
    void setDisplayLabel(const QString &label);     // sets the caption
    bool isVisible() const;                         // shown by grids
    void setVisible(bool v);                        // shows or hides in grids
    bool isReadOnly() const;                        // edits refused
    void setReadOnly(bool r);                       // refuses or allows edits
    bool isRequired() const;                        // declared NOT NULL
    ProviderFlags providerFlags() const;            // apply rules of the field
    void setProviderFlags(ProviderFlags f);         // changes the apply rules

    QVariant value() const;            // value on the current row; dsNull() when null
    void setValue(const QVariant &v);  // sets the value (converted to the field's type); runs the change hook
    QVariant oldValue() const;         // value as read (before pending changes) on the current row
    bool isNull() const;               // true when the value is Null
    void clear();                      // sets Null
    QString asString() const;          // value as text (empty when null; dates "yyyy-MM-dd")
    // Whether asString() contains needle; for a text value without building the text.
    bool asStringContains(const QString &needle, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    void setAsString(const QString &s); // sets from text (empty text sets Null for non-text fields)
    double asFloat() const;            // value as a number (0 when null); raises for non-numeric text
    void setAsFloat(double v);         // sets a number
    qlonglong asInteger() const;       // value as an integer (0 when null); raises for non-numeric text
    void setAsInteger(qlonglong v);    // sets an integer
    bool asBoolean() const;            // value as a flag (false when null)
    void setAsBoolean(bool v);         // sets a flag
    QDate asDate() const;              // value as a date (invalid when null)
    void setAsDate(const QDate &d);    // sets a date (invalid date sets Null)
    QDateTime asDateTime() const;      // value as date and time
    void setAsDateTime(const QDateTime &dt); // sets date and time
    QString text() const;              // editing text: the get-text hook with displayText false
    QString displayText() const;       // display text: the get-text hook with displayText true

    void setOnGetText(FieldGetTextHook hook); // attaches (or with {} detaches) the get-text hook
    bool hasOnGetText() const;                // true while a get-text hook is attached
    FieldGetTextHook onGetText() const;       // the attached get-text hook (empty when none)
    void setOnChange(FieldChangeHook hook);   // attaches (or with {} detaches) the change hook
    bool hasOnChange() const;                 // true while a change hook is attached

private:
    friend class ClientDataSet;
    Field(ClientDataSet *ds, int index) : m_ds(ds), m_index(index) {}
    ClientDataSet *m_ds;
    int m_index;
    FieldGetTextHook m_onGetText;
    FieldChangeHook m_onChange;
};

class ClientDataSet : public QObject
{
    Q_OBJECT
public:
    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    // --- content ---
    void setData(const DataPacket &packet); // loads a packet (with any pending changes it carries); hooks don't fire
    DataPacket data() const;                // the whole content with pending changes (a copy)
    DataPacket delta() const;               // changed rows in change-log order; a null packet without changes
    int changeCount() const;                // number of rows in the change log
    void mergeChangeLog();                  // takes pending changes as read; the change log is emptied
    void cancelUpdates();                   // undoes every pending change (ends an edit first)
    void copyFrom(const ClientDataSet &source); // loads source's data with its pending changes
    void addFieldDef(const QString &name, FieldType type, int size = 0); // defines a field before createDataSet()
    void createDataSet();                   // opens an empty dataset with the defined fields
    void emptyDataSet();                    // removes every row and clears the change log
    void close();                           // closes: no fields, no rows (field pointers become invalid)
    bool isActive() const;                  // true while open
    void saveToFile(const QString &fileName) const; // writes the content with pending changes; raises on failure
    void loadFromFile(const QString &fileName);     // reads a file written by saveToFile; raises on failure

    // --- fields ---
    int fieldCount() const;                   // number of fields
    Field *field(int index) const;            // field by position
    Field *findField(const QString &name) const;  // field by name without regard to case; nullptr if none
    Field *fieldByName(const QString &name) const; // as findField, raises "Field '<name>' not found" if none
    QList<Field *> fields() const;            // all fields in order
    QList<Field *> visibleFields() const;     // the fields whose Visible flag is set, in order
    QStringList fieldNames() const;           // names of all fields in order

    // --- rows and cursor ---
    int recordCount() const;  // rows visible through this cursor (filter applied, deleted rows excluded)
    bool isEmpty() const;     // no visible row
    int recNo() const;        // position of the current row, 0-based; -1 when there is none
    void setRecNo(int row);   // moves to a position (clamped); posts a pending edit first
    void first();             // moves to the first row
    void last();              // moves to the last row
    void next();              // moves to the next row; at the last row sets eof()
    void prior();             // moves to the previous row; at the first row sets bof()
    bool eof() const;         // true after next() past the last row, or when empty
    bool bof() const;         // true after prior() before the first row, or when empty
    qint64 bookmark() const;  // stable id of the current row (-1 when none)
    bool gotoBookmark(qint64 bookmark); // posts a pending edit, then moves to the row with that id; false if not visible
    qint64 bookmarkAt(int row) const; // id of the row at a position (-1 when none)
    int rowOfBookmark(qint64 bookmark) const; // position of the row with that id; -1 if not visible
    QVariant valueAt(int row, int field) const; // value of any visible row (the edit buffer for the row being edited)
    QString displayTextAt(int row, int field) const; // display text of any visible row, through the get-text hook
    // The values of a row's fields [0, count) where the row keeps them, without a
    // copy, in one walk over the row: for a reader of many cells (a column's best
    // fit). The display text of a text field without a get-text hook is its cell
    // when that is a Null (empty), Utf8 or Shared one; displayTextAt() makes every
    // other. False (nothing read) for the row being edited, whose values are in
    // the fields. Valid until the rows change.
    bool storedCellsAt(int row, RowCell *cells, int count) const;
    RowStatus updateStatus() const;  // change state of the current row

    // --- editing ---
    DataSetState state() const;  // current state
    void append();               // starts a new row at the end (Insert state)
    void insert();               // starts a new row before the current one (Insert state)
    void edit();                 // puts the current row into Edit state (nothing in Edit/Insert)
    void post();                 // writes the pending edit or insert into the rows and the change log
    void cancel();               // drops the pending edit or insert
    void remove();               // deletes the current row (ends a pending insert as cancel)
    bool isModified() const;     // a field was set since edit()/append()/insert()
    void checkBrowseMode();      // posts a pending edit/insert if modified, cancels it otherwise
    void updateRecord();         // asks bound editors (field links) to write their pending values
    bool readOnly() const;       // editing refused
    void setReadOnly(bool r);    // refuses or allows editing

    // --- bound controls (pause them for a scope with ControlsGuard, controlsguard.h) ---
    void disableControls();      // suspends notifications to bound controls (nestable)
    void enableControls();       // resumes; the last resume refreshes every bound control
    bool controlsDisabled() const; // true while suspended

    // --- filter, index, locate ---
    void setOnFilterRecord(FilterRecordHook hook); // sets (or with {} removes) the filter callback
    FilterRecordHook onFilterRecord() const;       // the filter callback
    void setFiltered(bool on);   // switches filtering on/off; every row is re-evaluated
    bool filtered() const;       // true while filtering is on
    void refilter();             // re-evaluates the filter on every row (same as off and on)
    void setIndexFieldNames(const QString &names); // orders rows by fields ("A;B"), ascending, case-sensitive; empty = natural order
    QString indexFieldNames() const;               // the current order
    // Whether text occurs (case-sensitive) in the value text (Field::asString) of a
    // visible field of the current row (in a filter: the row under test), Null
    // counting as empty text. A filter that looks for one text in every row asks
    // this rather than each field: what it works out for the text is kept for the
    // rest of the pass.
    bool anyVisibleFieldContains(const QString &text) const;
    // The same over every field whose name is not in skipped (hidden or not).
    bool anyFieldContains(const QString &text, const QStringList &skipped) const;
    // Moves to the first row whose fields (names separated by ';') equal values (one value,
    // or a QVariantList for several fields). Returns false and stays when none matches.
    bool locate(const QString &fieldNames, const QVariant &values, LocateOptions options = {});
    // The value of resultFields on the first row matching like locate(), without moving; Null if none.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const;

    // --- clone ---
    // Shares source's rows and change log with an own cursor. With keepSettings the
    // clone takes over source's index and filter; otherwise it starts with neither.
    void cloneCursor(ClientDataSet *source, bool keepSettings = false);

    // --- hooks ---
    void setHook(DataSetEvent event, DataSetHook hook); // attaches (or with {} detaches) an event hook
    DataSetHook hook(DataSetEvent event) const;         // the hook attached to an event

Q_SIGNALS:
    void stateChanged(DataSetState state);   // Browse/Edit/Insert/Inactive changed
    void currentRowChanged(int row);         // the cursor moved
    void fieldChanged(Field *field);         // a field of the current row was set
    void rowChanged(int row);                // values of a visible row changed (after post, set, cancel)
    void rowInserted(int row);               // a row appeared at a position (insert/append started)
    void rowRemoved(int row);                // a row at a position went away (delete, cancelled insert)
    void dataReset();                        // rows or fields changed wholesale (load, filter, index, resume)
    void updateRecordRequested();            // bound editors: write pending values now (before post)

private:
    bool fieldsContain(const QString &text, bool allFields, const QStringList &skipped) const;
    friend class Field;
    friend class DataSetLoader;
    struct Private;
    void openStore(std::shared_ptr<DataSetStore> store);
    void detachStore();
    QVariant currentValue(int index) const;
    void checkActive() const;
    void checkWritable() const;
    void runHook(DataSetEvent e);
    void setState(DataSetState s);
    void buildFields();
    bool accepts(StoreRow *row);
    void rebuildView(qint64 keepId);
    const std::vector<StoreRow *> &indexOrder();
    void notifyOthers();
    void resetSignals();
    void moveTo(int row, bool bof, bool eof);
    void beginInsert(bool atEnd);
    void setFieldValue(int index, const QVariant &v);
    QList<int> resolveIndex(const QString &names, bool raise) const;
    int findRow(const QString &fieldNames, const QVariant &values, LocateOptions options) const;
    std::unique_ptr<Private> p;
};
