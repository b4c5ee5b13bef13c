#pragma once

#include "GsmLinkConfig.h"
#include "MobileCore.h"

#include <memory>

// True for the connections a profile may name: Bluetooth, IrDA and a COM port.
bool IsKnownConnection(uint8_t connection);

// Loads the port module the profile's connection needs and opens the phone link it names; null when the connection
// is unknown or the link did not open.
std::unique_ptr<CMobileCore> OpenPhoneLink(const GsmLinkConfig& config);
