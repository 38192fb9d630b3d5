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

class ClientDataSet;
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

// The values a stored bill held when it was read.
struct LoadedBill
{
    QString billID;      // the BillID as read; empty for a bill not yet stored
    QStringList names;   // the columns read
    QVariantList values; // their values as read
};
// The row's values as read before its pending changes (no BillID for a new row).
LoadedBill loadedBill(const ClientDataSet *ds);
// Inside the save's transaction: the stored bill must still be the one read;
// otherwise "记录已被其他用户修改或删除" is raised.
void requireUnchangedBill(DbConnection &conn, const LoadedBill &bill);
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
