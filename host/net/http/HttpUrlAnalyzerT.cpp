/*
 * Scans a URL once from left to right and records each part as an offset and a length. Each part
 * begins where the previous one stopped, and a part that is absent gets length 0 at that position.
 */
#include "HttpUrlAnalyzerT.h"

#include "HttpClientException.h"
#include "HttpCodePage.h"

#include <limits>
#include <string_view>

namespace Plexa {

namespace {

// Returns the text's end when no stop character follows, so lengths found by subtraction stay
// inside the text.
uint32_t FindFirst(std::u16string_view url, std::u16string_view stops, size_t from)
{
    const size_t at = url.find_first_of(stops, from);
    return static_cast<uint32_t>(at == std::u16string_view::npos ? url.size() : at);
}

} // namespace

void CHttpUrlAnalyzerT::Analyze(const char16_t* url, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpUrlAnalyzerT::Analyze: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    const std::u16string_view text = url != nullptr ? std::u16string_view(url) : std::u16string_view();
    // Offsets are stored as uint32_t, so a longer text is refused with code 112.
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        ThrowHttpError(112);
    Result result;

    const size_t schemeEnd = text.find(u"://");
    uint32_t at = 0;
    if (schemeEnd != std::u16string_view::npos) {
        result.schemeLength = static_cast<uint32_t>(schemeEnd);
        at = result.schemeLength + 3;
    }

    result.addressOffset = at;
    uint32_t end = at;
    if (at < text.size() && text[at] == u'/') {
        result.portOffset = at;
    } else {
        end = FindFirst(text, u":/?#", at);
        result.addressLength = end - at;
        result.portOffset = end;
        if (end < text.size() && text[end] == u':') {
            result.portOffset = end + 1;
            end = FindFirst(text, u"/?#", end + 1);
            result.portLength = end - result.portOffset;
        }
    }

    result.pathOffset = end;
    end = FindFirst(text, u"?#", end);
    result.pathLength = end - result.pathOffset;

    result.queryOffset = end;
    // Only a '?' opens a query. A '#' that comes first leaves the query empty and puts any later
    // '?' in the fragment.
    if (end < text.size() && text[end] == u'?') {
        end = FindFirst(text, u"#", end);
        result.queryLength = end - result.queryOffset;
    }

    result.fragmentOffset = end;
    result.fragmentLength = static_cast<uint32_t>(text.size()) - end;
    // m_result is replaced only once the scan is complete, so an early throw keeps the previous
    // result.
    m_result = result;
}

} // namespace Plexa
