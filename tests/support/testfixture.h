#pragma once
// Test ground: a temporary program folder with a fresh database, and the seams
// (message boxes, modal dialogs, shell, clock) answered and observed by the test.
#include <QMainWindow>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "ui/msgbox.h"
#include "system/shell.h"

class QDialog;
class QMdiArea;
class TfrmDataAccess;

// Windows closed with deleteLater go, and the pending events run.
void settle();

// A bare main window of the given size, shown, whose client is an MDI area named as
// the program's ("MDIClient"): the frame of child windows tested without TfrmMain.
class MdiFrame
{
public:
    explicit MdiFrame(const QSize &size);
    QMainWindow window;
    QMdiArea *area;
};

// Paths of the build's staged program folder and of the source tree.
QString stagedProgramDir();
QString sourceDir();
// The database as the build makes it from data/, never opened by the program.
QString freshDatabasePath();

// A fresh program folder: Data/PJMain.db copied from the fresh database (made from
// data/schema.sql and data/seed.sql), optionally the Report/ templates; the
// program folder, ini file and registry-style store point at it; the connection
// string global points at its database, and frmDataAccess() answers a module of
// the folder's own. Everything is restored on destruction.
class TestProgramFolder
{
public:
    explicit TestProgramFolder(bool withTemplates = false);
    ~TestProgramFolder();
    TestProgramFolder(const TestProgramFolder &) = delete;
    TestProgramFolder &operator=(const TestProgramFolder &) = delete;

    QString path() const;             // with a trailing '/'
    QString dbPath() const;           // Data/PJMain.db
    QString iniPath() const;          // QXPD.ini
    QString connectionString() const; // Provider=SQLite;Data Source=...

    // Runs SQL directly on the folder's database (outside the program's data layer).
    void exec(const QString &sql) const;
    // Overwrites the database file's pages from the first page of a table or an
    // index on, as a failing disk or a copy cut short leaves them (the rest of the
    // file as it was).
    void damage(const QString &tableOrIndex, int pages = 1) const;
    // The first column of the first row of a query, or an invalid QVariant.
    QVariant value(const QString &sql) const;
    // All rows of a query as lists of values.
    QList<QVariantList> rows(const QString &sql) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmDataAccess> m_dataAccess;
};

// Another program holding a database file locked (an exclusive transaction on a
// connection of its own) until release() or destruction: readers and writers of
// the program wait for it and fail after the busy time-out. Writing, it holds the
// write lock only (a transaction begun immediate that wrote a row to a table of
// its own): the program's readers go on, its writers wait and fail.
class DatabaseLock
{
public:
    enum class Mode { Exclusive, Writing };
    explicit DatabaseLock(const QString &file, Mode mode = Mode::Exclusive);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;
    void release();

private:
    QString m_name;
};

// Records every message box and answers it from a queue (default: the box's
// default button, or Yes/Ok).
class MsgBoxRecorder
{
public:
    MsgBoxRecorder();
    ~MsgBoxRecorder();
    void answer(QMessageBox::StandardButton b) { m_answers << b; }
    QList<MsgBox::Request> boxes;
    QStringList texts() const;
    void clear() { boxes.clear(); }

private:
    QList<QMessageBox::StandardButton> m_answers;
};

// Records shell requests; starts nothing.
class ShellRecorder
{
public:
    explicit ShellRecorder(bool result = true);
    ~ShellRecorder();
    QList<Shell::Request> requests;
};

// Answers modal dialogs (Modal::exec) with a handler; restores on destruction.
class ModalHandler
{
public:
    explicit ModalHandler(std::function<int(QDialog *)> h);
    ~ModalHandler();
};
