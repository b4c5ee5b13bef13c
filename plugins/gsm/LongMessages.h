#pragma once

#include "SmsPduInfo.h"

#include <string>
#include <vector>

// One row of the list of stored messages: a message of one part, or the parts of a long message that were found.
struct SmsListEntry
{
    int32_t concatReference = -1; // -1 for a message of one part
    int32_t concatTotal = 0;
    std::vector<SmsPduInfo> parts; // in sequence order; the first gives number, date and the archive fields
    std::string text;              // the parts' texts joined, UTF-8
};

// The listed messages as rows, in the order their first part was listed. The parts of a long message are those of
// the same direction, address, reference and total; a part joins the first such row that lacks its sequence number,
// else starts a row of its own, and a row's parts are joined in sequence order. A row may lack parts; no message is
// dropped.
std::vector<SmsListEntry> JoinLongMessages(const std::vector<SmsPduInfo>& messages);
