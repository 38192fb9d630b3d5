#pragma once
// Edits of a list window while other programs edit the same table: the rows
// added here whose key another program has stored meanwhile, and the question
// before a window drops unsaved changes.
#include <QList>
#include <QString>
#include <functional>

class ClientDataSet;
class TfrmBase;

// A row added in a dataset and not yet saved whose key the table already holds.
struct TakenKey
{
    qint64 bookmark = -1; // the row, on any cursor of the dataset
    QString key;          // its key
};

// The added rows of ds (whatever its filter) whose key keyField is stored in table.
QList<TakenKey> AddedRowsWithStoredKeys(ClientDataSet *ds, const QString &table, const QString &keyField);

// Every row of ds (whatever its filter) as its key, the added and the read ones.
QStringList KeysInDataSet(ClientDataSet *ds, const QString &keyField);

// Gives the added row its new key (the change log keeps it an added row).
void SetRowKey(ClientDataSet *ds, qint64 bookmark, const QString &keyField, const QString &key);

// After a save refused because another program stored the keys of rows added
// here (taken, not empty): offers each row the next free key, which nextFree
// gives (empty when there is none, or when the row cannot change its key alone:
// then the operator reads that the window must be refreshed). True when every
// row took its new key, so the save may run again; false when the operator
// declined or was told to refresh. Either way the rows keep what was typed.
bool OfferFreeKeys(TfrmBase *window, ClientDataSet *ds, const QList<TakenKey> &taken, const QString &keyField,
                   const std::function<QString(const TakenKey &)> &nextFree);

// Runs save; when it fails because another program stored the keys of rows
// added here, offers those rows free keys (OfferFreeKeys) and runs it again, up
// to three times. Any other failure, and a SaveRefusal, is raised as an AppError
// with its message. True when save ran through; false when the operator
// declined a free key or was told to refresh.
bool SaveOfferingFreeKeys(TfrmBase *window, ClientDataSet *ds, const QString &table, const QString &keyField,
                          const std::function<void()> &save,
                          const std::function<QString(const TakenKey &)> &nextFree);

// The save question of the window before its unsaved changes are dropped (刷新):
// asked only when changed; Yes saves, No drops, Cancel keeps. True when the
// window may go on.
bool AskBeforeDropping(TfrmBase *window, bool changed);

// The larger of two keys as numbers (the first on a tie, or when neither is one).
QString LargerKey(const QString &a, const QString &b);
