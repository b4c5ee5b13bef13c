/*
 * Splits a phone's +CMGL listing into entries at each "+CMGL:" marker and decodes each entry's PDU
 * line into an SmsPduInfo. Each pass covers the text from the current start to the next marker and
 * takes the index between the marker and the first comma. Only entries that decode are kept, each
 * stamped with its index and memory. The first pass covers the echo before any marker, which is
 * why its failures are not logged.
 */
#include "CmglList.h"

#include "GsmLog.h"
#include "PduDecoder.h"

#include <algorithm>

namespace {

constexpr int kMostEntries = 2048;
constexpr size_t kLongestTail = 65536;
constexpr char kMarker[] = "+CMGL:";
constexpr size_t kMarkerLength = sizeof(kMarker) - 1;
constexpr size_t kShortestEntry = 9;
constexpr size_t kShortestPdu = 20;

void TrimLeading(std::string& text, char c)
{
    text.erase(0, text.find_first_not_of(c) == std::string::npos ? text.size() : text.find_first_not_of(c));
}

void TrimTrailing(std::string& text, char c)
{
    const size_t last = text.find_last_not_of(c);
    // A text made only of `c` is emptied, because with npos the erase starts at 0.
    text.erase(last == std::string::npos ? 0 : last + 1);
}

// What follows the chunk's first colon, without the blanks and line breaks around it.
std::string AfterColon(const std::string& chunk)
{
    const size_t colon = chunk.find(':');
    // Without a colon the chunk is kept whole, blanks and all.
    if (colon == std::string::npos)
        return chunk;
    std::string kept = chunk.substr(colon + 1);
    TrimLeading(kept, ' ');
    TrimTrailing(kept, ' ');
    // The trims run in this order, so " 1,0,,23\r\nABC\r\n" keeps "1,0,,23\r\nABC", with the break
    // between header and PDU left inside.
    TrimLeading(kept, '\r');
    TrimTrailing(kept, '\n');
    TrimLeading(kept, '\n');
    TrimTrailing(kept, '\r');
    return kept;
}

// The PDU line of an entry: the text between the header line's CR and the next one, without blanks and line breaks.
std::string PduOf(const std::string& entry)
{
    std::string pdu = entry;
    const size_t firstBreak = entry.find('\r');
    // Only a CR after the first character marks a header line; an entry that starts with a CR or
    // has none is taken whole as the PDU.
    if (firstBreak != std::string::npos && firstBreak > 0) {
        const size_t secondBreak = entry.find('\r', firstBreak + 1);
        pdu = entry.substr(firstBreak + 1,
                           secondBreak == std::string::npos ? std::string::npos : secondBreak - firstBreak - 1);
    }
    std::erase_if(pdu, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    return pdu;
}

} // namespace

void ParseCmglList(const std::string& answer, const std::string& memory, std::vector<SmsPduInfo>& messages)
{
    size_t start = 0;
    // Keeping start within the size keeps the substr calls in range; each pass moves start past
    // one marker, so the loop ends at the last marker or after 2048 passes.
    for (int pass = 0; pass < kMostEntries && start <= answer.size(); ++pass) {
        const size_t next = answer.find(kMarker, start);
        // After the first pass, start is one past a "+CMGL:", so the entry's index begins 6 characters on.
        const bool listed = pass > 0;
        const size_t indexStart = start + kMarkerLength;
        // For "+CMGL: 3,1,,23", start is at 'C', indexStart is at '3' and the comma follows it, so
        // the index is "3".
        const size_t comma = start + 1 < answer.size() ? answer.find(',', start + 1) : std::string::npos;
        const std::string index = comma != std::string::npos && comma > indexStart
                                      ? answer.substr(indexStart, comma - indexStart)
                                      : std::string();
        const std::string chunk =
            next != std::string::npos ? answer.substr(start, next - start) : answer.substr(start, kLongestTail);
        const std::string entry = AfterColon(chunk);
        // Entries of 9 characters or fewer count as empty.
        if (entry.size() > kShortestEntry) {
            const std::string pdu = PduOf(entry);
            // PDUs of 20 hex digits or fewer are never passed to the decoder.
            SmsPduInfo info = pdu.size() > kShortestPdu ? DecodePdu(pdu) : SmsPduInfo{};
            if (info.decoded == 1) {
                info.storageIndex = index;
                info.storageName = memory;
                info.listMark = 0;
                messages.push_back(std::move(info));
            } else if (listed) {
                GsmLog(0, "Pominięto wiadomość " + memory + " " + index + ", której nie da się odczytać");
            }
        } else if (listed) {
            GsmLog(0, "Pominięto pusty wpis listy " + memory);
        }
        if (next == std::string::npos)
            break;
        // Starting one past the '+' lets the next search skip this marker.
        start = next + 1;
    }
}
