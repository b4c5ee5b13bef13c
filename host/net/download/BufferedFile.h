#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>

// The local file of a download item, written through the C library's buffer. Every failing call keeps its errno
// value for LastError.
class CBufferedFile
{
public:
    CBufferedFile() = default;
    ~CBufferedFile();

    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    // Opens for writing, creating the file when it does not exist; an existing file is emptied unless `keepContent`.
    bool Open(const QString& path, bool keepContent);
    // Cuts or extends the file to `length` and places the next write there.
    bool SetLengthAndSeek(uint64_t length);
    bool Write(const void* data, size_t count);
    // Flushes and closes; false when the flush failed. A closed file answers true.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    int LastError() const { return m_error; }

private:
    bool Fail();

    std::FILE* m_file = nullptr;
    int m_error = 0;
};
