#pragma once
// Files the tests lay out and read back.
#include <QByteArray>
#include <QDateTime>
#include <QString>

// A file's bytes; "<unreadable>" when it cannot be opened, so that a missing
// file never equals a content a test expects, an empty one included.
QByteArray readFile(const QString &path);

// Writes a file whole, making its folder first, and sets its modification
// time when one is given; false when any step fails.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = QDateTime());
