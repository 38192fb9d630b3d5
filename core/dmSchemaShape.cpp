/*
 * Checks an opened database against the tables and columns the program uses, reading only its
 * schema. The shapes list, built once, pairs each table with its columns and the kind of value
 * each must give. RequireDatabaseShape reads the table and view names from sqlite_master, then
 * takes each present table's column types from an empty SELECT, and collects every difference as
 * one line of text. It then raises a single AppError that lists those lines, capped at MaxLines,
 * or a separate error when not one table of the list is present.
 */
#include "core/dmSchemaShape.h"

#include "db/dbconnection.h"
#include "system/apperror.h"

#include <QDir>
#include <QSet>

namespace {

// The kind of value a column gives the data layer.
enum class Kind { Text, Whole, Number, Date };

// One expected column: its name as the program spells it, and the kind of value the data layer
// must give for it.
struct Column
{
    QString name;
    Kind kind;
};
using Columns = QList<Column>;

// A table of the program with every column it reads or writes; the check passes columns the
// database has beyond these.
struct TableShape
{
    QString table;
    Columns columns;
};

// Makes one Column per name, all of the same kind, so that a table's list can be written as sums
// of same-kind runs.
Columns of(Kind kind, std::initializer_list<const char *> names)
{
    Columns out;
    for (const char *n : names)
        out.append({QString::fromLatin1(n), kind});
    return out;
}

Columns texts(std::initializer_list<const char *> names) { return of(Kind::Text, names); }

// stem1 ... stem13 (the thirteen denominations of a cash pay-in slip).
Columns thirteen(const char *stem, Kind kind)
{
    Columns out;
    // Numbers the stem from 1 to 13, so "ZSNum" gives ZSNum1, ZSNum2, … ZSNum13; the numbers are
    // appended with no padding.
    for (int i = 1; i <= 13; ++i)
        out.append({QString::fromLatin1(stem) + QString::number(i), kind});
    return out;
}

// The tables of the program, each with the columns it reads or writes.
const QList<TableShape> &shapes()
{
    // Built by the lambda on the first call only; every later call returns the same list.
    static const QList<TableShape> all = [] {
        // One column list shared by CPDanWei and SPDanWei, so both tables are held to the same
        // columns.
        const auto customer = texts({"CustomID", "KHTypeID", "CustomName", "SimpName", "ZongBankName", "BankName",
                                     "BankAcc", "SPSheng", "SPShi", "BankHangHao", "ZFPassword", "Remark", "Mobile",
                                     "Tel", "ContactMan", "Post", "Address", "Email", "SuiAcc", "BB", "HttpURL",
                                     "OutID"});
        // The LevelNum column that the tree-shaped tables (BillClass, Banks, BiZhong, ZhaiYao,
        // DQType) all carry.
        const Columns level = of(Kind::Whole, {"LevelNum"});
        QList<TableShape> list;
        list.append({"PiaoJu",
                     texts({"BillID", "PJID", "PJTypeID", "PJTypeName", "PJChildName", "State"})
                         + of(Kind::Date, {"CPDate"})
                         + texts({"CPDateYear", "CPDateMonth", "CPDateDay"})
                         + of(Kind::Date, {"HPDaoQiRi"})
                         + texts({"HPDaoQiRiDX"})
                         + of(Kind::Number, {"XiaoxieJiner"})
                         + texts({"DaxieJiner", "BiZhongName", "ZhaiYao", "KMJ", "KMD", "Remark", "CreateMan",
                                  "CreateManName", "YSBillID", "CPName", "CPSheng", "CPShi", "CPBankAcc", "CPBankName",
                                  "CPBankHangHao", "ZhongHangName", "ZFPassword", "SPName", "SPSheng", "SPShi",
                                  "SPBankAcc", "SPBankName", "SPBankHangHao", "PjPageNum", "PjZhongLei", "HeTongHao"})
                         + thirteen("ZSNum", Kind::Whole) + thirteen("ZSMoney", Kind::Number)});
        list.append({"BillClass", texts({"BillClassSID", "BillClassName", "ParentID"}) + level
                                      + texts({"IsSysDefine", "Remark", "TableName", "FieldName", "IDRule", "IsVisible"})});
        list.append({"PubMaxID", texts({"TableName", "FieldName", "CurValue", "ObjectValue"})});
        list.append({"NewPiaoJu", texts({"SID", "BillID", "PJTypeID", "PJTypeName", "ZongBankName", "BankName", "BankAcc",
                                         "BankHangHao", "PJSID", "State", "BiZhongName"})});
        list.append({"CPDanWei", customer});
        list.append({"SPDanWei", customer});
        list.append({"Banks", texts({"SID", "BankName", "ZYZJM", "ParentID"}) + level + texts({"IsSysDefine", "Remark"})});
        list.append({"BiZhong", texts({"SID", "BZName", "BZFuHao", "ParentID"}) + level + texts({"IsSysDefine", "Remark"})});
        list.append({"ZhaiYao", texts({"SID", "ZYName", "ZYZJM", "ParentID"}) + level + texts({"IsSysDefine", "Remark"})});
        list.append({"DQType", texts({"DQTypeID", "DQTypeName", "TelQuHao", "Remark", "OutID", "ParentID"}) + level
                                   + texts({"IsSysDefine"})});
        list.append({"KM", texts({"SID", "KMName", "KMZJM", "Remark", "KHTypeID"})});
        list.append({"PUBOperator", texts({"OperatorID", "OperatorName", "Pswd", "IsAdmin", "IsSysDefine", "State", "DeptID"})});
        list.append({"PUBOperatorGroup", texts({"GroupID", "GroupName", "IsSysDefine"})});
        list.append({"PUBOperVsGroup", texts({"GroupID", "OperatorID"})});
        list.append({"MainMenuRight", texts({"GroupID", "MenuName"})
                                          + of(Kind::Number, {"RightLevel"})});
        return list;
    }();
    return all;
}

// Decides whether a column's reported type is acceptable. Whole and Number both accept Integer and
// Float, so a whole-number column holding floats passes; only String satisfies Text, and Date or
// DateTime satisfy Date.
bool fits(Kind kind, FieldType type)
{
    switch (kind) {
    case Kind::Text: return type == FieldType::String;
    case Kind::Whole:
    case Kind::Number: return type == FieldType::Integer || type == FieldType::Float;
    case Kind::Date: return type == FieldType::Date || type == FieldType::DateTime;
    }
    return false;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Text: return QStringLiteral("文本");
    case Kind::Whole: return QStringLiteral("整数");
    case Kind::Number: return QStringLiteral("数值");
    case Kind::Date: return QStringLiteral("日期");
    }
    return {};
}

