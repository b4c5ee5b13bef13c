/*
 * Runs begin, commit and rollback as plain statements, setting the open flag only after each
 * statement succeeds.
 */
#include "Transaction.h"

#include "Connection.h"

namespace sqlitedb {

transaction::~transaction()
{
    if (!m_open)
        return;
    // Errors are swallowed because throwing from a destructor during unwinding would terminate the
    // program.
    try {
        rollback();
    } catch (...) {
    }
}

void transaction::begin()
{
    m_connection.execute("begin;");
    m_open = true;
}

void transaction::commit()
{
    m_connection.execute("commit;");
    m_open = false;
}

void transaction::rollback()
{
    m_connection.execute("rollback;");
    m_open = false;
}

} // namespace sqlitedb
