#pragma once
// Engine error messages reworded in one place, so that callers can test them:
// a NOT NULL failure carries "NULL", a duplicate key carries "重复键".
#include <QLoggingCategory>
#include <QString>

#include "system/apperror.h"

// The log of the database's own failures ("qxpd.db"): the statement that met one,
// which the operator's message leaves out.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace DbError {
// The user-facing text of an engine error (extended result code and message).
QString reword(int extendedCode, const QString &engineMessage);
// Why the database file at path cannot be opened, in Chinese with what to do, or
// empty when a regular file stands there that this account may read: nothing, a
// folder, a pipe or device, a link to nothing, a file of another account.
QString unopenable(const QString &path);
} // namespace DbError

// A failure of the database file itself rather than of a statement: another
// program holds it, it is damaged or no database at all, its disk is full, it is
// read-only, the disk cannot be read or written. Its text is the one wording of the
// reason, in Chinese, with the engine's own words in brackets; the statement that
// met it is never part of the text (the data layer logs it). A layer that knows
// what was not done because of it says so on a line of its own (withNotDone).
class DbUnavailable : public AppError
{
public:
    enum class Reason {
        Busy,      // another program holds the database: trying later helps
        Damaged,   // the file is damaged or no database (nothing more is written to it)
        Full,      // no room on the disk
        ReadOnly,  // the file, its folder or its file system cannot be written
        CannotOpen, // the file (or the journal beside it) cannot be opened
        DiskError, // the disk could not be read or written
    };

    // extendedCode, when known, tells a damaged file from one that is no database.
    DbUnavailable(Reason reason, const QString &file, const QString &engineMessage, int extendedCode = 0);

    Reason reason() const { return m_reason; }
    // The database file, as the engine names it.
    const QString &file() const { return m_file; }
    const QString &engineMessage() const { return m_engineMessage; }
    // The reason alone, without what was not done.
    QString reasonText() const;
    // True when it was met while reading (what a window shows could not be read),
    // false while writing (a save, a number drawn).
    bool whileReading() const { return m_whileReading; }

    // The same failure with what was not done because of it as the text's second
    // line, in place of any said before ("未能读取数据。").
    DbUnavailable withNotDone(const QString &what) const;
    // The same failure with a text of the caller's own making.
    DbUnavailable withText(const QString &text) const;
    // The same failure with a reason worded by the caller (what a layer above found
    // wrong with the file); what was not done is added to it as to the reason.
    DbUnavailable withReason(const QString &reasonText) const;
    // The same failure as met while reading (or not).
    DbUnavailable asReading(bool reading) const;

    // The reason of an engine result code; false when the code is a failure of
    // the statement, not of the database.
    static bool reasonOf(int extendedCode, Reason &reason);
    // The one wording of a reason.
    static QString wording(Reason reason, const QString &file, const QString &engineMessage, int extendedCode = 0);

private:
    DbUnavailable(const DbUnavailable &from, const QString &text);
    Reason m_reason;
    QString m_file;
    QString m_engineMessage;
    bool m_whileReading = false;
    QString m_reasonText;
};
