#pragma once
// The operators, their groups, the groups' menu rights and the passwords,
// without a window: what the login, the operators and groups window, the two
// editors and the password change read and write, and their rules.
//
// - The login finds an operator by the ID typed and compares the typed password
//   enciphered (blanks at both ends left out) with the stored one, without
//   regard to letter case.
// - An operator goes with its memberships; a group with its memberships and
//   its menu rights, in one transaction.
// - An operator is saved with its memberships in one transaction; a new one gets
//   the empty password, no administrator flag and State "1". Memberships added
//   in the editor carry the ID the operator is saved with.
// - A group is saved with its members in one transaction, then its rights rows
//   are written again, one per menu entry, in a second one. A new group's ID
//   starts with "G".
// - A password is changed only by an operator who knows the current one.
//
// The editors keep their rows in datasets of their own; the store loads them
// and saves them.
#include "core/PubConstant.h"

#include <QList>
#include <QString>

class ClientDataSet;
class DataPacket;

class TOperatorStore
{
public:
    // ---- lists --------------------------------------------------------------------

    // Every operator row, for the login's list (after checking the database's shape).
    static DataPacket loginOperators();
    // Every operator row and every group row, for the operators and groups window.
    static DataPacket operators();
    static DataPacket groups();

    // ---- login ------------------------------------------------------------------------

    struct LoggedIn
    {
        QString id;   // as stored (a typed "ADMIN" finds "admin")
        QString name;
    };
    // The operator of the ID typed when the password typed is right; raises
    // "此操作员不存在！" or "密码输入错误，请重新输入！" otherwise.
    static LoggedIn login(const QString &operatorID, const QString &typedPassword);

    // ---- deleting ------------------------------------------------------------------------

    // Removes an operator with its memberships, or a group with its memberships
    // and its rights, in one transaction. False, with nothing deleted, when no
    // row is stored under the key.
    static bool removeOperator(const QString &key);
    static bool removeGroup(const QString &key);

    // ---- the operator editor -----------------------------------------------------------

    // The operator's row (edit), or one new row with the new operator's values (new).
    static void readOperator(const QString &id, TEditMode mode, ClientDataSet *row);
    // The groups the operator does not belong to; empty (with GroupID and
    // GroupName) when they cannot be read.
    static void readGroupsToJoin(const QString &id, ClientDataSet *groups);
    // The operator's memberships (GROUPID, OPERATORID, GroupName, OperatorName;
    // the names are not written back); none for a new operator.
    static void readMemberships(const QString &id, TEditMode mode, ClientDataSet *memberships);
    // Why an operator cannot be saved with this ID and name: "用户编码不能为空!",
    // "用户名称不能为空!" (blanks alone count as nothing); empty when it can.
    static QString operatorRefusal(const QString &id, const QString &name);
    // Saves the operator's row and its memberships in one transaction. A failure
    // raises "可能是用户编号重复!", a line break and the database's message; nothing
    // is written then.
    static void saveOperator(ClientDataSet *row, ClientDataSet *memberships);

    // ---- the group editor -----------------------------------------------------------------

    // The group's row and its stored rights rows (edit), or one new row with an
    // empty GroupID and no rights (new).
    static void readGroup(const QString &id, TEditMode mode, ClientDataSet *group, ClientDataSet *rights);
    // The operators that are not members of the group.
    static void readOperatorsToAdd(const QString &id, ClientDataSet *operators);
    // The group's members (GROUPID, OPERATORID, GroupName, OperatorName; the
    // names are not written back).
    static void readMembers(const QString &id, ClientDataSet *members);
    // The ID a new group is saved with: "G" and the ID typed in upper case, or
    // the ID typed (trimmed, upper case) when it starts with "G" already.
    static QString newGroupID(const QString &typed);
    // Why a new group's ID cannot be saved in a column of that width; empty when it can.
    static QString groupIDRefusal(const QString &newID, int width);
    // The stored mark of a menu entry among the rights rows read (letter case
    // aside); 0 without a row.
    static int storedRight(ClientDataSet *rights, const QString &menuName);

    struct RightMark
    {
        QString menuName;
        int level = 0; // 1 visible, 0 not
    };
    // Saves the group's row and its members in one transaction, then writes the
    // group's rights again (one row per mark) in a second one. A failure raises
    // "可能是组别编号重复，请检查!" followed by the database's message.
    static void saveGroup(ClientDataSet *group, ClientDataSet *members, ClientDataSet *rights,
                          const QList<RightMark> &marks);

    // ---- passwords ------------------------------------------------------------------------

    enum class PasswordOutcome {
        Changed,       // "密码修改成功。"
        NotConfirmed,  // the two new passwords differ
        Unstorable,    // a character the stored cipher cannot hold
        NoOperator,    // no row for the operator
        WrongCurrent,  // the current password typed is not the stored one
        TooLong,       // longer than the column holds
        Failed,        // reading, deciphering or saving failed: no message
    };
    struct PasswordChange
    {
        PasswordOutcome outcome = PasswordOutcome::Failed;
        QString message; // what the dialog says; empty for Failed
    };
    // Changes the operator's password from current to the new one (blanks at
    // both ends left out, as the login leaves them out). The stored password is
    // changed only when the outcome is Changed.
    static PasswordChange changePassword(const QString &operatorID, const QString &current, const QString &newPassword,
                                         const QString &confirmation);
};
