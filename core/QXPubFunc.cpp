/*
 * Keeps the program's settings-file values, the shared value conversions and the generators of new
 * codes and keys. The caption and connection string are filled with a default and written back
 * when empty. Hierarchical codes come from segment lengths: GetCodeLevelLength and
 * GetParentCodeLength find the level boundaries, and NextChildCode raises the last segment by one.
 * Next keys of flat lists come from a Max query on the table or from a cloned cursor of a dataset
 * ordered by the field. Registry writes go to the machine-wide store and swallow every failure.
 */
#include "core/QXPubFunc.h"

#include "core/PubConstant.h"
#include "system/appdirs.h"
#include "dataset/clientdataset.h"
#include "core/dmConnection.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "settings/inifile.h"
#include "settings/regstore.h"
#include "core/uPubVar.h"

#include <memory>

QString ReadIniString(const QString &section, const QString &key)
{
    // A temporary IniFile is built for each call, and nothing of it is kept between calls.
    return IniFile(AppDirs::iniPath()).readString(section, key);
}

bool WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile(AppDirs::iniPath()).writeString(section, key, value);
    return true;
}

bool WriteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    IniFile(AppDirs::iniPath()).writeStrings(section, values);
    return true;
}

QString ReadAppCaption(bool setTitle)
{
    // An empty caption is replaced by the default and written back, so the next read finds it
    // stored.
    QString caption = ReadIniString(QStringLiteral("AppCaption"), QStringLiteral("AppCaptionName"));
    if (caption.isEmpty()) {
        caption = QStringLiteral("管理系统");
        WriteIniString(QStringLiteral("AppCaption"), QStringLiteral("AppCaptionName"), caption);
    }
    // The global is set even when setTitle is false, so other code can read the caption without
    // the window title changing.
    AppCaptionText = caption;
    if (setTitle)
        Application::setTitle(caption);
    return caption;
}

QString DefaultConnectionString()
{
    // The program folder is concatenated directly, so the result is a path inside it only when
    // programDir ends with a separator, e.g. "/opt/pj/" gives "…Data
    // Source=/opt/pj/Data/PJMain.db".
    return QStringLiteral("Provider=SQLite;Data Source=") + AppDirs::programDir() + QStringLiteral("Data/PJMain.db");
}

QString GetConnectionString()
{
    QString cs = ReadIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"));
    if (cs.isEmpty()) {
        cs = DefaultConnectionString();
        WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), cs);
    }
    return cs;
}

void ResetConnectionString()
{
    const QString cs = DefaultConnectionString();
    WriteIniString(QStringLiteral("DBCN"), QStringLiteral("DBConnection"), cs);
    DBConnectionString = cs;
}

// ---- Value helpers -------------------------------------------------------

QVariant NVL(const QVariant &Value, const QVariant &Default)
{
    // An invalid QVariant also reports isNull, hence the isValid test first: NVL(QVariant(), 5)
    // returns the invalid variant, while a null int variant gives 5.
    return (Value.isValid() && Value.isNull()) ? Default : Value;
}

