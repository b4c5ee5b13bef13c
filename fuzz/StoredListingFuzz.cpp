// A phone's answer to AT+CMGL=4 read into list rows. Every message kept must be one that decoded whole, marked with
// the memory it came from; joining must keep every message, each row's parts in sequence order and its text their
// texts joined.
#include "CmglList.h"
#include "FuzzFail.h"
#include "LongMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::vector<SmsPduInfo> messages;
    ParseCmglList(answer, "SM", messages);
    for (const SmsPduInfo& message : messages)
        if (message.decoded != 1 || message.storageName != "SM")
            Fail("a kept message did not decode or lost its memory");
    const std::vector<SmsListEntry> entries = JoinLongMessages(messages);
    size_t parts = 0;
    for (const SmsListEntry& entry : entries) {
        if (entry.parts.empty())
            Fail("a row without parts");
        std::string text;
        for (size_t index = 0; index < entry.parts.size(); ++index) {
            text += entry.parts[index].text;
            if (index > 0 && entry.parts[index - 1].concatSequence > entry.parts[index].concatSequence)
                Fail("a row's parts out of sequence");
        }
        if (text != entry.text)
            Fail("a row's text is not its parts' texts");
        parts += entry.parts.size();
    }
    if (parts != messages.size())
        Fail("joining lost or doubled a message");
    return 0;
}
