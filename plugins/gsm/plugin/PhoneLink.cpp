/*
 * Opens the phone link a profile names: an unknown connection byte is refused before anything is
 * made, the matching port module is loaded, and the open call runs only when loading succeeded.
 * The caller gets the link only when it reports itself open.
 */
#include "PhoneLink.h"

namespace {

int32_t LinkKind(uint8_t connection)
{
    switch (connection) {
    case kGsmConnectionBluetooth:
        return kGsmLinkBluetooth;
    case kGsmConnectionIrDA:
        return kGsmLinkIrDA;
    // LinkKind is called only after IsKnownConnection, so the default case means the COM port.
    default:
        return kGsmLinkSerial;
    }
}

} // namespace

bool IsKnownConnection(uint8_t connection)
{
    return connection == kGsmConnectionBluetooth || connection == kGsmConnectionIrDA ||
           connection == kGsmConnectionComPort;
}

std::unique_ptr<CMobileCore> OpenPhoneLink(const GsmLinkConfig& config)
{
    if (!IsKnownConnection(config.connection))
        return nullptr;
    auto phone = std::make_unique<CMobileCore>(LinkKind(config.connection));
    switch (config.connection) {
    case kGsmConnectionBluetooth:
        // `&&` skips the open when the module fails to load; the result is dropped because IsOpen
        // decides.
        phone->CBlueCore::LoadModule() && phone->OpenBluetooth(config.bluetoothAddress);
        break;
    case kGsmConnectionIrDA:
        phone->CIrCore::LoadModule() && phone->OpenIrDA();
        break;
    default:
        phone->CSerialCore::LoadModule() && phone->OpenSerial(config.comPort);
        break;
    }
    return phone->IsOpen() ? std::move(phone) : nullptr;
}