namespace {
// Optional sign followed by decimal digits only.
bool isDecimal(const QString &t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // A bare sign leaves no digit to read, so "+" and "-" are refused here, as is the empty text.
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

qint64 strictInt64(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    // ok stays false when the digit check fails, so non-decimal text and a value toLongLong cannot
    // hold (e.g. 20 digits) raise the same message, quoting the untrimmed text.
    const qint64 v = isDecimal(t) ? t.toLongLong(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}
} // namespace

qint64 StrToIntZero(const QString &Text)
{
    const QString t = Text.trimmed();
    // Non-decimal text and a value beyond 64 bits both end as 0, e.g. "12a" and
    // "99999999999999999999".
    if (!isDecimal(t))
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? v : 0;
}

int StrToInt(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    // toInt fails outside the 32-bit range, so "3000000000" raises although it is decimal.
    const int v = isDecimal(t) ? t.toInt(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return v;
}

QString PadLeft(const QString &Text, QChar Ch, int Width)
{
    if (Text.size() >= Width)
        return Text;
    return QString(Width - Text.size(), Ch) + Text;
}

TdxBarItemVisible BoolToItemVisible(bool Flag) { return Flag ? ivAlways : ivNever; }

QString GetStateText(const QString &State)
{
    if (State == StateDraft)
        return QStringLiteral("未开");
    if (State == StateIssued)
        return QStringLiteral("已开");
    if (State == StateVoid)
        return QStringLiteral("作废");
    return QString();
}

// ---- Hierarchical codes --------------------------------------------------

int GetCodeLevelLength(int Length, const QList<int> &Segments)
{
    if (Segments.isEmpty())
        return 0;
    // Whole segments are added until their sum reaches Length, stopping before the last so i stays
    // in range, then the segment at i is added. With {3,3,3}: 0 gives 3, 3 gives 6, 6 gives 9, and
    // 9 also gives 9.
    int sum = 0;
    qsizetype i = 0;
    while (sum < Length && i < Segments.size() - 1)
        sum += Segments[i++];
    return sum + Segments[i];
}

int GetParentCodeLength(int Length, const QList<int> &Segments)
{
    // A segment is added only while the sum after it stays below Length. With {3,3,3}: 9 gives 6,
    // 6 gives 3, 3 gives 0, 5 gives 3; empty Segments give 0.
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
    // With {3,3,3} this yields "001".
    if (MaxSiblingCode.isEmpty() && ParentCode.isEmpty()) {
        width = GetCodeLevelLength(0, Segments);
        last = QString(width, u'0');
    } else if (!MaxSiblingCode.isEmpty()) {
        // With {3,3,3}, "001002" splits into prefix "001" and last "002", giving "001003".
        const int p = GetParentCodeLength(int(MaxSiblingCode.size()), Segments);
        prefix = MaxSiblingCode.left(p);
        last = MaxSiblingCode.mid(p);
        width = int(last.size());
    } else {
        // With {3,3,3}, parent "001" gets width 6 - 3 = 3 and the first child "001001"; a parent
        // at the last level gets width 0.
        prefix = ParentCode;
        last = QStringLiteral("0");
        width = GetCodeLevelLength(int(ParentCode.size()), Segments) - int(ParentCode.size());
    }
    // Reached only with width 0 (no segments); "0" keeps the conversion from raising, and the zero
    // width then ends in overflow.
    if (last.isEmpty())
        last = QStringLiteral("0");
    const qint64 value = strictInt64(last);
    // 10^width - 1, the largest segment of that width (a width beyond 18 digits
    // cannot be counted and is refused as full).
    qint64 largest = 0;
    if (width > 0 && width <= 18) {
        largest = 1;
        for (int i = 0; i < width; ++i)
            largest *= 10;
        largest -= 1;
    }
    // largest stays 0 for width 0, so that case always overflows; "999" of width 3 overflows too,
    // since 999 is not below 999.
    if (largest > value) {
        Code = prefix + PadLeft(QString::number(value + 1), u'0', width);
        Error.clear();
    } else {
        Code.clear();
        Error = MsgCodeOverflow;
    }
}

// ---- Next keys of flat lists ---------------------------------------------

QVariant FieldNVL(const Field *Field, const QVariant &Default)
{
    return Field->isNull() ? Default : Field->value();
}

namespace {
QString nextKey(const QString &maxValue, int width)
{
    // StrToInt is strict and 32-bit, so a non-numeric key or one beyond 2147483647 raises; the
    // widening before +1 keeps 2147483647 from wrapping. "0041" with width 4 gives "0042".
    const QString next = maxValue.isEmpty() ? QStringLiteral("1") : QString::number(qint64(StrToInt(maxValue)) + 1);
    return PadLeft(next, u'0', width);
}

QString maxInDatabase(const QString &TableName, const QString &FieldName)
{
    // The names are inserted into the statement as they stand, so each must be a valid table or
    // column name.
    const QVariant v = QueryValue(QStringLiteral("Select Max(") + FieldName + QStringLiteral(") From ") + TableName);
    // An empty table gives Null, which becomes empty text and then "1".
    return v.isNull() ? QString() : v.toString();
}

// First and last row of a cursor ordered by the field; the larger by
// StrToIntZero, the first on a tie.
QString largerOfFirstAndLast(ClientDataSet &cursor, const QString &FieldName)
{
    cursor.setIndexFieldNames(FieldName);
    if (cursor.isEmpty())
        return QString();
    Field *f = cursor.fieldByName(FieldName);
    // Text order puts "9" after "10", so the two ends are compared by number: sorted "10", "2",
    // "9" give first "10", last "9", and "10" wins.
    cursor.first();
    QString a = f->asString();
    cursor.last();
    const QString b = f->asString();
    if (StrToIntZero(a) < StrToIntZero(b))
        a = b;
    return a;
}
} // namespace

QString NextIDInDataSet(ClientDataSet *DataSet, const QString &FieldName)
{
    QString maxValue;
    GetMaxFieldValue(DataSet, FieldName, false, false, maxValue);
    return nextKey(maxValue, DataSet->fieldByName(FieldName)->size());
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
    // The filter handler is copied only while the dataset filters, so an unfiltered dataset gives
    // the largest over every row.
    if (DataSet->filtered()) {
        clone->setOnFilterRecord(DataSet->onFilterRecord());
        clone->setFiltered(true);
    }
    return largerOfFirstAndLast(*clone, FieldName);
}

// ---- Registry ------------------------------------------------------------

void WriteRegString(const QString &Name, const QString &Value)
{
    QString keyPath = RegKeyProgram;
    QString valueName = Name;
    // Name "Print\Last" writes value "Last" under RegKeyProgram\Print; a Name without a backslash
    // writes straight under RegKeyProgram.
    const qsizetype cut = Name.lastIndexOf(u'\\');
    if (cut >= 0) {
        keyPath += u'\\' + Name.left(cut);
        valueName = Name.mid(cut + 1);
    }
    try {
        RegStore::writeString(RegStore::Root::LocalMachine, keyPath, valueName, Value);
    } catch (...) {
        // No right to write the machine-wide key and the like: ignored by design.
    }
}
