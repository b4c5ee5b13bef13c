#pragma once

#include <cstdint>
#include <string>

// One part of an outgoing message, as the send routine fills it for EncodeSubmitPdu. Texts are UTF-8.
struct SmsSubmitParams
{
    std::string text;
    std::string number;         // recipient digits, without "+"
    int32_t international = 0;  // the recipient was written with "+": type of address 0x91, else 0x81
    int32_t portAddressing = 0; // application ports present
    int32_t replyPath = 0;      // TP-RP
    int32_t destinationPort = 0;
    int32_t originPort = 0;
    int32_t eightBit = 0;     // the text's bytes go as 8-bit data
    int32_t concatenated = 0; // the message has more than one part
    int32_t concatReference = 0;
    int32_t concatTotal = 0;
    int32_t concatSequence = 0;   // from 1
    int32_t messageReference = 0; // TP-MR, low 8 bits
    int32_t statusReport = 0;
    int32_t validityPresent = 0; // TP-VP in the relative format
    int32_t validity = 0;
    int32_t flash = 0;      // message class 0
    int32_t autoDelete = 0; // DCS bit 6
    int32_t replyAddressPresent = 0;
    int32_t replyAddressReady = 0;
    std::string replyAddress; // digits, "+" first for an international one
};
