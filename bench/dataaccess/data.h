#pragma once
// The realistic data of the data-access benchmark: bills and blank-bill registers
// written straight into copies of the database.
#include "system/apperror.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace bench {

// An SQLite connection of its own, for writing the data and for the yardsticks. It is
// opened as sqlite3_open_v2 opens by default (each call locks the connection) unless
// told to open it without that locking, as the program's own connections are.
class RawDb
{
public:
    explicit RawDb(const QString &file, bool readOnly = false, bool locking = true)
    {
        const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (locking ? 0 : SQLITE_OPEN_NOMUTEX);
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, flags, nullptr)
            != SQLITE_OK)
            throw AppError(QStringLiteral("cannot open ") + file);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    sqlite3 *db() const { return m_db; }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString text = QString::fromUtf8(err ? err : "?");
            sqlite3_free(err);
            throw AppError(text);
        }
    }
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
            throw AppError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return s;
    }
    void step(sqlite3_stmt *s)
    {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw AppError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    qint64 count(const QByteArray &sql)
    {
        sqlite3_stmt *s = prepare(sql);
        qint64 n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Binds a text, or Null when the text is null.
void bindText(sqlite3_stmt *s, int i, const QByteArray &v);

// Fills the database with 'count' bills of kind "001" (cheques), paid from 8 own
// accounts to 20,000 customers over the years; every bill and paper number distinct.
void fillBills(const QString &file, int count);

// A register of 'stored' blank bills of kind "001", as the register window leaves them.
void fillRegister(const QString &file, int stored);

} // namespace bench
