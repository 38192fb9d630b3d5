#pragma once
// The register of blank bill forms (新票据登记) without a window: for each bill
// kind, one row of NewPiaoJu per paper number received from a bank, with the
// drawer account it belongs to.
//
// The register reads the kinds and the rows of one kind, checks a typed range
// of paper numbers, adds one row per number, deletes rows, and saves. A row
// added has no key (流水号) until it is saved: the save numbers the added rows
// once, inside its write lock, after the largest stored key and in the order
// they were added, so two programs registering at the same time both keep
// every range. A failed save leaves the rows unsaved and without keys.
//
// The window that shows it binds its grids to kinds() and rows().
#include <QObject>
#include <QString>

class ClientDataSet;
class DataPacket;
class DbConnection;

class TBlankRegister : public QObject
{
    Q_OBJECT
public:
    explicit TBlankRegister(QObject *parent = nullptr);

    // The most numbers one range registers.
    static constexpr int MaxRangeCount = 10000;

    // The drawer account (CPDanWei) a range is registered under.
    struct Account
    {
        QString zongBankName, bankName, bankAcc, bankHangHao;
    };

    // The bill kinds (every row of BillClass) and the rows of the kind loaded.
    ClientDataSet *kinds() const { return m_kinds; }
    ClientDataSet *rows() const { return m_rows; }

    // Reads the bill kinds.
    void loadKinds();
    // Reads the rows of a kind, in key order; the condition read by is then
    // "PJTypeID = '<code>'".
    void load(const QString &kindCode);
    // The condition of the rows read (empty before the first load).
    QString condition() const { return m_condition; }

    // Why the typed range cannot be added (a character that is no digit, more
    // than 18 digits, the end below the start, no drawer account chosen, more
    // than MaxRangeCount numbers); empty when it can, or when a number is 0 (a
    // range with nothing to add).
    QString rangeRefusal(const QString &beginText, const QString &endText, const Account &account) const;
    // Appends one row per number from begin to end under the kind and the
    // account: state "0", the paper number left-padded with "0" to the length
    // of the end's text, no key. False, with nothing added, when a number is 0
    // or empty. A row refused on the way raises after every row of this range is
    // taken back. Check the range with rangeRefusal first.
    bool addRange(const QString &beginText, const QString &endText, const QString &kindCode,
                  const QString &kindName, const Account &account);
    // Deletes the current row: an added row is gone, a stored one goes with the
    // next save. True when a stored row was deleted (a change for the next save).
    bool removeCurrent();
    // Whether rows are added or deleted and not saved.
    bool hasChanges() const;
    // Stores the added and deleted rows in one transaction that takes the write
    // lock at once; the added rows get their keys there. A row deleted here that
    // another program has deleted already counts as deleted. A failure raises;
    // the rows stay unsaved, without keys.
    void save();

    // The statement that reads the largest key of digits only, by number (keys
    // of other characters, or of more than 18 digits, do not count): through the
    // index on the key's number it reads one entry.
    static QString largestKeySql();

private:
    // Inside the save, with the write lock held: the added rows take the keys
    // after the largest stored one, in the order they were added.
    void numberAddedRows(DbConnection &conn);
    // Inside the save, with the write lock held: the deletions of rows no longer
    // stored (another program deleted them) left out of the delta.
    void leaveOutGoneRows(DbConnection &conn, DataPacket &delta) const;
    // The added rows without keys again (after a failed save).
    void clearAddedKeys();

    ClientDataSet *m_kinds;
    ClientDataSet *m_rows;
    QString m_condition;
    int m_unsavedAdded = 0;   // rows added and not yet saved
    int m_unsavedDeleted = 0; // stored rows deleted and not yet saved
};
