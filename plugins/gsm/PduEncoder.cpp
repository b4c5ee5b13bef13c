/*
 * Builds the hex text of one SMS-SUBMIT message part from SmsSubmitParams, and packs UTF-8 text
 * into GSM 7-bit septets. EncodeSubmitPdu writes the fields in order and takes the first octet,
 * the data coding and the user-data header from helpers. The header sets the UDHI bit and limits
 * how much room the text gets. For 7-bit text, PackSeptets packs behind zeroed header octets, so
 * the text starts on the septet boundary after the header, and the caller writes the real header
 * in place of those octets.
 */
#include "PduEncoder.h"

#include "GsmAlphabet.h"
#include "HexText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// First-octet bits of TS 23.040: SMS-SUBMIT, relative validity format, status report request,
// user-data header present, reply path.
constexpr uint8_t kSubmit = 0x01;
constexpr uint8_t kValidityRelative = 0x10;
constexpr uint8_t kStatusReportRequest = 0x20;
constexpr uint8_t kUserDataHeader = 0x40;
constexpr uint8_t kReplyPath = 0x80;

// Type-of-address octets, both with the ISDN/telephone numbering plan: international number, and
// unknown type.
constexpr uint8_t kInternational = 0x91;
constexpr uint8_t kUnknownType = 0x81;

constexpr uint8_t kDcsFlash = 0xF0;
constexpr uint8_t kDcsEightBit = 0x04;
constexpr uint8_t kDcsAutoDelete = 0x40;

// User-data header element identifiers: concatenation with an 8-bit reference, 16-bit application
// ports, reply address.
constexpr uint8_t kConcatenation8Bit = 0x00;
constexpr uint8_t kPortAddressing16Bit = 0x05;
constexpr uint8_t kReplyAddress = 0x22;

// Octets of 8-bit user data, header included.
constexpr size_t kMaxOctets = 140;

// The digits with the filler "F" on an odd count, pairwise swapped.
std::string SemiOctets(std::string_view digits)
{
    // For "12345" the padded text is "12345F", which swaps to "2143F5".
    std::string padded(digits);
    if (padded.size() % 2 != 0)
        padded += 'F';
    return SwapDigitPairs(padded);
}

// The digits of an address written with or without "+", and the type of address that goes with them.
struct Address
{
    std::string digits;
    uint8_t type;
};

// A leading "+" is dropped and makes the address international: "+4812" gives "4812" with 0x91,
// while any other text stays whole with 0x81.
Address ReplyAddressOf(std::string_view written)
{
    if (!written.empty() && written.front() == '+')
        return {std::string(written.substr(1)), kInternational};
    return {std::string(written), kUnknownType};
}

uint8_t FirstOctet(const SmsSubmitParams& params, bool header)
{
    uint8_t octet = kSubmit;
    // A concatenated message asks for a status report only on the part whose sequence equals the
    // total.
    if (params.statusReport && (!params.concatenated || params.concatSequence == params.concatTotal))
        octet |= kStatusReportRequest;
    if (params.validityPresent)
        octet |= kValidityRelative;
    if (header)
        octet |= kUserDataHeader;
    if (params.replyPath)
        octet |= kReplyPath;
    return octet;
}

uint8_t DataCoding(const SmsSubmitParams& params)
{
    uint8_t dcs = params.flash ? kDcsFlash : 0x00;
    if (params.eightBit)
        dcs |= kDcsEightBit;
    if (params.autoDelete)
        dcs |= kDcsAutoDelete;
    return dcs;
}

// Holds the elements without the UDHL length octet, which the user-data writers put in front.
// Values are cut to their low 8 bits, and ports go high octet first.
std::vector<uint8_t> UserDataHeader(const SmsSubmitParams& params)
{
    std::vector<uint8_t> header;
    if (params.concatenated) {
        header.insert(header.end(),
                      {kConcatenation8Bit, 3, static_cast<uint8_t>(params.concatReference),
                       static_cast<uint8_t>(params.concatTotal), static_cast<uint8_t>(params.concatSequence)});
    }
    if (params.portAddressing) {
        header.insert(header.end(),
                      {kPortAddressing16Bit, 4, static_cast<uint8_t>(params.destinationPort >> 8),
                       static_cast<uint8_t>(params.destinationPort), static_cast<uint8_t>(params.originPort >> 8),
                       static_cast<uint8_t>(params.originPort)});
    }
    if (params.replyAddressPresent) {
        const Address address = ReplyAddressOf(params.replyAddress);
        const std::string swapped = SemiOctets(address.digits);
        // "+4812345" gives 7 digits, which swap into 4 octets, so the element length is 6.
        header.insert(header.end(), {kReplyAddress, static_cast<uint8_t>(2 + swapped.size() / 2),
                                     static_cast<uint8_t>(address.digits.size()), address.type});
        for (size_t i = 0; i < swapped.size(); i += 2)
            header.push_back(static_cast<uint8_t>(HexOctet(swapped[i], swapped[i + 1])));
    }
    return header;
}

