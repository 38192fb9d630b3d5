#pragma once
// The rules a bill is stored by, apart from any bill: the amounts a bill may be
// issued with, the check that the stored row is still the one that was read, the
// purpose list, and the texts made of a bill's values (file name parts, dates,
// the head-office bank).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

class ClientDataSet;
class DataPacket;
class DbConnection;
class QDate;

namespace BillRules {

// The refusal for one amount, or an empty text: 'what' names it; beyond what
// 'cells' digit cells hold, or not above zero (with mustBePositive; otherwise
// below zero).
QString amountRefusal(double amount, int cells, const QString &what, bool mustBePositive);
// The cash slip's denominations (ZSMoney1..13): the first whose amount does not
// fit 'cells' digit cells or is below zero, or an empty text.
QString denominationRefusal(const ClientDataSet *bill, int cells);

// The cash slip's thirteen denominations, n from 1 (一百元) to 13 (一分).
constexpr int DenominationCount = 13;
// The most notes or coins a denomination's count box takes.
constexpr qint64 MaxDenominationNotes = 100000000;
// The face value of denomination n in fen (一百元: 10000 .. 一分: 1); 0 for no denomination.
int denominationFaceCents(int n);
// The caption of denomination n ("一百元" .. "一分"); empty for no denomination.
QString denominationName(int n);
// The amount 'count' notes of denomination n make: count times the face value,
// reckoned in fen and divided by 100 (3 x 一角 gives 0.3).
double denominationAmount(int n, qint64 count);
// A typed count: 0 for an empty text; nothing for a text that is no whole
// number, is below zero or above MaxDenominationNotes.
std::optional<qint64> denominationNotes(const QString &typed);

// The values a stored bill held when it was read.
struct LoadedBill
{
    QString billID;      // the BillID as read; empty for a bill not yet stored
    QStringList names;   // the columns read
    QVariantList values; // their values as read
};
// The row's values as read before its pending changes (no BillID for a new row).
LoadedBill loadedBill(const ClientDataSet *ds);
// The stored bill (by BillID) on a connection: no row when it is not stored.
DataPacket storedBill(DbConnection &conn, const QString &billID);
// Whether a stored bill's row (the first of 'stored') still holds the values
// read: false when it is gone or another program saved, voided or changed it.
bool sameAsLoaded(const DataPacket &stored, const LoadedBill &bill);
// Inside the save's transaction: the stored bill must still be the one read;
// otherwise "记录已被其他用户修改或删除" is raised.
void requireUnchangedBill(DbConnection &conn, const LoadedBill &bill);
// The columns of the bill's row whose value differs from the value read (a
// row not yet stored: every column with a value), leaving out 'except'.
QStringList changedColumns(const ClientDataSet *bill, const QStringList &except);
// Adds a purpose text not yet in ZhaiYao (next three-digit SID, ParentID "0",
// LevelNum 1) on the save's connection; false when no three-digit key is left.
bool addPurposeText(DbConnection &conn, const QString &text);

// True when the row is being edited and a field differs from its value in
// snapshot (taken when the edit began), or a new row not yet posted has a value set.
bool editDiffers(const ClientDataSet *bill, const QList<QVariant> &snapshot);

// "未出票", "已出票", "已作废" for the states "0" (also a missing state), "1", "2".
QString stateText(const QVariant &state);
// The due date in capital words: Y "年" M "月" D "日".
QString dueDateText(const QDate &date);
// The symbol of a currency (BiZhong.BZFuHao of that BZName, trimmed); a currency
// not in the list: "￥" for 人民币 (or no name), otherwise none.
QString currencySymbolOf(const QString &currencyName);

// Text fit for a file name: separators, drive colons, wildcard characters and
// ".." removed (a sub-kind typed into its box becomes part of a template name).
QString fileNamePart(const QString &text);
// Y " 年 " M " 月 " D " 日 " in capital words.
QString capitalDateText(const QDate &date);
// "yyyy 年 mm 月 dd 日".
QString figureDateText(const QDate &date);
// Head-office bank without surrounding blanks and control characters.
QString trimmedBank(const QString &bank);

} // namespace BillRules
