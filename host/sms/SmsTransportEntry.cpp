/*
 * Copies a plug-in's transport record into a host-owned entry: id, name and info are converted
 * from UTF-16 to QString; parameters, procedure pointers and reserved pointers are copied
 * unchanged.
 */
#include "SmsTransportEntry.h"
#include "mortar/TextConvert.h"

namespace {

} // namespace

CSmsTransportEntry CSmsTransportEntry::FromRecord(const zaqSmsTransport& record)
{
    CSmsTransportEntry entry;
    entry.id = FromUtf16(record.id);
    entry.name = FromUtf16(record.name);
    entry.info = FromUtf16(record.info);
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
