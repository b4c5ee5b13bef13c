/*
 * Reads and writes settings through the host's get and set services. Each call fills a
 * zaqSettingValue with the key, the type and the store that CPluginHost holds, and passes its
 * address as wParam. A string is read into a buffer that is made again at the size the host
 * reports whenever it answers -1.
 */
#include "PluginSettings.h"

#include "PluginHost.h"

#include "zaq/zaqSettings.h"

#include <vector>

namespace {

// What the first read offers; a longer value is read again into a buffer of the size the host answers.
constexpr int32_t kFirstBufferChars = 4096;
// A value may change between two reads; past this many tries the default is used.
constexpr int kMaxReads = 4;

zaqSettingValue Record(const char16_t* key, int32_t type)
{
    zaqSettingValue record{};
    record.size = sizeof(zaqSettingValue);
    record.key = key;
    record.type = type;
    record.store = CPluginHost::SettingsStore();
    return record;
}

zaqResult Call(const char16_t* service, zaqSettingValue& record)
{
    return CPluginHost::CallService(service, reinterpret_cast<zaqWParam>(&record));
}

} // namespace

zaqResult GetSettingString(const char16_t* key, const QString& defaultText, QString& value)
{
    // The capacity is counted in bytes: 4096 characters are 8192 bytes.
    int32_t capacityBytes = kFirstBufferChars * static_cast<int32_t>(sizeof(char16_t));
    zaqResult answer = 0;
    for (int read = 0; read < kMaxReads; ++read) {
        // One character more than the capacity leaves room for a spare ending 0: 8192 bytes give
        // 4097 characters.
        std::vector<char16_t> buffer(static_cast<size_t>(capacityBytes) / sizeof(char16_t) + 1, u'\0');
        zaqSettingValue record = Record(key, zaqSettingString);
        record.value.buffer = buffer.data();
        record.capacity = capacityBytes;
        answer = Call(ZAQ_SERVICE_SETTINGS_GET, record);
        if (answer > 0) {
            // Forces an end even when the host filled every byte it was offered.
            buffer.back() = u'\0';
            value = QString::fromUtf16(buffer.data());
            return answer;
        }
        // Only -1 together with a larger capacity asks for another read; the same or a smaller
        // size would only repeat the failure.
        if (answer != -1 || record.capacity <= capacityBytes)
            break;
        capacityBytes = record.capacity;
    }
    // Reached on a missing key, on any other refusal, or after four reads in a row that each asked
    // for more room.
    value = defaultText;
    return answer;
}

int32_t GetSettingInt(const char16_t* key, int32_t defaultValue)
{
    zaqSettingValue record = Record(key, zaqSettingInt);
    return Call(ZAQ_SERVICE_SETTINGS_GET, record) != 0 ? record.value.intValue : defaultValue;
}

int64_t SetSettingInt(const char16_t* key, int32_t value)
{
    zaqSettingValue record = Record(key, zaqSettingInt);
    record.value.intValue = value;
    return Call(ZAQ_SERVICE_SETTINGS_SET, record) != 0 ? value : -1;
}

zaqResult SetSettingString(const char16_t* key, const QString& text)
{
    zaqSettingValue record = Record(key, zaqSettingString);
    record.value.text = reinterpret_cast<const char16_t*>(text.utf16());
    // Here capacity carries the length in characters, not in bytes as in GetSettingString.
    record.capacity = static_cast<int32_t>(text.size());
    return Call(ZAQ_SERVICE_SETTINGS_SET, record);
}
