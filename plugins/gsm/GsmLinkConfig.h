#pragma once

#include <cstdint>

// The link configuration of one SMS profile of the GSM transport, as the host keeps it (13 bytes, unaligned).
#pragma pack(push, 1)
struct GsmLinkConfig
{
    uint8_t connection = 0; // 0 Bluetooth, 1 IrDA, 2 COM port
    uint8_t comPort = 0;
    uint64_t bluetoothAddress = 0;
    uint8_t flash = 0;
    uint8_t deliveryReport = 0;
    uint8_t spare = 0;
};
#pragma pack(pop)
static_assert(sizeof(GsmLinkConfig) == 13);

constexpr uint8_t kGsmConnectionBluetooth = 0;
constexpr uint8_t kGsmConnectionIrDA = 1;
constexpr uint8_t kGsmConnectionComPort = 2;
