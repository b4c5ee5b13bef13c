/*
 * Keeps named entries, each with an optional value and flags, ordered by a name comparison that
 * ignores case. Add and AddPointerDirectly both copy their strings through MakeEntry and hand the
 * entry to Insert, which turns library failures into httpclientexceptionW codes.
 */
#include "HttpClientMapT.h"

#include "HttpClientException.h"
#include "HttpCodePage.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <new>

namespace Plexa {

namespace {

char16_t LowerUnit(char16_t unit)
{
    // Lowers one UTF-16 unit at a time with QChar, so the two halves of a surrogate pair are
    // compared separately.
    return QChar::toLower(unit);
}

CHttpClientMapT::Entry MakeEntry(const char16_t* szName, const char16_t* value, uint32_t flags)
{
    try {
        // A null value becomes nullopt, which stays distinct from an empty value.
        return {std::u16string(szName), value != nullptr ? std::optional(std::u16string(value)) : std::nullopt, flags};
    } catch (const std::bad_alloc&) {
        // Code 102 reads "Out of memory."; any other exception passes through unchanged.
        ThrowHttpError(102);
    }
}

} // namespace

bool CHttpClientMapT::NameLess::operator()(const std::u16string& left, const std::u16string& right) const
{
    // For example, "Content-Type" and "content-type" compare as equivalent.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char16_t a, char16_t b) { return LowerUnit(a) < LowerUnit(b); });
}

CHttpClientMapT::~CHttpClientMapT()
{
    Clear();
}

void CHttpClientMapT::Add(const char16_t* szName, const char16_t* value, uint32_t flags)
{
    if (szName == nullptr)
        ThrowUsage(u"CHttpClientMapT::Add: szName can not be NULL.");
    Insert(MakeEntry(szName, value, flags));
}

void CHttpClientMapT::AddPointerDirectly(const char16_t* szName, const char16_t* value, uint32_t flags)
{
    if (szName == nullptr)
        ThrowUsage(u"CHttpClientMapT::AddPointerDirectly: szName can not be NULL.");
    Insert(MakeEntry(szName, value, flags));
}

void CHttpClientMapT::Insert(Entry entry)
{
    // Code 112 reads "An arithmetic overflow error has been occurred."; this cap keeps Count
    // within uint32_t.
    if (m_entries.size() >= std::numeric_limits<uint32_t>::max())
        ThrowHttpError(112);
    try {
        // A new entry goes after every entry of an equal name.
        const auto position = m_entries.upper_bound(entry.name);
        // The key is copied before the entry is moved, so both the map key and the entry's own
        // name hold the text.
        std::u16string key = entry.name;
        m_entries.emplace_hint(position, std::move(key), std::move(entry));
    } catch (const std::exception& error) {
        const std::optional<std::u16string> text = AnsiToWide(error.what(), kCodePageAnsi);
        // The stored code is 108, but the message is the library's own what() text, not the table
        // row.
        throw httpclientexceptionW(text ? text->c_str() : nullptr, 108, 0);
    } catch (...) {
        // Code 100 reads "Unexpected error occurred.".
        ThrowHttpError(100);
    }
}

void CHttpClientMapT::Clear()
{
    m_entries.clear();
}

uint32_t CHttpClientMapT::Count() const
{
    // The clamp matches the cap in Insert, so the narrowing cast cannot wrap.
    return static_cast<uint32_t>(std::min<size_t>(m_entries.size(), std::numeric_limits<uint32_t>::max()));
}

} // namespace Plexa
