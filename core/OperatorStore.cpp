#include "core/OperatorStore.h"

#include "core/EncodePsw.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaShape.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/sqldialect.h"
#include "system/apperror.h"

#include <algorithm>
#include <memory>

namespace {

const QString OperatorTable = QStringLiteral("PUBOperator");
const QString GroupTable = QStringLiteral("PubOperatorGroup");

// The database must be of the program's shape before an operator is read from it
// or logged in to it: a look at its schema only, as quick on a large file as on a
// new one.
void requireShape()
{
    TfrmDataAccess *dataAccess = frmDataAccess();
    if (!dataAccess)
        throw AppError(QStringLiteral("数据访问模块未创建"));
    RequireDatabaseShape(dataAccess->connectionFor(DBConnectionString));
}

void postPending(ClientDataSet *ds)
{
    if (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)
        ds->post();
}

// Rows added to a membership list carry the ID their operator or group is saved
// with, also when the ID was changed after they were added.
void carryID(ClientDataSet *rows, const QString &field, const QVariant &id)
{
    postPending(rows);
    const qint64 mark = rows->bookmark();
    rows->disableControls();
    try {
        Field *f = rows->fieldByName(field);
        for (rows->first(); !rows->eof(); rows->next()) {
            if (rows->updateStatus() == RowStatus::Inserted && f->asString() != id.toString()) {
                rows->edit();
                f->setValue(id);
                rows->post();
            }
        }
    } catch (...) {
        rows->enableControls();
        throw;
    }
    if (mark >= 0)
        rows->gotoBookmark(mark);
    rows->enableControls();
}

// An operator or a group with its memberships (and a group's rights), in one
// transaction; false when nothing is stored under the key.
bool removeWithMemberships(const QString &table, const QString &keyField, const QString &key, bool rights)
{
    // A row that is not stored under the key shown (changed or removed meanwhile)
    // is not silently skipped.
    if (QueryValue(QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ") + keyField +
                   QStringLiteral(" = ") + SqlDialect::quote(key))
            .toLongLong() == 0)
        return false;
    // A row never goes without its memberships and rights, nor do they stay
    // behind for a later operator or group of the same ID.
    QList<SqlStatement> statements{
        {QStringLiteral(" Delete From ") + table + QStringLiteral(" Where ") + keyField + QStringLiteral(" = ?"), {key}},
        {QStringLiteral(" Delete From PubOperVsGroup Where ") + keyField + QStringLiteral(" = ?"), {key}},
    };
    if (rights)
        statements << SqlStatement{QStringLiteral(" Delete From MainMenuRight Where ") + keyField + QStringLiteral(" = ?"),
                                   {key}};
    RunSQLs(statements);
    return true;
}

// The first character of a password that the stored cipher's code page cannot
// hold (it would be stored as "?", making two passwords one); empty when all fit.
QString unstorableCharacter(const QString &password)
{
    for (qsizetype i = 0; i < password.size();) {
        const qsizetype len = password.at(i).isHighSurrogate() && i + 1 < password.size() ? 2 : 1;
        const QString ch = password.mid(i, len);
        if (AnsiToText(TextToAnsi(ch)) != ch)
            return ch;
        i += len;
    }
    return {};
}

} // namespace

// ---- lists ---------------------------------------------------------------------------

DataPacket TOperatorStore::loginOperators()
{
    requireShape();
    DataPacket operators;
    QueryData(QStringLiteral("Select * From PUBOPERATOR "), operators);
    return operators;
}

DataPacket TOperatorStore::operators() { return QueryData(QStringLiteral("Select A.* From PUBOperator A ")); }

DataPacket TOperatorStore::groups() { return QueryData(QStringLiteral("Select A.* From PubOperatorGroup A ")); }

// ---- login --------------------------------------------------------------------------------

TOperatorStore::LoggedIn TOperatorStore::login(const QString &operatorID, const QString &typedPassword)
{
    const QString typed = EncryptPassword(typedPassword.trimmed());
    requireShape();
    std::unique_ptr<ClientDataSet> row(
        OpenQuery(QStringLiteral("Select * From PUBOPERATOR Where OperatorID = ") + SqlDialect::quote(operatorID)));
    if (row->isEmpty())
        throw AppError(QStringLiteral("此操作员不存在！"));
    const QString stored = row->fieldByName(QStringLiteral("Pswd"))->asString().trimmed();
    if (typed.compare(stored, Qt::CaseInsensitive) != 0)
        throw AppError(QStringLiteral("密码输入错误，请重新输入！"));
    return {row->fieldByName(QStringLiteral("OperatorID"))->asString(),
            row->fieldByName(QStringLiteral("OperatorName"))->asString()};
}

// ---- deleting ----------------------------------------------------------------------------

bool TOperatorStore::removeOperator(const QString &key)
{
    return removeWithMemberships(OperatorTable, QStringLiteral("OperatorID"), key, false);
}

bool TOperatorStore::removeGroup(const QString &key)
{
    return removeWithMemberships(GroupTable, QStringLiteral("GroupID"), key, true);
}

// ---- the operator editor ---------------------------------------------------------------

