/*
 * Parses a 17-character delay stamp into seconds since 1970. Field reads each fixed-width decimal
 * field, and DelayStampTime puts the fields into a std::tm and converts it as UTC with timegm.
 */
#include "DelayStamp.h"

#include <ctime>

namespace {

constexpr int kFirstYear = 1900;

// The decimal number of `length` characters at `position`, or none when one of them is no digit.
std::optional<int> Field(const QString& stamp, qsizetype position, qsizetype length)
{
    int value = 0;
    for (const QChar character : QStringView(stamp).mid(position, length)) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
        // Example: "07" gives 0*10+0 = 0, then 0*10+7 = 7.
        value = value * 10 + (character.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<int64_t> DelayStampTime(const QString& stamp)
{
    if (stamp.size() != kDelayStampLength)
        return std::nullopt;
    const std::optional<int> year = Field(stamp, 0, 4);
    const std::optional<int> month = Field(stamp, 4, 2);
    const std::optional<int> day = Field(stamp, 6, 2);
    // Positions 8, 11 and 14 hold the separators and are skipped.
    const std::optional<int> hour = Field(stamp, 9, 2);
    const std::optional<int> minute = Field(stamp, 12, 2);
    const std::optional<int> second = Field(stamp, 15, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = *year - kFirstYear;
    fields.tm_mon = *month - 1;
    fields.tm_mday = *day;
    fields.tm_hour = *hour;
    fields.tm_min = *minute;
    fields.tm_sec = *second;
    const time_t instant = timegm(&fields);
    // tm_year is tested after timegm has normalised the fields; an instant of -1 also gives 0.
    if (instant == static_cast<time_t>(-1) || fields.tm_year < 0)
        return 0;
    return static_cast<int64_t>(instant);
}
