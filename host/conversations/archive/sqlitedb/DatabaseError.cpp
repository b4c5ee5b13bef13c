/*
 * Builds the wrapper's exception from either a fixed text or SQLite's error text, keeping only the
 * primary result code.
 */
#include "DatabaseError.h"

#include <sqlite3.h>

namespace sqlitedb {

namespace {

std::string ErrorText(sqlite3* handle, int code)
{
    if (handle != nullptr)
        return sqlite3_errmsg(handle);
    return sqlite3_errstr(code);
}

} // namespace

database_error::database_error(const std::string& message, int code) : std::runtime_error(message), m_code(code & 0xff)
{
}

database_error::database_error(sqlite3* handle, int code)
    : std::runtime_error(ErrorText(handle, code)), m_code(code & 0xff)
{
}

} // namespace sqlitedb