void TOperatorStore::readOperator(const QString &id, TEditMode mode, ClientDataSet *row)
{
    if (mode == TEditMode::Edit) {
        row->setData(QueryData(QStringLiteral(" Select * From PUBOperator Where OperatorID = ") + SqlDialect::quote(id)));
        return;
    }
    row->setData(QueryData(QStringLiteral(" Select * From PUBOperator Where 1 = 2 ")));
    row->append();
    row->fieldByName(QStringLiteral("OperatorID"))->setValue(QString());
    row->fieldByName(QStringLiteral("IsSysDefine"))->setValue(FlagNo);
    row->fieldByName(QStringLiteral("IsAdmin"))->setValue(FlagNo);
    row->fieldByName(QStringLiteral("State"))->setValue(QStringLiteral("1"));
    row->fieldByName(QStringLiteral("Pswd"))->setValue(EncryptPassword(QString()));
    row->post();
}

void TOperatorStore::readGroupsToJoin(const QString &id, ClientDataSet *groups)
{
    try {
        groups->setData(QueryData(QStringLiteral("select GroupID, GroupName From PUBOperatorGroup Where GroupID Not In  "
                                                 "( select GroupID from PUBOperVsGroup where OperatorID = ") +
                                  SqlDialect::quote(id) + QStringLiteral(")")));
    } catch (const std::exception &) {
        // The groups to choose from are a convenience: without them the editor opens all the same.
        groups->close();
        groups->addFieldDef(QStringLiteral("GroupID"), FieldType::String, 8);
        groups->addFieldDef(QStringLiteral("GroupName"), FieldType::String, 20);
        groups->createDataSet();
    }
}

void TOperatorStore::readMemberships(const QString &id, TEditMode mode, ClientDataSet *memberships)
{
    const QString columns = QStringLiteral(" Select A.GROUPID,A.OPERATORID,B.GroupName,C.OperatorName  From "
                                           "PUBOPERVSGROUP  A, PUBOPERATORGROUP B, PUBOperator C  Where A.GROUPID = "
                                           "B.GROUPID ");
    const QString where = mode == TEditMode::Edit
                              ? QStringLiteral("   and A.OperatorID = C.OperatorID     and A.OperatorID = ") +
                                    SqlDialect::quote(id)
                              : QStringLiteral("  and  A.OperatorID = C.OperatorID    and  1 = 2 ");
    DataPacket data;
    QueryDataForUpdate(columns + where, {QStringLiteral("GroupName"), QStringLiteral("OperatorName")}, data);
    memberships->setData(data);
}

QString TOperatorStore::operatorRefusal(const QString &id, const QString &name)
{
    // Blanks alone count as nothing typed: such an ID could never be found again.
    if (id.trimmed().isEmpty())
        return QStringLiteral("用户编码不能为空!");
    if (name.trimmed().isEmpty())
        return QStringLiteral("用户名称不能为空!");
    return {};
}

void TOperatorStore::saveOperator(ClientDataSet *row, ClientDataSet *memberships)
{
    try {
        postPending(row);
        carryID(memberships, QStringLiteral("OPERATORID"), row->fieldByName(QStringLiteral("OperatorID"))->value());
        ApplyDataSets({row, memberships}, {QStringLiteral("PUBOperator"), QStringLiteral("PUBOPERVSGROUP")});
        row->mergeChangeLog();
        memberships->mergeChangeLog();
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("可能是用户编号重复!") + QStringLiteral("\r\n") + exceptionMessage(e));
    }
}

// ---- the group editor ------------------------------------------------------------------

void TOperatorStore::readGroup(const QString &id, TEditMode mode, ClientDataSet *group, ClientDataSet *rights)
{
    if (mode == TEditMode::Edit) {
        group->setData(QueryData(QStringLiteral("select * From PUBOperatorGroup Where GroupID = ") + SqlDialect::quote(id)));
        rights->setData(QueryData(QStringLiteral("SELECT * FROM MainMenuRight WHERE GroupID = ") + SqlDialect::quote(id)));
        return;
    }
    group->setData(QueryData(QStringLiteral("select * From PUBOperatorGroup where 1 = 2 ")));
    group->append();
    group->fieldByName(QStringLiteral("GroupID"))->setValue(QString());
    group->post();
    rights->setData(QueryData(QStringLiteral("SELECT * FROM MainMenuRight WHERE 1=2")));
}

void TOperatorStore::readOperatorsToAdd(const QString &id, ClientDataSet *operators)
{
    operators->setData(QueryData(
        QStringLiteral(" select PUBOperator.OperatorID, PUBOperator.OperatorName from PUBOperator  where "
                       "PUBOperator.OperatorID not in ( select PUBOperVsGroup.OperatorID from PUBOperVsGroup where "
                       "PUBOperVsGroup.GroupID = ") +
        SqlDialect::quote(id) + QStringLiteral(" )")));
}

