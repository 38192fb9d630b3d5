#pragma once
// One database connection made from a connection string ("Provider=SQLite;Data
// Source=<file>"). SQL handed in is in the Access dialect the program writes and is
// translated first (sqldialect.h); values are bound as parameters. Engine errors are
// raised as AppError with the wording of dberror.h, a failure of the database itself
// (locked, damaged, full, read-only, disk error) as DbUnavailable. Opening a file that
// does not exist is an error; a locked database is waited for briefly (busyTimeout())
// before failing.
//
// The connection keeps the statements it ran prepared (the most recently used few),
// so that a statement run again with other parameters is not prepared again; a kept
// statement holds no lock between calls. open() on an open connection checks that the
// file is still the one it opened and connects anew when it was replaced or removed.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "dataset/datapacket.h"

// Begin modes: Immediate takes the write lock at once (counters that must not race).
enum class TransactionMode { Deferred, Immediate };

class DbConnection
{
public:
    DbConnection();
    ~DbConnection(); // closes (rolling back an open transaction)
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    void setConnectionString(const QString &cs); // takes effect at the next open(); closes first
    QString connectionString() const;            // the string in force
    void open();                                 // connects (raises on failure); see above when open
    void open(const QString &cs);                // setConnectionString then open
    void close();                                // disconnects; an open transaction is rolled back
    bool isOpen() const;                         // true while connected
    int connects() const;                        // how many times it connected (a replaced file connects anew)

    // Transactions: callers use the scope guard Transaction (transaction.h).
    void beginTransaction(TransactionMode mode = TransactionMode::Deferred); // raises when already in one
    void commit();                               // raises on failure
    void rollback();                             // never raises
    bool inTransaction() const;                  // true between begin and commit/rollback

    // Runs a query and returns its whole result with field descriptions (types, widths
    // from the schema, provider flags pfInUpdate|pfInWhere). The text holds one
    // statement: anything after it but blanks, ";" and comments is refused (so are
    // exec and execNative), and nothing runs.
    DataPacket query(const QString &sql, const QVariantList &params = {});
    // As query(), handing the fields and then each row to sink as they are read.
    void query(const QString &sql, const QVariantList &params, RowSink &sink);
    // Executes one statement; returns the number of rows it changed.
    int exec(const QString &sql, const QVariantList &params = {});
    // Executes SQL that is already in the engine's dialect (no translation).
    int execNative(const QString &sql, const QVariantList &params = {});
    // Names of user tables and views, no system tables, in the database's order.
    QStringList tableNames();

    QSqlDatabase database() const; // the Qt connection (valid while open)
    // Raises a failure of the Qt connection's queries as the connection's own
    // (DbUnavailable for a failure of the database itself).
    [[noreturn]] void raise(const QSqlError &error);

    // The database file as the engine names it (empty while not open).
    QString fileName() const;
    // A file the engine found damaged or no database (SQLITE_CORRUPT, SQLITE_NOTADB)
    // is remembered for the rest of the run: no statement that writes runs on it
    // and no transaction is committed, on any connection; each such attempt raises
    // DbUnavailable (Damaged). Reading goes on. A write first waits for the check of
    // the whole file begun in the background (integritycheck.h): beginTransaction
    // and a statement outside a transaction through its waiter, showing the wait.
    //
    // PRAGMA quick_check of the whole file (it reads every page: seconds on a large
    // file, so only before writing into a file not yet trusted or before a backup):
    // a damaged file is remembered as above and raised as DbUnavailable (Damaged,
    // "database disk image is malformed"); what the check found goes to the log.
    void requireIntact();

    // How long an operation waits for a database another program has locked before
    // it fails: DefaultBusyTimeoutMs unless set. The value is shared by every
    // connection and reaches an open one at its next operation; 0 or less restores
    // the default. Tests that wait on a lock set it short.
    static constexpr int DefaultBusyTimeoutMs = 5000;
    static void setBusyTimeout(int ms);
    static int busyTimeout();

private:
    int run(const QString &sql, bool translate, const QVariantList &params);
    struct Private;
    Private *p;
};

// The connection string's parts, parsed in one place (keys without regard to case).
struct ConnectionString
{
    QString provider;   // "SQLite" (the only engine supported)
    QString dataSource; // database file
    static ConnectionString parse(const QString &cs); // raises for an unknown provider or no data source
};
