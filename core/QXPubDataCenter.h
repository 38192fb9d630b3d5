#pragma once
// The picker routines: each queries, runs its dialog and hands back the choice.
#include <QVariant>

#include "dataset/clientdataset.h"

// ---- Picker routines. Each returns true (or sets Picked) exactly when the
// operator confirmed a row; on Cancel the arguments keep their values. A Key
// that is Null or empty opens the list on its first row, any other value on
// the row with that key. A failing query raises before any dialog shows.

// Currency: Key SID, Name BZName, Symbol BZFuHao, Remark Remark.
bool SelectBiZhong(QVariant &Key, QVariant &Name, QVariant &Symbol, QVariant &Remark);
// Purpose text: Key SID, Name ZYName.
bool SelectZhaiYao(QVariant &Key, QVariant &Name);
// Accounting subject: Key SID, Name KMName.
bool SelectKM(QVariant &Key, QVariant &Name);
// Payee (customers) and drawer (own accounts): an empty CustomID is replaced by
// LastCustomID first; a confirmed choice is written to LastCustomID. The
// returned dataset (sorted by CustomID, positioned on CustomID when it is
// there) belongs to the caller, picked or not. The drawer's dataset keeps the
// payment password in ZFPassword for the bill, but the list never shows or
// searches it.
ClientDataSet *SelectCustomer(bool &Picked, QVariant &CustomID, QVariant &Name);
ClientDataSet *SelectCPDanWei(bool &Picked, QVariant &CustomID, QVariant &Name);
// Coded trees: region and bank. Key is the code, Name the name; a double-click
// on a tree node picks the node (the root: "0" and the root caption).
bool SelectDQType(QVariant &Key, QVariant &Name);
bool SelectBank(QVariant &Key, QVariant &Name);
// A stored bill of a kind (every kind when PJTypeID is empty) dated within the
// chosen days.
bool SelectPiaoJu(const QString &PJTypeID, QString &BillID, const QString &Caption);
bool SelectBillByDate(const QString &SQL, const QString &Columns, const QString &PJTypeID, QString &BillID,
                      const QString &Caption);
