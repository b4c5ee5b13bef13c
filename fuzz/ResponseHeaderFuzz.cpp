// The header lines of an HTTP answer, which the server (or anyone between it and us) writes. The first byte chooses
// whether redirects are followed; the rest is cut into lines after each line feed and fed one by one, as the transfer
// hands them over, until a line is refused.
//
// Checks: the kept header block never exceeds its bound; the final answer's block starts with its status line and
// ends with the empty line, its status is a three-digit code of no interim answer, its length is empty or a decimal
// number; nothing after the final block changes the result.
#include "FuzzFail.h"
#include "inet/ResponseHeaderCheck.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        line += static_cast<char>(data[i]);
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool IsDecimal(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

struct Result
{
    DWORD status;
    std::string contentLength;
    std::string headers;

    bool operator==(const Result&) const = default;
};

Result ResultOf(const CResponseHeaderCheck& check)
{
    return {check.Status(), check.ContentLength(), check.Headers()};
}

void CheckFinalBlock(const CResponseHeaderCheck& check, const std::string& lastLine)
{
    const std::string& headers = check.Headers();
    if (headers.rfind("HTTP/", 0) != 0)
        Fail("the final block does not start with a status line");
    if (!IsBlank(lastLine) || headers.size() < lastLine.size() ||
        headers.compare(headers.size() - lastLine.size(), lastLine.size(), lastLine) != 0)
        Fail("the final block does not end with the empty line");
    if (check.Status() < 200 || check.Status() > 999)
        Fail("the final answer has no three-digit status of a final answer");
    if (!IsDecimal(check.ContentLength()))
        Fail("the length is no decimal number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CResponseHeaderCheck check((data[0] & 1) != 0);
    bool completed = false;
    Result final;
    for (const std::string& line : Lines(data + 1, size - 1)) {
        if (!check.TakeLine(line))
            return 0;
        if (check.Headers().size() > CResponseHeaderCheck::kMaxHeaderBlock)
            Fail("the kept header block exceeds its bound");
        if (completed) {
            if (!check.IsComplete() || !(ResultOf(check) == final))
                Fail("a line after the final block changed the result");
            continue;
        }
        if (check.IsComplete()) {
            CheckFinalBlock(check, line);
            completed = true;
            final = ResultOf(check);
        }
    }
    return 0;
}
