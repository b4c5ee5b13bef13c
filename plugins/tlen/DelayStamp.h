#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The delay stamp of a message kept for an offline user ("jabber:x:delay"): 17 characters, "YYYYMMDD?hh?mm?ss" in
// UTC, the separators not looked at. Out-of-range fields are normalised (month 13 is January of the next year).
constexpr qsizetype kDelayStampLength = 17;

// Seconds since 1970 of the instant the stamp names, whatever the local time zone; 0 for a year before 1900; none
// when the text is no stamp (another length, a field that is no decimal number).
std::optional<int64_t> DelayStampTime(const QString& stamp);
