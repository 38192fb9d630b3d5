/*
 * Generates new codes and keys: a hierarchical code raises the last segment of the largest
 * sibling, and a flat-list key is the largest all-digit key plus one. That largest key comes from
 * a dataset scan or from an SQL Max over digit-only values, so keys with other characters or over
 * 18 digits are skipped there, and raise only when passed to NextKeyAfter. The first/last helpers
 * read a cloned cursor ordered by the field's text and compare the two ends by number.
 */
#include "core/QXPubFuncKeys.h"

#include "core/QXPubFuncText.h"
#include "core/dmConnection.h"
#include "dataset/clientdataset.h"
#include "system/apperror.h"

#include <algorithm>

#include <memory>

// ---- Hierarchical codes --------------------------------------------------

int GetCodeLevelLength(int Length, const QList<int> &Segments)
{
    if (Segments.isEmpty())
        return 0;
    int sum = 0;
    qsizetype i = 0;
    while (sum < Length && i < Segments.size() - 1)
        sum += Segments[i++];
    return sum + Segments[i];
}

int GetParentCodeLength(int Length, const QList<int> &Segments)
{
    int sum = 0;
    for (qsizetype i = 0; i < Segments.size() - 1 && sum + Segments[i] < Length; ++i)
        sum += Segments[i];
    return sum;
}

void NextChildCode(const QString &MaxSiblingCode, const QString &ParentCode, const QList<int> &Segments,
                   QString &Code, QString &Error)
{
    QString prefix, last;
    int width = 0;
    if (MaxSiblingCode.isEmpty() && ParentCode.isEmpty()) {
        width = GetCodeLevelLength(0, Segments);
        last = QString(width, u'0');
    } else if (!MaxSiblingCode.isEmpty()) {
        const int p = GetParentCodeLength(int(MaxSiblingCode.size()), Segments);
        prefix = MaxSiblingCode.left(p);
        last = MaxSiblingCode.mid(p);
        width = int(last.size());
    } else {
        prefix = ParentCode;
        last = QStringLiteral("0");
        width = GetCodeLevelLength(int(ParentCode.size()), Segments) - int(ParentCode.size());
    }
    if (last.isEmpty())
        last = QStringLiteral("0");
    const qint64 value = StrToInt64(last);
    // 10^width - 1, the largest segment of that width (a width beyond 18 digits
    // cannot be counted and is refused as full).
    qint64 largest = 0;
    // Width 0, as for a parent already at the last level, leaves largest at 0 and ends in
    // overflow.
    if (width > 0 && width <= 18) {
        largest = 1;
        for (int i = 0; i < width; ++i)
            largest *= 10;
        largest -= 1;
    }
    if (largest > value) {
        Code = prefix + PadLeft(QString::number(value + 1), u'0', width);
        Error.clear();
    } else {
        Code.clear();
        Error = MsgCodeOverflow;
    }
}

// ---- Next keys of flat lists ---------------------------------------------

bool IsNumericKey(const QString &Key)
{
    // At most 18 digits keep toLongLong from failing and leave room for +1: 18 nines plus one is
    // 10^18. Signs are refused, so negative keys never count.
    if (Key.isEmpty() || Key.size() > 18)
        return false;
    for (const QChar c : Key)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString MaxNumericKeySql(const QString &TableName, const QString &FieldName)
{
    // The GLOB pattern drops any value holding a non-digit, so the filter accepts the same keys as
    // IsNumericKey, and CAST makes Max numeric: "9" and "10" give 10.
    return QStringLiteral("Select Max(CAST(%2 AS INTEGER)) From %1 Where %2 <> '' And %2 Not GLOB '*[^0-9]*' "
                          "And length(%2) <= 18")
        .arg(TableName, FieldName);
}

namespace {
QString nextKey(const QString &maxValue, int width)
{
    // Width 4 gives "0001".
    if (maxValue.isEmpty())
        return PadLeft(QStringLiteral("1"), u'0', width);
    if (!IsNumericKey(maxValue))
        throw AppError(QStringLiteral("编号“%1”不是数字，无法编出下一个编号").arg(maxValue));
    // "0099" gives "0100"; "99" with width 2 gives "100", longer than the width.
    return PadLeft(QString::number(maxValue.toLongLong() + 1), u'0', width);
}

QString maxInDatabase(const QString &TableName, const QString &FieldName)
{
    const QVariant v = QueryValue(MaxNumericKeySql(TableName, FieldName));
    // The integer comes back without leading zeros; nextKey pads it.
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// First and last row of a cursor ordered by the field; the larger by
// StrToIntZero, the first on a tie.
QString largerOfFirstAndLast(ClientDataSet &cursor, const QString &FieldName)
{
    cursor.setIndexFieldNames(FieldName);
    if (cursor.isEmpty())
        return QString();
    Field *f = cursor.fieldByName(FieldName);
    cursor.first();
    QString a = f->asString();
    cursor.last();
    const QString b = f->asString();
    // Sorted "10", "2", "9": 10 beats 9, so "10" is returned.
    if (StrToIntZero(a) < StrToIntZero(b))
        a = b;
    return a;
}
} // namespace

QString NextIDInDataSet(ClientDataSet *DataSet, const QString &FieldName)
{
    const int width = DataSet->fieldByName(FieldName)->size();
    // Every row counts, whatever the filter; the pending ones too.
    ClientDataSet all;
    all.cloneCursor(DataSet, false);
    const int field = all.fieldByName(FieldName)->index();
    // -1 means no numeric key yet, since every accepted key is 0 or more. Keys "007", "X1" and
    // "12" give 12, then "013" for width 3.
    qint64 largest = -1;
    for (int r = 0; r < all.recordCount(); ++r) {
        const QVariant v = all.valueAt(r, field);
        const QString key = v.isNull() ? QString() : v.toString();
        if (IsNumericKey(key))
            largest = std::max(largest, key.toLongLong());
    }
    return nextKey(largest < 0 ? QString() : QString::number(largest), width);
}

QString NextIDForField(ClientDataSet *DataSet, const QString &TableName, const QString &FieldName)
{
    const int width = DataSet->fieldByName(FieldName)->size();
    return nextKey(maxInDatabase(TableName, FieldName), width);
}

QString NextID(const QString &TableName, const QString &FieldName, int Width)
{
    return nextKey(maxInDatabase(TableName, FieldName), Width);
}

QString NextKeyAfter(const QString &MaxValue, int Width)
{
    return nextKey(MaxValue, Width);
}

void GetMaxFieldValue(ClientDataSet *DataSet, const QString &FieldName, bool CopySettings, bool KeepFilter,
                      QString &Value)
{
    DataSet->fieldByName(FieldName); // raises for an unknown field
    auto clone = std::make_unique<ClientDataSet>();
    clone->cloneCursor(DataSet, CopySettings);
    clone->setFiltered(false);
    if (KeepFilter) {
        clone->setOnFilterRecord(DataSet->onFilterRecord());
        clone->setFiltered(true);
    }
    Value = largerOfFirstAndLast(*clone, FieldName);
}

QString GetMaxVisibleCode(ClientDataSet *DataSet, const QString &FieldName)
{
    DataSet->fieldByName(FieldName);
    auto clone = std::make_unique<ClientDataSet>();
    clone->cloneCursor(DataSet, false);
    if (DataSet->filtered()) {
        clone->setOnFilterRecord(DataSet->onFilterRecord());
        clone->setFiltered(true);
    }
    return largerOfFirstAndLast(*clone, FieldName);
}
