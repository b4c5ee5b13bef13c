/*
 * Checks each header line as it arrives. TakeLine counts the line against the block limit and
 * sends status lines to TakeStatusLine, which resets the state kept for each block. Field lines
 * are gathered into the current block, and a blank line hands the block to EndBlock, which decides
 * whether it belongs to the final answer.
 */
#include "inet/ResponseHeaderCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Eighteen digits keep any length below 10^18, which fits in a signed 64-bit integer.
constexpr size_t kMaxLengthDigits = 18;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsDecimalNumber(const std::string& text)
{
    return !text.empty() && text.size() <= kMaxLengthDigits &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool IsThreeDigitCode(const std::string& text)
{
    // Checks the text after the status line's first space: "200 OK" passes, and so does "204"
    // alone, but "2000" and "20x" fail.
    return text.size() >= 3 &&
           std::all_of(text.begin(), text.begin() + 3, [](unsigned char c) { return std::isdigit(c); }) &&
           (text.size() == 3 || text[3] == ' ' || text[3] == '\r' || text[3] == '\n');
}

} // namespace

bool CResponseHeaderCheck::TakeLine(const std::string& line)
{
    // The line is counted before any other test, so trailer lines that follow the final block
    // still fall under the limit; EndBlock resets the count for each new block.
    m_blockBytes += line.size();
    if (m_blockBytes > kMaxHeaderBlock)
        return false;
    // The trailer of a chunked body, bounded like a header block.
    if (m_complete)
        return true;
    if (line.rfind("HTTP/", 0) == 0)
        return TakeStatusLine(line);
    if (m_status == 0)
        return false;
    m_block += line;
    if (Trimmed(line).empty()) {
        EndBlock();
        return true;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != "content-length")
        return true;
    const std::string value = Trimmed(line.substr(colon + 1));
    // A second Content-Length, even one with the same value, refuses the answer.
    if (m_lengthSeen || !IsDecimalNumber(value))
        return false;
    m_lengthSeen = true;
    m_contentLength = value;
    return true;
}

bool CResponseHeaderCheck::TakeStatusLine(const std::string& line)
{
    m_block = line;
    m_lengthSeen = false;
    m_contentLength.clear();
    const size_t space = line.find(' ');
    const std::string code = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (!IsThreeDigitCode(code))
        return false;
    // strtoul reads "200 OK" up to the space and gives 200; a code such as "099" passes the digit
    // test but fails the check below.
    m_status = static_cast<DWORD>(std::strtoul(code.c_str(), nullptr, 10));
    return m_status >= 100;
}

void CResponseHeaderCheck::EndBlock()
{
    const bool interim = m_status < 200;
    const bool followed = m_followsRedirects && m_status >= 300 && m_status < 400 &&
                          Lower(m_block).find("\nlocation:") != std::string::npos;
    m_blockBytes = 0;
    if (interim || followed)
        return;
    m_finalBlock = m_block;
    m_complete = true;
}
