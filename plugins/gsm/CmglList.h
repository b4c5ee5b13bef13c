#pragma once

#include "SmsPduInfo.h"

#include <string>
#include <vector>

// The decoded messages of a phone's answer to AT+CMGL=4 (PDU mode), in the order listed, each marked with its index
// and the memory it was listed from. Entries that do not decode are skipped with a log line; the echo before the
// first "+CMGL:" is skipped silently. At most 2048 entries are read, and no more than the first 64 KiB of the text
// after the last "+CMGL:".
void ParseCmglList(const std::string& answer, const std::string& memory, std::vector<SmsPduInfo>& messages);
