/*
 * Groups listed messages into rows. Each concatenated part looks for an earlier row it fits, and
 * every other message starts a row of its own. Once all messages are placed, each row's parts are
 * sorted by sequence number and their texts are joined.
 */
#include "LongMessages.h"

#include <algorithm>

namespace {

// A row started by a single-part message keeps reference -1, so it never takes a part. Direction
// and address are compared against the row's first part only.
bool SameLongMessage(const SmsListEntry& entry, const SmsPduInfo& part)
{
    const SmsPduInfo& first = entry.parts.front();
    return entry.concatReference >= 0 && first.incoming == part.incoming && first.address == part.address &&
           entry.concatReference == part.concatReference && entry.concatTotal == part.concatTotal;
}

// A part whose sequence number is already in the row, for example the same part listed twice, goes
// on to the next matching row or starts a new one.
bool HasSequence(const SmsListEntry& entry, int32_t sequence)
{
    return std::any_of(entry.parts.begin(), entry.parts.end(),
                       [sequence](const SmsPduInfo& part) { return part.concatSequence == sequence; });
}

// Only a concatenated message copies its reference and total into the row; any other row keeps -1
// and 0.
SmsListEntry StartEntry(const SmsPduInfo& message)
{
    SmsListEntry entry;
    if (message.concatenated != 0) {
        entry.concatReference = message.concatReference;
        entry.concatTotal = message.concatTotal;
    }
    entry.parts.push_back(message);
    return entry;
}

// Example: parts listed with sequences 2 then 1 are sorted to 1, 2, and their texts are joined in
// that order.
void JoinTexts(SmsListEntry& entry)
{
    std::stable_sort(entry.parts.begin(), entry.parts.end(), [](const SmsPduInfo& left, const SmsPduInfo& right) {
        return left.concatSequence < right.concatSequence;
    });
    for (const SmsPduInfo& part : entry.parts)
        entry.text += part.text;
}

} // namespace

std::vector<SmsListEntry> JoinLongMessages(const std::vector<SmsPduInfo>& messages)
{
    std::vector<SmsListEntry> entries;
    for (const SmsPduInfo& message : messages) {
        if (message.concatenated != 0) {
            const auto joined = std::find_if(entries.begin(), entries.end(), [&message](const SmsListEntry& entry) {
                return SameLongMessage(entry, message) && !HasSequence(entry, message.concatSequence);
            });
            if (joined != entries.end()) {
                joined->parts.push_back(message);
                continue;
            }
        }
        entries.push_back(StartEntry(message));
    }
    for (SmsListEntry& entry : entries)
        JoinTexts(entry);
    return entries;
}
