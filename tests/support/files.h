#pragma once
// Files the tests lay out and read back.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A file's bytes; "<unreadable>" when it cannot be opened, so that a missing
// file never equals a content a test expects, an empty one included.
QByteArray readFile(const QString &path);

// Writes a file whole, making its folder first, and sets its modification
// time when one is given; false when any step fails.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = QDateTime());

// Makes a named pipe at path (its folder first); false when it cannot be made
// (a system without named pipes included).
[[nodiscard]] bool makePipe(const QString &path);

// Named pipes that the program must never wait on. Should a reader still be
// waiting in open() on one of them after the time-out, a writer opens it so
// that the reader goes on (it reads an empty file) and waited() answers true:
// a test that finds a hang fails instead of hanging the suite.
class PipeWatch
{
public:
    explicit PipeWatch(QStringList pipes, int timeoutMs = 5000);
    ~PipeWatch();
    PipeWatch(const PipeWatch &) = delete;
    PipeWatch &operator=(const PipeWatch &) = delete;
    bool waited() const;

private:
    struct Private;
    Private *d;
};
