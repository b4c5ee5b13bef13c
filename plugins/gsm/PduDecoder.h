#pragma once

#include "SmsPduInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The decoders of received and stored PDUs (3GPP TS 23.040, alphabets of 3GPP TS 23.038). Every length the PDU gives
// is checked against its data: a PDU that ends too early or holds anything but hexadecimal digits where octets are
// read decodes with decoded 0 and a log line; nothing is read past its end.

// A PDU with its SMSC field, as the phone lists it: SMS-DELIVER, SMS-SUBMIT or SMS-STATUS-REPORT.
SmsPduInfo DecodePdu(std::string_view hex);

// Exactly `septets` GSM 7-bit septets (TP-UDL, header septets included) of the packed hex as UTF-8 text, skipping
// the septets that `headerOctets` octets of user-data header take. Empty when the hex holds fewer octets than the
// septets need, holds a non-hexadecimal digit among them, or the header takes more septets than there are.
std::optional<std::string> UnpackSeptets(std::string_view hex, int headerOctets, int septets);

// Fields of the type-of-address octet: with bit 7 set, valid 1, the type of number (bits 4-6) and the numbering plan
// (bits 0-3); else all three 0.
void ParseTypeOfAddress(uint8_t octet, int32_t& typeOfNumber, int32_t& numberingPlan, int32_t& valid);

// The six first-octet fields.
void ParseFirstOctet(uint8_t octet, SmsPduInfo& info);

// Message class and alphabet by the coding groups of 3GPP TS 23.038.
void ParseDataCoding(uint8_t dcs, SmsPduInfo& info);
