#pragma once
// Shared routines of the main program.
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class ClientDataSet;
class Field;

// Settings file (the executable's path with ".ini").
QString ReadIniString(const QString &section, const QString &key);
bool WriteIniString(const QString &section, const QString &key, const QString &value);
// Several keys of one section in one rewrite of the settings file (all or none).
bool WriteIniStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
// Reads AppCaption/AppCaptionName ("管理系统" written back when empty) into
// AppCaptionText; with setTitle the application title becomes the caption.
QString ReadAppCaption(bool setTitle);
// DBCN/DBConnection; the default string is written back when empty.
QString GetConnectionString();
// Writes the default connection string and makes it the current one.
void ResetConnectionString();
// The default connection string for the program folder's own database.
QString DefaultConnectionString();

// ---- Value helpers -------------------------------------------------------

// Default when value is Null (a valid variant without a value); otherwise the
// value itself. A variant that was never assigned (invalid) is not Null and is
// returned unchanged.
QVariant NVL(const QVariant &Value, const QVariant &Default);
// The decimal value of the text, blanks at both ends removed; 0 when the text is
// empty or no decimal integer. Never raises.
qint64 StrToIntZero(const QString &Text);
// Text preceded by as many Ch as needed to reach Width; never cut.
QString PadLeft(const QString &Text, QChar Ch, int Width);
// Default when the field is Null; otherwise the field's value.
QVariant FieldNVL(const Field *Field, const QVariant &Default);
// Strict 32-bit decimal conversion; raises "'x' is not a valid integer value".
int StrToInt(const QString &Text);

// Visibility of a bar item of the main window: always shown or never shown.
enum TdxBarItemVisible { ivNever, ivAlways };
TdxBarItemVisible BoolToItemVisible(bool Flag);

// "未开" for "0", "已开" for "1", "作废" for "2", empty for anything else.
QString GetStateText(const QString &State);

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
// The largest key is converted strictly: a non-numeric one raises.

// Largest value among all rows of the dataset, whatever its filter; padded to
// the field's declared width.
QString NextIDInDataSet(ClientDataSet *DataSet, const QString &FieldName);
// Largest value in the database ("Select Max(field) From table"); padded to the
// width of the field of that name in DataSet.
QString NextIDForField(ClientDataSet *DataSet, const QString &TableName, const QString &FieldName);
// As NextIDForField, padded to Width.
QString NextID(const QString &TableName, const QString &FieldName, int Width);
// The key after MaxValue (the largest key, empty when there is none), padded to
// Width; longer than Width when the keys of that width are used up.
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

// ---- Registry ------------------------------------------------------------

// Writes a text value below the program's key "SoftWare\QXERP\PJ" (machine-wide
// store). A Name with backslashes is split at the last one into a subkey path and
// the value name. Every failure is ignored.
void WriteRegString(const QString &Name, const QString &Value);
