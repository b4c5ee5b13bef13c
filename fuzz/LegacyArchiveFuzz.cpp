// The index and data files of an older messenger's archive, which the legacy import reads from a folder the user
// picks. The input is one byte choosing the pair (0 messages, 1 SMS, 2 conversations), the index's length as four
// little-endian bytes, the index, then the data file.
//
// Checks: every record of the index reads as an item, a skip or damage without touching bytes outside the files; an
// item's text is never longer than the data file; a conversation never has more lines than its record allows.
#include "FuzzFail.h"
#include "LegacyArchiveReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Item> void CheckState(const LegacyRecord<Item>& record)
{
    if (record.state != LegacyRecord<Item>::kItem && record.state != LegacyRecord<Item>::kSkipped &&
        record.state != LegacyRecord<Item>::kDamaged)
        Fail("a record reads as no known state");
}

void ReadPair(int pair, QByteArrayView index, QByteArrayView data)
{
    const size_t sizes[] = {CLegacyArchiveReader::kMessageRecordSize, CLegacyArchiveReader::kSmsRecordSize,
                            CLegacyArchiveReader::kChatRecordSize};
    const size_t count = CLegacyArchiveReader::RecordCount(index, sizes[pair]);
    for (size_t record = 0; record < count; ++record) {
        if (pair == 0) {
            const auto message = CLegacyArchiveReader::ReadMessage(index, data, record);
            CheckState(message);
            if (message.item.text.size() > data.size())
                Fail("a message text is longer than its data file");
        } else if (pair == 1) {
            const auto sms = CLegacyArchiveReader::ReadSms(index, data, record);
            CheckState(sms);
            if (sms.item.text.size() > data.size())
                Fail("an SMS text is longer than its data file");
        } else {
            const auto chat = CLegacyArchiveReader::ReadChat(index, data, record);
            CheckState(chat);
            if (chat.item.lines.empty())
                continue;
            int32_t allowed = 0;
            std::memcpy(&allowed, index.data() + record * sizes[pair] + 48, sizeof allowed);
            if (static_cast<int64_t>(chat.item.lines.size()) > allowed)
                Fail("a conversation has more lines than its record");
            if (chat.item.lines.size() * CLegacyArchiveReader::kChatLineHeaderSize > static_cast<size_t>(data.size()))
                Fail("a conversation has more lines than its data file holds");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int pair = data[0] % 3;
    uint32_t indexSize = 0;
    std::memcpy(&indexSize, data + 1, sizeof indexSize);
    const size_t rest = size - 5;
    const size_t indexLength = indexSize < rest ? indexSize : rest;
    // Copies of their own, so that a read past either file is a read past its allocation.
    const QByteArray index(reinterpret_cast<const char*>(data + 5), static_cast<qsizetype>(indexLength));
    const QByteArray file(reinterpret_cast<const char*>(data + 5 + indexLength),
                          static_cast<qsizetype>(rest - indexLength));
    ReadPair(pair, index, file);
    return 0;
}
