/*
 * Owns one SQLite handle and runs one-shot statements on it. Each execute form builds a temporary
 * command; the int and string forms also read the first row and take column 0 from it. Every live
 * command registers itself through attach and detach in a set guarded by a mutex. close() walks
 * that set and finalizes each statement, so sqlite3_close can succeed while command objects still
 * exist; those commands then raise "database is not open" on use.
 */
#include "Connection.h"

#include "Command.h"
#include "DatabaseError.h"
#include "Reader.h"

#include <sqlite3.h>

namespace sqlitedb {

namespace {

template <typename Sql> void ExecuteOnce(connection& con, Sql sql)
{
    // The command is destroyed at the end of the scope, so the statement is finalized before
    // returning or while an exception unwinds.
    command statement(con, sql);
    statement.execute();
}

// Runs the statement and hands its first row to `take`; no row raises "nothing to read".
template <typename Sql, typename Take> auto ReadFirst(connection& con, Sql sql, Take take)
{
    command statement(con, sql);
    // The reader is declared after the command, so it is destroyed first: the statement is reset
    // before it is finalized.
    reader rows(statement);
    if (!rows.read())
        throw database_error("nothing to read");
    return take(rows);
}

} // namespace

connection::~connection()
{
    if (m_handle != nullptr)
        sqlite3_close_v2(m_handle);
}

void connection::open(const QString& path)
{
    if (m_handle != nullptr)
        throw database_error("database is already open");
    sqlite3* handle = nullptr;
    const int result = sqlite3_open16(path.utf16(), &handle);
    if (result != SQLITE_OK) {
        // sqlite3_open16 can hand back a handle even when it fails, and that handle must be
        // closed. Closing a null handle does nothing.
        sqlite3_close(handle);
        throw database_error("unable to open database", result);
    }
    m_handle = handle;
}

void connection::close()
{
    if (m_handle == nullptr)
        return;
    {
        std::lock_guard guard(m_commandsLock);
        // The finalized commands stay in the set. Their later destructors detach them, and their
        // own finalize finds a null statement and returns.
        for (command* statement : m_commands)
            statement->finalize();
    }
    const int result = sqlite3_close(m_handle);
    // sqlite3_close refuses with SQLITE_BUSY while anything remains unfinalized. m_handle is kept
    // in that case, so a later close can try again.
    if (result != SQLITE_OK)
        throw database_error(m_handle, result);
    m_handle = nullptr;
}

void connection::keep_log_on_close()
{
    if (m_handle != nullptr)
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void connection::execute(const QString& sql)
{
    ExecuteOnce(*this, sql);
}

void connection::execute(const char* sql)
{
    ExecuteOnce(*this, sql);
}

int32_t connection::execute_int(const QString& sql)
{
    // Only column 0 of the first row is read; any further rows are left unread.
    return ReadFirst(*this, sql, [](reader& rows) { return rows.getint(0); });
}

int32_t connection::execute_int(const char* sql)
{
    return ReadFirst(*this, sql, [](reader& rows) { return rows.getint(0); });
}

int64_t connection::execute_int64(const QString& sql)
{
    return ReadFirst(*this, sql, [](reader& rows) { return rows.getint64(0); });
}

int64_t connection::execute_int64(const char* sql)
{
    return ReadFirst(*this, sql, [](reader& rows) { return rows.getint64(0); });
}

QString connection::execute_string(const QString& sql)
{
    return ReadFirst(*this, sql, [](reader& rows) { return rows.getstring(0); });
}

QString connection::execute_string(const char* sql)
{
    return ReadFirst(*this, sql, [](reader& rows) { return rows.getstring(0); });
}

void connection::attach(command* statement)
{
    // The lock serialises registration against the loop in close(), which walks the same set.
    std::lock_guard guard(m_commandsLock);
    m_commands.insert(statement);
}

void connection::detach(command* statement)
{
    std::lock_guard guard(m_commandsLock);
    m_commands.erase(statement);
}

} // namespace sqlitedb
