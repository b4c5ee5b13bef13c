#pragma once

#include <cstdint>

// Splits a URL into scheme, address, port, path, query and fragment by offsets and lengths in UTF-16 characters,
// without copying. The scheme leaves out "://", the port its ":"; the query keeps its "?", the fragment its "#".
namespace Plexa {

class CHttpUrlAnalyzerT
{
public:
    struct Result
    {
        uint32_t schemeOffset = 0;
        uint32_t schemeLength = 0;
        uint32_t addressOffset = 0;
        uint32_t addressLength = 0;
        uint32_t portOffset = 0;
        uint32_t portLength = 0;
        uint32_t pathOffset = 0;
        uint32_t pathLength = 0;
        uint32_t queryOffset = 0;
        uint32_t queryLength = 0;
        uint32_t fragmentOffset = 0;
        uint32_t fragmentLength = 0;

        bool operator==(const Result&) const = default;
    };

    void Analyze(const char16_t* url, uint32_t codePage);
    const Result& GetResult() const { return m_result; }

private:
    Result m_result;
};

} // namespace Plexa
