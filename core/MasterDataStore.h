#pragma once
// The master data without a window: the rules and the storage of the coded
// trees (regions, purpose texts, currencies, bill kinds, banks) and of the
// keyword-filtered lists (customers, own accounts, subjects). The list windows
// (TfrmTreeGrid, TfrmTreeGridDouble and their descendants) ask these objects
// and show what they answer; every statement the lists run is here.
#include "core/MasterDataKinds.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;
class DataPacket;

// ---- The code rule of a coded tree ------------------------------------------
// A record's code is its parent's code followed by one segment of the levels
// (GetCodeLevels); a level-one record's parent is "0". The parent follows from
// the code and is never typed.
namespace CodedTreeRules {

// The parent code a code implies: "0" for a level-one code, empty when the code
// ends inside a segment (it fits no level).
QString ParentOf(const QString &code, const QList<int> &levels);

// Why a record cannot be stored with that parent, or empty when it can: the
// parent is the record itself, or one of its descendants, or a code that the
// record's code does not extend by one segment. The text names the record by
// its name (when it has one) and its code.
QString PlacementFault(const QString &code, const QString &name, const QString &parent, const QList<int> &levels);

// The codes among stored whose parent code is not stored (an older program's or
// an outside edit's records, a code that fits no level): they show under the
// root, where they can be mended or deleted.
QSet<QString> StrayCodes(const DataPacket &stored, const QString &keyField, const QList<int> &levels);

} // namespace CodedTreeRules

// One coded tree's table: what is stored, the next codes, and the save.
class TCodedTreeStore
{
public:
    explicit TCodedTreeStore(const MasterDataKind &kind, QString parentField = QStringLiteral("ParentID"));

    const QString &table() const { return m_kind.table; }
    const QString &keyField() const { return m_kind.keyField; }
    const QString &listField() const { return m_kind.listField; }
    const QString &parentField() const { return m_parentField; }
    const QList<int> &levels() const { return m_kind.codeLevels; }

    // The whole table.
    DataPacket Load() const;
    // The same rows for the tree: every row under the parent its code gives
    // ("0" for the codes in strays), whatever its stored parent says, so that no
    // stored parent (a loop, a row under itself or under a code it does not
    // extend) hides a row from the tree.
    void PlaceByCode(DataPacket &rows, const QSet<QString> &strays) const;

    // The largest stored code of digits among the children of parent ("0": the
    // level-one codes); empty when there is none.
    QString StoredMaxChildCode(const QString &parent) const;
    // The next code under parent after the larger of windowMax and the stored
    // children's largest code (NextChildCode's code and error).
    void NextFreeCode(const QString &parent, const QString &windowMax, QString &code, QString &error) const;
    // True when the table stores a record whose code begins with code and is longer.
    bool HasStoredChildren(const QString &code) const;

    // The name the window shows for a code (empty when it shows none).
    using ShownName = std::function<QString(const QString &code)>;

    // Applies the changes of grid to the table in one locked transaction. Refused
    // (SaveRefusal, nothing stored) when a record added or changed sits where its
    // code does not put it (PlacementFault), when the parent of a record added or
    // moved is not stored, or is stored by another name than the window shows
    // for it (another program deleted the parent and gave its code to a new
    // record, or renamed it), and when a record deleted here has children stored
    // (its deletion is taken back in grid: "还有子项，不能删除！").
    // RefusedCode() then names the record to show. A record read and changed
    // here that is stored under another parent than its code gives is stored
    // under that parent, when it is stored (mended with the operator's change).
    void Save(ClientDataSet *grid, const ShownName &shownName);
    QString RefusedCode() const { return m_refusedCode; }

private:
    QString missingParentText(const QString &parent, const ShownName &shownName) const;

    const MasterDataKind &m_kind;
    QString m_parentField;
    QString m_refusedCode;
};

// One keyword-filtered list's table.
class TKeywordListStore
{
public:
    explicit TKeywordListStore(const MasterDataKind &kind);

    const QString &table() const { return m_kind.table; }
    const QString &keyField() const { return m_kind.keyField; }

    // Every record.
    DataPacket Load() const;
    // The key of a new record: the larger of the largest stored key and the
    // largest key among the rows of ds, plus 1, padded to the key's width.
    QString NextFreeKey(ClientDataSet *ds) const;
    // Applies the changes of ds keyed by the key field.
    void Save(ClientDataSet *ds) const;

    // A subject's 编号 that cannot be saved: the row and why.
    struct CodeFault
    {
        qint64 bookmark = -1; // -1: none
        QString name;         // the row's 名称
        QString text;         // "编号 …"
    };
    // Every subject added, or whose 编号 was changed, has a 编号 of digits only,
    // no longer than the column, that no other subject of ds holds and none
    // stored under another row; the first that has not. Subjects stored with
    // another 编号 (older data) and not re-keyed are left as they are.
    CodeFault CheckSubjectCodes(ClientDataSet *ds) const;

private:
    const MasterDataKind &m_kind;
};

// The keyword of a list: with a keyword, a record passes when the text of one
// of its fields holds it (letter case counts); the fields in secrets are never
// searched. A dataset of no fields lets every record pass.
bool KeywordMatches(const ClientDataSet &ds, const QString &keyword, const QStringList &secrets);