void AppendOctets(std::string& hex, const std::vector<uint8_t>& octets)
{
    for (uint8_t octet : octets)
        AppendHexOctet(hex, octet);
}

// TP-UDL and TP-UD of 7-bit text behind the header.
void AppendSeptetUserData(std::string& pdu, const SmsSubmitParams& params, const std::vector<uint8_t>& header)
{
    // The UDHL octet counts too: a 5-octet concatenation element gives 6 octets, which is 7
    // septets with one fill bit.
    const int headerOctets = header.empty() ? 0 : static_cast<int>(header.size()) + 1;
    std::string packed;
    // The returned count includes the header septets, as TP-UDL of 7-bit data requires.
    const int septets = PackSeptets(params.text, packed, headerOctets);
    AppendHexOctet(pdu, static_cast<uint8_t>(septets));
    if (!header.empty()) {
        AppendHexOctet(pdu, static_cast<uint8_t>(header.size()));
        AppendOctets(pdu, header);
    }
    // Skips the zeroed header octets, which the real header above replaces. The packed hex always
    // holds at least headerOctets octets.
    pdu.append(packed, 2 * headerOctets);
}

// TP-UDL and TP-UD of the text's bytes as 8-bit data behind the header.
void AppendOctetUserData(std::string& pdu, const SmsSubmitParams& params, const std::vector<uint8_t>& header)
{
    std::vector<uint8_t> data;
    if (!header.empty()) {
        data.push_back(static_cast<uint8_t>(header.size()));
        data.insert(data.end(), header.begin(), header.end());
    }
    // Header and text share 140 octets, and text bytes past that are cut. A 6-octet header leaves
    // 134 bytes. Here TP-UDL counts octets.
    const size_t room = kMaxOctets - std::min(kMaxOctets, data.size());
    const size_t taken = std::min(room, params.text.size());
    data.insert(data.end(), params.text.begin(), params.text.begin() + taken);
    AppendHexOctet(pdu, static_cast<uint8_t>(data.size()));
    AppendOctets(pdu, data);
}

} // namespace

std::string EncodeSubmitPdu(const SmsSubmitParams& params)
{
    const std::vector<uint8_t> header = UserDataHeader(params);
    // An SMSC field of length 0 lets the phone use its stored service centre.
    std::string pdu = "00";
    AppendHexOctet(pdu, FirstOctet(params, !header.empty()));
    AppendHexOctet(pdu, static_cast<uint8_t>(params.messageReference));
    // The address length counts characters, so number must hold bare digits: "48123456789" gives
    // 0x0B.
    AppendHexOctet(pdu, static_cast<uint8_t>(params.number.size()));
    AppendHexOctet(pdu, params.international ? kInternational : kUnknownType);
    pdu += SemiOctets(params.number);
    pdu += "00";
    AppendHexOctet(pdu, DataCoding(params));
    // One relative validity octet, matching the format bit FirstOctet sets from the same flag.
    if (params.validityPresent)
        AppendHexOctet(pdu, static_cast<uint8_t>(params.validity));
    if (params.eightBit)
        AppendOctetUserData(pdu, params, header);
    else
        AppendSeptetUserData(pdu, params, header);
    return pdu;
}

int SubmitTpduLength(const std::string& pdu)
{
    // Drops the single SMSC length octet: 46 hex digits give 22.
    return static_cast<int>(pdu.size() / 2) - 1;
}

int PackSeptets(std::string_view text, std::string& output, int headerOctets)
{
    std::array<uint8_t, (kMaxSeptets * 7 + 7) / 8 + 1> octets{};
    // 140 octets are the most that 160 septets cover.
    headerOctets = std::clamp(headerOctets, 0, kMaxSeptets * 7 / 8);
    // Rounds up to the next septet boundary: 6 header octets (48 bits) start the text at septet 7,
    // bit 49.
    const int first = headerOctets > 0 ? (8 * headerOctets + 6) / 7 : 0;
    int septet = first;
    const auto put = [&](uint8_t code) {
        // Septet n starts at bit 7n, and past bit 1 of an octet its upper bits spill over. Septet
        // 2 (bit 14) puts 2 bits in octet 1 and 5 in octet 2.
        const int bit = 7 * septet++;
        octets[bit / 8] |= static_cast<uint8_t>(code << (bit % 8));
        if (bit % 8 > 1)
            octets[bit / 8 + 1] |= static_cast<uint8_t>(code >> (8 - bit % 8));
    };
    for (size_t position = 0; position < text.size();) {
        const GsmAlphabet::Septets septets = GsmAlphabet::Encode(GsmAlphabet::NextCharacter(text, position));
        // An escaped character is added only when both septets fit, and the first character that
        // does not fit ends the text.
        if (septet + (septets.extension ? 2 : 1) > kMaxSeptets)
            break;
        if (septets.extension)
            put(GsmAlphabet::kEscape);
        put(septets.code);
    }
    // Empty text still writes the header octets; "Hi" alone gives 2 octets.
    const int used = std::max(headerOctets, (7 * septet + 7) / 8);
    output.clear();
    for (int i = 0; i < used; ++i)
        AppendHexOctet(output, octets[i]);
    return septet;
}
