/*
 * Wraps one SQLite prepared statement and ties its lifetime to a connection. Each constructor
 * prepares the SQL, caches the column count and registers the command with its connection, so that
 * closing the connection can finalize it early. Binds go straight to the statement, and a bind
 * that fails raises database_error with the connection's error text. Rows are read through reader
 * objects, which reach the private statement() accessor as friends. execute() is simply a reader
 * that steps once. The destructor unregisters the command first and then finalizes the statement.
 */
#include "Command.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Reader.h"

#include <sqlite3.h>

namespace sqlitedb {

namespace {

sqlite3* OpenHandle(const connection& con)
{
    if (!con.is_open())
        throw database_error("database is not open");
    return con.handle();
}

} // namespace

command::command(connection& con, const QString& sql) : m_connection(con)
{
    sqlite3* handle = OpenHandle(con);
    // A length of -1 makes SQLite read up to the terminating zero. On failure the statement
    // pointer is left null, and the destructor never runs because the constructor throws.
    const int result = sqlite3_prepare16_v2(handle, sql.utf16(), -1, &m_statement, nullptr);
    if (result != SQLITE_OK)
        throw database_error(handle, result);
    // The count is cached so that reader::check_column can test column numbers without touching
    // the statement.
    m_columnCount = sqlite3_column_count(m_statement);
    // Registration comes last, so the connection's set only ever holds commands that were fully
    // prepared.
    m_connection.attach(this);
}

command::command(connection& con, const char* sql) : m_connection(con)
{
    sqlite3* handle = OpenHandle(con);
    const int result = sqlite3_prepare_v2(handle, sql, -1, &m_statement, nullptr);
    if (result != SQLITE_OK)
        throw database_error(handle, result);
    m_columnCount = sqlite3_column_count(m_statement);
    m_connection.attach(this);
}

command::~command()
{
    // Unregistering before finalizing keeps a concurrent connection::close from finalizing this
    // command while it is being torn down.
    m_connection.detach(this);
    finalize();
}

void command::bind(int index, const QString& text)
{
    if (text.isNull()) {
        bind_null(index);
        return;
    }
    // The length is in bytes, two per UTF-16 code unit: "ala" gives 6. SQLITE_TRANSIENT makes
    // SQLite take its own copy, so the QString need not outlive the bind.
    const int bytes = static_cast<int>(text.size() * 2);
    check_bind(sqlite3_bind_text16(statement(), index, text.utf16(), bytes, SQLITE_TRANSIENT));
}

void command::bind(int index, int32_t value)
{
    check_bind(sqlite3_bind_int(statement(), index, value));
}

void command::bind(int index, int64_t value)
{
    check_bind(sqlite3_bind_int64(statement(), index, value));
}

void command::bind_null(int index)
{
    check_bind(sqlite3_bind_null(statement(), index));
}

void command::execute()
{
    // Only the first step is taken. Closing the reader resets the statement when no other reader
    // is open on it.
    reader rows(*this);
    rows.read();
    rows.close();
}

sqlite3_stmt* command::statement() const
{
    // The statement is null after finalize(), which can happen early through connection::close.
    if (m_statement == nullptr)
        throw database_error("database is not open");
    return m_statement;
}

void command::finalize()
{
    if (m_statement == nullptr)
        return;
    sqlite3_finalize(m_statement);
    // Clearing the pointer makes a second finalize a no-op: the connection closes first and the
    // destructor finalizes again.
    m_statement = nullptr;
}

void command::check_bind(int result)
{
    if (result != SQLITE_OK)
        throw database_error(m_connection.handle(), result);
}

} // namespace sqlitedb
