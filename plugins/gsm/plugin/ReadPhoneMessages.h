#pragma once

#include "GsmLinkConfig.h"
#include "LongMessages.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

enum class PhoneReading
{
    // The link did not open or the phone did not answer "AT".
    NotReached,
    // The phone answered but refused PDU mode or every memory with ERROR.
    NothingListed,
    // A listing of a selected memory failed (ERROR, silence, the answer's bounds), or the phone went silent or the link
    // was lost after the phone answered: what the phone holds is unknown.
    ListingFailed,
    Listed,
};

// Reads every SMS stored in the phone the profile names: opens its link, switches it to PDU mode, lists the memory
// "MT", or when the phone refuses to select it (ERROR) "ME" and then "SM" (either may be refused too), decodes the
// listings and joins the parts of long messages into `entries` (filled only when every selected memory was listed).
// Each step's status text goes to `status` on the calling thread. Setting `stop` from another thread ends the reading
// within a poll of the link, whatever the phone does (the link closed, one log line); what it found then is of no use.
// Nothing is deleted from the phone.
PhoneReading ReadPhoneMessages(const GsmLinkConfig& link, const std::function<void(const QString&)>& status,
                               const std::atomic<bool>& stop, std::vector<SmsListEntry>& entries);
