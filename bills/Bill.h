#pragma once
// One bill without a window: the PiaoJu row in its one-row dataset and what is
// done with it. New (a fresh number, today, the operator, state "0"), copy, open
// a stored bill, save (which issues it), void, delete; the rules a bill must meet
// to be issued; the purpose text added to the purpose list; the template and the
// heading texts that follow from the drawer's head-office bank and the sub-kind;
// the currency symbol of the bill's currency; the capital amount and date words.
//
// A bill is always of a kind (a row of BillKinds): what differs from kind to
// kind comes from that row. The window that shows a bill listens to its
// signals: changed() once per change of the bill (a whole operation is one
// change), touched() before every insert, edit, post or delete of the row,
// headingsChanged() and currencySymbolChanged() when those texts change. Nothing
// here knows a widget, and nothing here calls back into a view.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

struct BillKind;
class ClientDataSet;
class DataPacket;
class Field;
class QDate;

class TBill : public QObject
{
    Q_OBJECT
public:
    // A bill of the kind (a row of the kinds table, which outlives the bill).
    explicit TBill(const BillKind &kind, QObject *parent = nullptr);
    ~TBill() override;

    // The kind's row.
    const BillKind &kind() const { return m_kind; }
    // The kind's strings: TableName := the bill table, BillTypeID := the kind
    // code, BillTypeName := its BillClass name ('' when the row is missing or the
    // name is null), the template, bill and stub names.
    void takeKindStrings();

    // The bill's row: at most one PiaoJu row. Its fields are recreated by every
    // load, so open() attaches the field hooks again each time.
    ClientDataSet *dataSet() const { return m_data; }

    // ---- the bill's strings ---------------------------------------------------
    QString TableName;
    QString BillTypeID;   // "001".."011"
    QString BillTypeName; // BillClass name of BillTypeID
    QString TitleText;    // bill name of the face heading
    QString StubText;     // bill name of the stub heading
    QString TemplateBase; // the cheque's "支票.rmf"
    // Template path below Report\: the head-office bank's folder, a backslash
    // and the file name ("工商银行\现金支票.rmf").
    QString TemplateFile;
    QString SubType;      // the sub-kind, stored in PJChildName by fillDrawer
    QString LastDrawerID; // CPDanWei.CustomID of the last drawer
    // Head-office bank of the bill's drawer: set by fillDrawer and by open (the
    // loaded row's ZhongHangName; for an empty bill none, or the one it had in a
    // kind that keeps it).
    QString HeadBankName;

    // ---- the bill ---------------------------------------------------------------
    bool hasRow() const;
    // The bill's state ("" without a row): as read, or as the bill's own
    // operations left it (new and copy "0", the save that issues "1", 作废 "2").
    // The row's State refuses every other write.
    QString state() const;
    // A column's text ("" without a row or column).
    QString text(const QString &column) const;

    // Loads the stored bill with this BillID (empty: an empty bill with every
    // column), attaches the field hooks; a found bill also sets HeadBankName,
    // the template path and the headings from its own bank and sub-kind, so
    // that a sub-kind chosen for it composes with its own bank too. An empty
    // bill has no bank: a kind that keeps its bank (the acceptance draft) keeps
    // the head-office bank it had, the others have none.
    void open(const QString &billID);
    // A new bill: a new number, today, the operator, state "0", amount 0,
    // "人民币"; the other columns are taken over from the bill shown before. A
    // kind with a due date (the acceptance draft) is due its days ahead.
    void newBill();
    // A copy of the shown bill: as newBill, but the amount stays and the paper
    // number and original document number are cleared.
    void copy();
    // Copies a drawer row (a dataset positioned on a CPDanWei row) into the bill.
    void fillDrawer(ClientDataSet *drawer);
    // A drawer picked by the operator: remembered, filled in, headings and
    // template path with its trimmed head-office bank.
    void drawerPicked(ClientDataSet *drawer);
    // The payee from a CPDanWei-like customer row; with bankNumber also SPBankHangHao.
    void setPayee(ClientDataSet *payee, bool bankNumber);
    // A column set from a picker (purpose ZhaiYao, subjects KMJ and KMD), posted.
    void setPicked(const QString &column, const QVariant &value);
    // The picked currency: BiZhongName, its symbol (trimmed) shown from now on,
    // the capital amount again, posted.
    void setCurrency(const QVariant &name, const QString &symbol);
    // The operator chose a sub-kind: SubType := it; headings and template path
    // with the head-office bank as stored.
    void subKindChosen(const QString &subKind);