void TOperatorStore::readMembers(const QString &id, ClientDataSet *members)
{
    DataPacket data;
    QueryDataForUpdate(QStringLiteral(" Select A.GROUPID,A.OPERATORID,B.GroupName,C.OperatorName  From PUBOPERVSGROUP  "
                                      "A,PUBOPERATORGROUP B, PUBOperator C  Where A.GROUPID = B.GROUPID   and  "
                                      "A.OperatorID = C.OperatorID    and  A.GROUPID = ") +
                           SqlDialect::quote(id),
                       {QStringLiteral("GroupName"), QStringLiteral("OperatorName")}, data);
    members->setData(data);
}

QString TOperatorStore::newGroupID(const QString &typed)
{
    if (typed.left(1).toUpper() != QLatin1String("G"))
        return QStringLiteral("G") + typed.toUpper();
    return typed.trimmed().toUpper();
}

QString TOperatorStore::groupIDRefusal(const QString &newID, int width)
{
    // The prefix can carry an ID past the column's width: refused, not cut.
    if (width > 0 && newID.size() > width)
        return QStringLiteral("组编号加上前缀G后不能超过%1个字符!").arg(width);
    return {};
}

int TOperatorStore::storedRight(ClientDataSet *rights, const QString &menuName)
{
    if (!rights->locate(QStringLiteral("MenuName"), menuName, loCaseInsensitive))
        return 0;
    return int(rights->fieldByName(QStringLiteral("RightLevel"))->asInteger());
}

void TOperatorStore::saveGroup(ClientDataSet *group, ClientDataSet *members, ClientDataSet *rights,
                               const QList<RightMark> &marks)
{
    postPending(group);
    try {
        // Members added before the ID was typed or put into its form carry the
        // ID the group is saved with.
        const QVariant id = group->fieldByName(QStringLiteral("GroupID"))->value();
        carryID(members, QStringLiteral("GroupID"), id);
        ApplyDataSets({group, members}, {QStringLiteral("PUBOPERATORGROUP"), QStringLiteral("PUBOPERVSGROUP")});
        group->mergeChangeLog();
        members->mergeChangeLog();

        // The rights rows of the group are written again, one a menu entry.
        while (!rights->isEmpty()) {
            rights->first();
            rights->remove();
        }
        Field *groupID = rights->fieldByName(QStringLiteral("GroupID"));
        Field *level = rights->fieldByName(QStringLiteral("RightLevel"));
        Field *menuName = rights->fieldByName(QStringLiteral("MenuName"));
        for (const RightMark &mark : marks) {
            rights->append();
            groupID->setValue(group->fieldByName(QStringLiteral("GroupID"))->value());
            level->setValue(mark.level);
            menuName->setValue(mark.menuName);
            rights->post();
        }
        ApplyDataSet(rights, QStringLiteral("MainMenuRight"));
        rights->mergeChangeLog();
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("可能是组别编号重复，请检查!") + exceptionMessage(e));
    }
}

// ---- passwords ----------------------------------------------------------------------------

TOperatorStore::PasswordChange TOperatorStore::changePassword(const QString &operatorID, const QString &current,
                                                              const QString &newPassword, const QString &confirmation)
{
    if (newPassword != confirmation)
        return {PasswordOutcome::NotConfirmed, QStringLiteral("输入的两个新密码不一致。")};
    if (const QString bad = unstorableCharacter(newPassword); !bad.isEmpty())
        return {PasswordOutcome::Unstorable,
                QStringLiteral("新密码中的字符“%1”不能保存，请改用汉字、字母、数字或常用符号。").arg(bad)};
    try {
        ClientDataSet row;
        row.setData(QueryData(QStringLiteral(" Select * From PUBOperator Where OperatorID = ") +
                              SqlDialect::quote(operatorID)));
        if (row.isEmpty())
            return {PasswordOutcome::NoOperator, QStringLiteral("发生错误：无法在数据库中找到当前的操作员信息。")};
        row.first();
        Field *pswd = row.fieldByName(QStringLiteral("Pswd"));
        if (DecryptPassword(pswd->asString()) != current)
            return {PasswordOutcome::WrongCurrent, QStringLiteral("当前密码输入不正确。")};
        // The login trims what is typed before enciphering it: so is the new one here.
        const QString typed = newPassword.trimmed();
        const QString cipher = EncryptPassword(typed);
        // Every password up to the longest the editors accept fits the column; a
        // database made with a narrower column takes only what its width holds
        // (hexadecimal digits, two a byte, in whole 8-byte blocks).
        int longest = MaxPasswordBytes;
        if (pswd->size() > 0)
            longest = std::min(longest, pswd->size() / 16 * 8);
        if (TextToAnsi(typed).size() > longest || (pswd->size() > 0 && cipher.size() > pswd->size()))
            return {PasswordOutcome::TooLong,
                    QStringLiteral("新密码太长，最多只能有%1个字节（一个汉字占两个字节）。").arg(longest)};
        row.edit();
        pswd->setValue(cipher);
        row.post();
        if (row.changeCount() > 0)
            ApplyDataSet(&row, OperatorTable);
        return {PasswordOutcome::Changed, QStringLiteral("密码修改成功。")};
    } catch (...) {
        // Reading, deciphering or saving failed: the stored password is as it was.
        return {};
    }
}
