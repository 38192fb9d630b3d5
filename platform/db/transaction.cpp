/*
 * Begins a DbConnection transaction on construction. commit marks it ended only after it succeeds,
 * so in any other case the destructor rolls back.
 */
#include "db/transaction.h"

Transaction::Transaction(DbConnection &connection, TransactionMode mode) : m_connection(connection)
{
    m_connection.beginTransaction(mode);
    m_active = true;
}

Transaction::~Transaction() { rollback(); }

void Transaction::commit()
{
    if (!m_active)
        return;
    m_connection.commit();
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_connection.rollback();
}
