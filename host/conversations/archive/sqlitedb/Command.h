#pragma once

#include <QString>

#include <cstdint>

struct sqlite3_stmt;

namespace sqlitedb {

class connection;

// One prepared statement on a connection. Parameters are numbered from 1; a failed prepare or bind raises
// database_error with SQLite's text. The statement is finalized when the command ends, or earlier when its
// connection closes (after which every use raises "database is not open"). Statements are prepared with SQLite's
// second-generation calls, so that a failed step reports its own result code (a damaged file, a full disk) rather
// than a general error.
class command
{
public:
    command(connection& con, const QString& sql);
    command(connection& con, const char* sql);
    ~command();
    command(const command&) = delete;
    command& operator=(const command&) = delete;

    // UTF-16 text, copied by SQLite. A null QString binds SQL NULL.
    void bind(int index, const QString& text);
    void bind(int index, int32_t value);
    void bind(int index, int64_t value);
    void bind_null(int index);

    // Opens a reader, steps once and closes it.
    void execute();

    int column_count() const { return m_columnCount; }

private:
    friend class connection;
    friend class reader;
    sqlite3_stmt* statement() const;
    void finalize();
    void check_bind(int result);

    connection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
    int m_columnCount = 0;
    int m_openReaders = 0;
};

} // namespace sqlitedb
