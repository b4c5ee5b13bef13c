#pragma once

#include "inet/WinInet.h"

#include <string>

// Reads an answer's header lines one by one as they arrive (status line, fields, the empty line) and keeps the rules
// a hostile server could break: the header block stays within 64 KiB, the status line carries a three-digit code,
// and the length is one decimal number given once. Interim answers (1xx) and redirects that are followed start a
// new block; the block of the final answer completes the check. Lines after it (a chunked body's trailer) are only
// counted.
class CResponseHeaderCheck
{
public:
    static constexpr size_t kMaxHeaderBlock = 64 * 1024;

    explicit CResponseHeaderCheck(bool followsRedirects) : m_followsRedirects(followsRedirects) {}

    // False when the line breaks a rule; the answer is then to be refused.
    bool TakeLine(const std::string& line);

    bool IsComplete() const { return m_complete; }
    DWORD Status() const { return m_status; }
    // Empty when the final answer gave no length.
    const std::string& ContentLength() const { return m_contentLength; }
    const std::string& Headers() const { return m_finalBlock; }

private:
    bool TakeStatusLine(const std::string& line);
    void EndBlock();

    bool m_followsRedirects;
    std::string m_block;
    size_t m_blockBytes = 0;
    bool m_lengthSeen = false;
    DWORD m_status = 0;
    std::string m_contentLength;
    std::string m_finalBlock;
    bool m_complete = false;
};