// Wraps an identifier in double quotes and doubles any quote inside it, so a"b becomes "a""b",
// which keeps a table name whole inside the SELECT.
QString quoted(const QString &identifier)
{
    QString n = identifier;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The lines of a message past which the rest is only counted.
constexpr int MaxLines = 12;

} // namespace

void RequireDatabaseShape(DbConnection &conn)
{
    const QString file = QDir::toNativeSeparators(conn.fileName());

    // The names as the database spells them, found without regard to letter case,
    // and those that are views (a view in place of a table cannot be saved to, and
    // one over a missing table cannot even be read).
    QHash<QString, QString> present;
    QSet<QString> views;
    // The ESCAPE makes the underscore literal, so only SQLite's own sqlite_ objects are skipped
    // and a table such as "sqliteX" still counts.
    const DataPacket names = conn.query(QStringLiteral(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (const PacketRow &r : names.rows()) {
        const QString name = r.values.at(0).toString();
        // Keyed by the upper-cased name, so a stored "piaoju" is found for the program's PiaoJu,
        // and every later query uses the database's own spelling.
        present.insert(name.toUpper(), name);
        if (r.values.at(1).toString() == u"view")
            views.insert(name.toUpper());
    }

    QStringList missingTables;
    QStringList problems;
    int found = 0;
    for (const TableShape &shape : shapes()) {
        const QString &wanted = shape.table;
        // An empty result means the table is absent under any letter case.
        const QString table = present.value(wanted.toUpper());
        if (table.isEmpty()) {
            missingTables << wanted;
            continue;
        }
        // Counts a view as found too, so a database made only of views is reported line by line
        // rather than as a foreign file.
        ++found;
        if (views.contains(wanted.toUpper())) {
            problems << QStringLiteral("%1 是一个视图，不是数据表（不能保存数据）").arg(table);
            continue;
        }
        // No row can match, so the query returns only the column definitions, at the same cost
        // whatever the table's size.
        const DataPacket none = conn.query(QStringLiteral("SELECT * FROM ") + quoted(table) + QStringLiteral(" WHERE 1 = 2"));
        QHash<QString, FieldType> types;
        for (const FieldDef &f : none.fields())
            types.insert(f.name.toUpper(), f.type);
        QStringList missingColumns;
        // Every expected column is either recorded as missing, passed by fits, or reported with
        // the type the database declares for it.
        for (const auto &[column, kind] : shape.columns) {
            const auto type = types.constFind(column.toUpper());
            if (type == types.constEnd()) {
                missingColumns << column;
                continue;
            }
            if (fits(kind, type.value()))
                continue;
            // The declared type is read only for a column that failed, so the message can show it;
            // an empty declaration is reported as undeclared.
            const DataPacket declared = conn.query(
                QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"), {table, column});
            const QString decl = declared.rowCount() ? declared.value(0, 0).toString().trimmed() : QString();
            problems << QStringLiteral("表 %1 的字段 %2 应为%3，实为 %4").arg(table, column, kindName(kind),
                                                                       decl.isEmpty() ? QStringLiteral("未声明类型") : decl);
        }
        // The prepend places this line at the front of the whole list, so lines for missing
        // columns come before every type line, the later tables' lines first.
        if (!missingColumns.isEmpty())
            problems.prepend(QStringLiteral("表 %1 缺少字段 %2").arg(table, missingColumns.join(QStringLiteral("、"))));
    }
    // Checked before any other problem, so a file that holds none of the fifteen tables gets this
    // message and not a list of fifteen missing tables.
    if (found == 0)
        throw AppError(QStringLiteral("数据库文件 %1 不是本系统的数据库（其中没有本系统的任何一个表）。").arg(file));
    if (!missingTables.isEmpty())
        problems.prepend(QStringLiteral("缺少表 %1").arg(missingTables.join(QStringLiteral("、"))));
    if (problems.isEmpty())
        return;
    // Example: 20 problems keep the first 11 and add a line counting the remaining 9 (20 − 11).
    if (problems.size() > MaxLines) {
        const qsizetype more = problems.size() - (MaxLines - 1);
        problems = problems.mid(0, MaxLines - 1);
        problems << QStringLiteral("……另有 %1 处不符").arg(more);
    }
    throw AppError(QStringLiteral("数据库文件 %1 不是本系统所需的结构，不能使用：\n").arg(file)
                   + problems.join(QLatin1Char('\n'))
                   + QStringLiteral("\n请管理员用本系统的数据库文件（或它的备份）替换这个文件。"));
}
