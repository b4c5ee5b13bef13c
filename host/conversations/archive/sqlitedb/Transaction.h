#pragma once

namespace sqlitedb {

class connection;

// "begin;" ... "commit;" or "rollback;" on a connection, with a flag that is set while one is open. A statement that
// fails raises database_error and leaves the flag as it was. The destructor rolls back an open transaction and
// ignores any error of that rollback.
class transaction
{
public:
    explicit transaction(connection& con) : m_connection(con) {}
    ~transaction();
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;

    void begin();
    void commit();
    void rollback();
    bool is_open() const { return m_open; }

private:
    connection& m_connection;
    bool m_open = false;
};

} // namespace sqlitedb
