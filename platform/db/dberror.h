#pragma once
// Engine error messages reworded in one place, so that callers can test them:
// a NOT NULL failure carries "NULL", a duplicate key carries "重复键".
#include <QString>

namespace DbError {
// The user-facing text of an engine error (extended result code and message).
QString reword(int extendedCode, const QString &engineMessage);
} // namespace DbError
