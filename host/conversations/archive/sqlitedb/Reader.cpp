/*
 * Steps a command's statement and reads columns from its current row. Each command counts the
 * readers open on it. Only when the last of them closes is the statement reset, so a reader
 * closing early cannot rewind a statement that another reader is still stepping. After close,
 * m_command is null and every access raises "reader is closed".
 */
#include "Reader.h"

#include "Command.h"
#include "DatabaseError.h"

#include <sqlite3.h>

namespace sqlitedb {

reader::reader(command& statement) : m_command(&statement)
{
    ++m_command->m_openReaders;
}

reader::~reader()
{
    close();
}

bool reader::read()
{
    if (m_command == nullptr)
        throw database_error("reader is closed");
    sqlite3_stmt* statement = m_command->statement();
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // sqlite3_db_handle reaches the connection's error text from the statement alone, so the
    // reader needs no connection.
    throw database_error(sqlite3_db_handle(statement), result);
}

int32_t reader::getint(int column) const
{
    check_column(column);
    return sqlite3_column_int(m_command->statement(), column);
}

int64_t reader::getint64(int column) const
{
    check_column(column);
    return sqlite3_column_int64(m_command->statement(), column);
}

QString reader::getstring(int column) const
{
    check_column(column);
    sqlite3_stmt* statement = m_command->statement();
    // The text has to be fetched before its byte count so that both describe the same UTF-16
    // conversion. A NULL column gives a null pointer.
    const void* text = sqlite3_column_text16(statement, column);
    if (text == nullptr)
        return {};
    // The byte count is halved to get code units: 6 bytes give 3 characters.
    const int characters = sqlite3_column_bytes16(statement, column) / 2;
    return QString::fromUtf16(static_cast<const char16_t*>(text), characters);
}

bool reader::isnull(int column) const
{
    check_column(column);
    return sqlite3_column_type(m_command->statement(), column) == SQLITE_NULL;
}

void reader::close()
{
    if (m_command == nullptr)
        return;
    // If the connection already finalized the statement, only the reader count is lowered.
    if (--m_command->m_openReaders == 0 && m_command->m_statement != nullptr)
        sqlite3_reset(m_command->m_statement);
    // Clearing the pointer makes close idempotent, so the destructor's call after an explicit
    // close does nothing.
    m_command = nullptr;
}

void reader::check_column(int column) const
{
    if (m_command == nullptr)
        throw database_error("reader is closed");
    if (column < 0 || column >= m_command->column_count())
        throw std::out_of_range("index out of range");
}

} // namespace sqlitedb
