#pragma once

#include "SmsSubmitParams.h"

#include <string>
#include <string_view>

// The SMS-SUBMIT encoder (3GPP TS 23.040) and the GSM 7-bit packer.

// Most septets one message part carries, header septets included.
constexpr int kMaxSeptets = 160;

// The hex text of an empty SMSC field followed by the SMS-SUBMIT TPDU of one message part.
std::string EncodeSubmitPdu(const SmsSubmitParams& params);

// The TPDU's length in octets, as "AT+CMGS=%d" announces it: the PDU without its SMSC field.
int SubmitTpduLength(const std::string& pdu);

// Packs a UTF-8 text into GSM 7-bit septets behind `headerOctets` octets of user-data header (left zero), as far as
// whole characters fit into 160 septets; the rest is cut. Writes the hex of the packed octets, header octets
// included, into `output` and answers the number of septets, header septets included.
int PackSeptets(std::string_view text, std::string& output, int headerOctets);
