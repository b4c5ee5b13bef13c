/*
 * Writes a download's local file through a stdio stream opened on a POSIX descriptor. Open closes
 * any earlier stream and must succeed before SetLengthAndSeek or Write do anything. Each failure
 * keeps errno in m_error through Fail or directly.
 */
#include "BufferedFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

CBufferedFile::~CBufferedFile()
{
    Close();
}

bool CBufferedFile::Open(const QString& path, bool keepContent)
{
    Close();
    // O_CLOEXEC keeps the descriptor out of child processes. Leaving out O_TRUNC keeps existing
    // bytes, so SetLengthAndSeek can continue from a given length.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (keepContent ? 0 : O_TRUNC);
    const int descriptor = ::open(path.toLocal8Bit().constData(), flags, 0644);
    if (descriptor < 0)
        return Fail();
    m_file = fdopen(descriptor, "wb");
    if (m_file == nullptr) {
        // errno is saved before ::close, which could overwrite it.
        m_error = errno;
        ::close(descriptor);
        return false;
    }
    return true;
}

bool CBufferedFile::SetLengthAndSeek(uint64_t length)
{
    if (m_file == nullptr)
        return false;
    // Buffered bytes are flushed before the truncation. Otherwise they would be written after it,
    // at the old position.
    if (std::fflush(m_file) != 0 || ftruncate(fileno(m_file), static_cast<off_t>(length)) != 0 ||
        fseeko(m_file, static_cast<off_t>(length), SEEK_SET) != 0)
        return Fail();
    return true;
}

bool CBufferedFile::Write(const void* data, size_t count)
{
    if (m_file == nullptr)
        return false;
    if (std::fwrite(data, 1, count, m_file) != count)
        return Fail();
    return true;
}

bool CBufferedFile::Close()
{
    if (m_file == nullptr)
        return true;
    const bool closed = std::fclose(m_file) == 0;
    // The stream is gone after fclose even when the call fails, so the pointer is cleared either
    // way.
    m_file = nullptr;
    if (!closed)
        m_error = errno;
    return closed;
}

bool CBufferedFile::Fail()
{
    m_error = errno;
    return false;
}
