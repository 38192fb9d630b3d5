#pragma once
// Shared routines for keys and codes: the next key of a flat list (from a
// dataset's rows or from the database) and the rule that numbers the rows of
// coded hierarchies.
#include <QList>
#include <QString>

class ClientDataSet;

// ---- Hierarchical codes --------------------------------------------------
// Segments: the lengths of the levels in order, e.g. {3,3,3,3,3}.

// Length of a code one level deeper than a code of the given length (0 gives the
// first level's length; at or beyond the last level, the end of the last level).
int GetCodeLevelLength(int Length, const QList<int> &Segments);
// Length of the parent code of a code of the given length (0 at the top level).
int GetParentCodeLength(int Length, const QList<int> &Segments);
// The code of a new row after its largest sibling, or the first child of
// ParentCode when MaxSiblingCode is empty (both empty: the first top-level code).
// On overflow Code is empty and Error is "超出编码最大范围！"; Error is empty otherwise.
void NextChildCode(const QString &MaxSiblingCode, const QString &ParentCode, const QList<int> &Segments,
                   QString &Code, QString &Error);
inline const QString MsgCodeOverflow = QStringLiteral("超出编码最大范围！");

// ---- Next keys of flat lists ---------------------------------------------
// The largest existing key + 1 ("1" when there is none), left-padded with "0".
// Only numeric keys count (IsNumericKey): a key of other characters that an
// older program or an outside edit stored is passed over, never converted.

// A key the next-key rules count: digits only, at most 18 of them (so that it
// is counted exactly as a number).
bool IsNumericKey(const QString &Key);
// The statement whose one value is the largest numeric key of FieldName in
// TableName, as a number (Null when there is none).
QString MaxNumericKeySql(const QString &TableName, const QString &FieldName);

// Largest value among all rows of the dataset, whatever its filter; padded to
// the field's declared width.
QString NextIDInDataSet(ClientDataSet *DataSet, const QString &FieldName);
// Largest value in the database ("Select Max(field) From table"); padded to the
// width of the field of that name in DataSet.
QString NextIDForField(ClientDataSet *DataSet, const QString &TableName, const QString &FieldName);
// As NextIDForField, padded to Width.
QString NextID(const QString &TableName, const QString &FieldName, int Width);
// The key after MaxValue (the largest numeric key, empty when there is none),
// padded to Width; longer than Width when the keys of that width are used up.
// A MaxValue that is no numeric key raises (in Chinese).
QString NextKeyAfter(const QString &MaxValue, int Width);

// The largest value of a field on a cloned cursor ordered by the field's text:
// of the first and the last row, the one with the larger StrToIntZero (the first
// on a tie). CopySettings takes over the dataset's index and filter settings
// before the clone's filter is switched off; KeepFilter switches the dataset's
// filter back on in the clone. Empty text when no row counts. Raises when
// FieldName is not a field of DataSet.
void GetMaxFieldValue(ClientDataSet *DataSet, const QString &FieldName, bool CopySettings, bool KeepFilter,
                      QString &Value);
// The largest code among the rows that pass the dataset's current filter (first
// and last in text order, the larger by StrToIntZero, the first on a tie); empty
// when no row passes. The dataset's cursor is not moved.
QString GetMaxVisibleCode(ClientDataSet *DataSet, const QString &FieldName);
