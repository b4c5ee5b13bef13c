#pragma once

#include "PduEncoder.h"
#include "SmsSubmitParams.h"

#include <string>

// PDUs as a phone stores them, for the tests of reading its memories: an SMS-SUBMIT from our own encoder, and an
// SMS-DELIVER made from it (the same user data, the message reference dropped, a service-centre time stamp added).
inline std::string StoredSubmit(const std::string& number, const std::string& text, int reference = 0, int sequence = 0,
                                int total = 0)
{
    SmsSubmitParams params;
    params.number = number;
    params.international = number.size() > 9 ? 1 : 0;
    params.text = text;
    params.concatenated = total > 1 ? 1 : 0;
    params.concatReference = reference;
    params.concatSequence = sequence;
    params.concatTotal = total;
    return EncodeSubmitPdu(params);
}

// `timeStamp`: 14 semi-octet digits as the PDU holds them (2025-01-17 15:44:05 +00 is "52107151445000").
inline std::string StoredDeliver(const std::string& number, const std::string& text, int reference = 0,
                                 int sequence = 0, int total = 0, const std::string& timeStamp = "52107151445000")
{
    const std::string submit = StoredSubmit(number, text, reference, sequence, total);
    // 00 | FO | MR | address length, type, digits | PID | DCS | UDL UD
    const int firstOctet = std::stoi(submit.substr(2, 2), nullptr, 16);
    const int digits = std::stoi(submit.substr(6, 2), nullptr, 16);
    const size_t addressEnd = 10 + static_cast<size_t>((digits + 1) / 2 * 2);
    char deliverOctet[3];
    std::snprintf(deliverOctet, sizeof(deliverOctet), "%02X", (firstOctet & 0x40) | 0x04);
    return "00" + std::string(deliverOctet) + submit.substr(6, addressEnd - 6) + submit.substr(addressEnd, 4) +
           timeStamp + submit.substr(addressEnd + 4);
}
