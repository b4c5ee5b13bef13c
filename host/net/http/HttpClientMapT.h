#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// An ordered multimap from names to values with per-entry flags: the form fields of a POST. Names compare without
// case; entries with equal names keep the order they were added in.
namespace Plexa {

class CHttpClientMapT
{
public:
    struct Entry
    {
        std::u16string name;
        std::optional<std::u16string> value;
        uint32_t flags = 0;
    };

    // _wcsicmp's order: the UTF-16 units compared after lower-casing.
    struct NameLess
    {
        bool operator()(const std::u16string& left, const std::u16string& right) const;
    };

    using Entries = std::multimap<std::u16string, Entry, NameLess>;

    CHttpClientMapT() = default;
    virtual ~CHttpClientMapT();

    CHttpClientMapT(const CHttpClientMapT&) = delete;
    CHttpClientMapT& operator=(const CHttpClientMapT&) = delete;

    void Add(const char16_t* szName, const char16_t* value, uint32_t flags);
    void AddPointerDirectly(const char16_t* szName, const char16_t* value, uint32_t flags);
    void Clear();
    bool IsEmpty() const { return m_entries.empty(); }
    uint32_t Count() const;

    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

private:
    void Insert(Entry entry);

    Entries m_entries;
};

} // namespace Plexa
