#pragma once

#include "GsmLinkConfig.h"
#include "LongMessages.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// Reads every SMS stored in the phone the profile names: opens its link, switches it to PDU mode, lists the memory
// "MT", or when the phone refuses it "ME" and then "SM", decodes the listings and joins the parts of long messages
// into `entries`. Each step's status text goes to `status` on the calling thread. True when at least one memory was
// listed; false when the link did not open, the phone did not answer or refused PDU mode, no memory could be listed,
// or `stop` was set (it is looked at between exchanges). Nothing is deleted from the phone.
bool ReadPhoneMessages(const GsmLinkConfig& link, const std::function<void(const QString&)>& status,
                       const std::atomic<bool>& stop, std::vector<SmsListEntry>& entries);
