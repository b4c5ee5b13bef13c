// The PDU codec on the command line, for the check against another implementation (gammu_check.py). Reads lines
// from standard input and answers each with one line:
//   D <hex>       decodes a PDU and prints its fields as JSON;
//   E <fields>    encodes one part, fields separated by tabs: text as UTF-8 hex, number, international, flash,
//                 concatenated, reference, total, sequence, message reference, status report; prints the PDU.

#include "PduDecoder.h"
#include "PduEncoder.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Json(const std::string& text)
{
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

void PrintDecoded(const std::string& hex)
{
    const SmsPduInfo info = DecodePdu(hex);
    std::cout << "{\"decoded\":" << info.decoded << ",\"messageType\":" << info.messageType
              << ",\"smscNumber\":" << Json(info.smscNumber) << ",\"address\":" << Json(info.address)
              << ",\"typeOfNumber\":" << info.typeOfNumber << ",\"text\":" << Json(info.text)
              << ",\"timeText\":" << Json(info.timeText) << ",\"dischargeTimeText\":" << Json(info.dischargeTimeText)
              << ",\"status\":" << info.status << ",\"alphabet\":" << info.alphabet
              << ",\"classGiven\":" << info.classGiven << ",\"messageClass\":" << info.messageClass
              << ",\"concatenated\":" << info.concatenated << ",\"concatReference\":" << info.concatReference
              << ",\"concatTotal\":" << info.concatTotal << ",\"concatSequence\":" << info.concatSequence
              << ",\"statusReport\":" << info.statusReport << "}\n";
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

void PrintEncoded(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    if (fields.size() != 10) {
        std::cout << "ERROR\n";
        return;
    }
    SmsSubmitParams params;
    params.text = FromHex(fields[0]);
    params.number = fields[1];
    params.international = std::stoi(fields[2]);
    params.flash = std::stoi(fields[3]);
    params.concatenated = std::stoi(fields[4]);
    params.concatReference = std::stoi(fields[5]);
    params.concatTotal = std::stoi(fields[6]);
    params.concatSequence = std::stoi(fields[7]);
    params.messageReference = std::stoi(fields[8]);
    params.statusReport = std::stoi(fields[9]);
    params.validityPresent = 1;
    params.validity = 0xAA;
    std::cout << EncodeSubmitPdu(params) << "\n";
}

} // namespace

int main()
{
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("D ", 0) == 0)
            PrintDecoded(line.substr(2));
        else if (line.rfind("E ", 0) == 0)
            PrintEncoded(line.substr(2));
        else
            std::cout << "ERROR\n";
        std::cout.flush();
    }
    return 0;
}
