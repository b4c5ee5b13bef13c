#pragma once

#include <cstdint>
#include <string>

// One decoded SMS (SMS-DELIVER, a stored SMS-SUBMIT or an SMS-STATUS-REPORT). Texts are UTF-8.
struct SmsPduInfo
{
    int32_t smscTypeOfNumber = 0;
    int32_t smscNumberingPlan = 0;
    int32_t smscTypeValid = 0;
    std::string smscNumber; // empty when the field is absent or alphanumeric
    int32_t typeOfNumber = 0;
    int32_t numberingPlan = 0;
    int32_t addressTypeValid = 0;
    std::string address; // originator (DELIVER), recipient (SUBMIT, STATUS-REPORT)
    int32_t replyPath = 0;
    int32_t userDataHeader = 0;
    int32_t statusReport = 0;
    int32_t moreMessages = 0;
    int32_t messageType = 0;
    int32_t validityFormat = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0; // two digits
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    std::string timeText;       // "20YY-MM-DD HH:MM:SS"; "Brak" for a SUBMIT
    double oleTime = 0;         // days since 1899-12-30, local time
    int64_t time = 0;           // seconds since 1970; for a SUBMIT the moment of decoding
    std::string text;           // the message text; for a status report the report text
    int32_t userDataLength = 0; // TP-UDL
    int32_t userDataOctets = 0; // octets of the user data
    int32_t concatenated = 0;
    int32_t concatReference = 0;
    int32_t concatTotal = 0;
    int32_t concatSequence = 0;
    int32_t listMark = 0;
    int32_t decoded = 0; // 1 when the PDU decoded whole
    int32_t messageClass = 0;
    int32_t classGiven = 0;
    int32_t alphabet = 0; // 0 GSM 7-bit, 1 8-bit, 2 UCS2, 3 reserved
    int32_t dcsFlag = 0;
    uint8_t flags[2] = {}; // cleared by every decoder, read by nobody
    std::string storageIndex;
    std::string storageName;
    uint8_t incoming = 0; // 0 SUBMIT, 1 DELIVER and STATUS-REPORT
    int32_t status = 0;   // TP-ST of a status report
    std::string serviceTimeText;
    std::string dischargeTimeText;
};