    // What the creation step could not read (kind name) is read now; a refusal
    // of the action ("新增", "复制", "保存") while it cannot be.
    void requireKindName(const QString &action);
    // Why the bill may not be issued, or an empty text (amount above zero and
    // within the kind's digit cells; the cash slip's denominations within theirs).
    QString amountRefusal() const;

    // ---- what may be done with the bill (a window enables its buttons by these) ----
    // Preview and print: an issued bill (State "1").
    bool canPrint() const;
    // 作废: an issued bill.
    bool canVoid() const;
    // 删除: a void bill (State "2").
    bool canDelete() const;
    // A void bill is the record of a spoiled form: its figures, names, dates and
    // purpose are read-only (the fields refuse edits); its remark is not.
    bool figuresLocked() const;

    // The outcome of a save.
    enum class SaveResult { Saved, Refused };
    // Saves the bill, issuing it (State "1" unless void). Refused (nothing
    // written): refusal holds the text to show. A failure restores the state the
    // bill had and raises; the row keeps its edits. A new purpose text is added
    // to ZhaiYao in the save's transaction; the stored row must still be the one
    // read ("记录已被其他用户修改或删除"). A void bill stores its void state and
    // its remark and nothing else: any other change refuses the save, and so does
    // a bill void that was never issued.
    SaveResult save(QString &refusal);
    // Void: State := "2" (nothing is written until the bill is saved). Only an
    // issued bill is voided, and only while its changes, if any, are to the
    // remark alone: otherwise AppError with the refusal, and the bill unchanged.
    void blankOut();
    // The outcome of a delete.
    enum class RemoveResult {
        Removed, // the stored bill is deleted (or there was no bill), the bill is empty
        Changed  // another program changed or deleted the stored bill since it was
                 // read: nothing deleted, the bill as it was (MsgDeleteChanged)
    };
    // Deletes the stored bill and leaves the bill empty. Only a void bill is
    // deleted (otherwise AppError). A stored bill another program changed since
    // it was read is not deleted (Changed); a failed delete leaves the bill as
    // it was and raises.
    RemoveResult remove();
    // "记录已被其他用户修改或删除,不能删除!"
    static QString MsgDeleteChanged();

    // The stored row of the bill as it stands now (by its BillID; no row when it
    // is no longer stored, or was never stored).
    DataPacket readStored() const;
    // Whether a stored row (readStored) still holds what the bill read: false
    // when another program voided, changed or deleted it since, or the bill was
    // never stored.
    bool storedAsRead(const DataPacket &stored) const;

    // The cash slip's count of denomination n (1..13) as typed: ZSNum<n> := the
    // count (empty: none), ZSMoney<n> := count times its face value, posted.
    // False, with nothing changed, for a text that is no whole number from 0 to
    // 100,000,000, a denomination the bill does not have, or a void bill.
    bool setDenominationCount(int n, const QString &typed);

    // ---- field steps ----------------------------------------------------------
    // The bill following its own fields, one change each: XiaoxieJiner: the
    // capital amount; an amount (XiaoxieJiner, the cash slip's denominations)
    // written from outside the bill's operations, as typed into its box: the row
    // posted and put into edit again; CPDate: CPDateYear/Month/Day; HPDaoQiRi:
    // HPDaoQiRiDX (an empty date counts as today).
    void fieldChange(Field &sender);
    // State as "未出票"/"已出票"/"已作废", CPDate as the kind's issue date text
    // (and stubDateChanged), the due date (kinds with one) in capital words.
    void fieldGetText(Field &sender, QString &text, bool displayText);
    // DaxieJiner := (BiZhongName when the currency name is shown) + capital words.
    void updateDaxie();
    void setShowCurrencyName(bool shown);
    bool showCurrencyName() const { return m_showCurrencyName; }
    // The row is posted and put into edit again.
    void postAndEdit();

    // ---- templates and headings ---------------------------------------------------
    // The template file name (no folder) for a sub-kind, as the kind's row
    // composes it from the sub-kind made fit for a file name ("现金" ->
    // "现金支票.rmf").
    QString templateNameFor(const QString &subType) const;
    // The template path of a stored bill: its bank's folder and its sub-kind's
    // template (empty without a row).
    QString storedBillTemplate(const ClientDataSet *bill) const;
    // Headings for the head-office bank B and the window's sub-kind; TemplateFile
    // := HeadBankName + "\" + the sub-kind's template.
    void composeHeadings(const QString &B);
    QString faceHeading() const { return m_faceHeading; }
    QString stubHeading() const { return m_stubHeading; }
    // Remembered drawer and sub-kind (PJCreate/<stem>EndCustomID, <stem>Type):
    // read and filled into the new bill; written at a save click.
    void restoreDrawer();
    void rememberDrawer();

