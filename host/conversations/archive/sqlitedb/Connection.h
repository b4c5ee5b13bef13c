#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <set>

struct sqlite3;

namespace sqlitedb {

class command;

// One SQLite database handle. The three execute operations prepare a statement, run it once and finalize it; each
// raises database_error "database is not open" while there is no handle, and the int and string forms raise
// "nothing to read" when the statement yields no row. Statements are UTF-16 (QString) or UTF-8 (const char*).
class connection
{
public:
    connection() = default;
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // A nonzero result of sqlite3_open16 raises "unable to open database" with SQLite's result code.
    void open(const QString& path);
    // Finalizes every statement still prepared on the handle, then closes it. A refusal raises database_error and
    // keeps the handle.
    void close();
    bool is_open() const { return m_handle != nullptr; }
    // The next close leaves the write-ahead log and its index as they are, instead of folding the log into the
    // database file and deleting it: for a file that is to be kept as it was found.
    void keep_log_on_close();
    sqlite3* handle() const { return m_handle; }

    void execute(const QString& sql);
    void execute(const char* sql);
    int32_t execute_int(const QString& sql);
    int32_t execute_int(const char* sql);
    int64_t execute_int64(const QString& sql);
    int64_t execute_int64(const char* sql);
    QString execute_string(const QString& sql);
    QString execute_string(const char* sql);

private:
    friend class command;
    void attach(command* statement);
    void detach(command* statement);

    sqlite3* m_handle = nullptr;
    std::mutex m_commandsLock;
    std::set<command*> m_commands;
};

} // namespace sqlitedb
