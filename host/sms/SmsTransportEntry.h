#pragma once

#include "zaq/zaqSms.h"

#include <QString>

// The host's copy of a registered SMS transport. A send works on a copy of its own, so a transport registered or
// removed meanwhile never changes a send under way.
struct CSmsTransportEntry
{
    QString id;
    QString name;
    QString info;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;
    int32_t param4 = 0;
    zaqSmsSendProc send = nullptr;
    zaqSmsConfigureProc configure = nullptr;
    void* reserved1 = nullptr;
    void* reserved2 = nullptr;

    static CSmsTransportEntry FromRecord(const zaqSmsTransport& record);
};
