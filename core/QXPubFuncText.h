#pragma once
// Shared routines for values and text: null defaults, the text-to-number
// conversions, left padding and the display words of a bill state. They read no
// database and no settings.
#include <QString>
#include <QVariant>

class Field;

// Default when value is Null (a valid variant without a value); otherwise the
// value itself. A variant that was never assigned (invalid) is not Null and is
// returned unchanged.
QVariant NVL(const QVariant &Value, const QVariant &Default);
// Default when the field is Null; otherwise the field's value.
QVariant FieldNVL(const Field *Field, const QVariant &Default);
// The decimal value of the text, blanks at both ends removed; 0 when the text is
// empty or no decimal integer. Never raises.
qint64 StrToIntZero(const QString &Text);
// Strict 32-bit decimal conversion; raises "'x' is not a valid integer value".
int StrToInt(const QString &Text);
// As StrToInt, 64-bit.
qint64 StrToInt64(const QString &Text);
// Text preceded by as many Ch as needed to reach Width; never cut.
QString PadLeft(const QString &Text, QChar Ch, int Width);

// Visibility of a bar item of the main window: always shown or never shown.
enum TdxBarItemVisible { ivNever, ivAlways };
TdxBarItemVisible BoolToItemVisible(bool Flag);

// "未开" for "0", "已开" for "1", "作废" for "2", empty for anything else.
QString GetStateText(const QString &State);
