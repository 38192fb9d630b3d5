#pragma once
// A transaction for the length of a scope.
//
//     Transaction tr(conn);      // begins (raises when it cannot)
//     conn.exec(...);
//     tr.commit();               // raises on failure
//
// The destructor rolls back whatever was not committed, so every way out of the
// scope (a return, an exception) leaves the database as it was. Begin, commit and
// rollback are never written by hand.
#include "db/dbconnection.h"

class Transaction
{
public:
    explicit Transaction(DbConnection &connection, TransactionMode mode = TransactionMode::Deferred);
    ~Transaction(); // rolls back unless committed; never raises
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits; on failure raises and the destructor rolls back.
    void commit();
    // Rolls back at once (the destructor then has nothing to do); never raises.
    void rollback();
    // True until commit() or rollback() ended the transaction.
    bool isActive() const { return m_active; }

private:
    DbConnection &m_connection;
    bool m_active = false;
};
