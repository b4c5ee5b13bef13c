#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace sqlitedb {

// What every operation of the wrapper raises: a given text or the connection's SQLite error text, with SQLite's
// primary result code beside it (SQLITE_ERROR for the wrapper's own texts).
class database_error : public std::runtime_error
{
public:
    explicit database_error(const std::string& message, int code = kGeneralError);
    // The connection's current error text; `code` is the result of the call that failed.
    database_error(sqlite3* handle, int code);

    // The primary result code (the low byte of an extended one).
    int code() const { return m_code; }

private:
    static constexpr int kGeneralError = 1;
    int m_code;
};

} // namespace sqlitedb
