#pragma once

#include <QString>

#include <cstdint>

namespace sqlitedb {

class command;

// A cursor on a command, open from construction until close() or its end. Columns are numbered from 0; a number past
// the last column raises std::out_of_range "index out of range", any access after close() raises database_error
// "reader is closed". When the last reader of a command closes, the statement is reset for the next run.
class reader
{
public:
    explicit reader(command& statement);
    ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // True for a row, false when the statement is done; any other result of the step raises database_error.
    bool read();

    int32_t getint(int column) const;
    int64_t getint64(int column) const;
    // A NULL column gives a null QString.
    QString getstring(int column) const;
    bool isnull(int column) const;

    void close();

private:
    void check_column(int column) const;

    command* m_command;
};

} // namespace sqlitedb
