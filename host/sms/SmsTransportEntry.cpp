#include "SmsTransportEntry.h"

namespace {

QString TextOf(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

} // namespace

CSmsTransportEntry CSmsTransportEntry::FromRecord(const zaqSmsTransport& record)
{
    CSmsTransportEntry entry;
    entry.id = TextOf(record.id);
    entry.name = TextOf(record.name);
    entry.info = TextOf(record.info);
    entry.param1 = record.param1;
    entry.param2 = record.param2;
    entry.param3 = record.param3;
    entry.param4 = record.param4;
    entry.send = record.send;
    entry.configure = record.configure;
    entry.reserved1 = record.reserved1;
    entry.reserved2 = record.reserved2;
    return entry;
}
