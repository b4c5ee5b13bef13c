#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Hashes a name given as a string or as a view of one, so that a look-up by name needs no copy of the name.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const noexcept { return std::hash<std::u16string_view>{}(name); }
};

// Values kept under a name that match it exactly (with case), found by a string or a view of one.
template <typename Value> using NameIndex = std::unordered_map<std::u16string, Value, NameHash, std::equal_to<>>;