    // ---- currency -----------------------------------------------------------------
    // The symbol of a currency; the one the shown bill's currency has is known
    // (no look-up).
    QString currencySymbolFor(const QString &currencyName);
    // The symbol of a currency (BiZhong.BZFuHao of that BZName, trimmed); a
    // currency not in the list: "￥" for 人民币 (or no name), otherwise none.
    static QString currencySymbolOf(const QString &currencyName);

    // ---- pending edits ------------------------------------------------------------
    // True when the row is being edited and a field differs from its value
    // before the edit (or a new row not yet posted has a value set).
    bool pendingEditDiffers() const;
    // Whether the change log holds a change (edits not yet posted do not count).
    bool hasChanges() const;
    // Boxes that hold typed text write it into the row.
    void updateRecord();
    // A column's value on the row (null without a row or column); setDate puts
    // the row into edit (appending one to an empty bill) and sets the column (an
    // invalid date empties it).
    QVariant value(const QString &column) const;
    // A column's display text (its text hook's where it has one) and its amount;
    // empty and 0 without a row or column.
    QString displayText(const QString &column) const;
    double amount(const QString &column) const;
    bool hasColumn(const QString &column) const;
    void setDate(const QString &column, const QDate &date);

    // ---- texts --------------------------------------------------------------------
    static QString fileNamePart(const QString &text);
    static QString capitalDateText(const QDate &date);
    static QString figureDateText(const QDate &date);
    static QString trimmedBank(const QString &bank);

    // The date hooks are off while a report reads the bill: the report prints the
    // date value and the capital date columns. The guard's end gives CPDate and
    // HPDaoQiRi their texts again.
    class DateTextsOff
    {
    public:
        DateTextsOff(TBill &bill, const QStringList &columns);
        ~DateTextsOff();
        DateTextsOff(const DateTextsOff &) = delete;
        DateTextsOff &operator=(const DateTextsOff &) = delete;

    private:
        TBill &m_bill;
    };

    // One change of the bill for the length of a scope: the bill tells changed()
    // once, when the outermost batch ends.
    class Batch
    {
    public:
        explicit Batch(TBill &bill);
        ~Batch() noexcept(false);
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        TBill &m_bill;
    };

signals:
    // The bill's values changed (once per operation).
    void changed();
    // Before an insert, edit, post or delete of the row.
    void touched();
    void headingsChanged(const QString &face, const QString &stub);
    void currencySymbolChanged(const QString &symbol);
    // The stub's date text of the issue date, as the face's date text was asked.
    void stubDateChanged(const QString &text);
    // A purpose text the full list could not take (the bill keeps it).
    void purposeListFull(const QString &purpose);
    // A failed save could not give the bill back its state (the save's own
    // error follows).
    void stateNotRestored(const QString &reason);

private:
    void lockFigures();
    // XiaoxieJiner, and ZSMoney1..13 of a kind with denominations.
    bool isAmountColumn(const QString &name) const;
    // Writes the row's State, which refuses writes from anything but the
    // bill's operations.
    void writeState(const QVariant &value);
    // A refusal while the figures are locked ("票据已作废，只能修改备注。").
    void requireUnlocked() const;
    void noteChange();
    // Hooks of the loaded fields: change of XiaoxieJiner and CPDate (and the
    // due date of a kind with one), text of CPDate and State (and the due date).
    void attachFieldHooks();
    void beginEdit();
    void startNewRow();
    void completeBill(const QString &action);
    void followStoredBill();
    void showHeadings(const QString &B, const QString &subKind);
    void setStringField(const QString &name, const QString &value);
    void snapshotEditRow();
    void followCurrency();
    void attachDateTexts();

    const BillKind &m_kind;
    ClientDataSet *m_data = nullptr;
    QList<QVariant> m_editSnapshot;
    QString m_faceHeading, m_stubHeading;
    std::optional<QString> m_symbolFor; // the currency whose symbol is known
    QString m_symbol = QStringLiteral("￥");
    bool m_showCurrencyName = false;
    bool m_purposeListFullTold = false;
    bool m_figuresLocked = false; // the fields of the loaded row are set read-only
    QString m_state;              // the state as read or as the bill's operations left it
    int m_batch = 0;
    bool m_hookedFieldChanged = false; // a field with the bill's hook changed: its step tells it
    bool m_dirty = false;
};
